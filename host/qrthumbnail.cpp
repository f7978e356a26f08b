#include "host/qrthumbnail.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Box radius of the local mean that tells dark from light: wider than a finder pattern's
// centre at thumbnail sizes, narrow enough to follow uneven lighting.
constexpr int kMeanRadius = 5;
// Dark means this much below the local mean: flat areas then read as one long light run
// instead of noise that splits every row into thousands of runs.
constexpr int kDarkMargin = 8;
// A finder's centre must be this much darker than its light ring: weak photo texture
// repeats the run pattern everywhere, printed codes have strong contrast.
constexpr int kMinContrast = 40;
// Bounds on the work a hostile or very busy picture can cause.
constexpr int kMaxMarks = 4000;
constexpr int kMaxClusters = 80;
constexpr int kMaxTrios = 16;

struct Mark
{
    double x;
    double y;
    double module;
    int rows;
};

// Five runs dark, light, dark, light, dark in the finder's 1:1:3:1:1 proportion, tolerant
// of runs one pixel off (modules here are one or two pixels).
bool finderRuns(const int *runs, double *module)
{
    const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    if (total < 6 || total > 84)
        return false;
    const double unit = total / 7.0;
    const double tolerance = unit * 0.6 + 0.5;
    for (int i : {0, 1, 3, 4}) {
        if (std::abs(runs[i] - unit) > tolerance)
            return false;
    }
    if (std::abs(runs[2] - 3 * unit) > tolerance * 1.5)
        return false;
    *module = unit;
    return true;
}

// 1 for pixels clearly darker than the mean of the box around them. Column sums slide down the
// picture and a window slides along each row: a few operations a pixel.
std::vector<uchar> darkMask(const QImage &gray)
{
    const int w = gray.width();
    const int h = gray.height();
    std::vector<qint32> columns(static_cast<size_t>(w), 0);
    std::vector<int> widths(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        widths[size_t(x)] = qMin(w, x + kMeanRadius + 1) - qMax(0, x - kMeanRadius);
    for (int y = 0; y < qMin(h, kMeanRadius); ++y) {
        const uchar *row = gray.constScanLine(y);
        for (int x = 0; x < w; ++x)
            columns[size_t(x)] += row[x];
    }
    std::vector<uchar> mask(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        if (y + kMeanRadius < h) {
            const uchar *entering = gray.constScanLine(y + kMeanRadius);
            for (int x = 0; x < w; ++x)
                columns[size_t(x)] += entering[x];
        }
        if (y - kMeanRadius - 1 >= 0) {
            const uchar *leaving = gray.constScanLine(y - kMeanRadius - 1);
            for (int x = 0; x < w; ++x)
                columns[size_t(x)] -= leaving[x];
        }
        const int height = qMin(h, y + kMeanRadius + 1) - qMax(0, y - kMeanRadius);
        const uchar *row = gray.constScanLine(y);
        uchar *out = &mask[size_t(y) * size_t(w)];
        qint32 window = 0;
        for (int x = 0; x < qMin(w, kMeanRadius); ++x)
            window += columns[size_t(x)];
        // Borders keep the counts of the clipped box; the inner loop has no branch.
        const qint32 inner = (2 * kMeanRadius + 1) * height;
        const qint32 *column = columns.data();
        int x = 0;
        for (; x <= kMeanRadius && x < w; ++x) {
            if (x + kMeanRadius < w)
                window += column[x + kMeanRadius];
            out[x] = (qint32(row[x]) + kDarkMargin) * widths[size_t(x)] * height < window ? 1 : 0;
        }
        for (; x + kMeanRadius < w; ++x) {
            window += column[x + kMeanRadius] - column[x - kMeanRadius - 1];
            out[x] = (qint32(row[x]) + kDarkMargin) * inner < window ? 1 : 0;
        }
        for (; x < w; ++x) {
            if (x - kMeanRadius - 1 >= 0)
                window -= column[x - kMeanRadius - 1];
            out[x] = (qint32(row[x]) + kDarkMargin) * widths[size_t(x)] * height < window ? 1 : 0;
        }
    }
    return mask;
}

class FinderScan
{
public:
    explicit FinderScan(const QImage &gray)
        : m_gray(gray)
        , m_w(gray.width())
        , m_h(gray.height())
        , m_mask(darkMask(gray))
    {
    }

    std::vector<Mark> Marks()
    {
        std::vector<Mark> clusters;
        int found = 0;
        for (int y = 0; y < m_h && found < kMaxMarks; ++y)
            scanRow(y, &clusters, &found);
        std::vector<Mark> confirmed;
        for (const Mark &mark : clusters) {
            if (mark.rows >= 2) // a finder's centre spans several rows; noise rarely does
                confirmed.push_back(mark);
        }
        return confirmed;
    }

private:
    bool dark(int x, int y) const { return m_mask[size_t(y) * size_t(m_w) + size_t(x)] != 0; }

    void scanRow(int y, std::vector<Mark> *clusters, int *found) const
    {
        const uchar *mask = &m_mask[size_t(y) * size_t(m_w)];
        const uchar *pixels = m_gray.constScanLine(y);
        int runs[5] = {0, 0, 0, 0, 0};
        int count = 0;
        int x = 0;
        while (x < m_w) {
            const uchar value = mask[x];
            const int start = x;
            while (x < m_w && mask[x] == value)
                ++x;
            runs[0] = runs[1];
            runs[1] = runs[2];
            runs[2] = runs[3];
            runs[3] = runs[4];
            runs[4] = x - start;
            ++count;
            // Most dark runs end nothing like a finder: a centre no longer than its dark rim.
            if (count < 5 || value != 1 || runs[2] < 2 || runs[2] < qMin(runs[0], runs[4]))
                continue;
            double module = 0;
            if (!finderRuns(runs, &module))
                continue;
            const int first = x - runs[0] - runs[1] - runs[2] - runs[3] - runs[4];
            const int cx = first + runs[0] + runs[1] + runs[2] / 2;
            const int ring = qMin(pixels[first + runs[0] + runs[1] / 2],
                                  pixels[first + runs[0] + runs[1] + runs[2] + runs[3] / 2]);
            if (ring - pixels[cx] < kMinContrast)
                continue;
            double cy = 0;
            double vertical = 0;
            if (!columnRuns(cx, y, &cy, &vertical) || vertical > module * 1.6 || module > vertical * 1.6)
                continue;
            ++*found;
            addMark(clusters, Mark{double(cx), cy, (module + vertical) / 2, 1});
        }
    }

    // The same proportion up and down the column through a row's candidate centre.
    bool columnRuns(int x, int y, double *centre, double *module) const
    {
        int runs[5] = {0, 0, 0, 0, 0};
        int up = y;
        for (int part = 2; part >= 0; --part) {
            const bool want = part != 1;
            while (up >= 0 && dark(x, up) == want) {
                ++runs[part];
                --up;
            }
        }
        const int above = runs[2];
        int down = y + 1;
        for (int part = 2; part <= 4; ++part) {
            const bool want = part != 3;
            while (down < m_h && dark(x, down) == want) {
                ++runs[part];
                ++down;
            }
        }
        if (!finderRuns(runs, module))
            return false;
        *centre = y - above + 1 + (runs[2] - 1) / 2.0;
        return true;
    }

    static void addMark(std::vector<Mark> *clusters, const Mark &mark)
    {
        for (Mark &cluster : *clusters) {
            if (std::abs(cluster.x - mark.x) < 2 * mark.module && std::abs(cluster.y - mark.y) < 2 * mark.module) {
                ++cluster.rows;
                return;
            }
        }
        if (int(clusters->size()) < kMaxClusters)
            clusters->push_back(mark);
    }

    const QImage &m_gray;
    const int m_w;
    const int m_h;
    const std::vector<uchar> m_mask;
};

// Corner a with b and c at right angles and equal distances, 11 to 60 modules apart (QR
// versions 1 to 10 and some slack), the marks of similar size.
bool qrTrio(const Mark &a, const Mark &b, const Mark &c)
{
    const double largest = std::max({a.module, b.module, c.module});
    const double smallest = std::min({a.module, b.module, c.module});
    if (largest > smallest * 1.7)
        return false;
    const double module = (a.module + b.module + c.module) / 3;
    const double ab = std::hypot(b.x - a.x, b.y - a.y);
    const double ac = std::hypot(c.x - a.x, c.y - a.y);
    const double bc = std::hypot(c.x - b.x, c.y - b.y);
    if (ab < 11 * module || ac < 11 * module || ab > 60 * module || ac > 60 * module)
        return false;
    if (std::abs(ab - ac) > 0.2 * std::max(ab, ac))
        return false;
    return std::abs(bc - std::hypot(ab, ac)) <= 0.15 * bc;
}

QRectF trioBounds(const Mark &a, const Mark &b, const Mark &c)
{
    const double fourthX = b.x + c.x - a.x;
    const double fourthY = b.y + c.y - a.y;
    const double margin = 8 * (a.module + b.module + c.module) / 3; // finder to edge, quiet zone
    const double left = std::min({a.x, b.x, c.x, fourthX}) - margin;
    const double top = std::min({a.y, b.y, c.y, fourthY}) - margin;
    const double right = std::max({a.x, b.x, c.x, fourthX}) + margin;
    const double bottom = std::max({a.y, b.y, c.y, fourthY}) + margin;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Keys' cubic convolution weights for the factor's sub-pixel phases, in 1/256.
std::vector<std::array<int, 4>> cubicWeights(int factor)
{
    constexpr double a = -1.0;
    const auto kernel = [](double t) {
        t = std::abs(t);
        if (t < 1)
            return (a + 2) * t * t * t - (a + 3) * t * t + 1;
        if (t < 2)
            return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a;
        return 0.0;
    };
    std::vector<std::array<int, 4>> weights(static_cast<size_t>(factor));
    for (int phase = 0; phase < factor; ++phase) {
        const double source = (phase + 0.5) / factor - 0.5;
        const double fraction = source - std::floor(source);
        int sum = 0;
        for (int i = 0; i < 4; ++i) {
            weights[size_t(phase)][size_t(i)] = qRound(256 * kernel(i - 1 - fraction));
            sum += weights[size_t(phase)][size_t(i)];
        }
        weights[size_t(phase)][1] += 256 - sum; // exact unity gain
    }
    return weights;
}

} // namespace

QRect QrThumbnail::FinderArea(const QImage &gray)
{
    if (gray.format() != QImage::Format_Grayscale8 || gray.width() < 21 || gray.height() < 21
        || qMax(gray.width(), gray.height()) > MaxSide)
        return {};
    const std::vector<Mark> marks = FinderScan(gray).Marks();
    QRectF area;
    int trios = 0;
    const int n = int(marks.size());
    for (int corner = 0; corner < n && trios < kMaxTrios; ++corner) {
        for (int j = 0; j < n && trios < kMaxTrios; ++j) {
            for (int k = j + 1; k < n && trios < kMaxTrios; ++k) {
                if (j == corner || k == corner || !qrTrio(marks[size_t(corner)], marks[size_t(j)], marks[size_t(k)]))
                    continue;
                area |= trioBounds(marks[size_t(corner)], marks[size_t(j)], marks[size_t(k)]);
                ++trios;
            }
        }
    }
    return trios == 0 ? QRect() : area.toAlignedRect() & gray.rect();
}

QImage QrThumbnail::SharpUpscale(const QImage &gray, const QRect &area, int factor)
{
    const QRect source = area & gray.rect();
    if (gray.format() != QImage::Format_Grayscale8 || source.isEmpty() || factor < 1 || factor > 4)
        return {};
    const int w = source.width();
    const int h = source.height();
    const int outW = w * factor;
    const int outH = h * factor;
    QImage out(outW, outH, QImage::Format_Grayscale8);
    if (out.isNull())
        return {};
    const std::vector<std::array<int, 4>> weights = cubicWeights(factor);
    // Source index of the first of the four taps for each output column or row.
    const auto firstTap = [factor](int o) { return int(std::floor((o + 0.5) / factor - 0.5)) - 1; };
    std::vector<int> columns(size_t(outW) * 4);
    for (int x = 0; x < outW; ++x) {
        const int first = firstTap(x);
        for (int i = 0; i < 4; ++i)
            columns[size_t(x) * 4 + size_t(i)] = source.left() + qBound(0, first + i, w - 1);
    }
    std::vector<qint32> wide(size_t(outW) * size_t(h)); // rows enlarged across, in 1/256
    for (int y = 0; y < h; ++y) {
        const uchar *row = gray.constScanLine(source.top() + y);
        qint32 *dst = &wide[size_t(y) * size_t(outW)];
        for (int x = 0; x < outW; ++x) {
            const std::array<int, 4> &wt = weights[size_t(x % factor)];
            const int *tap = &columns[size_t(x) * 4];
            dst[x] = row[tap[0]] * wt[0] + row[tap[1]] * wt[1] + row[tap[2]] * wt[2] + row[tap[3]] * wt[3];
        }
    }
    for (int y = 0; y < outH; ++y) {
        const std::array<int, 4> &wt = weights[size_t(y % factor)];
        const qint32 *rows[4];
        const int first = firstTap(y);
        for (int i = 0; i < 4; ++i)
            rows[i] = &wide[size_t(qBound(0, first + i, h - 1)) * size_t(outW)];
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < outW; ++x) {
            const qint32 v = rows[0][x] * wt[0] + rows[1][x] * wt[1] + rows[2][x] * wt[2] + rows[3][x] * wt[3];
            dst[x] = uchar(qBound(0, (v + 32768) >> 16, 255));
        }
    }
    return out;
}
