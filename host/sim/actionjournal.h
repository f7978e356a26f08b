#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

// The record of every host call that changes the platform or talks to the operator, in
// the order the calls arrived. Safe from any thread. Each entry prints as one compact JSON
// object: "op" first, then the arguments in the order they were given.
class CActionJournal : public QObject
{
    Q_OBJECT
public:
    using Args = QList<QPair<QString, QJsonValue>>;

    explicit CActionJournal(QObject *parent = nullptr);

    void record(const QString &op, const Args &args);
    void clear();

    int size() const;
    // Each entry as an object holding "op" and the arguments.
    QList<QJsonObject> entries() const;
    // Only the entries of one operation.
    QList<QJsonObject> entries(const QString &op) const;
    // One line per entry, each ending in "\n".
    QByteArray toJsonLines() const;

signals:
    // Emitted from the recording thread (connect queued when that matters).
    void entryRecorded(const QString &op);

private:
    struct Entry
    {
        QString op;
        Args args;
    };

    static QByteArray lineOf(const Entry &entry);

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};
