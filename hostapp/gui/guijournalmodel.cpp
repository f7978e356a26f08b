/*
 * Shows journal entries as a three-column table. Load reads earlier sessions' lines from a
 * JSON-lines file and puts them in front, greyed. pull runs, queued, on each entryRecorded signal;
 * it appends the entries past m_seen with the current time and writes them to the same file for
 * the next session's Load. Entries looks at this session's rows only.
 */
#include "hostapp/gui/guijournalmodel.h"

#include "host/sim/actionjournal.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kTime = QStringLiteral("time");
const QString kEntry = QStringLiteral("entry");
const QString kOp = QStringLiteral("op");

// Joins the array's items as text; items that are not strings become empty text.
QString listText(const QJsonValue &value)
{
    QStringList parts;
    for (const QJsonValue &v : value.toArray())
        parts.append(v.toString());
    return parts.join(QStringLiteral(", "));
}

// Renders one field: arrays as "[a, b]", booleans as words, numbers through double, strings as
// they are; objects and null give empty text.
QString valueText(const QJsonValue &value)
{
    if (value.isArray())
        return QStringLiteral("[%1]").arg(listText(value));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    return value.toString();
}
}

CGuiJournalModel::CGuiJournalModel(CActionJournal *journal, const QString &file, QObject *parent)
    : QAbstractTableModel(parent)
    , m_journal(journal)
    , m_file(file)
{
    // Entries already in the journal at construction count as seen: they get no row and are never
    // written to the file.
    m_seen = journal->size();
    // Queued, so rows are added later from the event loop, and one pull may take up several
    // recordings.
    connect(journal, &CActionJournal::entryRecorded, this, &CGuiJournalModel::pull, Qt::QueuedConnection);
}

void CGuiJournalModel::Load()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<Row> rows;
    while (!file.atEnd()) {
        // A line that does not parse gives an empty object, and the check below skips it.
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (!line.value(kEntry).isObject())
            continue;
        // The time was written as a decimal string of milliseconds; a non-numeric value gives 0.
        rows.append({line.value(kTime).toString().toLongLong(), line.value(kEntry).toObject(), true});
    }
    beginResetModel();
    // Earlier lines go before rows already pulled, so calling Load late still keeps the oldest
    // first.
    m_rows = rows + m_rows;
    endResetModel();
}

void CGuiJournalModel::pull()
{
    const QList<QJsonObject> entries = m_journal->entries();
    // A journal shorter than the count means it was emptied, so counting restarts and all its
    // current entries are taken.
    if (entries.size() < m_seen)
        m_seen = 0; // the journal was cleared
    if (entries.size() == m_seen)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray lines;
    // Last new row: with 5 rows, 7 entries and 4 seen, rows 5 to 7 are inserted.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + entries.size() - m_seen - 1);
    for (; m_seen < entries.size(); ++m_seen) {
        m_rows.append({now, entries.at(m_seen), false});
        lines += QJsonDocument(QJsonObject{{kTime, QString::number(now)}, {kEntry, entries.at(m_seen)}})
                     .toJson(QJsonDocument::Compact);
        lines += '\n';
    }
    endInsertRows();
    QFile file(m_file);
    // One write for the whole batch; if the file cannot be opened, the rows are shown but not
    // saved.
    if (file.open(QIODevice::Append))
        file.write(lines);
}

int CGuiJournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CGuiJournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CGuiJournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColumnTime)
            return QDateTime::fromMSecsSinceEpoch(row.time).toString(QStringLiteral("HH:mm:ss"));
        if (index.column() == ColumnOp)
            return row.entry.value(kOp).toString();
        if (index.column() == ColumnDetail)
            return Describe(row.entry);
        return QVariant();
    case Qt::ToolTipRole:
        return QString::fromUtf8(QJsonDocument(row.entry).toJson(QJsonDocument::Compact));
    case Qt::ForegroundRole:
        // Earlier-session rows are grey in every column, ahead of the per-operation colours.
        if (row.earlier)
            return QBrush(QColor(QStringLiteral("#999999")));
        if (index.column() == ColumnOp) {
            const QString op = row.entry.value(kOp).toString();
            if (op.startsWith(QLatin1String("Del")))
                return QBrush(QColor(QStringLiteral("#E5484D")));
            if (op == QLatin1String("SendRoomMsg"))
                return QBrush(QColor(QStringLiteral("#0A5AE2")));
        }
        return QVariant();
    case EntryRole:
        return row.entry;
    case OpRole:
        return row.entry.value(kOp).toString();
    case EarlierSessionRole:
        return row.earlier;
    default:
        return QVariant();
    }
}

QVariant CGuiJournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnTime:
        return QStringLiteral("时间");
    case ColumnOp:
        return QStringLiteral("操作");
    case ColumnDetail:
        return QStringLiteral("内容");
    default:
        return QVariant();
    }
}

QList<QJsonObject> CGuiJournalModel::Entries(const QString &op) const
{
    QList<QJsonObject> result;
    for (const Row &row : m_rows) {
        // Rows from earlier sessions are excluded, so lines read back from the file never count as
        // this session's actions.
        if (!row.earlier && row.entry.value(kOp).toString() == op)
            result.append(row.entry);
    }
    return result;
}

QString CGuiJournalModel::Describe(const QJsonObject &entry)
{
    QStringList parts;
    // QJsonObject iterates its keys in sorted order, so the fields appear alphabetically, with op
    // left out.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() != kOp)
            parts.append(QStringLiteral("%1=%2").arg(it.key(), valueText(it.value())));
    }
    return parts.join(QStringLiteral("  "));
}
