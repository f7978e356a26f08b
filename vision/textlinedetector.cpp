/*
 * Finds text lines with a DB detector through OpenCV's dnn. Detect scales the picture so its long
 * side is at most m_inputSide, places it on a normalised canvas with sides in multiples of 32,
 * runs a net to get a probability map, thresholds it and turns each contour into a rotated box
 * that is scored, grown back, mapped to picture pixels and finally sorted in reading order. Load
 * keeps the model's bytes in m_model; netFor builds one net per canvas size from them and keeps a
 * short list, most recently used last, evicting the oldest beyond MaxNets.
 */
#include "vision/textlinedetector.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The values the detector was trained with (PaddleOCR's DB post-processing defaults).
constexpr float PixelThreshold = 0.3f;
constexpr double BoxThreshold = 0.6;
constexpr double UnclipRatio = 1.5;
// Boxes thinner than this before unclipping, or than this plus 2 after, are dropped.
constexpr float MinSide = 3.0f;
// Caps work on a noisy map; contours past the cap are dropped in the order findContours gave them.
constexpr size_t MaxContours = 1000;
// Normalisation of the training images, applied in the order the channels are read (BGR).
const cv::Scalar Mean(0.485, 0.456, 0.406);
const cv::Scalar Std(0.229, 0.224, 0.225);

int roundUp32(int v)
{
    // 100 becomes 128, 96 stays 96, and 0 becomes 32.
    return std::max(32, (v + 31) / 32 * 32);
}

// Mean text likelihood inside the contour: weak blobs are noise.
double contourScore(const cv::Mat &prob, const std::vector<cv::Point> &contour)
{
    // Clipped to the map so that the mask and the region of interest stay inside it.
    const cv::Rect box = cv::boundingRect(contour) & cv::Rect(0, 0, prob.cols, prob.rows);
    if (box.empty())
        return 0;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    std::vector<std::vector<cv::Point>> shifted(1);
    shifted[0].reserve(contour.size());
    for (const cv::Point &p : contour)
        shifted[0].push_back(p - box.tl());
    cv::fillPoly(mask, shifted, cv::Scalar(1));
    // Averages only the pixels the mask marks inside the contour.
    return cv::mean(prob(box), mask)[0];
}

// The detector marks a shrunk core of each line; grow the box back by the offset DB was
// trained with (area * ratio / perimeter, on every side).
cv::RotatedRect unclip(const cv::RotatedRect &box)
{
    const double w = box.size.width, h = box.size.height;
    // A 100x10 core gives 1000 * 1.5 / 220, about 6.8, so the box grows to about 113.6 by 23.6.
    const double distance = w * h * UnclipRatio / (2 * (w + h));
    return cv::RotatedRect(box.center, cv::Size2f(float(w + 2 * distance), float(h + 2 * distance)), box.angle);
}

float lineHeight(const cv::RotatedRect &box)
{
    return std::min(box.size.width, box.size.height);
}

void sortReadingOrder(std::vector<cv::RotatedRect> &boxes)
{
    std::sort(boxes.begin(), boxes.end(),
              [](const cv::RotatedRect &a, const cv::RotatedRect &b) { return a.center.y < b.center.y; });
    // Boxes whose centres lie within half a line of each other form one row, read left to right.
    size_t row = 0;
    while (row < boxes.size()) {
        size_t end = row + 1;
        // Centres at y 100, 108, 130 with heights of 20: 8 < 10 joins the row, 30 does not. Each
        // box is compared with the row's first, so a row cannot drift downward.
        while (end < boxes.size()
               && boxes[end].center.y - boxes[row].center.y
                   < 0.5f * std::min(lineHeight(boxes[row]), lineHeight(boxes[end])))
            ++end;
        std::sort(boxes.begin() + long(row), boxes.begin() + long(end),
                  [](const cv::RotatedRect &a, const cv::RotatedRect &b) { return a.center.x < b.center.x; });
        row = end;
    }
}

} // namespace

bool CTextLineDetector::Load(const QString &modelFile, QString *error)
{
    // Cleared first, so a failed Load leaves neither old nets nor old bytes behind.
    m_nets.clear();
    m_model.clear();
    QFile file(modelFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("text detector %1 failed to load: %2").arg(modelFile, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_model.assign(bytes.cbegin(), bytes.cend());
    // Made once here so that a broken model fails the load, not the first picture.
    if (!netFor(cv::Size(32, 32), error)) {
        m_model.clear();
        *error = QStringLiteral("%1 (%2)").arg(*error, modelFile);
        return false;
    }
    return true;
}

cv::dnn::Net *CTextLineDetector::netFor(const cv::Size &canvas, QString *error)
{
    for (size_t i = 0; i < m_nets.size(); ++i) {
        if (m_nets[i].first == canvas) {
            // Moving the hit to the back keeps the list in order of use, so eviction below removes
            // the least recently used.
            std::rotate(m_nets.begin() + long(i), m_nets.begin() + long(i) + 1, m_nets.end());
            return &m_nets.back().second;
        }
    }
    cv::dnn::Net net;
    try {
        // Each canvas size gets its own net, read again from the bytes.
        net = cv::dnn::readNetFromONNX(m_model);
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception &e) {
        *error = QStringLiteral("text detector failed to load: %1").arg(QString::fromStdString(e.msg));
        return nullptr;
    }
    if (net.empty()) {
        *error = QStringLiteral("text detector failed to load");
        return nullptr;
    }
    if (m_nets.size() >= MaxNets)
        m_nets.erase(m_nets.begin());
    m_nets.emplace_back(canvas, net);
    return &m_nets.back().second;
}

std::vector<cv::RotatedRect> CTextLineDetector::Detect(const cv::Mat &bgr, QString *error)
{
    const int longSide = std::max(bgr.cols, bgr.rows);
    // Pictures are only shrunk, never enlarged: with a side of 960, 4000x3000 scales by 0.24 to
    // 960x720.
    const double scale = longSide > m_inputSide ? double(m_inputSide) / longSide : 1.0;
    const int w = std::max(1, int(std::lround(bgr.cols * scale)));
    const int h = std::max(1, int(std::lround(bgr.rows * scale)));

    // Letterboxed: the picture at the top left of a canvas whose sides are multiples of 32.
    cv::Mat canvas(roundUp32(h), roundUp32(w), CV_32FC3, cv::Scalar(0, 0, 0));
    cv::Mat scaled;
    cv::resize(bgr, scaled, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    scaled.convertTo(canvas(cv::Rect(0, 0, w, h)), CV_32FC3, 1.0 / 255);
    cv::subtract(canvas, Mean, canvas);
    cv::divide(canvas, Std, canvas);

    cv::dnn::Net *net = netFor(cv::Size(canvas.cols, canvas.rows), error);
    if (!net)
        return {};
    cv::Mat prob;
    try {
        net->setInput(cv::dnn::blobFromImage(canvas));
        const cv::Mat out = net->forward();
        // The map must at least cover the scaled picture in its top-left corner.
        if (out.dims != 4 || out.size[2] < h || out.size[3] < w) {
            *error = QStringLiteral("text detector gave an unexpected output");
            return {};
        }
        // Wraps the output without copying, crops it to the picture's area and clones it, so prob
        // does not depend on out.
        prob = cv::Mat(out.size[2], out.size[3], CV_32F, const_cast<float *>(out.ptr<float>()))(cv::Rect(0, 0, w, h))
                   .clone();
    } catch (const cv::Exception &e) {
        *error = QStringLiteral("text detector failed: %1").arg(QString::fromStdString(e.msg));
        return {};
    }

    cv::Mat binary = prob > PixelThreshold;
    std::vector<std::vector<cv::Point>> contours;
    // RETR_LIST returns every contour, nested ones included, with no hierarchy.
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    if (contours.size() > MaxContours)
        contours.resize(MaxContours);

    std::vector<cv::RotatedRect> boxes;
    for (const auto &contour : contours) {
        const cv::RotatedRect core = cv::minAreaRect(contour);
        if (lineHeight(core) < MinSide)
            continue;
        // Scored on the probability map, not the thresholded mask.
        if (contourScore(prob, contour) < BoxThreshold)
            continue;
        cv::RotatedRect box = unclip(core);
        if (lineHeight(box) < MinSide + 2)
            continue;
        // Dividing by scale maps the box back to picture pixels; the angle is unchanged under
        // uniform scaling.
        box.center.x = float(box.center.x / scale);
        box.center.y = float(box.center.y / scale);
        box.size.width = float(box.size.width / scale);
        box.size.height = float(box.size.height / scale);
        boxes.push_back(box);
    }
    sortReadingOrder(boxes);
    return boxes;
}
