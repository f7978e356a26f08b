#pragma once

#include "server/storeresult.h"

#include <QJsonArray>
#include <QJsonObject>

class CServerDb;
class CDbConnection;

// The plans of each account: name, room list and rules.
class CPlanStore
{
public:
    explicit CPlanStore(CServerDb &db) : m_db(db) {}

    StoreResult List(qint64 accountId, QJsonArray *plans);
    StoreResult Add(qint64 accountId, const QJsonObject &body, qint64 *newId);
    // Changes exactly the keys the body carries; "id" names the plan.
    StoreResult Modify(qint64 accountId, const QJsonObject &body);
    // Deletes the plan together with its violation records.
    StoreResult Delete(qint64 accountId, qint64 planId);
    // Takes the room out of the plan and deletes that room's records under it.
    StoreResult DeleteRoom(qint64 accountId, qint64 planId, const QString &roomId);

    // For callers holding a connection: whether the account owns the plan (false on error too).
    static bool Owns(CDbConnection &db, qint64 accountId, qint64 planId, bool *ok);

private:
    CServerDb &m_db;
};
