/*
 * Declares the request task that stores the global settings. The envelope base carries the policy
 * and the handler, and Deliver unpacks the reply.
 */
#pragma once

#include "http/envelopetask.h"
#include "model/globalsetting.h"

#include "host/httptasksetplugincfg.h"

// Stores the global settings of advanced mode.
class CPutConfigInfo
    : public TEnvelopeTask<std::function<void(int code, const QString &message)>, CHttpTaskSetPluginCfg>
{
public:
    CPutConfigInfo(const GlobalSetting &setting, Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};
