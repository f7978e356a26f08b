/*
 * Reads one line image with a CTC recogniser through OpenCV's dnn. Load reads the character list
 * and the ONNX net and checks them against each other with one run on a blank input; Read scales
 * the line to the fixed height, pads it to a stepped width, runs the net and decodes its scores
 * greedily. InputWidth is public so callers can order lines by the width they will be read at.
 * Every failed Load leaves m_net empty, and Read then returns an empty string.
 */
#include "vision/paddlelinereader.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

bool CPaddleLineReader::Load(const QString &modelFile, const QString &charactersFile, QString *error)
{
    QFile characters(charactersFile);
    if (!characters.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("character list missing: %1").arg(charactersFile);
        return false;
    }
    // One character per line; a final newline leaves an empty last element, removed next so that
    // it does not become a class.
    m_characters = QString::fromUtf8(characters.readAll()).split(QLatin1Char('\n'));
    if (!m_characters.isEmpty() && m_characters.last().isEmpty())
        m_characters.removeLast();
    // Appended after the file's characters, so the space takes the highest class index.
    m_characters << QStringLiteral(" "); // the model's last class
    try {
        m_net = cv::dnn::readNetFromONNX(modelFile.toStdString());
        m_net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        m_net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception &e) {
        m_net = cv::dnn::Net();
        *error = QStringLiteral("text recogniser %1 failed to load: %2").arg(modelFile, QString::fromStdString(e.msg));
        return false;
    }
    if (m_net.empty()) {
        *error = QStringLiteral("text recogniser %1 failed to load").arg(modelFile);
        return false;
    }
    // One run at the common width: checks that the list fits the model, and plans the layers.
    try {
        m_net.setInput(cv::Mat(std::vector<int>{1, 3, InputHeight, MinWidth}, CV_32F, cv::Scalar(0)));
        const cv::Mat out = m_net.forward();
        // The net must give one score per character plus the blank: a file of 100 characters plus
        // the space makes 101 entries, so 102 scores per step.
        if (out.dims != 3 || out.size[2] != m_characters.size() + 1) {
            *error = QStringLiteral("text recogniser %1 does not match the character list %2")
                         .arg(modelFile, charactersFile);
            // With the net cleared, Read returns empty text for a mismatched model instead of
            // mapping scores to wrong characters.
            m_net = cv::dnn::Net();
            return false;
        }
    } catch (const cv::Exception &e) {
        m_net = cv::dnn::Net();
        *error = QStringLiteral("text recogniser %1 failed: %2").arg(modelFile, QString::fromStdString(e.msg));
        return false;
    }
    return true;
}

int CPaddleLineReader::InputWidth(cv::Size line)
{
    // A 100x30 line scales to ceil(48*100/30) = 160, a multiple of 160, then clamps up to 320;
    // 600x30 gives 960; 3000x30 gives 4800, clamped to 1280. max(1, height) keeps a zero height
    // from dividing by zero.
    const int scaled = int(std::ceil(double(InputHeight) * line.width / std::max(1, line.height)));
    const int stepped = (scaled + WidthStep - 1) / WidthStep * WidthStep;
    return std::clamp(stepped, MinWidth, MaxWidth);
}

QString CPaddleLineReader::Read(const cv::Mat &line)
{
    if (m_net.empty() || line.empty())
        return {};
    const int width = InputWidth(line.size());
    // Clamping to the input width squeezes lines wider than MaxWidth to fit; rows is nonzero
    // because empty lines returned above.
    const int scaled = std::clamp(int(std::ceil(double(InputHeight) * line.cols / line.rows)), 1, width);

    // (x / 255 - 0.5) / 0.5 per BGR channel; the padding on the right is 0, mid grey.
    cv::Mat resized;
    cv::resize(line, resized, cv::Size(scaled, InputHeight), 0, 0, cv::INTER_LINEAR);
    cv::Mat padded(InputHeight, width, CV_8UC3, cv::Scalar(128, 128, 128));
    resized.copyTo(padded(cv::Rect(0, 0, scaled, InputHeight)));
    const cv::Mat blob = cv::dnn::blobFromImage(padded, 1.0 / 127.5, cv::Size(), cv::Scalar(127.5, 127.5, 127.5));

    cv::Mat out;
    try {
        m_net.setInput(blob);
        out = m_net.forward();
    } catch (const cv::Exception &) {
        // A failed run costs only this line, which reads as empty text.
        return {};
    }
    // 1 x T x classes: greedy CTC, the best class at each step, repeats and blanks dropped.
    const int steps = out.size[1];
    const int classes = out.size[2];
    QString text;
    int previous = 0;
    for (int t = 0; t < steps; ++t) {
        const float *scores = out.ptr<float>(0, t);
        const int best = int(std::max_element(scores, scores + classes) - scores);
        // Best classes 0,5,5,0,5,7 give list entries 4,4,6: the repeated 5 collapses, while the
        // blank between lets the second 5 through. The size check ignores classes beyond the list.
        if (best != 0 && best != previous && best - 1 < m_characters.size())
            text += m_characters[best - 1];
        previous = best;
    }
    // Drops spaces decoded at either end of the line.
    return text.trimmed();
}
