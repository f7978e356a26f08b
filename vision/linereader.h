#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>

// Reads the text of one upright line of a picture. Not thread-safe: one per thread.
class ILineReader
{
public:
    virtual ~ILineReader() = default;
    // The line's text as read (possibly empty); BGR pixels.
    virtual QString Read(const cv::Mat &line) = 0;
};
