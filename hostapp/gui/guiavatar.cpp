/*
 * Draws square avatar pixmaps with rounded corners: a member's own image when a readable local
 * file is given, otherwise a coloured tile with letters. The tile colour comes from a hash of the
 * id, so one id keeps one colour while the name only changes the letters. Finished tiles are kept
 * in QPixmapCache under a key made of the kind, size, id and letters.
 */
#include "hostapp/gui/guiavatar.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {
const char *const kMemberColours[] = {"#5B8FF9", "#5AD8A6", "#F6BD16", "#E8684A", "#6DC8EC",
                                      "#9270CA", "#FF9D4D", "#269A99", "#FF99C3", "#5D7092"};
const char *const kRoomColours[] = {"#4E7CC2", "#3A9E8F", "#7A6BB5", "#C2874E", "#5C8A3A"};

QString lettersOf(const QString &name, int count)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Latin names read better by their first letter, Chinese ones by the last characters.
    if (trimmed.at(0).unicode() < 0x2E80)
        return trimmed.left(1).toUpper();
    // Only the first UTF-16 unit decides the style: below the threshold, "alice" gives "A";
    // otherwise the last count characters are used, or the whole name when it is shorter.
    return trimmed.right(count);
}
}

QPixmap CGuiAvatar::Member(const QString &wxid, const QString &name, const QString &headImg, int size)
{
    // A missing file, or one that Qt cannot decode, falls through to the tile.
    if (!headImg.isEmpty() && QFileInfo(headImg).isFile()) {
        const QPixmap own(headImg);
        if (!own.isNull()) {
            QPixmap out(size, size);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            // The corner radius is an eighth of the size, as on the tiles;
            // KeepAspectRatioByExpanding fills the square and the clip trims the overflow.
            clip.addRoundedRect(0, 0, size, size, size / 8.0, size / 8.0);
            p.setClipPath(clip);
            p.drawPixmap(0, 0, own.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            return out;
        }
    }
    // The tile is keyed on the id; with no name, the id itself supplies the letters.
    return tile(wxid, lettersOf(name.isEmpty() ? wxid : name, 2), size, false);
}

QPixmap CGuiAvatar::Room(const QString &roomId, const QString &name, int size)
{
    const QString trimmed = name.trimmed();
    return tile(roomId, trimmed.isEmpty() ? QStringLiteral("群") : trimmed.left(1).toUpper(), size, true);
}

QPixmap CGuiAvatar::tile(const QString &key, const QString &letters, int size, bool room)
{
    const QString cacheKey = QStringLiteral("qka-avatar:%1:%2:%3:%4").arg(room).arg(size).arg(key, letters);
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached))
        return cached;
    // The hash modulo the array length picks the colour: one of 10 for members, one of 5 for
    // rooms.
    const uint h = qHash(key);
    const QColor colour = room ? QColor(kRoomColours[h % (sizeof kRoomColours / sizeof *kRoomColours)])
                               : QColor(kMemberColours[h % (sizeof kMemberColours / sizeof *kMemberColours)]);
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 8.0, size / 8.0);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("sans-serif")});
    // Two letters get a smaller font, 34% of the size against 44%; at size 36, integer division
    // gives 12 px against 15 px.
    font.setPixelSize(letters.size() > 1 ? size * 34 / 100 : size * 44 / 100);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letters);
    p.end();
    QPixmapCache::insert(cacheKey, out);
    return out;
}
