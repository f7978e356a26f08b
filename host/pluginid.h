#pragma once

#include <QString>

// Identifiers of the host's plug-ins, for PluginDoWork and the requests they exchange.
class CPluginId
{
public:
    static QString KPContactRooms() { return QStringLiteral("KPContactRooms"); }
    static QString DODadoVuriduDuruve() { return QStringLiteral("DODadoVuriduDuruve"); }
    static QString KPBlackUserManager() { return QStringLiteral("KPBlackUserManager"); }
};
