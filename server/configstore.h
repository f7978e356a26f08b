#pragma once

#include "server/storeresult.h"

#include <QJsonObject>

class CServerDb;

// One JSON object per account and configuration name.
class CConfigStore
{
public:
    explicit CConfigStore(CServerDb &db) : m_db(db) {}

    // The member-removal settings that an account has before it stores any.
    static QJsonObject DefaultRemovalSettings();
    static QString RemovalConfigName();

    StoreResult Get(qint64 accountId, const QString &name, QJsonObject *value);
    StoreResult Set(qint64 accountId, const QString &name, const QJsonObject &value);

private:
    CServerDb &m_db;
};
