#pragma once

#include "host/ihttptask.h"

#include <QMap>

#include <functional>

using MemberNameMap = QMap<QString, QString>; // member id -> nickname

// Reports the members punished together with a violator (those the violator invited).
class CPostRelationPunish : public IHttpTask
{
    Q_OBJECT
public:
    // The message is always empty.
    using Handler = std::function<void(int code, const QString &message, const MemberNameMap &members)>;

    explicit CPostRelationPunish(QObject *parent = nullptr);
    // isOwner: the logged-in user owns the room; isKick: the removal flag.
    void SetPunishment(const QString &planId, const QString &roomId, const QString &wxid,
                       const MemberNameMap &members, bool isOwner, int isKick);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QJsonObject Body() const;

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    QString m_planId;
    QString m_roomId;
    QString m_wxid;
    MemberNameMap m_members;
    bool m_isOwner = false;
    int m_isKick = 0;
    Handler m_handler;
};
