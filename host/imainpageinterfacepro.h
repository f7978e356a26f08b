#pragma once

#include "host/imainpageinterface.h"

#include <QtPlugin>

#define IMainPageInterfacePro_iid "Veltor.QKaPlugins.IMainPageInterfacePro"

// The interface the host loads page plug-ins by; it adds nothing to IMainPageInterface.
class IMainPageInterfacePro : public IMainPageInterface
{
};

Q_DECLARE_INTERFACE(IMainPageInterfacePro, IMainPageInterfacePro_iid)
