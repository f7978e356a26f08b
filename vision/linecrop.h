#pragma once

#include <opencv2/core.hpp>

// Cuts one detected line out of a picture, turned upright.
namespace LineCrop {

// The line's pixels straightened by a perspective warp, the text running left to right;
// lines much taller than wide are turned a quarter to lie flat.
cv::Mat Upright(const cv::Mat &picture, const cv::RotatedRect &box);

} // namespace LineCrop
