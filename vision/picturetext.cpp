#include "vision/picturetext.h"

#include <QImageReader>

namespace Vision {

bool CPictureTextReader::Available(QString *why)
{
    if (why)
        *why = QStringLiteral("no text recogniser in this build");
    return false;
}

QString CPictureTextReader::ModelDir()
{
    const QString fromEnv = qEnvironmentVariable("QKA_OCR_MODELS");
    return fromEnv.isEmpty() ? QStringLiteral(QKA_OCR_MODEL_DIR) : fromEnv;
}

PictureText CPictureTextReader::ReadFile(const QString &file, QDeadlineTimer budget)
{
    QImageReader reader(file);
    return ReadImage(reader.read(), budget);
}

PictureText CPictureTextReader::ReadImage(const QImage &, QDeadlineTimer)
{
    PictureText result;
    result.status = PictureText::EngineMissing;
    Available(&result.error);
    return result;
}

} // namespace Vision
