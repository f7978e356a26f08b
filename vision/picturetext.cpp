#include "vision/picturetext.h"

#include "vision/linecrop.h"
#include "vision/picturefile.h"
#include "vision/tesseractlinereader.h"
#include "vision/textlinedetector.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <opencv2/core/utility.hpp>

#include <memory>

namespace Vision {

namespace {

const char DetectorFile[] = "ppocr-det.onnx";

// The models of one thread, loaded from one folder.
struct Engine
{
    QString dir;
    QString error; // empty once loaded
    CTextLineDetector detector;
    std::unique_ptr<ILineReader> reader;
};

thread_local std::unique_ptr<Engine> t_engine;

void load(Engine *engine)
{
    const QString detector = QDir(engine->dir).filePath(QLatin1String(DetectorFile));
    if (!QFileInfo(detector).isFile()) {
        engine->error = QStringLiteral("text detector model missing: %1").arg(detector);
        return;
    }
    if (!engine->detector.Load(detector, &engine->error))
        return;
    auto tesseract = std::make_unique<CTesseractLineReader>();
    if (!tesseract->Load(&engine->error))
        return;
    engine->reader = std::move(tesseract);
    engine->error.clear();
}

// The calling thread's engine for the current model folder; a failed load is retried on the
// next call, so that models installed later are picked up.
Engine *threadEngine()
{
    const QString dir = CPictureTextReader::ModelDir();
    if (!t_engine || t_engine->dir != dir || !t_engine->error.isEmpty()) {
        // Each reader runs on one core: the pool of reading threads decides the parallelism.
        static const bool oneThread = (cv::setNumThreads(1), true);
        Q_UNUSED(oneThread);
        t_engine = std::make_unique<Engine>();
        t_engine->dir = dir;
        t_engine->error = QStringLiteral("not loaded");
        load(t_engine.get());
    }
    return t_engine.get();
}

PictureText readPixels(const cv::Mat &bgr, QDeadlineTimer budget)
{
    PictureText result;
    Engine *engine = threadEngine();
    if (!engine->error.isEmpty()) {
        result.status = PictureText::EngineMissing;
        result.error = engine->error;
        return result;
    }
    if (budget.hasExpired()) {
        result.status = PictureText::OutOfTime;
        return result;
    }
    QString error;
    const std::vector<cv::RotatedRect> lines = engine->detector.Detect(bgr, &error);
    if (!error.isEmpty()) {
        result.status = PictureText::Unreadable;
        result.error = error;
        return result;
    }
    QStringList texts;
    for (const cv::RotatedRect &line : lines) {
        if (budget.hasExpired()) {
            result.status = PictureText::OutOfTime;
            break;
        }
        const QString text = engine->reader->Read(LineCrop::Upright(bgr, line));
        if (!text.isEmpty())
            texts << text;
    }
    result.text = texts.join(QLatin1Char('\n'));
    return result;
}

PictureText unreadable(const QString &why)
{
    PictureText result;
    result.status = PictureText::Unreadable;
    result.error = why;
    return result;
}

} // namespace

bool CPictureTextReader::Available(QString *why)
{
    const Engine *engine = threadEngine();
    if (why)
        *why = engine->error;
    return engine->error.isEmpty();
}

QString CPictureTextReader::ModelDir()
{
    const QString fromEnv = qEnvironmentVariable("QKA_OCR_MODELS");
    return fromEnv.isEmpty() ? QStringLiteral(QKA_OCR_MODEL_DIR) : fromEnv;
}

PictureText CPictureTextReader::ReadFile(const QString &file, QDeadlineTimer budget)
{
    QString error;
    const cv::Mat bgr = PictureFile::Read(file, &error);
    if (bgr.empty())
        return unreadable(error);
    return readPixels(bgr, budget);
}

PictureText CPictureTextReader::ReadImage(const QImage &image, QDeadlineTimer budget)
{
    const cv::Mat bgr = PictureFile::FromImage(image);
    if (bgr.empty())
        return unreadable(QStringLiteral("empty picture"));
    return readPixels(bgr, budget);
}

} // namespace Vision
