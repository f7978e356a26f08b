/*
 * Keeps recorded operations with their ordered arguments under one mutex, and returns them as JSON
 * objects or as hand-built JSON lines. The lines are built by hand because QJsonObject sorts its
 * keys and would lose the argument order.
 */
#include "host/sim/actionjournal.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kOp = QStringLiteral("op");

// Compact JSON text of any value (QJsonDocument only takes arrays and objects).
QByteArray valueText(const QJsonValue &value)
{
    // Example: the string a becomes ["a"], and dropping the first and last byte leaves "a" with
    // its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
}

CActionJournal::CActionJournal(QObject *parent)
    : QObject(parent)
{
}

void CActionJournal::record(const QString &op, const Args &args)
{
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append({op, args});
    }
    // Emitted after the mutex is released, so a slot that calls size() or entries() does not block
    // on it.
    emit entryRecorded(op);
}

void CActionJournal::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int CActionJournal::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

QList<QJsonObject> CActionJournal::entries() const
{
    return entries(QString());
}

QList<QJsonObject> CActionJournal::entries(const QString &op) const
{
    QMutexLocker lock(&m_mutex);
    QList<QJsonObject> result;
    for (const Entry &entry : m_entries) {
        if (!op.isEmpty() && entry.op != op)
            continue;
        QJsonObject obj{{kOp, entry.op}};
        // Keys here come out sorted, and a repeated name keeps only its last value. An argument
        // named "op" replaces the operation.
        for (const auto &arg : entry.args)
            obj.insert(arg.first, arg.second);
        result.append(obj);
    }
    return result;
}

QByteArray CActionJournal::toJsonLines() const
{
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (const Entry &entry : m_entries)
        out += lineOf(entry);
    return out;
}

QByteArray CActionJournal::lineOf(const Entry &entry)
{
    QByteArray line = "{" + valueText(kOp) + ":" + valueText(entry.op);
    for (const auto &arg : entry.args)
        line += "," + valueText(arg.first) + ":" + valueText(arg.second);
    line += "}\n";
    return line;
}
