/*
 * Stores one JSON object per account and name in the configs table, written whole as compact UTF-8
 * text. A read of the member-removal name falls back to the built-in defaults when no row exists,
 * while any other unknown name gives NotFound.
 */
#include "server/configstore.h"

#include "server/dbconnection.h"
#include "server/serverdb.h"
#include "server/sqlquery.h"

#include <QJsonDocument>


QString CConfigStore::RemovalConfigName()
{
    return QStringLiteral("room_member_remove");
}

QJsonObject CConfigStore::DefaultRemovalSettings()
{
    return QJsonObject{{QStringLiteral("is_insert_black"), 0},
                       {QStringLiteral("url_white"), QString()},
                       {QStringLiteral("app_white"), QString()},
                       {QStringLiteral("AutoAddPlanID"), QString()},
                       {QStringLiteral("publicwxid_list"), QString()}};
}

StoreResult CConfigStore::Get(qint64 accountId, const QString &name, QJsonObject *value)
{
    CDbLease db(m_db, CDbLease::Access::Read);
    if (!db)
        return StoreResult::DbError();
    CSqlQuery query(*db, "SELECT value FROM configs WHERE account_id = ?1 AND name = ?2;");
    query.Bind(1, accountId).Bind(2, name);
    if (query.Next()) {
        *value = QJsonDocument::fromJson(query.Text(0).toUtf8()).object();
        return StoreResult::Success();
    }
    // Checked only after Next returns false, to tell a query error apart from an absent row.
    if (query.Failed())
        return StoreResult::DbError();
    if (name == RemovalConfigName()) {
        *value = DefaultRemovalSettings();
        return StoreResult::Success();
    }
    return StoreResult::Fail(StoreResult::NotFound, QStringLiteral("配置不存在"));
}

StoreResult CConfigStore::Set(qint64 accountId, const QString &name, const QJsonObject &value)
{
    const QString text = QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    CDbLease db(m_db);
    if (!db)
        return StoreResult::DbError();
    // The upsert replaces the whole stored object; keys left out of the new value are not kept.
    CSqlQuery query(*db,
                    "INSERT INTO configs (account_id, name, value) VALUES (?1, ?2, ?3)"
                    " ON CONFLICT (account_id, name) DO UPDATE SET value = excluded.value;");
    query.Bind(1, accountId).Bind(2, name).Bind(3, text);
    return query.Exec() ? StoreResult::Success() : StoreResult::DbError();
}
