/*
 * Finds and loads the page plug-in library through QPluginLoader, checking the IID in the
 * library's metadata before creating the plug-in object, so a library of the wrong kind is refused
 * without running its code. Load records the plug-in pointer, its root object and whether that
 * root has a WaitForIdle(int) method. WaitForIdle and Unload read that state, and Unload clears
 * all of it; the destructor calls Unload too.
 */
#include "hostapp/core/pluginhost.h"

#include "host/imainpageinterfacepro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {
const QString kIid = QStringLiteral("IID");
// Normalized signature as QMetaObject::indexOfMethod expects it: no spaces and no parameter names.
const char *const kIdleProbe = "WaitForIdle(int)";

QString pluginFileName()
{
#ifdef QKA_PLUGIN_FILE_NAME
    return QStringLiteral(QKA_PLUGIN_FILE_NAME);
#else
    return QStringLiteral("DODadoVuriduDuruve.so");
#endif
}
}

CPluginHost::~CPluginHost()
{
    Unload();
}

QString CPluginHost::DefaultPluginPath()
{
    const QDir appDir(QCoreApplication::applicationDirPath());
    // Looks beside the executable first, then in a sibling plugin folder, and takes the first
    // existing file; otherwise it returns the build-time path or the first candidate, which may
    // not exist, so Load reports the missing file.
    const QStringList candidates{appDir.filePath(pluginFileName()),
                                 appDir.filePath(QStringLiteral("../plugin/") + pluginFileName())};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
#ifdef QKA_PLUGIN_PATH
    return QStringLiteral(QKA_PLUGIN_PATH);
#else
    return candidates.constFirst();
#endif
}

bool CPluginHost::Load(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("no plug-in at %1").arg(path);
        return false;
    }
    m_loader.setFileName(QFileInfo(path).absoluteFilePath());
    // metaData() reads the library's embedded JSON without instantiating it; the loader's error
    // text is added to the message only when the IID is empty.
    const QString iid = m_loader.metaData().value(kIid).toString();
    if (iid != QLatin1String(IMainPageInterfacePro_iid)) {
        *error = QStringLiteral("%1 is not a page plug-in (IID \"%2\")%3")
                     .arg(path, iid,
                          iid.isEmpty() ? QStringLiteral(": ") + m_loader.errorString() : QString());
        return false;
    }
    QObject *root = m_loader.instance();
    m_plugin = qobject_cast<IMainPageInterfacePro *>(root);
    if (!m_plugin) {
        *error = QStringLiteral("%1 could not be loaded: %2").arg(path, m_loader.errorString());
        m_loader.unload();
        return false;
    }
    m_root = root;
    m_hasIdleProbe = root->metaObject()->indexOfMethod(kIdleProbe) >= 0;
    return true;
}

bool CPluginHost::WaitForIdle(int msecs) const
{
    if (!m_plugin || !m_hasIdleProbe)
        return true;
    bool idle = true;
    // DirectConnection runs the probe on the calling thread and blocks; if the call fails, idle
    // keeps its starting value of true.
    QMetaObject::invokeMethod(m_root, "WaitForIdle", Qt::DirectConnection, Q_RETURN_ARG(bool, idle),
                              Q_ARG(int, msecs));
    return idle;
}

void CPluginHost::Unload()
{
    if (!m_plugin)
        return;
    m_plugin->Release();
    m_plugin = nullptr;
    m_root = nullptr;
    m_hasIdleProbe = false;
    m_loader.unload();
}
