/*
 * Holds the rows of the violation record table and answers the view and the delegate through
 * custom roles, asking the host for names, pictures, room membership and list status at each data
 * call. Rows form a flat list in which a parent's child rows follow it directly; SetExpanded,
 * InsertChildren and RemoveChildren keep that run contiguous, and RowOf, childCountAt and
 * ExpandedRows rely on it. Fresh marks and failed removals are kept apart from the rows, keyed by
 * member and room, so they outlive SetRecords and Clear. Public methods that touch the rows take
 * m_mutex; childCountAt expects its caller to hold it.
 */
#include "ui/advance/removedailymodel.h"

#include "host/headimage.h"
#include "host/qkabasic.h"
#include "host/qkacfg.h"

#include <QMutexLocker>
#include <QPixmap>

#include <algorithm>

namespace {
QString stateText(int state)
{
    // States 1 and 2 have their own texts; any other value, 0 included, gets the fallback text.
    switch (state) {
    case 1:
        return QStringLiteral("不在群");
    case 2:
        return QStringLiteral("在群");
    default:
        return QStringLiteral("未知");
    }
}
} // namespace

CRemoveDailyModel::CRemoveDailyModel(QObject *parent) : QAbstractTableModel(parent) {}

int CRemoveDailyModel::rowCount(const QModelIndex &parent) const
{
    QMutexLocker lock(&m_mutex);
    // Flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows.size();
}

int CRemoveDailyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CRemoveDailyModel::memberNameOf(const CRemoveDailyRow &row) const
{
    // First non-empty of: the host's NickName for a friend, UserRoomName, NickName in the room,
    // the record's nickName, and last the id itself.
    QString name;
    if (QKaBasic::IsFriend(row.wxid))
        name = QKaBasic::NickName(row.wxid);
    if (name.isEmpty())
        name = QKaBasic::UserRoomName(row.wxid, row.roomId);
    if (name.isEmpty())
        name = QKaBasic::NickName(row.wxid, row.roomId);
    if (name.isEmpty())
        name = row.nickName;
    return name.isEmpty() ? row.wxid : name;
}

QPixmap CRemoveDailyModel::headOf(const CRemoveDailyRow &row) const
{
    // A member the host no longer knows would get the badge of the bare id ("W"): the name the
    // records keep is the better letter.
    if (!row.nickName.isEmpty() && QKaBasic::UserInfo(row.wxid).IsNull())
        return HeadImage::initials(row.wxid, row.nickName);
    return QKaBasic::GetUserHeadImg(row.wxid);
}

QVariant CRemoveDailyModel::data(const QModelIndex &index, int role) const
{
    QMutexLocker lock(&m_mutex);
    // An index past the rows yields an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const CRemoveDailyRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColMember:
            return memberNameOf(row);
        case ColReason:
            return row.reason;
        case ColState:
            // The display state comes from the record's state field, while the delegate paints
            // InRoomRole, which asks the host at the time.
            return row.mistaken ? QStringLiteral("误判") : stateText(row.state);
        case ColCount:
            return row.count;
        case ColRoom:
            return QKaBasic::NickName(row.roomId);
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        return index.column() == ColMember ? QVariant(headOf(row)) : QVariant();
    case Qt::ToolTipRole:
        // Rich text with the names escaped: a name is shown as typed, never as markup.
        if (index.column() == ColMember)
            return QStringLiteral("<qt>微信号：%1<br/>昵称：%2</qt>")
                .arg(row.wxid.toHtmlEscaped(), memberNameOf(row).toHtmlEscaped());
        if (index.column() == ColReason)
            return QStringLiteral("<qt>%1</qt>").arg(row.reason.toHtmlEscaped());
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case UserNameRole:
        return QKaBasic::UserName(row.wxid);
    case MemberNameRole:
        return memberNameOf(row);
    case MemberIdRole:
        return row.wxid;
    case ReasonRole:
        return row.reason;
    case InRoomRole:
        // Asked of the host at every call, so it follows a member leaving without the rows being
        // reloaded.
        return QKaBasic::UserRoomIDList(row.wxid).contains(row.roomId) ? QStringLiteral("在群")
                                                                        : QStringLiteral("退群");
    case CountRole:
        return row.count;
    case BlackRole:
        return QKaCfg::IsBlackUser(row.wxid);
    case WhiteRole:
        return QKaCfg::IsWhiteUser(row.wxid);
    case RoomIdRole:
        return row.roomId;
    case AllKeysSearchRole:
        // The search roles join several names with spaces, so one substring test covers them all.
        return QStringList{QKaBasic::UserName(row.wxid), row.wxid, memberNameOf(row), row.nickName}.join(
            QLatin1Char(' '));
    case MemberIdSearchRole:
        return row.wxid;
    case NameSearchRole:
        return QStringList{row.nickName, memberNameOf(row)}.join(QLatin1Char(' '));
    case HasRelationsRole:
        return row.hasRelations;
    case ChildRole:
        return row.isChild;
    case ExpandedRole:
        return row.expanded;
    case ChildCountRole:
        return childCountAt(index.row());
    case InviterIdRole:
        return row.inviterId;
    case InviterNickNameRole:
        return row.inviterNickName;
    case InviterHeadUrlRole:
        return row.inviterHeadUrl;
    case MistakenRole:
        return row.mistaken;
    case UndoableRole:
        // Trial and mode-5 rows did nothing in the room; a child row is undone with its own row.
        return !row.isChild && !row.mistaken && !row.trial && !row.onlyRecorded;
    case FreshRole:
        // True while a deadline for this member and room is kept, whatever the time: only
        // ExpireFresh ends the highlight.
        return m_freshUntil.contains(RowKey(row.wxid, row.roomId));
    case RemovalBlacklistedRole:
        return row.blacklisted;
    case RemovalFailedRole:
        // A failed removal shows only while the member is still in the room; once the host no
        // longer lists the room, the mark stays but is not reported.
        return m_failedRemovals.contains(RowKey(row.wxid, row.roomId))
            && QKaBasic::UserRoomIDList(row.wxid).contains(row.roomId);
    case ParentExpandedRole: {
        if (!row.isChild)
            return false;
        // The parent is looked up by id among top-level rows, so a child whose parent row is gone
        // answers false.
        const int parentRow = RowOf(row.parentWxid, row.parentRoomId);
        return parentRow >= 0 && m_rows.at(parentRow).expanded;
    }
    default:
        return QVariant();
    }
}

QVariant CRemoveDailyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Headers align left like the cells.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColMember:
        return QStringLiteral("群成员");
    case ColReason:
        return QStringLiteral("违规原因");
    case ColState:
        return QStringLiteral("状态");
    case ColCount:
        return QStringLiteral("违规次数");
    case ColRoom:
        return QStringLiteral("所属群聊");
    case ColActions:
        return QStringLiteral("操作");
    default:
        return QVariant();
    }
}

void CRemoveDailyModel::SetRecords(const QMap<QString, QList<ViolationRecord>> &recordsByRoom, bool withRoomColumn)
{
    QList<ViolationRecord> records;
    for (auto it = recordsByRoom.cbegin(); it != recordsByRoom.cend(); ++it) {
        // Each record is a copy, so filling an empty room id from its map key leaves the caller's
        // lists untouched; records come out grouped by room in the map's key order.
        for (ViolationRecord record : it.value()) {
            if (record.room_id.isEmpty())
                record.room_id = it.key();
            records << record;
        }
    }
    SetRecords(records, withRoomColumn);
}

void CRemoveDailyModel::SetRecords(const QList<ViolationRecord> &records, bool withRoomColumn)
{
    // Rows are built before the lock is taken; the reset drops every child row and expanded flag,
    // while fresh and failed marks stay since they are keyed by id.
    const QList<CRemoveDailyRow> rows = CRemoveDailyRow::FromRecords(records);
    const bool columnChanged = withRoomColumn != m_withRoomColumn;
    {
        QMutexLocker lock(&m_mutex);
        beginResetModel();
        m_rows = rows;
        m_withRoomColumn = withRoomColumn;
        endResetModel();
    }
    // Emitted outside the lock, only on a change and after the reset, so listeners see the new
    // rows.
    if (columnChanged)
        emit SgnRoomColumnChanged(withRoomColumn);
}

void CRemoveDailyModel::Clear()
{
    QMutexLocker lock(&m_mutex);
    beginResetModel();
    // Only the rows go: the room column flag and the fresh and failed marks are kept.
    m_rows.clear();
    endResetModel();
}

void CRemoveDailyModel::ForgetRemovals()
{
    QMutexLocker lock(&m_mutex);
    m_failedRemovals.clear();
}

void CRemoveDailyModel::MarkRemovals(const QString &roomId, const QStringList &removed, const QStringList &failed)
{
    {
        QMutexLocker lock(&m_mutex);
        // Removals are cleared before failures are added, so an id in both lists ends up marked
        // failed.
        for (const QString &wxid : removed)
            m_failedRemovals.remove(RowKey(wxid, roomId));
        for (const QString &wxid : failed)
            m_failedRemovals.insert(RowKey(wxid, roomId));
    }
    // The whole table is signalled because the marked ids may sit on any row, child rows included.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void CRemoveDailyModel::MarkFresh(const QList<RowKey> &keys, qint64 untilMs)
{
    if (keys.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        for (const RowKey &key : keys)
            m_freshUntil.insert(key, untilMs);
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

qint64 CRemoveDailyModel::ExpireFresh(qint64 nowMs)
{
    // Drops every deadline at or before nowMs and returns the earliest one left, or -1 when none
    // is: deadlines 1000 and 3000 at nowMs 2000 drop the first and return 3000.
    qint64 next = -1;
    bool dropped = false;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_freshUntil.begin(); it != m_freshUntil.end();) {
            if (it.value() <= nowMs) {
                it = m_freshUntil.erase(it);
                dropped = true;
                continue;
            }
            next = next < 0 ? it.value() : qMin(next, it.value());
            ++it;
        }
    }
    // Repaints only when something was dropped.
    if (dropped && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    return next;
}

bool CRemoveDailyModel::SetExpanded(const QString &wxid, const QString &roomId, bool expanded)
{
    QMutexLocker lock(&m_mutex);
    const int row = RowOf(wxid, roomId);
    if (row < 0)
        return false;
    // Collapsing removes the child rows first; expanding only sets the flag, and the children come
    // later through InsertChildren.
    if (!expanded)
        RemoveChildren(wxid, roomId);
    // Signals only a real change, so repeated calls do not repaint.
    if (m_rows[row].expanded != expanded) {
        m_rows[row].expanded = expanded;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    return true;
}

bool CRemoveDailyModel::InsertChildren(const QString &wxid, const QString &roomId,
                                       const QList<ViolationRecord> &records)
{
    QMutexLocker lock(&m_mutex);
    const int row = RowOf(wxid, roomId);
    if (row < 0 || !m_rows.at(row).expanded)
        return false; // collapsed or gone since the list was asked for
    // Replaces any earlier children, so a second reply for the same row does not add them twice.
    RemoveChildren(wxid, roomId);
    QList<CRemoveDailyRow> children = CRemoveDailyRow::FromRecords(records);
    // A member is never its own child.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const CRemoveDailyRow &child) { return child.wxid == wxid; }),
                   children.end());
    // An empty reply leaves the row expanded with no children.
    if (children.isEmpty())
        return true;
    for (CRemoveDailyRow &child : children) {
        child.isChild = true;
        child.hasRelations = false;
        child.expanded = false;
        child.parentWxid = wxid;
        child.parentRoomId = roomId;
        // A child without a room id takes its parent's room, which RoomIdRole then reports and the
        // delegate's tick keys use.
        if (child.roomId.isEmpty())
            child.roomId = roomId;
    }
    // Inserted right after the parent to keep the contiguous run; the parent row is then signalled
    // so its child count repaints.
    beginInsertRows(QModelIndex(), row + 1, row + children.size());
    for (int i = 0; i < children.size(); ++i)
        m_rows.insert(row + 1 + i, children.at(i));
    endInsertRows();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

void CRemoveDailyModel::RemoveChildren(const QString &wxid, const QString &roomId)
{
    QMutexLocker lock(&m_mutex);
    const int row = RowOf(wxid, roomId);
    if (row < 0)
        return;
    // Children follow their parent; remove that run only.
    int last = row;
    while (last + 1 < m_rows.size() && m_rows.at(last + 1).IsChildOf(wxid, roomId))
        ++last;
    // No child rows: nothing is removed and no signal is sent.
    if (last == row)
        return;
    beginRemoveRows(QModelIndex(), row + 1, last);
    m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + last + 1);
    endRemoveRows();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool CRemoveDailyModel::DropItemByID(const QString &wxid, const QString &roomId)
{
    int childCount = 0;
    {
        QMutexLocker lock(&m_mutex);
        const int row = RowOf(wxid, roomId);
        // Only top-level rows with relations qualify; the child count is read under the lock and
        // the signal sent after it is released.
        if (row < 0 || !m_rows.at(row).hasRelations)
            return false;
        childCount = childCountAt(row);
    }
    emit SgnDropItemByID(wxid, roomId, childCount);
    return true;
}

QList<CRemoveDailyRow> CRemoveDailyModel::GetAllRows() const
{
    QMutexLocker lock(&m_mutex);
    return m_rows;
}

QList<CRemoveDailyModel::RowKey> CRemoveDailyModel::ExpandedRows() const
{
    QMutexLocker lock(&m_mutex);
    QList<RowKey> keys;
    for (const CRemoveDailyRow &row : m_rows) {
        // Expanded top-level rows with relations, in table order: the state a reload through
        // SetRecords would otherwise lose.
        if (!row.isChild && row.hasRelations && row.expanded)
            keys << RowKey(row.wxid, row.roomId);
    }
    return keys;
}

int CRemoveDailyModel::RowOf(const QString &wxid, const QString &roomId) const
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_rows.size(); ++i) {
        // Top-level rows only: a child row for the same member and room is skipped, so callers get
        // the parent.
        if (!m_rows.at(i).isChild && m_rows.at(i).Is(wxid, roomId))
            return i;
    }
    return -1;
}

bool CRemoveDailyModel::IsShown(const QString &wxid, const QString &roomId) const
{
    QMutexLocker lock(&m_mutex);
    for (const CRemoveDailyRow &row : m_rows) {
        // Unlike RowOf, child rows count, so a member shown only under another member is still
        // found.
        if (row.Is(wxid, roomId))
            return true;
    }
    return false;
}

int CRemoveDailyModel::ChildCount(const QString &wxid, const QString &roomId) const
{
    QMutexLocker lock(&m_mutex);
    const int row = RowOf(wxid, roomId);
    return row < 0 ? 0 : childCountAt(row);
}

int CRemoveDailyModel::childCountAt(int row) const
{
    // Expects m_mutex held and the row in range; counts the run of rows right after it that are
    // its children, e.g. 2 for a parent followed by two children and then another parent.
    const CRemoveDailyRow &parent = m_rows.at(row);
    if (parent.isChild)
        return 0;
    int count = 0;
    while (row + 1 + count < m_rows.size() && m_rows.at(row + 1 + count).IsChildOf(parent.wxid, parent.roomId))
        ++count;
    return count;
}
