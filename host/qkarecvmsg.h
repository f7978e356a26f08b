#pragma once

#include "host/qkamsgapp.h"
#include "host/qkamsgcard.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One received message. Types: 1 text, 3 picture, 34 voice, 42 card, 43 video, 47 sticker,
// 48 location, 49 app message, 62 short video, 66 work card, 10000 system notice,
// 10002 XML system message. For types other than text the content is the platform's XML.
class QKaRecvMsg
{
public:
    enum Type { Text = 1, Image = 3, Voice = 34, Card = 42, Video = 43, Emoji = 47, Location = 48,
                App = 49, ShortVideo = 62, WorkCard = 66, SysNotice = 10000, SysXml = 10002 };

    int type = 0;
    QString content;
    // Milliseconds since the epoch.
    qint64 timestamp = 0;

    QString SendRoomId() const { return m_roomId; }   // empty for a one-to-one message
    QString SendUserId() const { return m_userId; }
    bool IsSysMsg() const { return type == SysNotice || type == SysXml; }
    bool IsRoomMsg() const { return !m_roomId.isEmpty(); }
    QStringList AtUserList() const { return m_atUserList; }
    // The picture's key: "cdnthumburl" of the first <img>; empty when none or unreadable.
    QString image() const;
    QKaMsgCard parseMsgCard() const { return QKaMsgCard::fromXml(content); }
    QKaMsgApp parseMsgApp() const { return QKaMsgApp::fromXml(content); }

    void SetSendRoomId(const QString &roomId) { m_roomId = roomId; }
    void SetSendUserId(const QString &userId) { m_userId = userId; }
    void SetAtUserList(const QStringList &ids) { m_atUserList = ids; }

    // Keys "room", "from", "type", "content", "time" (decimal ms text), "at_list".
    QJsonObject toJson() const;

private:
    QString m_roomId;
    QString m_userId;
    QStringList m_atUserList;
};

Q_DECLARE_METATYPE(QKaRecvMsg)
