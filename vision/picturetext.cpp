/*
 * Runs the whole reading of one picture: decode, detect line boxes, cut each line upright, read it
 * with the thread's line reader, and join the texts in reading order. Models live in a
 * thread_local Engine, rebuilt when the model folder or the chosen line reader changes, or when
 * the last load failed; the probe's settings are thread_local too. The timer and giveWay are
 * consulted before detection and before each line, and a read that runs out of budget returns the
 * lines read so far with status OutOfTime.
 */
#include "vision/picturetext.h"

#include "vision/linecrop.h"
#include "vision/paddlelinereader.h"
#include "vision/picturefile.h"
#include "vision/picturetext_p.h"
#include "vision/tesseractlinereader.h"
#include "vision/textlinedetector.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <memory>
#include <numeric>

namespace Vision {

namespace {

const char DetectorFile[] = "ppocr-det.onnx";
const char RecogniserFile[] = "ppocr-rec.onnx";
const char CharactersFile[] = "ppocr-keys.txt";

// The models of one thread, loaded from one folder.
struct Engine
{
    QString dir;
    // The reader this engine was built with, compared against t_lineReader to notice a change.
    CPictureTextReaderProbe::LineReader kind = CPictureTextReaderProbe::Paddle;
    // Set to "not loaded" before loading and cleared only at the end of a full load, so each early
    // return leaves the engine failed.
    QString error; // empty once loaded
    CTextLineDetector detector;
    std::unique_ptr<ILineReader> reader;
};

thread_local std::unique_ptr<Engine> t_engine;
thread_local CPictureTextReaderProbe::LineReader t_lineReader = CPictureTextReaderProbe::Paddle;
// Zero selects the detector's default side.
thread_local int t_detectorSide = 0;

bool modelFile(const Engine &engine, const char *name, QString *path, QString *error)
{
    *path = QDir(engine.dir).filePath(QLatin1String(name));
    if (QFileInfo(*path).isFile())
        return true;
    *error = QStringLiteral("text recognition model missing: %1").arg(*path);
    return false;
}

void load(Engine *engine)
{
    // All three files are required even when Tesseract is chosen, since they are checked before
    // the kind is.
    QString detector, recogniser, characters;
    if (!modelFile(*engine, DetectorFile, &detector, &engine->error)
        || !modelFile(*engine, RecogniserFile, &recogniser, &engine->error)
        || !modelFile(*engine, CharactersFile, &characters, &engine->error))
        return;
    if (!engine->detector.Load(detector, &engine->error))
        return;
    if (engine->kind == CPictureTextReaderProbe::Tesseract) {
        auto tesseract = std::make_unique<CTesseractLineReader>();
        if (!tesseract->Load(&engine->error))
            return;
        engine->reader = std::move(tesseract);
    } else {
        auto paddle = std::make_unique<CPaddleLineReader>();
        if (!paddle->Load(recogniser, characters, &engine->error))
            return;
        engine->reader = std::move(paddle);
    }
    engine->error.clear();
}

// The calling thread's engine for the current model folder; a failed load is retried on the
// next call, so that models installed later are picked up.
Engine *threadEngine()
{
    const QString dir = CPictureTextReader::ModelDir();
    // ModelDir is asked on each call, so changing QKA_OCR_MODELS reloads on the thread's next
    // read.
    if (!t_engine || t_engine->dir != dir || t_engine->kind != t_lineReader || !t_engine->error.isEmpty()) {
        // Each read runs on one core: the pool of reading threads decides the parallelism.
        static const bool oneThread = (cv::setNumThreads(1), true);
        Q_UNUSED(oneThread);
        t_engine = std::make_unique<Engine>();
        t_engine->dir = dir;
        t_engine->kind = t_lineReader;
        t_engine->error = QStringLiteral("not loaded");
        load(t_engine.get());
    }
    return t_engine.get();
}

// Gives way to more urgent work, then tells whether the budget allows the next step.
bool nextStep(const CReadTimer &timer, const GiveWay &giveWay)
{
    // The budget is checked after giveWay returns, so time spent waiting counts on the wall clock
    // only.
    if (giveWay)
        giveWay(timer);
    return !timer.HasExpired();
}

PictureText readPixels(const cv::Mat &bgr, const CReadTimer &timer, const GiveWay &giveWay)
{
    PictureText result;
    Engine *engine = threadEngine();
    if (!engine->error.isEmpty()) {
        result.status = PictureText::EngineMissing;
        result.error = engine->error;
        return result;
    }
    if (!nextStep(timer, giveWay)) {
        result.status = PictureText::OutOfTime;
        return result;
    }
    // Set on every read, so a probe change applies from the next picture.
    engine->detector.SetInputSide(t_detectorSide > 0 ? t_detectorSide : CTextLineDetector::DefaultInputSide);
    QString error;
    const std::vector<cv::RotatedRect> boxes = engine->detector.Detect(bgr, &error);
    if (!error.isEmpty()) {
        result.status = PictureText::Unreadable;
        result.error = error;
        return result;
    }
    std::vector<cv::Mat> lines;
    lines.reserve(boxes.size());
    for (const cv::RotatedRect &box : boxes)
        lines.push_back(LineCrop::Upright(bgr, box));
    // Read by input width, so that the recogniser changes width as rarely as possible; the
    // text is given in reading order all the same.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // Widths 640, 320, 640 are read in the order 1, 0, 2; stable_sort keeps equal widths in
    // reading order, and texts is indexed by original position.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CPaddleLineReader::InputWidth(lines[a].size()) < CPaddleLineReader::InputWidth(lines[b].size());
    });
    std::vector<QString> texts(lines.size());
    for (size_t i : order) {
        // Lines not reached stay empty and are skipped in the join below, so text holds only what
        // was read.
        if (!nextStep(timer, giveWay)) {
            result.status = PictureText::OutOfTime;
            break;
        }
        texts[i] = engine->reader->Read(lines[i]);
    }
    QStringList read;
    for (const QString &text : texts)
        if (!text.isEmpty())
            read << text;
    // A picture with no boxes gives empty text and status Read.
    result.text = read.join(QLatin1Char('\n'));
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

void CPictureTextReaderProbe::UseLineReader(LineReader reader)
{
    t_lineReader = reader;
}

void CPictureTextReaderProbe::SetDetectorSide(int side)
{
    t_detectorSide = side;
}

bool CPictureTextReader::Available(QString *why)
{
    // Loads the models on the calling thread when they are not yet loaded.
    const Engine *engine = threadEngine();
    if (why)
        *why = engine->error;
    return engine->error.isEmpty();
}

QString CPictureTextReader::ModelDir()
{
    const QString fromEnv = qEnvironmentVariable("QKA_OCR_MODELS");
    // QKA_OCR_MODEL_DIR is a string macro defined when building.
    return fromEnv.isEmpty() ? QStringLiteral(QKA_OCR_MODEL_DIR) : fromEnv;
}

PictureText CPictureTextReader::ReadFile(const QString &file, const ReadBudget &budget, const GiveWay &giveWay)
{
    const CReadTimer timer(budget);
    // Decoding, and loading the models on a thread's first picture, make the first step.
    if (giveWay)
        giveWay(timer);
    QString error;
    const cv::Mat bgr = PictureFile::Read(file, &error);
    // An empty matrix means PictureFile::Read failed and filled in error.
    if (bgr.empty())
        return unreadable(error);
    return readPixels(bgr, timer, giveWay);
}

PictureText CPictureTextReader::ReadImage(const QImage &image, const ReadBudget &budget, const GiveWay &giveWay)
{
    const CReadTimer timer(budget);
    if (giveWay)
        giveWay(timer);
    const cv::Mat bgr = PictureFile::FromImage(image);
    // Only a null image gives an empty matrix here.
    if (bgr.empty())
        return unreadable(QStringLiteral("empty picture"));
    return readPixels(bgr, timer, giveWay);
}

} // namespace Vision
