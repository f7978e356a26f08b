#include "host/httpmgr.h"

#include "host/ihttptask.h"
#include "host/qkabasic.h"
#include "host/serversettings.h"

#include <QAtomicInt>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <memory>

namespace {
QAtomicInt g_pendingAll;
// Qt opens at most six connections to one server per network manager, and queues further
// requests behind them. A write the server acknowledges only once durable holds its connection
// for a whole sync; with more of them in flight the server makes more of them durable per sync.
constexpr int kNetworkManagers = 3;
}

CHttpMgr::CHttpMgr(QObject *parent)
    : QObject(parent)
    , m_timeoutMs(IHttpTask::DefaultTimeoutMs)
{
    for (int i = 0; i < kNetworkManagers; ++i)
        m_nams.append(new QNetworkAccessManager(this));
}

CHttpMgr::~CHttpMgr()
{
    Clear();
}

void CHttpMgr::AddTask(IHttpTask *task)
{
    if (!task)
        return;
    if (QThread::currentThread() != thread()) {
        // Hand the task over to the queue's thread; it is sent from there. Should the queue
        // be gone before that, the last copy of the call deletes the task.
        task->setParent(nullptr);
        task->moveToThread(thread());
        auto owned = std::make_shared<std::unique_ptr<IHttpTask>>(task);
        QMetaObject::invokeMethod(
            this, [this, owned] { StartTask(owned->release()); }, Qt::QueuedConnection);
        return;
    }
    StartTask(task);
}

void CHttpMgr::StartTask(IHttpTask *task)
{
    task->setParent(this);
    task->SetTimeout(m_timeoutMs);
    m_tasks.append(task);
    g_pendingAll.ref();
    connect(task, &IHttpTask::ReplyFinished, this,
            [this, task](QNetworkReply *reply) { OnTaskFinished(task, reply); });
    QNetworkAccessManager *nam = m_nams.at(m_nextNam);
    m_nextNam = (m_nextNam + 1) % m_nams.size();
    task->Start(nam);
}

void CHttpMgr::OnTaskFinished(IHttpTask *task, QNetworkReply *reply)
{
    if (!m_tasks.removeOne(task))
        return;
    task->HandleReply(reply);
    task->deleteLater();
    g_pendingAll.deref();
    if (m_tasks.isEmpty())
        emit sgnIdle();
}

void CHttpMgr::Clear()
{
    const QList<QPointer<IHttpTask>> tasks = m_tasks;
    m_tasks.clear();
    for (const QPointer<IHttpTask> &task : tasks) {
        g_pendingAll.deref();
        if (!task)
            continue;
        task->Cancel();
        delete task.data();
    }
}

int CHttpMgr::PendingTaskCountAll()
{
    return g_pendingAll.loadAcquire();
}

void CHttpMgr::SetTimeout(int ms)
{
    m_timeoutMs = ms > 0 ? ms : IHttpTask::DefaultTimeoutMs;
}

bool CHttpMgr::SetServerSettings(const QString &baseUrl, const QString &token, const QString &keyHex, QString *error)
{
    const QString wxid = QKaBasic::LoginUserID();
    if (wxid.isEmpty()) {
        if (error)
            *error = QStringLiteral("no account is logged in");
        return false;
    }
    CServerSettings settings;
    if (!CServerSettings::FromValues(baseUrl, token, keyHex, &settings, error))
        return false;
    return CServerSettings::Save(wxid, settings, error);
}

bool CHttpMgr::HasServerSettings()
{
    return CServerSettings::Load(QKaBasic::LoginUserID()).IsValid();
}
