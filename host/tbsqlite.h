#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

// One SQLite file behind one QSQLITE connection of its own (a unique connection name per
// instance, removed again on Close and destruction). Values always travel as bound
// parameters: keys of `values` are the statement's named placeholders (":name"; the colon
// may be left out).
//
// Thread affinity: a QSqlDatabase connection may only be used on the thread that opened
// it, so an instance is created, used and destroyed on one thread (the GUI thread).
class CTBSqlite
{
public:
    CTBSqlite();
    ~CTBSqlite();

    CTBSqlite(const CTBSqlite &) = delete;
    CTBSqlite &operator=(const CTBSqlite &) = delete;

    // Opens (creating when missing) the database file and its folder; any earlier file of
    // this instance is closed first. False when the file cannot be opened or is not a
    // SQLite database; the file is left as it is.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }

    bool IsExistTable(const QString &name);
    // Rows of a query; an empty list on failure (then *ok is false and LastError() says why).
    QList<QSqlRecord> Select(const QString &sql, const QVariantMap &values = QVariantMap(), bool *ok = nullptr);
    // Runs a statement that returns no rows.
    bool NoSelect(const QString &sql, const QVariantMap &values = QVariantMap());

    // The connection for prepared statements; invalid while closed. Callers must not keep a
    // copy (or a QSqlQuery on it) beyond Close(), or the connection cannot be removed cleanly.
    QSqlDatabase GetDB() const { return m_db; }
    QString LastError() const { return m_lastError; }
    QString LastErrorCode() const { return m_lastErrorCode; }

private:
    bool run(const QString &sql, const QVariantMap &values, QList<QSqlRecord> *rows);

    QString m_connectionName;
    QString m_path;
    QSqlDatabase m_db;
    QString m_lastError;
    QString m_lastErrorCode;
};
