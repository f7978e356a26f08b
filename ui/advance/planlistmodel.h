#pragma once

#include <QHash>
#include <QStringListModel>

// The plan names of the plan list, with a tooltip per name.
class CPlanListModel : public QStringListModel
{
    Q_OBJECT
public:
    explicit CPlanListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The tooltip role stores the tooltip of that row's name; other roles as the base.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Row of the name, -1 when absent (exact comparison).
    int RowOf(const QString &planName) const;

private:
    QHash<QString, QString> m_toolTips;
};
