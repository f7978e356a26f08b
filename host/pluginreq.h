#pragma once

#include <QString>

// Names of requests that plug-ins send each other through the host.
class CPluginReq
{
public:
    static QString RoomIsCfged() { return QStringLiteral("RoomIsCfged"); }
    static QString ShowRoomCfgPage() { return QStringLiteral("ShowRoomCfgPage"); }
};
