/*
 * Reads and changes the account's black and white lists and settings by handing each call to the
 * platform the QKaBasic facade holds, which friendship lets this code reach. List changes share
 * one helper that also journals them; reads and settings are not journalled.
 */
#include "host/qkacfg.h"

#include "host/hostplatform.h"
#include "host/qkabasic.h"

#include <QDir>
#include <QJsonArray>

QKaCfg *QKaCfg::Instance()
{
    static QKaCfg instance;
    return &instance;
}

bool QKaCfg::IsWhiteUser(const QString &wxid)
{
    return QKaBasic::platform()->isListed(IHostPlatform::White, wxid);
}

bool QKaCfg::IsBlackUser(const QString &wxid)
{
    return QKaBasic::platform()->isListed(IHostPlatform::Black, wxid);
}

QStringList QKaCfg::WhiteList()
{
    return QKaBasic::platform()->listed(IHostPlatform::White);
}

QStringList QKaCfg::BlackList()
{
    return QKaBasic::platform()->listed(IHostPlatform::Black);
}

void QKaCfg::AddWhiteData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("AddWhiteData"), IHostPlatform::White, true, wxids);
}

void QKaCfg::AddBlackData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("AddBlackData"), IHostPlatform::Black, true, wxids);
}

void QKaCfg::DeleteWhiteData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("DeleteWhiteData"), IHostPlatform::White, false, wxids);
}

void QKaCfg::DeleteBlackData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("DeleteBlackData"), IHostPlatform::Black, false, wxids);
}

void QKaCfg::changeList(const QString &op, int list, bool add, const QStringList &wxids)
{
    QKaBasic *basic = QKaBasic::Instance();
    // The facade's own call mutex is taken rather than a local one, so list changes are serialised
    // with the facade's other recorded calls as well.
    QMutexLocker lock(&basic->m_callMutex);
    // list arrives as an int holding an IHostPlatform::List value, e.g. IHostPlatform::White from
    // AddWhiteData.
    const auto which = IHostPlatform::List(list);
    if (add)
        basic->m_platform->addToList(which, wxids);
    else
        basic->m_platform->removeFromList(which, wxids);
    // The ids are journalled as given, e.g. AddBlackData({"a","b"}) records op "AddBlackData" with
    // members ["a","b"].
    basic->journal(op, {{QStringLiteral("members"), QJsonArray::fromStringList(wxids)}});
}

QVariant QKaCfg::GetUserValue(const QString &key, const QVariant &defaultValue)
{
    return QKaBasic::platform()->setting(key, defaultValue);
}

bool QKaCfg::ContainsUserKey(const QString &key)
{
    return QKaBasic::platform()->containsSetting(key);
}

void QKaCfg::SetUserValue(const QString &key, const QVariant &value)
{
    QKaBasic::platform()->setSetting(key, value);
}

QString QKaCfg::UserDBPath()
{
    const QString dir = QKaBasic::platform()->accountDir();
    // An empty account folder gives an empty result and creates nothing.
    if (dir.isEmpty())
        return QString();
    // e.g. an account folder "/data/acc" gives "/data/acc/db"; mkpath also makes missing parents
    // and does nothing harmful when the folder already exists.
    const QString path = dir + QStringLiteral("/db");
    QDir().mkpath(path);
    return path;
}
