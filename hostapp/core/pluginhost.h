#pragma once

#include <QPluginLoader>
#include <QString>

class IMainPageInterfacePro;

// Loads a page plug-in the way the desktop host does: reads its metadata first, accepts it
// only when it declares the page interface's IID, then obtains the plug-in object.
class CPluginHost
{
public:
    CPluginHost() = default;
    ~CPluginHost();
    CPluginHost(const CPluginHost &) = delete;
    CPluginHost &operator=(const CPluginHost &) = delete;

    // The plug-in built with this host, or one beside the executable.
    static QString DefaultPluginPath();

    bool Load(const QString &path, QString *error);
    IMainPageInterfacePro *Plugin() const { return m_plugin; }
    // Blocks until the plug-in's own threads are idle, at most msecs, when the plug-in offers
    // "bool WaitForIdle(int)"; true at once when it does not.
    bool WaitForIdle(int msecs) const;
    // Releases the page and unloads the library.
    void Unload();

private:
    QPluginLoader m_loader;
    IMainPageInterfacePro *m_plugin = nullptr;
    QObject *m_root = nullptr;
    bool m_hasIdleProbe = false;
};
