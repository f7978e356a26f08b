/*
 * Cuts a rotated box out of a picture with a perspective warp onto an upright rectangle, then
 * turns results much taller than wide a quarter, so that a vertical line lies flat.
 */
#include "vision/linecrop.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace LineCrop {

cv::Mat Upright(const cv::Mat &picture, const cv::RotatedRect &box)
{
    std::array<cv::Point2f, 4> p;
    box.points(p.data());
    // Corners as top-left, top-right, bottom-right, bottom-left: the two leftmost points
    // give the left edge, whatever angle minAreaRect chose.
    std::sort(p.begin(), p.end(), [](const cv::Point2f &a, const cv::Point2f &b) { return a.x < b.x; });
    // Of the two leftmost corners the one with the smaller y is top-left; the right pair is split
    // the same way.
    const cv::Point2f tl = p[0].y <= p[1].y ? p[0] : p[1];
    const cv::Point2f bl = p[0].y <= p[1].y ? p[1] : p[0];
    const cv::Point2f tr = p[2].y <= p[3].y ? p[2] : p[3];
    const cv::Point2f br = p[2].y <= p[3].y ? p[3] : p[2];

    // Each side takes the longer of its two opposite edges, rounded and at least 1 pixel, so a
    // degenerate box still gives a 1x1 image.
    const int w = std::max(1, int(std::lround(std::max(cv::norm(tl - tr), cv::norm(bl - br)))));
    const int h = std::max(1, int(std::lround(std::max(cv::norm(tl - bl), cv::norm(tr - br)))));
    const cv::Point2f src[4] = {tl, tr, br, bl};
    const cv::Point2f dst[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    cv::Mat line;
    // BORDER_REPLICATE fills points that map outside the picture with edge pixels instead of
    // black.
    cv::warpPerspective(picture, line, cv::getPerspectiveTransform(src, dst), cv::Size(w, h), cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    // A result 20 wide and 40 tall turns, since 40 >= 30, into 40 by 20; 20 by 25 stays as it is.
    if (h >= 1.5 * w)
        cv::rotate(line, line, cv::ROTATE_90_COUNTERCLOCKWISE);
    return line;
}

} // namespace LineCrop
