/*
 * Keeps an ordered list of unique ids and a set of ticked ids, and answers each view role by
 * reading names, pictures and room facts from QKaBasic when asked. Row changes go through Qt's
 * begin/end calls so views and proxies stay in step: SetUsers and Clear reset, AddUsers appends,
 * and RemoveUser and DeleteUsers remove one row at a time. Ticks are kept by id in m_checked, so
 * they may name ids that are not listed, and SetUsers prunes them to the new list. Pictures are
 * cached in m_heads, which only Clear empties, and each change to the list emits
 * sgnRowCountChanged with the new size.
 */
#include "host/widgets/userlistmodel.h"

#include "host/qkabasic.h"
#include "host/qkachatroominfo.h"

namespace {
// Rooms are told apart from contacts by the platform's room id suffix.
const QString kRoomSuffix = QStringLiteral("@chatroom");
}

CUserListModel::CUserListModel(QObject *parent) : QAbstractListModel(parent)
{
    // A room's second line counts its members: it is repainted when they come or go, or a
    // view shows the count of its last paint.
    QKaBasic *host = QKaBasic::Instance();
    // The room is looked up by id each time, so a signal for a room that is not listed finds row
    // -1 and repaints nothing.
    const auto roomChanged = [this](const QString &roomId) {
        const int row = m_ids.indexOf(roomId);
        if (row >= 0)
            emitRowChanged(row);
    };
    // All three signals get the same handling: one repaint of that room's row, if it is listed.
    connect(host, &QKaBasic::sgnRoomMemIncrease, this, roomChanged);
    connect(host, &QKaBasic::sgnRoomMemDecrease, this, roomChanged);
    connect(host, &QKaBasic::sgnRoomMemInfo, this, roomChanged);
}

int CUserListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root has rows, so any valid parent reports zero.
    return parent.isValid() ? 0 : m_ids.size();
}

QVariant CUserListModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index whose row runs past the current list, such as one kept from before a
    // removal.
    if (!index.isValid() || index.row() >= m_ids.size())
        return QVariant();
    const QString &id = m_ids.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case UserNameRole:
        // Falls back to the id when the host has no nickname. Empty ids are never stored, so the
        // first line is never blank.
        return nameOf(id);
    case Qt::DecorationRole:
        return headOf(id);
    case Qt::ToolTipRole:
        // Names are plain text: escaped, so a name that looks like markup is shown as typed.
        return QStringLiteral("<qt>%1<br/>%2</qt>").arg(nameOf(id).toHtmlEscaped(), id.toHtmlEscaped());
    case Qt::CheckStateRole:
        // A model that is not checkable returns no check state at all, so views draw no box rather
        // than an unticked one.
        if (!m_checkable)
            return QVariant();
        return m_checked.contains(id) ? Qt::Checked : Qt::Unchecked;
    case UserIdRole:
        return id;
    case SecondLineRole:
        return secondLineOf(id);
    case IsRoomRole:
        return isRoom(id);
    case SearchTextRole:
        // The newline separates name and id, so a match cannot span the end of the name and the
        // start of the id unless the search text itself holds a newline.
        return nameOf(id) + QLatin1Char('\n') + id;
    default:
        return QVariant();
    }
}

bool CUserListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only tick changes on a checkable model are accepted. Any other role, or a row out of range,
    // is refused.
    if (!index.isValid() || index.row() >= m_ids.size() || role != Qt::CheckStateRole || !m_checkable)
        return false;
    const QString id = m_ids.at(index.row());
    // Qt::PartiallyChecked, and any value that does not convert to an int, count as unticked.
    const bool checked = value.toInt() == Qt::Checked;
    // Setting the state a row already has returns true with no repaint and no signal.
    if (checked == m_checked.contains(id))
        return true;
    if (checked)
        m_checked.insert(id);
    else
        m_checked.remove(id);
    emitRowChanged(index.row());
    // Only setData emits sgnCheckChanged. SetChecked changes ticks without it, so this signal
    // marks the operator's own edits.
    emit sgnCheckChanged({id}, checked);
    return true;
}

Qt::ItemFlags CUserListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    // Without this flag a view does not toggle the box. SetCheckable resets the model, so views
    // re-read the flags when it changes.
    if (index.isValid() && m_checkable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void CUserListModel::SetUsers(const QStringList &ids)
{
    // Keeps each id's first position, so [a, b, a, "", c] becomes [a, b, c]. QStringList::contains
    // makes this quadratic in the input length.
    QStringList unique;
    for (const QString &id : ids) {
        if (!id.isEmpty() && !unique.contains(id))
            unique << id;
    }
    beginResetModel();
    m_ids = unique;
    const QSet<QString> listed(unique.cbegin(), unique.cend());
    // Ticks on ids outside the new list are dropped. A tick that SetChecked placed earlier on an
    // unlisted id survives only if this list names that id.
    m_checked.intersect(listed);
    endResetModel();
    // Emitted on every call, even when the count is unchanged.
    emit sgnRowCountChanged(m_ids.size());
}

void CUserListModel::AddUsers(const QStringList &ids)
{
    QStringList added;
    for (const QString &id : ids) {
        // Ids already listed or repeated in the argument are skipped. If nothing is new, no rows
        // are inserted and no signal is sent.
        if (!id.isEmpty() && !m_ids.contains(id) && !added.contains(id))
            added << id;
    }
    if (added.isEmpty())
        return;
    // The range starts after the last row: with 3 rows and 2 new ids, rows 3 to 4 are inserted.
    beginInsertRows(QModelIndex(), m_ids.size(), m_ids.size() + added.size() - 1);
    m_ids << added;
    endInsertRows();
    emit sgnRowCountChanged(m_ids.size());
}

bool CUserListModel::RemoveUser(const QString &id)
{
    const int row = m_ids.indexOf(id);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_ids.removeAt(row);
    // The tick goes with the row, but any cached picture for the id stays.
    m_checked.remove(id);
    endRemoveRows();
    emit sgnRowCountChanged(m_ids.size());
    return true;
}

void CUserListModel::DeleteUsers(const QStringList &ids)
{
    QStringList removed;
    for (const QString &id : ids) {
        const int row = m_ids.indexOf(id);
        if (row < 0)
            continue;
        // Each id gets its own begin/end pair, because the rows found are not contiguous and later
        // rows shift after each removal. A repeated id finds -1 the second time and is skipped.
        beginRemoveRows(QModelIndex(), row, row);
        m_ids.removeAt(row);
        m_checked.remove(id);
        endRemoveRows();
        removed << id;
    }
    if (removed.isEmpty())
        return;
    // The row count is sent once, after all removals, and only if something was removed.
    emit sgnRowCountChanged(m_ids.size());
    // Reports only the ids actually removed, in argument order.
    emit sgnUserDeleted(removed);
}

void CUserListModel::Clear()
{
    beginResetModel();
    m_ids.clear();
    m_checked.clear();
    // This is the only place the picture cache is emptied.
    m_heads.clear();
    endResetModel();
    emit sgnRowCountChanged(0);
}

QModelIndex CUserListModel::IndexOfUser(const QString &id) const
{
    const int row = m_ids.indexOf(id);
    // Returns a source-model index. Views behind the proxy must map it.
    return row < 0 ? QModelIndex() : index(row, 0);
}

void CUserListModel::SetCheckable(bool checkable)
{
    if (m_checkable == checkable)
        return;
    // Uses a reset rather than dataChanged, so views re-read flags and check state on every row.
    // Ticks are kept across the switch.
    beginResetModel();
    m_checkable = checkable;
    endResetModel();
}

void CUserListModel::SetChecked(const QStringList &ids, bool checked)
{
    for (const QString &id : ids) {
        // An unlisted id still changes m_checked but repaints nothing. No signal is emitted either
        // way.
        if (id.isEmpty() || checked == m_checked.contains(id))
            continue;
        if (checked)
            m_checked.insert(id);
        else
            m_checked.remove(id);
        const int row = m_ids.indexOf(id);
        if (row >= 0)
            emitRowChanged(row);
    }
}

QStringList CUserListModel::CheckedUsers() const
{
    QStringList ids;
    // Walks m_ids rather than the set, so the result is in row order and leaves out ticked ids
    // that are not listed.
    for (const QString &id : m_ids) {
        if (m_checked.contains(id))
            ids << id;
    }
    return ids;
}

bool CUserListModel::isRoom(const QString &id) const
{
    return id.endsWith(kRoomSuffix);
}

QString CUserListModel::nameOf(const QString &id) const
{
    const QString name = QKaBasic::NickName(id);
    return name.isEmpty() ? id : name;
}

QString CUserListModel::secondLineOf(const QString &id) const
{
    if (!isRoom(id))
        return id;
    // Room facts are fetched from the host on every call, that is, on every paint of a room row.
    const QKaChatRoomInfo info = QKaBasic::RoomInfo(id);
    QString line = QStringLiteral("%1人").arg(info.MemberCount());
    const QString login = QKaBasic::LoginUserID();
    // With no logged-in account, the line is just the member count. When the account is both owner
    // and manager, the owner's label wins.
    if (!login.isEmpty() && info.Owner() == login)
        line += QStringLiteral(" · ") + QStringLiteral("群主");
    else if (!login.isEmpty() && info.IsManager(login))
        line += QStringLiteral(" · ") + QStringLiteral("管理员");
    return line;
}

QPixmap CUserListModel::headOf(const QString &id) const
{
    // Only non-null pictures are cached. A contact without a picture is asked for again on each
    // paint and shows one once the host has it.
    auto it = m_heads.constFind(id);
    if (it != m_heads.constEnd())
        return *it;
    const QPixmap head = QKaBasic::GetUserHeadImg(id);
    if (!head.isNull())
        m_heads.insert(id, head);
    return head;
}

void CUserListModel::emitRowChanged(int row)
{
    // Column 0, the only column this list model has.
    const QModelIndex idx = index(row, 0);
    emit dataChanged(idx, idx);
}
