#pragma once

#include "vision/linereader.h"

#include <QStringList>

#include <opencv2/dnn.hpp>

// Lines read by the PaddleOCR PP-OCRv4 recogniser (a CTC model over 6623 characters), as
// rewritten for OpenCV's dnn by scripts/ocr-rec-static.py. Not thread-safe: one per thread.
class CPaddleLineReader : public ILineReader
{
public:
    static constexpr int InputHeight = 48;
    // Input widths: what the model was trained at, and a bound on time and memory (wider lines
    // are squeezed). Widths are rounded up to WidthStep, so that the net, which re-plans its
    // layers whenever the width changes, sees few different ones.
    static constexpr int MinWidth = 320;
    static constexpr int MaxWidth = 1280;
    static constexpr int WidthStep = 160;

    bool Load(const QString &modelFile, const QString &charactersFile, QString *error);
    // The input width a line of this size is read at.
    static int InputWidth(cv::Size line);
    QString Read(const cv::Mat &line) override;

private:
    cv::dnn::Net m_net;
    QStringList m_characters; // class i + 1; class 0 is CTC's blank
};
