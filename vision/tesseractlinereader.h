#pragma once

#include "vision/linereader.h"

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

// Lines read by Tesseract's LSTM with Debian's simplified Chinese model, one line per call.
class CTesseractLineReader : public ILineReader
{
public:
    CTesseractLineReader();
    ~CTesseractLineReader() override;

    bool Load(QString *error);
    QString Read(const cv::Mat &line) override;
    // The whole picture as a page: the plain OCR the line reader is measured against.
    QString ReadPage(const cv::Mat &picture);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};
