#pragma once

#include <QAbstractListModel>
#include <QList>

#include "host/qkaroommeminfo.h"

class CSimPlatform;

// The members of one room on the simulated platform: owner first, then managers, then the
// others in the order they joined.
class CGuiMemberListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole, TagRole };

    explicit CGuiMemberListModel(CSimPlatform *platform, QObject *parent = nullptr);

    void SetRoom(const QString &roomId);
    QString RoomId() const { return m_roomId; }
    void Reload();
    int RowOf(const QString &wxid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    CSimPlatform *m_platform;
    QString m_roomId;
    QString m_owner;
    QStringList m_managers;
    QList<QKaRoomMemInfo> m_members;
};
