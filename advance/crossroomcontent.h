#pragma once

#include <QString>
#include <QtGlobal>

class QImage;
class QUrl;

// What counts as the same content when one member posts in several rooms. Texts, links, cards
// and mini programs are the same when their normalised forms are (compared by a 64-bit digest);
// pictures when their difference hashes differ in at most PictureDistance bits, so that
// re-encoding or resizing a picture does not make it new.
namespace CrossRoomContent {

enum Kind : quint8 { None, Text, Link, Card, MiniProgram, Picture };

constexpr int MinTextLength = 8; // in letters and digits, after normalisation
constexpr int PictureDistance = 6;
constexpr int ShownLength = 64;

struct Key
{
    Kind kind = None;
    quint64 value = 0; // the digest, or a picture's difference hash
    QString shown; // the normalised form (a picture: its hash in hex); records keep ShownLength of it

    bool IsNull() const { return kind == None; }
};

bool Same(Kind kind, quint64 a, quint64 b);

// NFKC, case folded, then only letters and digits (Unicode categories L and N).
QString NormalizedText(const QString &text);
// 64 bits: whether each of 8 x 8 cells of the picture is brighter than its right neighbour.
// 0 for a null picture.
quint64 DifferenceHash(const QImage &image);

// Null keys: a text with fewer than MinTextLength letters and digits, a link without a host, an
// empty account or appid, a picture that cannot be read.
Key OfText(const QString &text);
Key OfLink(const QUrl &link); // host and path
Key OfCard(const QString &account);
Key OfMiniProgram(const QString &appId);
Key OfPicture(const QImage &image);
Key OfPictureFile(const QString &file);

} // namespace CrossRoomContent
