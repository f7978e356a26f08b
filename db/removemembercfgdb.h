#pragma once

#include "model/violationrecord.h"
#include "model/warningrecord.h"

#include <QObject>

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

signals:
    void SgnDBReady();

public slots:
    void OnUpdateFinish();

private:
    explicit CRemoveMemberCfgDb(QObject *parent = nullptr);
    ~CRemoveMemberCfgDb() override;

    void createTables();
    void updateTables();
    bool hasConnection() const;

    std::unique_ptr<CTBSqlite> m_sqlite;
};
