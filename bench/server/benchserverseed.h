#pragma once

#include "benchserverkit.h"

#include <QString>

#include <vector>

// A large server database written straight into the server's own schema: one account with a big
// plan, the others with a small plan each. The records go in as one transaction; the summaries and
// statistics are then built by the server's own migration code, so the state is the one the
// server would have written record by record. PostgreSQL gets the same rows, copied.
namespace ScaleSeed {

struct Shape
{
    int records = 1000000;  // in the big plan
    int accounts = 1000;    // the first holds the big plan
    int smallRecords = 100; // in each other account's plan
    int members = 0;        // of the big plan; 0: one per ten records
    int rooms = 200;        // of the big plan

    int Members() const { return members > 0 ? members : qMax(1, records / 10); }
};

struct Tenant
{
    QString wxid;
    CBenchServer::Account account;
    QString planId;
};

// The big plan's members and rooms, as stored: a member lives in its home room, a quarter of its
// records come from a second room.
QString MemberId(int member);
QString RoomId(int room);
int HomeRoom(int member, const Shape &shape);
int SecondRoom(int member, const Shape &shape);

// Creates and fills a SQLite database; tenants[0] owns the big plan.
bool FillSqlite(const QString &path, const Shape &shape, std::vector<Tenant> *tenants, QString *error);

// Creates the PostgreSQL database named `database` (dropped first when present) in the cluster
// of adminUri, with the same accounts (new credentials) and the SQLite database's rows.
bool CopyToPostgres(const QString &sqlitePath, const QString &adminUri, const QString &database,
                    const QString &keyFile, const std::vector<Tenant> &from, std::vector<Tenant> *tenants,
                    QString *error);

// A copy of a database in the same cluster (CREATE DATABASE ... TEMPLATE), dropped first when present.
bool ClonePostgres(const QString &adminUri, const QString &from, const QString &to, QString *error);
bool DropPostgres(const QString &adminUri, const QString &database, QString *error);

// The URI with its database name replaced.
QString WithDatabase(const QString &uri, const QString &database);

} // namespace ScaleSeed
