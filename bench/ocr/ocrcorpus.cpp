/*
 * Builds the benchmark corpus and reads it back. Generate decodes any photos, gives each picture a
 * background by index (a photo crop or a generated texture), draws an ad or ordinary line plus up
 * to two extra ordinary lines on posters, saves each picture as JPEG and ends by writing a
 * tab-separated manifest. Load reads that manifest back into Sample records, in the same field
 * order. A single QRandomGenerator is passed through every helper, so the pictures depend on the
 * seed, the photo set and the exact order of random draws: adding or reordering one draw changes
 * every later picture.
 */
#include "ocrcorpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>

namespace OcrCorpus {

namespace {

// Every picture, photo crop or texture, ends up this size: portrait phone resolution.
const QSize PictureSize(1080, 1920);
const char ManifestName[] = "manifest.tsv";

// Ad lines: "%k" is the keyword, "%i" a contact id.
const QStringList &adTemplates()
{
    // Each template contains "%k", so every ad line built from it holds its keyword.
    static const QStringList templates = {
        QStringLiteral("%k %i 领取福利"), QStringLiteral("%k"),      QStringLiteral("火热招募 %k"),
        QStringLiteral("%k 每天200元"),   QStringLiteral("%k：%i"),  QStringLiteral("宝妈学生 %k"),
        QStringLiteral("%k 名额有限"),    QStringLiteral("详情 %k"),
    };
    return templates;
}

// Lines of ordinary posters; none holds a keyword.
const QStringList &benignLines()
{
    static const QStringList lines = {
        QStringLiteral("春季新品上市 全场八折"),
        QStringLiteral("欢迎光临本店"),
        QStringLiteral("周末愉快"),
        QStringLiteral("会议通知 下午三点开会"),
        QStringLiteral("生日快乐 万事如意"),
        QStringLiteral("今日特价 新鲜水果"),
        QStringLiteral("社区活动 欢迎参加"),
        QStringLiteral("注意安全 小心地滑"),
        QStringLiteral("营业时间 9:00-21:00"),
        QStringLiteral("新年快乐 阖家幸福"),
        QStringLiteral("读书分享会"),
        QStringLiteral("毕业典礼 合影留念"),
        QStringLiteral("小区停水通知"),
        QStringLiteral("秋季运动会"),
        QStringLiteral("爱心义卖 感谢支持"),
        QStringLiteral("保护环境 人人有责"),
    };
    return lines;
}

QString contactId(QRandomGenerator &rng)
{
    // sizeof includes the terminating NUL, which is why the bound below subtracts one.
    static const char letters[] = "abcdefghkmnpqrstuvwxyz";
    QString id;
    // Two to four letters, then a number from 100 to 99999 (100 plus bounded(99900)).
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        id += QLatin1Char(letters[rng.bounded(int(sizeof letters) - 1)]);
    return id + QString::number(100 + rng.bounded(99900));
}

QStringList photoFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        // Searches subfolders too; only .jpg and .jpeg names match.
        QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Files of 50 KiB or less are skipped.
            if (QFileInfo(file).size() > 50 * 1024)
                files << file;
        }
    }
    // Sorting makes the photo order, and so which photo each index picks, independent of directory
    // iteration order.
    files.sort();
    return files;
}

// A crop of the photo with the picture's aspect ratio, scaled to it.
QImage fitPhoto(const QImage &photo, QRandomGenerator &rng)
{
    // The largest 9:16 rectangle that fits the photo. For a 2400 x 1350 photo that is 759 x 1350,
    // with x drawn from 0 to 1641 and y fixed at 0.
    const QSize crop = PictureSize.scaled(photo.size(), Qt::KeepAspectRatio);
    const int x = int(rng.bounded(photo.width() - crop.width() + 1));
    const int y = int(rng.bounded(photo.height() - crop.height() + 1));
    return photo.copy(QRect(QPoint(x, y), crop))
        .scaled(PictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QColor randomColour(QRandomGenerator &rng)
{
    // Hue 0-359, saturation 80-255, value 60-255, so no colour is grey or near black.
    return QColor::fromHsv(int(rng.bounded(360)), 80 + int(rng.bounded(176)), 60 + int(rng.bounded(196)));
}

// A generated stand-in for a photograph: gradient, soft blobs, a few hard shapes and grain.
QImage texture(QRandomGenerator &rng)
{
    QImage image(PictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the top-left corner to a random point on the bottom edge.
    QLinearGradient ground(0, 0, rng.bounded(PictureSize.width()), PictureSize.height());
    ground.setColorAt(0, randomColour(rng));
    ground.setColorAt(0.5, randomColour(rng));
    ground.setColorAt(1, randomColour(rng));
    p.fillRect(image.rect(), ground);
    p.setPen(Qt::NoPen);
    // Thirty radial blobs start at alpha 150 and fade to transparent at their rim.
    for (int i = 0; i < 30; ++i) {
        const QPointF centre(rng.bounded(PictureSize.width()), rng.bounded(PictureSize.height()));
        const qreal radius = 40 + rng.bounded(400);
        QRadialGradient blob(centre, radius);
        QColor c = randomColour(rng);
        c.setAlpha(150);
        blob.setColorAt(0, c);
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(blob);
        p.drawEllipse(centre, radius, radius);
    }
    for (int i = 0; i < 6; ++i) {
        QColor c = randomColour(rng);
        c.setAlpha(120);
        p.setBrush(c);
        p.drawRect(QRectF(rng.bounded(PictureSize.width()), rng.bounded(PictureSize.height()), 50 + rng.bounded(400),
                          50 + rng.bounded(400)));
    }
    p.end();
    // Grain: each channel of every pixel moves by the same offset in -8..+8, clamped to 0..255.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// Mean grey of the area, clipped to the image, sampling every fourth pixel in each direction; a
// 101-pixel-wide row is read at x = 0, 4, ..., 100 (26 samples). Returns 128 when the area lies
// outside the image.
int luminance(const QImage &image, const QRect &area)
{
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return 128;
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 4) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); x += 4, ++n)
            sum += qGray(line[x]);
    }
    return n ? int(sum / n) : 128;
}

const QStringList &styles()
{
    // Generate cycles through these by index, so each style gets an equal share of ad and benign
    // posters.
    static const QStringList list
        = {QStringLiteral("band"), QStringLiteral("outline"), QStringLiteral("shadow"), QStringLiteral("plain")};
    return list;
}

// Draws one line centred at y, turned by a few degrees, in one of the styles.
void drawLine(QImage &image, const QString &text, int pixelSize, int y, const QString &style, QRandomGenerator &rng)
{
    // The path is built with its baseline at the origin, so bounds.top() is negative and
    // bounds.left() may be non-zero; the placement below corrects for both.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(rng.bounded(2) == 1);
    QPainterPath path;
    path.addText(0, 0, font, text);
    QRectF bounds = path.boundingRect();
    // Lines too wide for the picture are made smaller rather than cut.
    const qreal maxWidth = image.width() * 0.92;
    // The path is scaled uniformly around the origin, so a shrunk line keeps its proportions and
    // the glyphs end up smaller than pixelSize.
    if (bounds.width() > maxWidth) {
        QTransform shrink;
        shrink.scale(maxWidth / bounds.width(), maxWidth / bounds.width());
        path = shrink.map(path);
        bounds = path.boundingRect();
    }
    // The line is centred, then shifted by a random amount of up to the free margin on one side
    // less 10 px (at least 1). For a 600 px line on 1080 px the margin is 240, so the shift is
    // within ±230.
    const qreal x = (image.width() - bounds.width()) / 2 - bounds.left()
        + (rng.bounded(2) ? 1 : -1) * rng.bounded(std::max(1.0, (image.width() - bounds.width()) / 2 - 10));
    const QRectF placed = bounds.translated(x, y - bounds.center().y());
    // Background brightness under the unrotated line, measured before drawing; the styles use it
    // to pick a contrasting colour.
    const int ground = luminance(image, placed.toRect());

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Tilt in the range -5 to +5 degrees.
    const qreal angle = rng.bounded(11.0) - 5.0;
    // Rotates about the placed line's centre; the last translate then moves the origin-based path
    // onto that placed rectangle.
    p.translate(placed.center());
    p.rotate(angle);
    p.translate(-placed.center());
    p.translate(x, y - bounds.center().y());

    // Three palettes: light is pale and bright, dark has a value under 60, vivid is strongly
    // saturated.
    const QColor light = QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(60)), 240 + int(rng.bounded(16)));
    const QColor dark = QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(200)), int(rng.bounded(60)));
    const QColor vivid = QColor::fromHsv(int(rng.bounded(360)), 200 + int(rng.bounded(56)), 160 + int(rng.bounded(60)));
    p.setPen(Qt::NoPen);
    if (style == QLatin1String("band")) {
        // Padding is 0.3 to 0.7 times the glyph size; the band alpha is 190-255.
        const qreal pad = pixelSize * (0.3 + rng.bounded(0.4));
        QColor band = rng.bounded(2) ? vivid : (ground > 128 ? dark : light);
        band.setAlpha(190 + int(rng.bounded(66)));
        p.setBrush(band);
        p.drawRoundedRect(bounds.adjusted(-pad, -pad, pad, pad), pad / 2, pad / 2);
        // Text colour is chosen against the band's own lightness, not the photo underneath.
        p.setBrush(band.lightness() > 140 ? dark : light);
        p.drawPath(path);
    } else if (style == QLatin1String("outline")) {
        const QColor fill = rng.bounded(2) ? vivid : light;
        // The stroke is drawn first so the fill covers its inner half and only an outer rim stays
        // visible.
        p.strokePath(path,
                     QPen(fill.lightness() > 140 ? dark : light, 2 + pixelSize / 12.0, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
        p.fillPath(path, fill);
    } else if (style == QLatin1String("shadow")) {
        // The offset copy is drawn first, in near-black or near-white opposite to the fill, so it
        // shows beneath and to the lower right.
        const qreal offset = 2 + pixelSize / 16.0;
        const QColor fill = ground > 128 ? (rng.bounded(2) ? vivid : dark) : light;
        p.fillPath(path.translated(offset, offset),
                   fill.lightness() > 140 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200));
        p.fillPath(path, fill);
    } else {
        p.fillPath(path, ground > 128 ? dark : light);
    }
}

// One line per sample with five tab-separated fields in Sample order. A non-ad's empty keyword
// leaves two tabs side by side, which Load's split keeps as an empty field. Returns false only
// when the file cannot be opened.
bool writeManifest(const QString &folder, const std::vector<Sample> &samples)
{
    QFile file(QDir(folder).filePath(QLatin1String(ManifestName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const Sample &s : samples)
        out << s.name << '\t' << s.kind << '\t' << s.keyword << '\t' << s.glyphPx << '\t' << s.style << '\n';
    return true;
}

} // namespace

// Both the generator and the benchmark's matcher use this list, so they always agree on what
// counts as a keyword.
const QStringList &Keywords()
{
    static const QStringList keywords = {
        QStringLiteral("加微信"),   QStringLiteral("兼职日结"), QStringLiteral("扫码进群"), QStringLiteral("刷单返利"),
        QStringLiteral("在家兼职"), QStringLiteral("免费领取"), QStringLiteral("加QQ"),     QStringLiteral("日入过千"),
        QStringLiteral("月入过万"), QStringLiteral("高额返利"),
    };
    return keywords;
}

std::vector<Sample> Generate(const QString &folder, const QStringList &photoFolders, int adPosters, int benignPosters,
                             int photographs, quint32 seed)
{
    // Creates the folder and any missing parents; existing files of the same name are overwritten.
    QDir().mkpath(folder);
    QRandomGenerator rng(seed);
    const QStringList photos = photoFiles(photoFolders);
    std::vector<QImage> decoded;
    for (const QString &file : photos) {
        QImageReader reader(file);
        // Applies the file's stored orientation, so crops come out upright.
        reader.setAutoTransform(true);
        // Large wallpapers are scaled on read: only a phone-sized crop is used.
        const QSize size = reader.size();
        // Only files whose size the reader can report and whose longer side exceeds 2400 px are
        // scaled down.
        if (size.isValid() && std::max(size.width(), size.height()) > 2400)
            reader.setScaledSize(size.scaled(2400, 2400, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            decoded.push_back(image);
    }
    // Even indices use photo i/2 modulo the photo count, and odd ones a texture; i = 4 picks
    // decoded[2 % size]. Each kind of picture restarts at index 0, so the kinds share the same
    // photos.
    auto background = [&](int i) {
        // Half real photographs (when there are any), half generated textures.
        if (!decoded.empty() && i % 2 == 0)
            return fitPhoto(decoded[size_t(i / 2) % decoded.size()], rng);
        return texture(rng);
    };

    std::vector<Sample> samples;
    auto save = [&](const QImage &image, Sample sample) {
        // JPEG quality is drawn from 75 to 92 for each picture.
        const int quality = 75 + int(rng.bounded(18));
        image.save(QDir(folder).filePath(sample.name), "JPEG", quality);
        samples.push_back(sample);
    };
    auto poster = [&](int i, const QString &adLine, Sample sample) {
        QImage image = background(i);
        // Lines at distinct heights: a title, the ad line (or another ordinary one), maybe a footer.
        QList<int> heights = {250, 600, 950, 1300, 1650};
        // The shuffle is seeded from rng, so it stays deterministic. heights[0] is kept for the ad
        // line, and the extra lines take the next slots, so no two lines share a height.
        std::shuffle(heights.begin(), heights.end(), std::mt19937(rng.generate()));
        const int extra = int(rng.bounded(3));
        // Extra lines are drawn first, so the ad line always lies on top if two lines overlap.
        for (int l = 0; l < extra; ++l) {
            const QString &line = benignLines()[int(rng.bounded(benignLines().size()))];
            drawLine(image, line, 28 + int(rng.bounded(53)), heights[l + 1], styles()[int(rng.bounded(4))], rng);
        }
        drawLine(image, adLine, sample.glyphPx, heights[0], sample.style, rng);
        save(image, sample);
    };

    for (int i = 0; i < adPosters; ++i) {
        Sample s;
        s.name = QStringLiteral("ad-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        s.kind = QStringLiteral("ad poster");
        // Keywords cycle by index, so 80 ads hold each of the ten keywords eight times. Glyph size
        // is 28 to 80 px.
        s.keyword = Keywords()[i % Keywords().size()];
        s.glyphPx = 28 + int(rng.bounded(53));
        s.style = styles()[i % styles().size()];
        const QString line = QString(adTemplates()[int(rng.bounded(adTemplates().size()))])
                                 .replace(QLatin1String("%k"), s.keyword)
                                 .replace(QLatin1String("%i"), contactId(rng));
        poster(i, line, s);
    }
    for (int i = 0; i < benignPosters; ++i) {
        Sample s;
        s.name = QStringLiteral("benign-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        s.kind = QStringLiteral("benign poster");
        s.glyphPx = 28 + int(rng.bounded(53));
        s.style = styles()[i % styles().size()];
        // Benign posters cycle through the sixteen lines; the Sample's keyword stays empty.
        poster(i, benignLines()[i % benignLines().size()], s);
    }
    for (int i = 0; i < photographs; ++i) {
        Sample s;
        s.name = QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        s.kind = QStringLiteral("photograph");
        // Matches background's rule, so the style field records whether the photograph is a real
        // crop or a texture.
        s.style = !decoded.empty() && i % 2 == 0 ? QStringLiteral("real") : QStringLiteral("generated");
        save(background(i), s);
    }
    // The manifest is written only after every picture, so a run that stops partway leaves no
    // manifest and Load then returns nothing.
    writeManifest(folder, samples);
    return samples;
}

std::vector<Sample> Load(const QString &folder)
{
    std::vector<Sample> samples;
    QFile file(QDir(folder).filePath(QLatin1String(ManifestName)));
    // With no manifest the caller receives an empty list; benchocr.cpp takes that as the cue to
    // generate.
    if (!file.open(QIODevice::ReadOnly))
        return samples;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        // Lines without exactly five fields, including a trailing empty line, are skipped.
        if (f.size() != 5)
            continue;
        // A non-numeric glyph field becomes 0.
        samples.push_back({f[0], f[1], f[2], f[3].toInt(), f[4]});
    }
    return samples;
}

} // namespace OcrCorpus
