#pragma once

#include "host/qkaroommeminfo.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A room: id, name, owner, managers and its members in the order they joined.
class QKaChatRoomInfo
{
public:
    QKaChatRoomInfo() = default;
    QKaChatRoomInfo(const QString &roomId, const QString &name, const QString &owner);

    bool IsNull() const { return m_roomId.isEmpty(); }
    QString RoomId() const { return m_roomId; }
    QString RoomName() const { return m_name; }
    QString Owner() const { return m_owner; }
    QStringList Managers() const { return m_managers; }
    bool IsManager(const QString &wxid) const { return m_managers.contains(wxid); }

    QList<QKaRoomMemInfo> MemberList() const { return m_members; }
    QStringList MemberIdList() const;
    int MemberCount() const { return m_members.size(); }
    bool HasMember(const QString &wxid) const { return indexOf(wxid) >= 0; }
    // A null record when the id is not a member.
    QKaRoomMemInfo Member(const QString &wxid) const;

    void SetRoomName(const QString &name) { m_name = name; }
    void SetOwner(const QString &owner) { m_owner = owner; }
    void SetManagers(const QStringList &managers) { m_managers = managers; }
    // Adds the member, or replaces the record of a member already present.
    void AddMember(const QKaRoomMemInfo &member);
    bool RemoveMember(const QString &wxid);

    // Keys "id", "name", "owner", "managers", "members" (as in a scenario's rooms).
    QJsonObject toJson() const;
    static QKaChatRoomInfo fromJson(const QJsonObject &obj, QString *error = nullptr);

private:
    int indexOf(const QString &wxid) const;

    QString m_roomId;
    QString m_name;
    QString m_owner;
    QStringList m_managers;
    QList<QKaRoomMemInfo> m_members;
};

Q_DECLARE_METATYPE(QKaChatRoomInfo)
