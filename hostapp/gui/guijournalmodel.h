#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>

class CActionJournal;

// The journal as a table that grows while the plug-in acts: earlier sessions' lines from
// the data folder first, then every new entry of the host's journal, each also appended to
// the file.
class CGuiJournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnTime = 0, ColumnOp, ColumnDetail, ColumnCount };
    enum Role { EntryRole = Qt::UserRole + 1, OpRole, EarlierSessionRole };

    CGuiJournalModel(CActionJournal *journal, const QString &file, QObject *parent = nullptr);

    // Reads the earlier lines; a damaged line is skipped.
    void Load();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // This session's entries of one operation, oldest first.
    QList<QJsonObject> Entries(const QString &op) const;

    static QString Describe(const QJsonObject &entry);

private:
    struct Row
    {
        qint64 time = 0;
        QJsonObject entry;
        bool earlier = false;
    };

    void pull();

    CActionJournal *m_journal;
    const QString m_file;
    QList<Row> m_rows;
    int m_seen = 0;
};
