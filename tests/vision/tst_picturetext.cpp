/*
 * Checks the picture text reader on generated images: photograph() paints a seeded, text-free
 * noisy gradient, poster() lays a red band with one line of text over it, and squeezed() strips
 * whitespace before the keyword is looked for. Readable pictures are saved as JPEG into the shared
 * temporary directory first, broken files are written there byte for byte, and budgets are pairs
 * of CPU and wall-clock milliseconds. A callback passed to the reader counts or delays the points
 * where it gives way, and the last test swaps the models directory in the environment and puts it
 * back.
 */
#include "vision/picturetext.h"

#include <QtTest>

#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

namespace {

using Vision::CPictureTextReader;
using Vision::PictureText;
using Vision::ReadBudget;

// Recognisers put spaces between Chinese characters and break lines: compare without them.
QString squeezed(const QString &text)
{
    // remove() changes the string in place, so it works on a copy and leaves the caller's text
    // alone.
    return QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
}

// Something like a photograph: a sky-to-ground gradient with soft blobs and grain, no text.
QImage photograph(QSize size, quint32 seed)
{
    // A fixed seed gives the same picture on every run, so each row's result is repeatable.
    QRandomGenerator rng(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(0.6, QColor(200, 210, 190));
    sky.setColorAt(1, QColor(70, 90, 40));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    // Forty blobs, each radius between 20 and 20 + width/4 - 1 pixels, fading from a random colour
    // at alpha 160 to transparent.
    for (int i = 0; i < 40; ++i) {
        const QPointF centre(rng.bounded(size.width()), rng.bounded(size.height()));
        const qreal radius = 20 + rng.bounded(size.width() / 4);
        QRadialGradient blob(centre, radius);
        blob.setColorAt(0, QColor(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256)), 160));
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(blob);
        p.drawEllipse(centre, radius, radius);
    }
    p.end();
    // Grain: each pixel's three channels move by the same n in -10..10 (bounded(21) gives 0..20),
    // clamped to 0..255.
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so the scan line can be read as QRgb
        // values.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(21)) - 10;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// A phone-sized poster with one line of text, glyphs of pixelSize.
QImage poster(const QString &text, int pixelSize, const QImage &background)
{
    // Painting detaches the shared copy, so the background passed in stays unchanged and can serve
    // several rows.
    QImage image = background;
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    p.setFont(font);
    // The band starts a third of the way down, spans the full width and is twice the glyph size
    // high: 56 px for 28 px glyphs.
    const QRect band(0, image.height() / 3, image.width(), pixelSize * 2);
    p.fillRect(band, QColor(200, 20, 30));
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, text);
    return image;
}

const QString kKeyword = QStringLiteral("加微信");

} // namespace

// m_dir lives for the whole run and holds every file the tests write.
class TstPictureText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPicture_data();
    void readsPicture();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void stopsWhenBudgetRunsOut_data();
    void stopsWhenBudgetRunsOut();
    void givingWayEndsAtTheWallClockCap();
    void reportsMissingModels();

private:
    QTemporaryDir m_dir;
};

void TstPictureText::initTestCase()
{
    // The models are part of the build's dependencies: their absence is a failure, not a skip.
    QString why;
    QVERIFY2(CPictureTextReader::Available(&why),
             qPrintable(why + QStringLiteral(" (scripts/install-ocr-models.sh installs them)")));
    // Checked once here, since every file-based test writes into this directory.
    QVERIFY(m_dir.isValid());
}

void TstPictureText::readsPicture_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("hasKeyword");

    // Both rows share this photograph; the poster row paints onto its own copy.
    const QImage photo = photograph(QSize(1080, 1920), 7);
    // 28 px glyphs in a full-size phone picture: the smallest the reader must keep legible.
    QTest::newRow("poster, small glyphs") << poster(QStringLiteral("加微信 abc888 领红包"), 28, photo) << true;
    QTest::newRow("photograph") << photo << false;
}

void TstPictureText::readsPicture()
{
    QFETCH(QImage, picture);
    QFETCH(bool, hasKeyword);

    // Through a JPEG file, as pictures arrive.
    const QString file = m_dir.filePath(QStringLiteral("%1.jpg").arg(QTest::currentDataTag()));
    QVERIFY(picture.save(file, "JPEG", 85));
    int steps = 0;
    const PictureText read
        = CPictureTextReader::ReadFile(file, ReadBudget(), [&](const Vision::CReadTimer &) { ++steps; });
    QCOMPARE(read.status, PictureText::Read);
    QVERIFY(read.error.isEmpty());
    QVERIFY2(squeezed(read.text).contains(kKeyword) == hasKeyword, qPrintable(read.text));
    // Decoding, the detector, and each line found: the reader gives way before each.
    QVERIFY2(steps >= (hasKeyword ? 3 : 2), qPrintable(QString::number(steps)));
}

void TstPictureText::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");

    QByteArray jpeg;
    {
        // The buffer is scoped so it is closed before jpeg is cut into rows.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photograph(QSize(64, 64), 1).save(&buffer, "JPEG", 80));
    }
    // A PNG header claiming 40000 x 40000 pixels, and nothing behind it.
    const QByteArray hugePng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"
                                                   "00009c4000009c400806000000510c0e05"
                                                   "000000004944415435af061e");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("GIF89 is what it says, but it is not");
    QTest::newRow("truncated jpeg") << jpeg.left(jpeg.size() / 3);
    QTest::newRow("jpeg header only") << jpeg.left(20);
    QTest::newRow("huge claimed size") << hugePng;
}

void TstPictureText::refusesBrokenFiles()
{
    QFETCH(QByteArray, content);

    const QString file = m_dir.filePath(QStringLiteral("broken-%1.jpg").arg(QTest::currentDataTag()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();

    const PictureText read = CPictureTextReader::ReadFile(file, ReadBudget());
    QCOMPARE(read.status, PictureText::Unreadable);
    QVERIFY(read.text.isEmpty());
    QVERIFY(!read.error.isEmpty());

    // A file that does not exist is refused the same way, here with a default budget.
    const PictureText missing = CPictureTextReader::ReadFile(m_dir.filePath(QStringLiteral("none.jpg")), {});
    QCOMPARE(missing.status, PictureText::Unreadable);
}

// Either bound ends the read.
void TstPictureText::stopsWhenBudgetRunsOut_data()
{
    QTest::addColumn<qint64>("cpuMs");
    QTest::addColumn<qint64>("wallMs");
    // A bound of 0 is already spent before the first step, so whichever of the two it is, the
    // result is OutOfTime with no text.
    QTest::newRow("CPU time") << qint64(0) << qint64(-1);
    QTest::newRow("wall-clock cap") << qint64(-1) << qint64(0);
}

void TstPictureText::stopsWhenBudgetRunsOut()
{
    QFETCH(qint64, cpuMs);
    QFETCH(qint64, wallMs);
    const QImage picture = poster(QStringLiteral("兼职日结"), 48, photograph(QSize(540, 960), 3));
    const PictureText read = CPictureTextReader::ReadImage(picture, ReadBudget{cpuMs, wallMs});
    QCOMPARE(read.status, PictureText::OutOfTime);
    QVERIFY(read.text.isEmpty());
}

// A reader held back (as while messages flow) spends no CPU time, but the wall-clock cap still
// ends its picture.
void TstPictureText::givingWayEndsAtTheWallClockCap()
{
    const QImage picture = poster(QStringLiteral("兼职日结"), 48, photograph(QSize(540, 960), 3));
    int waits = 0;
    const PictureText read
        = CPictureTextReader::ReadImage(picture, ReadBudget{-1, 50}, [&](const Vision::CReadTimer &timer) {
              ++waits;
              // Sleeping uses no CPU time, so only the 50 ms wall-clock cap can end the read.
              while (!timer.HasExpired())
                  QThread::msleep(5);
          });
    QCOMPARE(read.status, PictureText::OutOfTime);
    QVERIFY(read.text.isEmpty());
    QCOMPARE(waits, 2); // before decoding, and before the detector, where the cap was found spent
}

void TstPictureText::reportsMissingModels()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // The old value is kept so it can be restored before any check; a failing QVERIFY returns at
    // once and would otherwise leave the variable pointing at a directory deleted at the end of
    // the test.
    const QByteArray before = qgetenv("QKA_OCR_MODELS");
    qputenv("QKA_OCR_MODELS", QFile::encodeName(empty.path()));
    QString why;
    const bool available = CPictureTextReader::Available(&why);
    const PictureText read = CPictureTextReader::ReadImage(photograph(QSize(64, 64), 2), ReadBudget());
    // An empty value is removed rather than set, leaving the environment as it was.
    if (before.isEmpty())
        qunsetenv("QKA_OCR_MODELS");
    else
        qputenv("QKA_OCR_MODELS", before);

    QVERIFY(!available);
    // The reason given names the directory that was searched.
    QVERIFY(why.contains(empty.path()));
    QCOMPARE(read.status, PictureText::EngineMissing);
    QVERIFY(!read.error.isEmpty());
    // Back to the installed models on the same thread.
    QVERIFY(CPictureTextReader::Available());
}

QTEST_MAIN(TstPictureText)
#include "tst_picturetext.moc"
