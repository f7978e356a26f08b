#pragma once

#include "model/violationrecord.h"
#include "ui/advance/removedailyrow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QRecursiveMutex>
#include <QSet>

// The violation record table: one row per member and room, child rows (members punished
// together with a row's member) right under their parent. Children belong to their parent's
// member and room, never to a row position.
class CRemoveDailyModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColMember = 0, ColReason, ColState, ColCount, ColRoom, ColActions, ColumnCount };
    Q_ENUM(Column)
    enum Role {
        UserNameRole = Qt::UserRole + 1, // 257
        MemberNameRole,                  // 258
        MemberIdRole,                    // 259
        ReasonRole = Qt::UserRole + 5,   // 261
        InRoomRole,                      // 262: "在群" / "退群"
        CountRole,                       // 263
        BlackRole,                       // 264
        WhiteRole,                       // 265
        RoomIdRole,                      // 266
        AllKeysSearchRole,               // 267
        MemberIdSearchRole,              // 268
        NameSearchRole,                  // 269
        HasRelationsRole,                // 270
        ChildRole,                       // 271
        ExpandedRole,                    // 272
        ChildCountRole,                  // 273
        InviterIdRole,                   // 274
        InviterNickNameRole,             // 275
        InviterHeadUrlRole,              // 276
        ParentExpandedRole,              // 277
        RemovalFailedRole,               // 278: removal failed, still in the room
        MistakenRole,                    // 279: undone as mistaken ("误判")
        UndoableRole,                    // 280: the plug-in acted on the member and it can be undone
        FreshRole,                       // 281: stored a moment ago (MarkFresh)
        RemovalBlacklistedRole,          // 282: a removal of the member there blacklisted them
    };
    Q_ENUM(Role)

    using RowKey = QPair<QString, QString>; // member id, room id

    explicit CRemoveDailyModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces every row with the records in the order given (the server's: newest first), one
    // row per member and room where its first record stands.
    void SetRecords(const QList<ViolationRecord> &records, bool withRoomColumn);
    // The same for records grouped by room (rooms in key order); a record without a room takes
    // its group's.
    void SetRecords(const QMap<QString, QList<ViolationRecord>> &recordsByRoom, bool withRoomColumn);
    void Clear();
    bool HasRoomColumn() const { return m_withRoomColumn; }

    // Expanding only marks the row; its children come with InsertChildren. Collapsing removes
    // them. False when no top-level row has these ids.
    bool SetExpanded(const QString &wxid, const QString &roomId, bool expanded);
    // Replaces the children of an expanded row; a list for a row that is collapsed or gone is
    // dropped (false).
    bool InsertChildren(const QString &wxid, const QString &roomId, const QList<ViolationRecord> &records);
    void RemoveChildren(const QString &wxid, const QString &roomId);
    // Asks the page (SgnDropItemByID) to expand a row known by its ids; false when it has no
    // relations or is gone.
    bool DropItemByID(const QString &wxid, const QString &roomId);

    QList<CRemoveDailyRow> GetAllRows() const;
    // Top-level rows whose children are shown.
    QList<RowKey> ExpandedRows() const;
    // Row of a top-level row; -1 when absent.
    int RowOf(const QString &wxid, const QString &roomId) const;
    // Whether the member shows in that room, as a record or as a child row under one.
    bool IsShown(const QString &wxid, const QString &roomId) const;
    int ChildCount(const QString &wxid, const QString &roomId) const;
    // Removals the host could not do, and those it did since. The marks outlive reloads of the
    // rows (the server's rows do not say a removal failed) until ForgetRemovals.
    void MarkRemovals(const QString &roomId, const QStringList &removed, const QStringList &failed);
    void ForgetRemovals();
    // Rows of members just stored stand out (FreshRole) until `untilMs`; the marks outlive
    // reloads of the rows. Times are the caller's clock.
    void MarkFresh(const QList<RowKey> &keys, qint64 untilMs);
    // Drops the marks due by `nowMs`; returns when the next one is due (-1: none left).
    qint64 ExpireFresh(qint64 nowMs);

signals:
    void SgnDropItemByID(QString strWxId, QString strRoomId, int childcount);
    void SgnRoomColumnChanged(bool shown);

private:
    int childCountAt(int row) const;
    QString memberNameOf(const CRemoveDailyRow &row) const;
    QPixmap headOf(const CRemoveDailyRow &row) const;

    mutable QRecursiveMutex m_mutex; // the rows; views read them back while the model changes them
    QList<CRemoveDailyRow> m_rows;
    QSet<RowKey> m_failedRemovals;
    QHash<RowKey, qint64> m_freshUntil;
    bool m_withRoomColumn = false;
};
