#pragma once

#include "model/violationrecord.h"
#include "model/warningrecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CTBSqlite;

// The account's local rule database ("RemoveMemberCfg.db" in the host's per-user database
// folder): creates its tables on first open, brings older files up to date, and updates
// violation records and warning counts. One per process (Instance/Release); used on the
// GUI thread only (the connection belongs to the thread that opened it) and holds no lock.
class CRemoveMemberCfgDb : public QObject
{
    Q_OBJECT
public:
    static CRemoveMemberCfgDb *Instance();
    static void Release();

    // Opens the logged-in account's file; nothing happens while logged out.
    // True when the file is open and its tables are in place.
    bool Open();
    bool IsOpen() const;
    // The file Open() uses for the logged-in account; empty while logged out.
    static QString DatabasePath();

    // False without touching the file when wxid is empty or the database is not open.
    bool UpdateViolationRecord(const ViolationRecord &record);
    bool InsertWarningRecord(const WarningRecord &record);
    // Both do nothing (false) when room, plan or member is empty.
    bool UpdateWarningRecord(const WarningRecord &record);
    bool DeleteWarningRecord(const WarningRecord &record);

    // A member's join of a room as the plug-in saw it (time in ms since the epoch); inWave: the
    // join belongs to a join wave. One row per member and room: a new join replaces the old.
    struct MemberJoin
    {
        QString room_id;
        QString wxid;
        qint64 join_ms = 0;
        bool in_wave = false;
    };
    // False without touching the file when room or member is empty or the database is not open.
    bool SaveJoin(const MemberJoin &join);
    // All or none, in one transaction.
    bool SaveJoins(const QList<MemberJoin> &joins);
    bool DeleteJoin(const QString &roomId, const QString &wxid);
    // The joins at or after sinceMs, oldest first; older rows are dropped.
    QList<MemberJoin> RecentJoins(qint64 sinceMs);

signals:
    void SgnDBReady();

public slots:
    void OnUpdateFinish();

private:
    explicit CRemoveMemberCfgDb(QObject *parent = nullptr);
    ~CRemoveMemberCfgDb() override;

    void createTables();
    void updateTables();
    void ensureJoinTable();
    bool hasConnection() const;

    std::unique_ptr<CTBSqlite> m_sqlite;
};
