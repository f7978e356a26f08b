/*
 * Lists the platform's room ids as rows and computes every cell on demand from the platform in
 * data. Only the id list is cached, and Reload decides between refreshing the cells and resetting
 * the model.
 */
#include "hostapp/gui/guiroomlistmodel.h"

#include "host/sim/simplatform.h"
#include "hostapp/gui/guiavatar.h"

namespace {
constexpr int kAvatarSize = 40;
}

CGuiRoomListModel::CGuiRoomListModel(CSimPlatform *platform, QObject *parent)
    : QAbstractListModel(parent)
    , m_platform(platform)
{
    Reload();
}

void CGuiRoomListModel::Reload()
{
    const QStringList ids = m_platform->roomIds();
    // With the same ids in the same order the rows stay, but names and counts may have changed, so
    // all rows are announced as changed; an empty list needs no signal.
    if (ids == m_ids) {
        if (!m_ids.isEmpty())
            emit dataChanged(index(0), index(m_ids.size() - 1));
        return;
    }
    // Any change of membership or order resets the whole model.
    beginResetModel();
    m_ids = ids;
    endResetModel();
}

int CGuiRoomListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ids.size();
}

QVariant CGuiRoomListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return QVariant();
    const QString id = m_ids.at(index.row());
    const QKaChatRoomInfo room = m_platform->roomInfo(id);
    const QString self = m_platform->loginUserId();
    switch (role) {
    case Qt::DisplayRole:
        // A room without a name shows its id instead.
        return room.RoomName().isEmpty() ? id : room.RoomName();
    case Qt::ToolTipRole:
        return id;
    case Qt::DecorationRole:
        return CGuiAvatar::Room(id, room.RoomName(), kAvatarSize);
    case IdRole:
        return id;
    case SubtitleRole:
        // The subtitle is the member count, plus a note when the login account is the owner, or
        // else when it is a manager; owner wins if both hold.
        if (room.Owner() == self)
            return QStringLiteral("%1 人 · 我是群主").arg(room.MemberCount());
        if (room.IsManager(self))
            return QStringLiteral("%1 人 · 我是管理员").arg(room.MemberCount());
        return QStringLiteral("%1 人").arg(room.MemberCount());
    case TagRole:
        return QString();
    default:
        return QVariant();
    }
}
