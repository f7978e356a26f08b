/*
 * Writes generated pictures with and without QR codes into a temporary folder, then checks
 * QKaUtils::IsBarcodeFile, QKaUtils::BarcodeTexts and CGrayImageReader against them. Each _data
 * function creates its files and rows, and the paired test reads them back, so a file exists only
 * after its data function has run. Positive rows vary format, size, rotation and encoding.
 * Negative rows hold other symbologies and code-like patterns, and damaged files are matched to
 * the reader's error codes. Further tests pin when the reader halves large pictures, calls from
 * several threads at once, and reading every text from a picture with two codes.
 */
#include "host/barcodedetector.h"
#include "host/grayimagereader.h"
#include "testpictures.h"

#include <QtTest>

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

#include <atomic>
#include <cstdio>
#include <jpeglib.h>
#include <thread>
#include <vector>

namespace {

using TestPictures::QrSymbol;
using TestPictures::SymbolImage;
using TestPictures::WithSymbol;

// The generator is seeded, so a given seed always produces the same random draws and a failing row
// can be rerun exactly.
QImage busyPicture(QSize size, quint32 seed)
{
    QRandomGenerator rng(seed);
    return TestPictures::BusyPicture(size, rng, TestPictures::BusyStyle::Sale());
}

// Every file written through here uses quality 80; only rows that ask for it are progressive.
bool save(const QImage &image, const QString &path, const QByteArray &format, bool progressive = false)
{
    return TestPictures::Save(image, path, format, 80, progressive);
}

// libjpeg writes the CMYK files (print and Photoshop exports) that Qt cannot write.
bool saveCmykJpeg(const QImage &image, const QString &path)
{
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    // Four components with JCS_CMYK make libjpeg write a four-channel CMYK file rather than RGB or
    // gray.
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Each pixel's gray level is copied into all four channels, so the file carries the picture's
    // light and dark without colour.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // One scanline buffer, four samples per pixel, is reused for every row.
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *src = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) // Adobe files store the inks inverted
            std::fill_n(row.begin() + x * 4, 4, src[x]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

// Bitwise CRC-32 as PNG chunks use it: start with all ones, shift right per bit, invert at the
// end. 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
// is XORed in only then, without a branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes value high byte first into data[at] to data[at + bytes - 1], the order JPEG and PNG
// headers use; 60000 in two bytes becomes 0xEA then 0x60.
void putBigEndian(QByteArray &data, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[at + i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which the size check in hostileFiles_data then
    // rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Succeeds only if every byte was written; an empty array writes zero bytes and still
    // succeeds, which produces the empty-file row.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A picture as a phone's thumbnail shows it: the code drawn at four times the module size
// into a 1200x800 picture, turned, then the whole brought down to 300x200.
QImage thumbnailWithCode(const std::string &text, qreal modulePx, qreal angle, quint32 seed)
{
    // Shrinking 1200x800 to 300x200 divides each side by four, so modules drawn at modulePx * 4
    // end up near modulePx. For 1.6 that means 6.4 px drawn and 1.6 px kept, and the centre at
    // (700, 400) lands at (175, 100).
    QImage picture = busyPicture(QSize(1200, 800), seed);
    const QImage code = SymbolImage(ZXing::BarcodeFormat::QRCode, text);
    const qreal side = code.width() * modulePx * 4;
    QPainter painter(&picture);
    // Smooth sampling gives the turned code soft edges, as a photo would, instead of jagged pixel
    // steps.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(700, 400);
    painter.rotate(angle);
    painter.drawImage(QRectF(-side / 2, -side / 2, side, side), code);
    painter.end();
    return picture.scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One ZXing reading of the picture as it is.
bool foundAsItIs(const QString &file)
{
    // A single pass at the file's own size with QR only; smallThumbnailCodes requires this plain
    // reading to fail.
    const QImage gray = CGrayImageReader(file).read();
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                gray.bytesPerLine());
    return ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode)).isValid();
}

} // namespace

class TestBarcodeFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void qrPictures_data();
    void qrPictures();
    void smallThumbnailCodes_data();
    void smallThumbnailCodes();
    void picturesWithoutQr_data();
    void picturesWithoutQr();
    void hostileFiles_data();
    void hostileFiles();
    void largePicturesAreHalved_data();
    void largePicturesAreHalved();
    void concurrentCalls();
    void qrTexts();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestBarcodeFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBarcodeFile::qrPictures_data()
{
    QTest::addColumn<QString>("file");

    const QImage photo = busyPicture(QSize(2400, 1600), 1);
    // At 2400x1600 the reader halves the picture, as largePicturesAreHalved checks, so the code
    // must be found in the halved image.
    QVERIFY(save(WithSymbol(photo, QrSymbol(10), QPoint(1500, 700)), path("full.jpg"), "jpeg"));
    QTest::newRow("full-size photo, halved while decoding") << path("full.jpg");

    const QImage phone = busyPicture(QSize(1080, 1920), 2);
    QVERIFY(save(WithSymbol(phone, QrSymbol(8), QPoint(300, 1200), 12), path("poster.jpg"), "jpeg"));
    QTest::newRow("phone poster, code turned 12 degrees") << path("poster.jpg");

    const QImage thumb = busyPicture(QSize(300, 200), 3);
    // A 300x200 picture is read at its own size, with a short text of its own.
    QVERIFY(save(WithSymbol(thumb, QrSymbol(3, "weixin://group/42"), QPoint(180, 70)), path("thumb.jpg"), "jpeg"));
    QTest::newRow("thumbnail") << path("thumb.jpg");

    const QImage shot = WithSymbol(busyPicture(QSize(1280, 720), 4), QrSymbol(6), QPoint(100, 200));
    QVERIFY(save(shot, path("progressive.jpg"), "jpeg", true));
    QTest::newRow("progressive JPEG") << path("progressive.jpg");
    QVERIFY(save(shot.convertToFormat(QImage::Format_Grayscale8), path("gray.jpg"), "jpeg"));
    QTest::newRow("grayscale JPEG") << path("gray.jpg");
    QVERIFY(saveCmykJpeg(shot, path("cmyk.jpg")));
    QTest::newRow("CMYK JPEG") << path("cmyk.jpg");
    QVERIFY(save(shot, path("screenshot.png"), "png"));
    QTest::newRow("PNG screenshot") << path("screenshot.png");
    // The content decides the format: JPEG data under a .png name or with no extension must still
    // decode.
    QVERIFY(save(shot, path("jpeg-named.png"), "jpeg"));
    QTest::newRow("JPEG data under a .png name") << path("jpeg-named.png");
    QVERIFY(save(shot, path("no-extension"), "jpeg"));
    QTest::newRow("JPEG without extension") << path("no-extension");

    // Black modules on a transparent sheet: transparent pixels are black in ARGB.
    const QImage code = QrSymbol(8);
    // A 20-px transparent margin on each side leaves a quiet zone, and modules are copied where
    // the code's gray falls below 128.
    QImage sticker(code.size() + QSize(40, 40), QImage::Format_ARGB32);
    sticker.fill(Qt::transparent);
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (qGray(code.pixel(x, y)) < 128)
                sticker.setPixel(x + 20, y + 20, qRgba(0, 0, 0, 255));
    QVERIFY(save(sticker, path("sticker.png"), "png"));
    QTest::newRow("transparent PNG sticker") << path("sticker.png");
}

void TestBarcodeFile::qrPictures()
{
    QFETCH(QString, file);
    // Every row here must be found, whatever its container, size or rotation.
    QVERIFY(QKaUtils::IsBarcodeFile(file));
}

void TestBarcodeFile::smallThumbnailCodes_data()
{
    QTest::addColumn<qreal>("modulePx");
    QTest::addColumn<qreal>("angle");
    QTest::addColumn<quint32>("seed");

    // After the shrink, modules measure 1.5 to 2 px; some rows are turned, and each has its own
    // seed and text.
    QTest::newRow("modules of 1.6 px") << 1.6 << 0.0 << 11u;
    QTest::newRow("modules of 1.7 px, turned 9 degrees") << 1.7 << 9.0 << 12u;
    QTest::newRow("modules of 1.5 px, turned -13 degrees") << 1.5 << -13.0 << 13u;
    QTest::newRow("modules of 2.0 px, turned 6 degrees") << 2.0 << 6.0 << 14u;
}

void TestBarcodeFile::smallThumbnailCodes()
{
    QFETCH(qreal, modulePx);
    QFETCH(qreal, angle);
    QFETCH(quint32, seed);
    // The seed goes into the text, so each row expects a different string and a leftover file
    // cannot pass.
    const std::string text = "https://shop.example.com/s/" + std::to_string(seed) + "q7kd2ma";
    const QString file = path(QStringLiteral("small-%1.jpg").arg(seed));
    QVERIFY(TestPictures::Save(thumbnailWithCode(text, modulePx, angle, seed), file, "jpeg", 75));
    // Otherwise the row would not reach the enlarged reading.
    QVERIFY2(!foundAsItIs(file), "fixture: one reading of the thumbnail as it is already finds the code");

    QVERIFY(QKaUtils::IsBarcodeFile(file));
    // Exactly one text, equal to the one drawn.
    QCOMPARE(QKaUtils::BarcodeTexts(file), QStringList{QString::fromStdString(text)});
}

void TestBarcodeFile::picturesWithoutQr_data()
{
    QTest::addColumn<QString>("file");

    QVERIFY(save(busyPicture(QSize(2400, 1600), 11), path("plain-full.jpg"), "jpeg"));
    QTest::newRow("full-size photo") << path("plain-full.jpg");
    QVERIFY(save(busyPicture(QSize(300, 200), 12), path("plain-thumb.jpg"), "jpeg"));
    QTest::newRow("thumbnail") << path("plain-thumb.jpg");
    QVERIFY(save(busyPicture(QSize(720, 1280), 13), path("plain.png"), "png"));
    QTest::newRow("PNG") << path("plain.png");

    // Squares of 12 px alternate by (x / 12 + y / 12) % 2, giving a regular dark and light grid
    // with no code.
    QImage checker(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, ((x / 12 + y / 12) % 2) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QVERIFY(save(checker, path("checker.jpg"), "jpeg"));
    QTest::newRow("checkerboard") << path("checker.jpg");

    // Three finder patterns and no data: looks like a QR code to the locator only.
    QImage finders(420, 420, QImage::Format_RGB32);
    finders.fill(Qt::white);
    {
        QPainter painter(&finders);
        // Nested squares of 70, 50 and 30 px leave runs of 10, 10, 30, 10 and 10 px across the
        // centre, the 1:1:3:1:1 pattern a QR locator looks for, at 10 px per module.
        const auto finder = [&](int x, int y) {
            painter.fillRect(x, y, 70, 70, Qt::black);
            painter.fillRect(x + 10, y + 10, 50, 50, Qt::white);
            painter.fillRect(x + 20, y + 20, 30, 30, Qt::black);
        };
        // Three corners are filled as in a real code, and the fourth is left empty.
        finder(40, 40);
        finder(310, 40);
        finder(40, 310);
    }
    QVERIFY(save(finders, path("finders.jpg"), "jpeg"));
    QTest::newRow("finder patterns without a code") << path("finders.jpg");

    // Other symbologies are not what the check is about.
    const QImage photo = busyPicture(QSize(1200, 800), 14);
    const QImage matrix = SymbolImage(ZXing::BarcodeFormat::DataMatrix, "https://group.example.com/dm");
    // Each symbol is enlarged eight times with scaled's default, unsmoothed sampling.
    QVERIFY(save(WithSymbol(photo, matrix.scaled(matrix.size() * 8), QPoint(200, 200)), path("datamatrix.jpg"), "jpeg"));
    QTest::newRow("Data Matrix") << path("datamatrix.jpg");
    const QImage aztec = SymbolImage(ZXing::BarcodeFormat::Aztec, "https://group.example.com/az");
    QVERIFY(save(WithSymbol(photo, aztec.scaled(aztec.size() * 8), QPoint(200, 200)), path("aztec.jpg"), "jpeg"));
    QTest::newRow("Aztec") << path("aztec.jpg");
    const QImage linear = SymbolImage(ZXing::BarcodeFormat::Code128, "6901234567892", 0, 60);
    QVERIFY(save(WithSymbol(photo, linear.scaled(linear.width() * 3, 180), QPoint(200, 200)), path("code128.jpg"),
                 "jpeg"));
    QTest::newRow("Code 128") << path("code128.jpg");
}

void TestBarcodeFile::picturesWithoutQr()
{
    QFETCH(QString, file);
    // The reader must still succeed, so a negative answer comes from finding no QR code and not
    // from a failed read.
    QVERIFY(!QKaUtils::IsBarcodeFile(file));
    CGrayImageReader reader(file);
    QVERIFY(!reader.read().isNull());
}

void TestBarcodeFile::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("error");

    const QImage shot = WithSymbol(busyPicture(QSize(640, 480), 21), QrSymbol(5), QPoint(300, 260));
    QVERIFY(save(shot, path("source.jpg"), "jpeg"));
    QVERIFY(save(QImage(1, 1, QImage::Format_RGB32), path("one-pixel.png"), "png"));
    QVERIFY(save(shot, path("source.png"), "png"));
    const QByteArray jpeg = readAll(path("source.jpg"));
    const QByteArray png = readAll(path("source.png"));
    // Both sources must be large enough that the cuts below fall past their headers; a failed read
    // would give size 0.
    QVERIFY(jpeg.size() > 4000 && png.size() > 4000);

    QVERIFY(writeAll(path("empty.jpg"), QByteArray()));
    QTest::newRow("empty file") << path("empty.jpg") << int(CGrayImageReader::UnsupportedFormat);
    QTest::newRow("missing file") << path("missing.jpg") << int(CGrayImageReader::FileError);
    // The temporary folder itself is a path that exists but is no readable file.
    QTest::newRow("directory") << m_dir.path() << int(CGrayImageReader::FileError);

    // Cut inside the scan data: the top half decodes, the code below it is gone.
    QVERIFY(writeAll(path("truncated.jpg"), jpeg.left(jpeg.size() / 3)));
    QTest::newRow("JPEG cut in its picture data") << path("truncated.jpg") << int(CGrayImageReader::NoError);
    QVERIFY(writeAll(path("truncated-header.jpg"), jpeg.left(300)));
    // 300 bytes end inside the header segments, before any picture data, so nothing decodes.
    QTest::newRow("JPEG cut in its header") << path("truncated-header.jpg") << int(CGrayImageReader::InvalidData);

    // JPEG start bytes followed by seeded random bytes up to 8192 in all: taken for JPEG by its
    // start, but not decodable.
    QByteArray garbage("\xFF\xD8\xFF\xE0", 4);
    QRandomGenerator rng(7);
    while (garbage.size() < 8192)
        garbage.append(char(rng.bounded(256)));
    QVERIFY(writeAll(path("garbage.jpg"), garbage));
    QTest::newRow("garbage after the JPEG magic") << path("garbage.jpg") << int(CGrayImageReader::InvalidData);

    // The frame header (SOF0, written by Qt) claims 60000 x 60000.
    QByteArray huge = jpeg;
    // In the SOF0 segment, the two-byte length and one-byte precision come first, so height starts
    // at offset 5 and width at 7.
    const int sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    QVERIFY(sof > 0);
    putBigEndian(huge, sof + 5, 60000, 2);
    putBigEndian(huge, sof + 7, 60000, 2);
    QVERIFY(writeAll(path("huge.jpg"), huge));
    QTest::newRow("JPEG claiming 60000x60000") << path("huge.jpg") << int(CGrayImageReader::TooLarge);

    // Same for PNG, with a valid header checksum so the claim is believed.
    QByteArray hugePng = png;
    // Width and height fill bytes 16 to 23, after the 8-byte signature and the IHDR length and
    // type. The checksum at 29 covers the 17 bytes from the type at 12 through the 13 header data
    // bytes.
    putBigEndian(hugePng, 16, 60000, 4);
    putBigEndian(hugePng, 20, 60000, 4);
    putBigEndian(hugePng, 29, crc32(hugePng.mid(12, 17)), 4);
    QVERIFY(writeAll(path("huge.png"), hugePng));
    QTest::newRow("PNG claiming 60000x60000") << path("huge.png") << int(CGrayImageReader::TooLarge);

    QVERIFY(writeAll(path("truncated.png"), png.left(png.size() / 2)));
    // Half a PNG is expected to fail as InvalidData, not to yield a partial image as the cut JPEG
    // does.
    QTest::newRow("PNG cut short") << path("truncated.png") << int(CGrayImageReader::InvalidData);
    // One pixel decodes without error, but the detector finds nothing in it.
    QTest::newRow("1x1 PNG") << path("one-pixel.png") << int(CGrayImageReader::NoError);

    QVERIFY(writeAll(path("notes.jpg"), QByteArray("Meeting at 10, bring the QR poster.\n")));
    QTest::newRow("text file named .jpg") << path("notes.jpg") << int(CGrayImageReader::UnsupportedFormat);
}

void TestBarcodeFile::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(int, error);
    QVERIFY(!QKaUtils::IsBarcodeFile(file));
    CGrayImageReader reader(file);
    const QImage image = reader.read();
    QCOMPARE(int(reader.error()), error);
    // A null image must go with every error, and a non-null one with NoError, including the partly
    // decoded JPEG.
    QCOMPARE(image.isNull(), error != CGrayImageReader::NoError);
}

void TestBarcodeFile::largePicturesAreHalved_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("decoded");

    // Every row is a busy picture from seed 31; only its size and format vary.
    const auto add = [this](const char *name, QSize size, const QByteArray &format, QSize decoded) {
        const QString file = path(QString::fromLatin1(name));
        QVERIFY(save(busyPicture(size, 31), file, format));
        QTest::newRow(name) << file << decoded;
    };
    add("wide.jpg", QSize(2400, 1600), "jpeg", QSize(1200, 800));
    add("tall.jpg", QSize(1080, 1920), "jpeg", QSize(540, 960));
    // 1919x1079 keeps its size while 2000x1000 and 1080x1920 are halved, which bounds where the
    // reader starts halving.
    add("just-below.jpg", QSize(1919, 1079), "jpeg", QSize(1919, 1079));
    add("wide.png", QSize(2000, 1000), "png", QSize(1000, 500));
    add("small.png", QSize(300, 200), "png", QSize(300, 200));
}

void TestBarcodeFile::largePicturesAreHalved()
{
    QFETCH(QString, file);
    QFETCH(QSize, decoded);
    CGrayImageReader reader(file);
    const QImage image = reader.read();
    QCOMPARE(reader.error(), CGrayImageReader::NoError);
    // Decoded pictures come back as 8-bit gray whatever the source format.
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QCOMPARE(image.size(), decoded);
}

void TestBarcodeFile::concurrentCalls()
{
    // Two files with a code and one without, covering both formats.
    const QImage photo = busyPicture(QSize(800, 600), 41);
    QVERIFY(save(WithSymbol(photo, QrSymbol(5), QPoint(400, 200)), path("pool-yes.jpg"), "jpeg"));
    QVERIFY(save(photo, path("pool-no.jpg"), "jpeg"));
    QVERIFY(save(WithSymbol(photo, QrSymbol(4), QPoint(100, 300)), path("pool-yes.png"), "png"));

    const std::vector<std::pair<QString, bool>> files = {
        {path("pool-yes.jpg"), true}, {path("pool-no.jpg"), false}, {path("pool-yes.png"), true}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    // Four threads of six rounds each. Thread t reads files[(round + t) % 3], so it visits every
    // file twice, each file is read eight times in all, and the threads reach the same file at
    // different rounds.
    for (int t = 0; t < 4; ++t) {
        pool.emplace_back([&files, &wrong, t] {
            for (int round = 0; round < 6; ++round) {
                const auto &item = files[size_t(round + t) % files.size()];
                // Mismatches are counted in an atomic and checked once after join, because QTest
                // macros belong on the test thread.
                if (QKaUtils::IsBarcodeFile(item.first) != item.second)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// A GUI application for the fonts of the generated pictures; the detector needs none.

void TestBarcodeFile::qrTexts()
{
    QImage photo = busyPicture(QSize(1200, 800), 31);
    photo = WithSymbol(photo, QrSymbol(6, "https://join.example.com/g?id=1"), QPoint(80, 120));
    photo = WithSymbol(photo, QrSymbol(6, "weixin://group/7"), QPoint(720, 320));
    QVERIFY(save(photo, path("two-codes.png"), "png"));
    QStringList texts = QKaUtils::BarcodeTexts(path("two-codes.png"));
    // Sorting makes the comparison independent of the order in which BarcodeTexts returns the two
    // codes.
    texts.sort();
    QCOMPARE(texts, QStringList({"https://join.example.com/g?id=1", "weixin://group/7"}));

    QVERIFY(save(busyPicture(QSize(600, 400), 32), path("no-code.png"), "png"));
    // A picture without a code and a missing file both give an empty list rather than an error.
    QVERIFY(QKaUtils::BarcodeTexts(path("no-code.png")).isEmpty());
    QVERIFY(QKaUtils::BarcodeTexts(path("missing.jpg")).isEmpty());
}

QTEST_MAIN(TestBarcodeFile)
#include "tst_barcodefile.moc"
