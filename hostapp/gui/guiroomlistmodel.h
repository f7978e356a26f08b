#pragma once

#include <QAbstractListModel>
#include <QStringList>

class CSimPlatform;

// The account's rooms on the simulated platform, in the platform's order.
class CGuiRoomListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole, TagRole };

    explicit CGuiRoomListModel(CSimPlatform *platform, QObject *parent = nullptr);

    // Rereads the rooms from the platform.
    void Reload();
    int RowOf(const QString &roomId) const { return m_ids.indexOf(roomId); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    CSimPlatform *m_platform;
    QStringList m_ids;
};
