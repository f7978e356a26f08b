#pragma once

#include "host/ihttptask.h"

#include <QMap>
#include <QStringList>

#include <functional>

using RoomMemberMap = QMap<QString, QStringList>; // room id -> member ids

// Reports removals, room by room.
class CPostBatchKickRoom : public IHttpTask
{
    Q_OBJECT
public:
    using Handler = std::function<void(int code, const QString &message, const RoomMemberMap &rooms)>;

    explicit CPostBatchKickRoom(QObject *parent = nullptr);
    // kicked: the removal succeeded; times: the violation count; reason: the reason code.
    void SetKicks(const RoomMemberMap &rooms, bool kicked, int times, int reason);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    QJsonObject Body() const;

    QString UrlPath() const override;
    QNetworkReply *SendRequest(QNetworkAccessManager *nam) override;
    void HandleReply(QNetworkReply *reply) override;

private:
    RoomMemberMap m_rooms;
    bool m_kicked = false;
    int m_times = 0;
    int m_reason = 0;
    Handler m_handler;
};
