/*
 * Sends a GlobalSetting as the stored configuration value and hands the reply's code and message
 * to the caller's handler.
 */
#include "http/putconfiginfo.h"

CPutConfigInfo::CPutConfigInfo(const GlobalSetting &setting, Handler handler)
    : TEnvelopeTask(EnvelopePolicy::PutConfigInfo, std::move(handler))
{
    SetConfigValue(setting.ToJson());
    SetBody(ConfigBody(QStringLiteral("room_member_remove"), ConfigValue()));
}

void CPutConfigInfo::Deliver(const Handler &handler, const CEnvelopeReply &reply)
{
    handler(reply.code, reply.message);
}
