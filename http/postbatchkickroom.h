#pragma once

#include "http/envelopetask.h"

#include <QMap>
#include <QStringList>

using RoomMemberMap = QMap<QString, QStringList>; // room id -> member ids

// Reports removals, room by room.
class CPostBatchKickRoom
    : public TEnvelopeTask<std::function<void(int code, const QString &message, const RoomMemberMap &rooms)>>
{
public:
    // kicked: the removal succeeded; times: the violation count; reason: the reason code;
    // blacklisted: the removal also blacklisted the members (an undo takes them off again).
    // The inviters are looked up now, while the members are still in their rooms.
    CPostBatchKickRoom(const RoomMemberMap &rooms, bool kicked, int times, int reason, bool blacklisted,
                       Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    RoomMemberMap m_rooms;
};
