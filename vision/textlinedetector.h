#pragma once

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <vector>

// Finds lines of text in a picture with a PaddleOCR-family detector (DB: a map of how likely
// each pixel is text, turned into boxes). Not thread-safe: one per thread.
class CTextLineDetector
{
public:
    // The long side the picture is scaled to before detection.
    static constexpr int DefaultInputSide = 800;

    bool Load(const QString &modelFile, QString *error);
    bool IsLoaded() const { return !m_model.empty(); }
    void SetInputSide(int side) { m_inputSide = side; }

    // Boxes around the lines in the picture's own coordinates, in reading order (top to
    // bottom, left to right within a row). Empty on failure, with error set.
    std::vector<cv::RotatedRect> Detect(const cv::Mat &bgr, QString *error);

private:
    // OpenCV 4.6 keeps a net's first input shape: a picture of another shape read nothing. So
    // each canvas shape gets its own net, made from the model kept in memory; a few shapes cover
    // what phones send.
    static constexpr size_t MaxNets = 3;
    cv::dnn::Net *netFor(const cv::Size &canvas, QString *error);

    std::vector<uchar> m_model;
    std::vector<std::pair<cv::Size, cv::dnn::Net>> m_nets; // most recently used last
    int m_inputSide = DefaultInputSide;
};
