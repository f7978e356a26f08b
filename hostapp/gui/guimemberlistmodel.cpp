/*
 * Lists one room's members, read from the platform by room id, for the contact delegate: the owner
 * first, then managers, then everyone else. Reload copies the owner and managers together with the
 * rows, so the tags match the rows until the next reload.
 */
#include "hostapp/gui/guimemberlistmodel.h"

#include "host/sim/simplatform.h"
#include "hostapp/gui/guiavatar.h"

#include <algorithm>

namespace {
constexpr int kAvatarSize = 32;
}

CGuiMemberListModel::CGuiMemberListModel(CSimPlatform *platform, QObject *parent)
    : QAbstractListModel(parent)
    , m_platform(platform)
{
}

void CGuiMemberListModel::SetRoom(const QString &roomId)
{
    m_roomId = roomId;
    Reload();
}

void CGuiMemberListModel::Reload()
{
    const QKaChatRoomInfo room = m_platform->roomInfo(m_roomId);
    QList<QKaRoomMemInfo> members = room.MemberList();
    // Rank 0 for the owner, 1 for managers, 2 for the rest; stable_sort keeps the platform's order
    // within each rank.
    auto rank = [&room](const QKaRoomMemInfo &m) { return m.WxId() == room.Owner() ? 0 : room.IsManager(m.WxId()) ? 1 : 2; };
    std::stable_sort(members.begin(), members.end(),
                     [&rank](const QKaRoomMemInfo &a, const QKaRoomMemInfo &b) { return rank(a) < rank(b); });
    // Sorting is done before the reset, so the model's state only changes between its begin and
    // end.
    beginResetModel();
    m_owner = room.Owner();
    m_managers = room.Managers();
    m_members = members;
    endResetModel();
}

int CGuiMemberListModel::RowOf(const QString &wxid) const
{
    for (int i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).WxId() == wxid)
            return i;
    }
    // -1 when the id is not in the current room's rows.
    return -1;
}

int CGuiMemberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_members.size();
}

QVariant CGuiMemberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_members.size())
        return QVariant();
    const QKaRoomMemInfo &m = m_members.at(index.row());
    const QString name = m.ShownName().isEmpty() ? m.WxId() : m.ShownName();
    switch (role) {
    case Qt::DisplayRole:
        return name;
    case Qt::ToolTipRole:
        // Shows the nickname beside the id only when a display name is set; otherwise the id
        // alone.
        return m.DisplayName().isEmpty() ? m.WxId() : QStringLiteral("%1（昵称 %2）").arg(m.WxId(), m.NickName());
    case Qt::DecorationRole:
        return CGuiAvatar::Member(m.WxId(), name, m.HeadImgUrl(), kAvatarSize);
    case IdRole:
        return m.WxId();
    case SubtitleRole:
        return m.WxId();
    case TagRole:
        // Owner and manager tags are checked first, so an account that owns the room is tagged 群主,
        // not 我.
        if (m.WxId() == m_owner)
            return QStringLiteral("群主");
        if (m_managers.contains(m.WxId()))
            return QStringLiteral("管理员");
        if (m.WxId() == m_platform->loginUserId())
            return QStringLiteral("我");
        return QString();
    default:
        return QVariant();
    }
}
