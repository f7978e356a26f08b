#include "host/qkacfg.h"

#include "host/sim/actionjournal.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simaccess.h"

#include <QDir>
#include <QJsonArray>

namespace {
CSimListStore &store()
{
    return CSimAccess::Platform()->lists();
}
}

QKaCfg *QKaCfg::Instance()
{
    static QKaCfg instance;
    return &instance;
}

bool QKaCfg::IsWhiteUser(const QString &wxid)
{
    return store().contains(CSimListStore::White, wxid);
}

bool QKaCfg::IsBlackUser(const QString &wxid)
{
    return store().contains(CSimListStore::Black, wxid);
}

QStringList QKaCfg::WhiteList()
{
    return store().ids(CSimListStore::White);
}

QStringList QKaCfg::BlackList()
{
    return store().ids(CSimListStore::Black);
}

void QKaCfg::AddWhiteData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("AddWhiteData"), CSimListStore::White, true, wxids);
}

void QKaCfg::AddBlackData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("AddBlackData"), CSimListStore::Black, true, wxids);
}

void QKaCfg::DeleteWhiteData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("DeleteWhiteData"), CSimListStore::White, false, wxids);
}

void QKaCfg::DeleteBlackData(const QStringList &wxids, bool notify)
{
    Q_UNUSED(notify)
    changeList(QStringLiteral("DeleteBlackData"), CSimListStore::Black, false, wxids);
}

void QKaCfg::changeList(const QString &op, int list, bool add, const QStringList &wxids)
{
    QKaBasic *basic = QKaBasic::Instance();
    QMutexLocker lock(&basic->m_callMutex);
    CSimListStore &lists = CSimAccess::Platform()->lists();
    const auto which = CSimListStore::List(list);
    if (add)
        lists.add(which, wxids);
    else
        lists.remove(which, wxids);
    basic->journal(op, {{QStringLiteral("members"), QJsonArray::fromStringList(wxids)}});
}

QVariant QKaCfg::GetUserValue(const QString &key, const QVariant &defaultValue)
{
    return store().value(key, defaultValue);
}

bool QKaCfg::ContainsUserKey(const QString &key)
{
    return store().containsValue(key);
}

void QKaCfg::SetUserValue(const QString &key, const QVariant &value)
{
    store().setValue(key, value);
}

QString QKaCfg::UserDBPath()
{
    const QString dir = CSimAccess::Platform()->accountDir();
    if (dir.isEmpty())
        return QString();
    const QString path = dir + QStringLiteral("/db");
    QDir().mkpath(path);
    return path;
}
