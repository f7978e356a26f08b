#pragma once

#include <QPixmap>
#include <QString>

// Head pictures for the chat pane: the member's own picture when its head-image address is
// a local file, else a tile in a colour of its own with the last characters of the name.
class CGuiAvatar
{
public:
    static QPixmap Member(const QString &wxid, const QString &name, const QString &headImg, int size);
    // A room: a tile with the first character of its name on a calmer colour.
    static QPixmap Room(const QString &roomId, const QString &name, int size);

private:
    static QPixmap tile(const QString &key, const QString &letters, int size, bool room);
};
