/*
 * Declares the settings-reading task, built on CHttpTaskGetPluginCfg instead of IHttpTask; its
 * handler receives a code and the setting.
 */
#pragma once

#include "http/envelopetask.h"
#include "model/globalsetting.h"

#include "host/httptaskgetplugincfg.h"

// Reads the global settings of advanced mode.
class CGetConfigInfo
    : public TEnvelopeTask<std::function<void(int code, const GlobalSetting &setting)>, CHttpTaskGetPluginCfg>
{
public:
    explicit CGetConfigInfo(Handler handler);

protected:
    void Deliver(const Handler &handler, const CEnvelopeReply &reply) override;
};
