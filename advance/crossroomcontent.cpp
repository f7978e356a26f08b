/*
 * Turns posted content into comparable keys. Texts are normalised and digested, links are reduced
 * to host plus path, accounts and appids are trimmed, and pictures are reduced to a 64-bit
 * difference hash. Same compares digests exactly for every kind except pictures, which allow a
 * small Hamming distance. Each key also carries a readable form for records.
 */
#include "advance/crossroomcontent.h"

#include "host/grayimagereader.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <string_view>
#include <vector>

namespace {

// Nine columns give eight left-to-right comparisons per row, so eight rows make 64 bits.
constexpr int kColumns = 9; // 8 comparisons a row
constexpr int kRows = 8;

quint64 digest(const QString &text)
{
    // std::hash over the UTF-16 code units. Its values are only guaranteed consistent within one
    // run of the program, so digests must not be compared across runs.
    const std::u16string_view view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    return quint64(std::hash<std::u16string_view>{}(view));
}

CrossRoomContent::Key keyOf(CrossRoomContent::Kind kind, const QString &normalised)
{
    // An empty form gives a null key, so an account of only spaces yields nothing.
    if (normalised.isEmpty())
        return {};
    // Shared, not copied: most keys never reach a record.
    return {kind, digest(normalised), normalised};
}

int codePoints(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A low surrogate right after a high one is part of the same character and is not counted
        // again. For example, two letters plus one emoji stored as a pair count 3.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

} // namespace

namespace CrossRoomContent {

bool Same(Kind kind, quint64 a, quint64 b)
{
    if (kind != Picture)
        return a == b;
    // Picture hashes that differ in 6 bits are the same; 7 bits are not.
    return qPopulationCount(a ^ b) <= PictureDistance;
}

QString NormalizedText(const QString &text)
{
    const QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString kept;
    kept.reserve(folded.size());
    for (int i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        // A surrogate pair is tested as one code point and is kept or dropped whole. A lone
        // surrogate falls to the else branch, where it is not a letter or number, so it is
        // dropped.
        if (c.isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            if (QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, folded.at(i + 1)))) {
                kept += c;
                kept += folded.at(i + 1);
            }
            ++i;
        } else if (c.isLetterOrNumber()) {
            kept += c;
        }
    }
    return kept;
}

quint64 DifferenceHash(const QImage &image)
{
    if (image.isNull())
        return 0;
    QImage gray
        = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
    // Every cell needs a pixel of its own.
    if (gray.width() < kColumns || gray.height() < kRows)
        gray = gray.scaled(qMax(gray.width(), kColumns), qMax(gray.height(), kRows));
    const int width = gray.width();
    const int height = gray.height();
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        column[size_t(x)] = int(qint64(x) * kColumns / width);
    // Cell means by area: a resized copy averages to the same cells.
    quint64 sums[kRows][kColumns] = {};
    quint64 counts[kRows][kColumns] = {};
    for (int y = 0; y < height; ++y) {
        const int row = int(qint64(y) * kRows / height);
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            sums[row][column[size_t(x)]] += line[x];
            ++counts[row][column[size_t(x)]];
        }
    }
    quint64 hash = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c + 1 < kColumns; ++c) {
            hash <<= 1;
            // Compares the two cell means by cross-multiplying instead of dividing. The first
            // comparison of the first row ends up in bit 63.
            if (sums[r][c] * counts[r][c + 1] > sums[r][c + 1] * counts[r][c])
                hash |= 1;
        }
    }
    return hash;
}

Key OfText(const QString &text)
{
    const QString normalised = NormalizedText(text);
    // The minimum length counts only the letters and digits left after normalisation, so spaces
    // and punctuation do not make a text long enough.
    if (codePoints(normalised) < MinTextLength)
        return {};
    return keyOf(Text, normalised);
}

Key OfLink(const QUrl &link)
{
    const QString host = link.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return {};
    QString path = link.path(QUrl::FullyDecoded);
    // Trailing slashes go, so host/a/ and host/a give the same key. Scheme, port, query and
    // fragment are never part of it.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return keyOf(Link, host + path);
}

Key OfCard(const QString &account)
{
    return keyOf(Card, account.trimmed());
}

Key OfMiniProgram(const QString &appId)
{
    return keyOf(MiniProgram, appId.trimmed());
}

Key OfPicture(const QImage &image)
{
    if (image.isNull())
        return {};
    const quint64 hash = DifferenceHash(image);
    // The readable form is the hash as 16 zero-padded hex digits.
    return {Picture, hash, QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'))};
}

Key OfPictureFile(const QString &file)
{
    // A null image from the reader gives a null key.
    CGrayImageReader reader(file);
    return OfPicture(reader.read());
}

} // namespace CrossRoomContent
