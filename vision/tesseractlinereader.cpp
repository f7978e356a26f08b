/*
 * Reads lines or whole pictures with Tesseract's LSTM simplified Chinese model. Load creates and
 * initialises the API; Read turns a line grey, scales it to LineHeight, adds a margin and reads it
 * as a single line, while ReadPage reads the whole grey picture with automatic page segmentation.
 * Both go through readGray, which clears the API after each read.
 */
#include "vision/tesseractlinereader.h"

#include <opencv2/imgproc.hpp>

#include <tesseract/baseapi.h>

#include <cmath>

namespace {

// Tesseract reads Chinese best at about this line height.
constexpr int LineHeight = 48;
// Pixels of replicated edge added on each side of the scaled line.
constexpr int Margin = 8;

QString readGray(tesseract::TessBaseAPI *api, const cv::Mat &gray)
{
    api->SetImage(gray.data, gray.cols, gray.rows, 1, int(gray.step));
    // The raw pixels carry no resolution, so a fixed one is declared.
    api->SetSourceResolution(300);
    char *text = api->GetUTF8Text();
    const QString result = QString::fromUtf8(text).trimmed();
    // GetUTF8Text returns a buffer allocated with new[], freed here after copying.
    delete[] text;
    // Dropping the image and results leaves the API ready for the next line.
    api->Clear();
    return result;
}

} // namespace

CTesseractLineReader::CTesseractLineReader() = default;
CTesseractLineReader::~CTesseractLineReader()
{
    // End releases Tesseract's own data before the unique_ptr deletes the object.
    if (m_api)
        m_api->End();
}

bool CTesseractLineReader::Load(QString *error)
{
    m_api = std::make_unique<tesseract::TessBaseAPI>();
    // Quiet: warnings about the resolution and empty pages would flood the log.
    m_api->SetVariable("debug_file", "/dev/null");
    // A null data path uses Tesseract's default data folder; a nonzero result is failure, and
    // dropping the API makes Read return empty text.
    if (m_api->Init(nullptr, "chi_sim", tesseract::OEM_LSTM_ONLY) != 0) {
        m_api.reset();
        *error = QStringLiteral("Tesseract's chi_sim model is not installed");
        return false;
    }
    return true;
}

QString CTesseractLineReader::Read(const cv::Mat &line)
{
    if (!m_api || line.empty())
        return {};
    cv::Mat gray;
    cv::cvtColor(line, gray, cv::COLOR_BGR2GRAY);
    // A 24-pixel line scales by 2 with cubic interpolation; a 96-pixel line by 0.5 with area
    // averaging.
    const double scale = double(LineHeight) / gray.rows;
    cv::resize(gray, gray, cv::Size(std::max(1, int(std::lround(gray.cols * scale))), LineHeight), 0, 0,
               scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::copyMakeBorder(gray, gray, Margin, Margin, Margin, Margin, cv::BORDER_REPLICATE);
    // Set on each call, since ReadPage switches the same API to PSM_AUTO.
    m_api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    return readGray(m_api.get(), gray);
}

QString CTesseractLineReader::ReadPage(const cv::Mat &picture)
{
    if (!m_api || picture.empty())
        return {};
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    return readGray(m_api.get(), gray);
}
