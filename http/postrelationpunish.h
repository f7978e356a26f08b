#pragma once

#include "http/envelopetask.h"

#include <QMap>

using MemberNameMap = QMap<QString, QString>; // member id -> nickname

// Reports the members punished together with a violator (those the violator invited).
class CPostRelationPunish
    : public TEnvelopeTask<std::function<void(int code, const QString &message, const MemberNameMap &members)>>
{
public:
    // isOwner: the logged-in user owns the room; isKick: the removal flag. The handler's
    // message is always empty. The inviters are looked up now.
    CPostRelationPunish(const QString &planId, const QString &roomId, const QString &wxid,
                        const MemberNameMap &members, bool isOwner, int isKick, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;

private:
    MemberNameMap m_members;
};
