// QR check benchmark: milliseconds per picture and detection rate.
//
// Positives are generated: QR codes of varied size, content, angle and contrast composited
// into photos (or, without photos, into busy generated pictures), saved as full-size JPEG
// and as 300-pixel JPEG thumbnails. Negatives are real photos shipped by Debian packages
// (found under /usr/share/backgrounds, or the folders in QKA_BENCH_PHOTOS, separated by
// ':'), brought to the same sizes, plus generated pictures without a code.
// Thumbnail recall is also measured on a larger set of thumbnails, by module size, against the
// check as it was (one reading of the picture as it is), shown side by side.
// --keep leaves the pictures in their temporary folder.

#include "host/barcodedetector.h"
#include "host/grayimagereader.h"
#include "testpictures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <vector>

namespace {

// Thumbnails fit within ThumbSide x ThumbSide, so their longer side is 300 px.
constexpr int ThumbSide = 300;
// Every timed picture is checked this many times after a warm-up pass.
constexpr int Repeats = 3;
constexpr double GoalThumbNegativeMs = 0.5;
constexpr double GoalFullJpegMs = 6.0;
constexpr double GoalThumbRecall = 0.95;
// Extra thumbnails made only for the recall-by-module-size table.
constexpr int RecallThumbnails = 360;
// Cycled by index, so each category mixes portrait, landscape and 4:3 shapes.
const QSize FullSizes[] = {{1080, 1920}, {1920, 1080}, {1280, 960}, {1440, 1080}, {2048, 1536}, {960, 1280}};

struct Sample
{
    QString file;
    bool hasQr;
    // Zero for pictures without a code.
    double modulePx; // size of one QR module in this picture, in pixels
};

struct Category
{
    QString name;
    std::vector<Sample> samples;
};

QImage qrSymbol(QRandomGenerator &rng)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The fixed prefix is followed by 8 to 67 random characters, so symbol size varies with
    // content.
    std::string text = "https://shop.example.com/";
    const int extra = 8 + int(rng.bounded(60));
    for (int i = 0; i < extra; ++i)
        text += alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
    // Error-correction levels are drawn from 0, 2, 4 and 6.
    const int eccLevel = int(rng.bounded(4)) * 2;
    return TestPictures::SymbolImage(ZXing::BarcodeFormat::QRCode, text, 0, 0, eccLevel, qRgb(20, 20, 20));
}

QImage busyPicture(QSize size, QRandomGenerator &rng)
{
    return TestPictures::BusyPicture(size, rng, TestPictures::BusyStyle::Notice());
}

// A crop of the photo with the aspect ratio of size, scaled to size.
QImage fitPhoto(const QImage &photo, QSize size, QRandomGenerator &rng)
{
    QSize crop = size.scaled(photo.size(), Qt::KeepAspectRatio);
    // The aspect-preserving maximal crop is shrunk to 70-100 %, so crops differ in zoom as well as
    // position.
    crop = crop * (0.7 + 0.3 * rng.generateDouble());
    const int x = int(rng.bounded(photo.width() - crop.width() + 1));
    const int y = int(rng.bounded(photo.height() - crop.height() + 1));
    return photo.copy(QRect(QPoint(x, y), crop)).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage withQr(QImage picture, QRandomGenerator &rng, double *modulePx)
{
    const QImage code = qrSymbol(rng);
    const int shortSide = qMin(picture.width(), picture.height());
    // Example: for a 1080 px short side and a draw of 0.5 the code is 351 px wide, and with a 33
    // px wide symbol image modulePx would be about 10.6.
    const qreal side = shortSide * (0.15 + 0.35 * rng.generateDouble()); // 15..50 % of the short side
    *modulePx = side / code.width();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Opacity 0.8-1.0 lets the background show through and lowers the code's contrast.
    painter.setOpacity(0.8 + 0.2 * rng.generateDouble());
    // The code's centre lands between side/2 and side/2 plus the free width or height; the
    // rotation of ±15 degrees about that centre can push corners slightly past the edges.
    painter.translate(side / 2 + rng.bounded(qMax(1, int(picture.width() - side))),
                      side / 2 + rng.bounded(qMax(1, int(picture.height() - side))));
    painter.rotate(rng.bounded(30.0) - 15.0);
    painter.drawImage(QRectF(-side / 2, -side / 2, side, side), code);
    return picture;
}

bool saveJpeg(const QImage &image, const QString &file, int quality)
{
    return TestPictures::Save(image, file, "jpeg", quality);
}

QImage thumbnail(const QImage &image)
{
    // A 1920 x 1080 picture becomes about 300 x 168, so a 6 px module shrinks to about 0.94 px,
    // below LegibleModulePx.
    return image.scaled(ThumbSide, ThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QStringList photoFiles()
{
    QStringList folders = qEnvironmentVariable("QKA_BENCH_PHOTOS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        folders << QStringLiteral("/usr/share/backgrounds");
    QStringList files;
    for (const QString &folder : qAsConst(folders)) {
        QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Also accepts PNG; files of 20 KiB or less are skipped. Sorting keeps photo order,
            // and so each index's photo, stable.
            if (QFileInfo(file).size() > 20 * 1024)
                files << file;
        }
    }
    files.sort();
    return files;
}

// Thumbnail codes with modules at least this large are expected to be found.
constexpr double LegibleModulePx = 1.5;

// median and p95 are milliseconds per call; legible and legibleFound count only positives whose
// modules reach LegibleModulePx.
struct Figures
{
    double median = 0;
    double p95 = 0;
    int found = 0;
    int legible = 0;
    int legibleFound = 0;
};

using Check = bool (*)(const QString &file);

// A picture counts as a hit when at least one code text is read.
bool hasTexts(const QString &file)
{
    return !QKaUtils::BarcodeTexts(file).isEmpty();
}

// The check as it was before small codes were read again enlarged.
bool singlePass(const QString &file)
{
    CGrayImageReader reader(file);
    const QImage gray = reader.read();
    // Pictures narrower or shorter than the detector's minimum side are rejected without reading.
    if (gray.isNull() || gray.width() < CBarcodeDetector::MinSide || gray.height() < CBarcodeDetector::MinSide)
        return false;
    // Passes bytesPerLine because rows of a QImage may be padded past their width.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                gray.bytesPerLine());
    // A single reading at the picture's own scale: no rotation and no downscaled retry.
    const ZXing::DecodeHints hints = ZXing::DecodeHints()
                                         .setFormats(ZXing::BarcodeFormat::QRCode)
                                         .setTryHarder(true)
                                         .setTryRotate(false)
                                         .setTryDownscale(false)
                                         .setMaxNumberOfSymbols(CBarcodeDetector::MaxSymbols);
    return !ZXing::ReadBarcodes(view, hints).empty();
}

Figures measure(const Category &category, Check check)
{
    std::vector<double> ms;
    Figures figures;
    // This untimed pass also fills the file cache, so the timed rounds do not measure cold disk
    // reads.
    for (const Sample &sample : category.samples) { // warm the file cache; count verdicts once
        const bool found = check(sample.file);
        figures.found += found ? 1 : 0;
        if (sample.hasQr && sample.modulePx >= LegibleModulePx) {
            ++figures.legible;
            figures.legibleFound += found ? 1 : 0;
        }
    }
    QElapsedTimer timer;
    // Each call is timed separately; 60 samples over three rounds give 180 times.
    for (int round = 0; round < Repeats; ++round) {
        for (const Sample &sample : category.samples) {
            timer.start();
            const bool verdict = check(sample.file);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            Q_UNUSED(verdict)
        }
    }
    if (ms.empty())
        return figures;
    std::sort(ms.begin(), ms.end());
    // Median is element n/2 of the sorted times, p95 is element floor(0.95 n) clamped to the last;
    // for 180 times those are indices 90 and 171.
    figures.median = ms[ms.size() / 2];
    figures.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one is set, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // Without --keep the temporary folder and every picture are deleted when dir goes out of
    // scope.
    if (app.arguments().contains(QStringLiteral("--keep"))) { // look at the pictures afterwards
        dir.setAutoRemove(false);
        std::printf("pictures kept in %s\n", qPrintable(dir.path()));
    }
    // Fixed seed: with the same photos every run makes the same pictures.
    QRandomGenerator rng(20240521);
    QElapsedTimer setup;
    setup.start();

    const QStringList shipped = photoFiles();
    std::vector<QImage> photos;
    for (const QString &file : shipped) {
        QImageReader reader(file);
        const QSize size = reader.size();
        // Photos with a longer side above 2600 px are decoded at that size, which is enough for
        // every crop.
        if (size.isValid() && qMax(size.width(), size.height()) > 2600)
            reader.setScaledSize(size.scaled(2600, 2600, Qt::KeepAspectRatio)); // enough to crop from
        const QImage photo = reader.read();
        if (!photo.isNull())
            photos.push_back(photo.convertToFormat(QImage::Format_RGB32));
    }
    if (photos.empty())
        std::printf("real photos: none found under /usr/share/backgrounds or QKA_BENCH_PHOTOS; "
                    "install lomiri-wallpapers-16.04 for them. Generated pictures only.\n");
    else
        std::printf("real photos: %d files (%s ...)\n", int(photos.size()), qPrintable(QFileInfo(shipped.first()).path()));

    Category thumbPos{QStringLiteral("thumbnail, QR"), {}};
    Category thumbNeg{QStringLiteral("thumbnail, no QR"), {}};
    Category fullPos{QStringLiteral("full-size JPEG, QR"), {}};
    Category fullNeg{QStringLiteral("full-size JPEG, no QR"), {}};
    Category originals{QStringLiteral("shipped photo as is"), {}};

    int n = 0;
    // Saves a full-size JPEG at quality 75-90 and a 300 px thumbnail at quality 75 under one
    // numbered base name. Each goes into its category only if saving succeeded. The thumbnail's
    // module size is scaled by the width ratio.
    const auto add = [&](const QImage &picture, double modulePx, Category &full, Category &thumb) {
        const bool hasQr = modulePx > 0;
        const QString base = dir.filePath(QString::number(n++));
        if (saveJpeg(picture, base + QStringLiteral(".jpg"), 75 + int(rng.bounded(16))))
            full.samples.push_back({base + QStringLiteral(".jpg"), hasQr, modulePx});
        const QImage small = thumbnail(picture);
        if (saveJpeg(small, base + QStringLiteral("-t.jpg"), 75))
            thumb.samples.push_back({base + QStringLiteral("-t.jpg"), hasQr, modulePx * small.width() / picture.width()});
    };
    // Uses busy generated pictures when there are no photos, otherwise photo i modulo the photo
    // count.
    const auto background = [&](QSize size, int i) {
        return photos.empty() ? busyPicture(size, rng) : fitPhoto(photos[size_t(i) % photos.size()], size, rng);
    };
    constexpr int Positives = 60;
    for (int i = 0; i < Positives; ++i) {
        const QSize size = FullSizes[i % int(std::size(FullSizes))];
        double modulePx = 0;
        const QImage picture = withQr(background(size, i), rng, &modulePx);
        add(picture, modulePx, fullPos, thumbPos);
    }
    // Three crops per photo, in cycled sizes, plus 15 generated pictures make up the negatives.
    for (size_t i = 0; i < photos.size() * 3; ++i)
        add(fitPhoto(photos[i % photos.size()], FullSizes[i % std::size(FullSizes)], rng), 0, fullNeg, thumbNeg);
    for (int i = 0; i < 15; ++i)
        add(busyPicture(FullSizes[i % int(std::size(FullSizes))], rng), 0, fullNeg, thumbNeg);
    // Shipped files are measured unchanged, including PNG files and large originals.
    for (const QString &file : shipped)
        originals.samples.push_back({file, false, 0});
    std::printf("pictures made in %.1f s\n\n", double(setup.elapsed()) / 1000.0);

    // The analysis reads the codes' texts (for the QR white list and the record's evidence); the
    // yes/no check is the host's cheaper call, shown for comparison.
    std::printf("%-24s %8s %10s %10s %12s  %s\n", "category", "pictures", "median ms", "p95 ms", "yes/no med.",
                "QR found");
    bool goalsMet = true;
    int falsePositives = 0;
    for (const Category *category : {&thumbPos, &thumbNeg, &fullPos, &fullNeg, &originals}) {
        if (category->samples.empty()) {
            std::printf("%-24s skipped: no pictures\n", qPrintable(category->name));
            continue;
        }
        const Figures f = measure(*category, hasTexts);
        const Figures yesNo = measure(*category, QKaUtils::IsBarcodeFile);
        const int total = int(category->samples.size());
        // Each category holds only positives or only negatives, so its first sample decides which
        // it is.
        const bool positives = category->samples.front().hasQr;
        std::printf("%-24s %8d %10.2f %10.2f %12.2f  %d/%d%s\n", qPrintable(category->name), total, f.median, f.p95,
                    yesNo.median, f.found, total, positives ? qPrintable(QStringLiteral(" (%1 %)").arg(100.0 * f.found / total, 0, 'f', 1))
                                              : " (false positives)");
        // The split by module size is printed only when some positives have modules under 1.5 px.
        if (positives && f.legible < total)
            std::printf("%-24s %d/%d with modules of %.1f px or more, %d/%d smaller\n", "", f.legibleFound, f.legible,
                        LegibleModulePx, f.found - f.legibleFound, total - f.legible);
        if (!positives)
            falsePositives += f.found;
        // Only the median times are goals; p95 is reported.
        if (category == &thumbNeg && f.median > GoalThumbNegativeMs)
            goalsMet = false;
        if ((category == &fullPos || category == &fullNeg) && f.median > GoalFullJpegMs)
            goalsMet = false;
    }
    // Thumbnail recall by module size, the check as it was and as it is.
    Category recall{QStringLiteral("thumbnail recall"), thumbPos.samples};
    for (int i = 0; i < RecallThumbnails; ++i) {
        const QSize size = FullSizes[i % int(std::size(FullSizes))];
        double modulePx = 0;
        const QImage picture = withQr(background(size, i), rng, &modulePx);
        const QImage small = thumbnail(picture);
        const QString file = dir.filePath(QStringLiteral("r%1-t.jpg").arg(i));
        if (saveJpeg(small, file, 75))
            recall.samples.push_back({file, true, modulePx * small.width() / picture.width()});
    }
    // Contiguous half-open bands [low, high) that cover every module size, so each sample falls in
    // exactly one; the 1e9 upper bound labels the last band "3.0 or more".
    const double bands[] = {0, 1.0, 1.5, 2.0, 2.5, 3.0, 1e9};
    std::vector<bool> before;
    std::vector<bool> after;
    for (const Sample &sample : recall.samples) {
        // Both checks run on each thumbnail, so the before and after columns compare the same
        // pictures.
        before.push_back(singlePass(sample.file));
        after.push_back(hasTexts(sample.file));
    }
    std::printf("\nthumbnail QR codes found, by module size (%d thumbnails of %d px): before = one reading of the "
                "picture as it is, after = the check now\n",
                int(recall.samples.size()), ThumbSide);
    std::printf("%-16s %8s %16s %16s\n", "module px", "codes", "before", "after");
    int legible = 0, legibleBefore = 0, legibleAfter = 0;
    for (size_t band = 0; band + 1 < std::size(bands); ++band) {
        int codes = 0, foundBefore = 0, foundAfter = 0;
        for (size_t i = 0; i < recall.samples.size(); ++i) {
            const double px = recall.samples[i].modulePx;
            if (px < bands[band] || px >= bands[band + 1])
                continue;
            ++codes;
            foundBefore += before[i] ? 1 : 0;
            foundAfter += after[i] ? 1 : 0;
            // Legible totals accumulate across the bands at or above 1.5 px, giving the summary
            // row below.
            if (px >= LegibleModulePx) {
                ++legible;
                legibleBefore += before[i] ? 1 : 0;
                legibleAfter += after[i] ? 1 : 0;
            }
        }
        const QString name = bands[band + 1] > 100 ? QStringLiteral("%1 or more").arg(bands[band], 0, 'f', 1)
                                                   : QStringLiteral("%1 to %2").arg(bands[band], 0, 'f', 1).arg(bands[band + 1], 0, 'f', 1);
        const auto share = [codes](int found) {
            return QStringLiteral("%1 (%2 %)").arg(found).arg(codes ? 100.0 * found / codes : 0.0, 0, 'f', 1);
        };
        std::printf("%-16s %8d %16s %16s\n", qPrintable(name), codes, qPrintable(share(foundBefore)),
                    qPrintable(share(foundAfter)));
    }
    const double recallBefore = legible ? double(legibleBefore) / legible : 0;
    const double recallAfter = legible ? double(legibleAfter) / legible : 0;
    std::printf("%-16s %8d %10d (%.1f %%) %10d (%.1f %%)\n", "1.5 or more", legible, legibleBefore,
                100 * recallBefore, legibleAfter, 100 * recallAfter);
    // The recall goal is judged on the current check only.
    if (recallAfter < GoalThumbRecall)
        goalsMet = false;

    // False positives of the single reading, over the same three negative categories that make up
    // falsePositives.
    int fpBefore = 0;
    for (const Category *category : {&thumbNeg, &fullNeg, &originals}) {
        for (const Sample &sample : category->samples)
            fpBefore += singlePass(sample.file) ? 1 : 0;
    }
    const Figures negBefore = measure(thumbNeg, singlePass);
    const Figures negAfter = measure(thumbNeg, hasTexts);
    std::printf("%-16s %8s %16d %16d\n", "false positives", "", fpBefore, falsePositives);
    std::printf("%-16s %8s %16s %16s\n", "thumbnail, no QR", "",
                qPrintable(QStringLiteral("%1 / %2 ms").arg(negBefore.median, 0, 'f', 2).arg(negBefore.p95, 0, 'f', 2)),
                qPrintable(QStringLiteral("%1 / %2 ms").arg(negAfter.median, 0, 'f', 2).arg(negAfter.p95, 0, 'f', 2)));
    std::printf("%-16s %8s %16s %16s\n", "", "", "(median / p95)", "");

    // falsePositives is tested here as well as goalsMet. The exit code is 0 whether or not the
    // goals are met.
    std::printf("\ngoals (thumbnail negative <= %.1f ms median, full-size JPEG <= %.0f ms median, no false "
                "positive, %.0f %% of thumbnail codes with modules of %.1f px or more): %s\n",
                GoalThumbNegativeMs, GoalFullJpegMs, 100 * GoalThumbRecall, LegibleModulePx, goalsMet && falsePositives == 0 ? "met" : "MISSED");
    return 0;
}
