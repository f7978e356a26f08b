#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class IHttpTask;
class QNetworkAccessManager;
class QNetworkReply;

// The host's request queue. AddTask takes the task, sends it and, when its reply has
// finished (or failed, or timed out), calls the task's HandleReply once and deletes the task.
//
// Clear() (and the destructor) cancel every task still waiting: their requests are aborted
// and the tasks are deleted *without* HandleReply, so no handler runs against an owner that
// is going away. Every task that is not cleared gets its HandleReply exactly once.
class CHttpMgr : public QObject
{
    Q_OBJECT
public:
    explicit CHttpMgr(QObject *parent = nullptr);
    ~CHttpMgr() override;

    // Takes ownership. May be called from any thread: the task is moved to the queue's
    // thread and sent from there. A null task is ignored.
    void AddTask(IHttpTask *task);
    // Cancels every pending task (see above).
    virtual void Clear();

    int PendingTaskCount() const { return m_tasks.size(); }
    // Requests in flight in every queue of the process (for a host waiting until it is idle).
    static int PendingTaskCountAll();

    // Transfer timeout of tasks added from now on (ms; <= 0 restores the default).
    void SetTimeout(int ms);
    int Timeout() const { return m_timeoutMs; }

    // The first of the queue's network managers (tasks are spread over a few, so that more
    // than Qt's six requests to one server run at once).
    QNetworkAccessManager *NetworkManager() const { return m_nams.first(); }

    // Server address, access token and reply key (64 hex characters) of the logged-in account,
    // kept in its folder. False with *error when no account is logged in or a value is unusable.
    static bool SetServerSettings(const QString &baseUrl, const QString &token, const QString &keyHex,
                                  QString *error = nullptr);
    static bool HasServerSettings();

signals:
    // After a task's HandleReply, when no task is pending any more.
    void sgnIdle();

private:
    void StartTask(IHttpTask *task);
    void OnTaskFinished(IHttpTask *task, QNetworkReply *reply);

    QList<QNetworkAccessManager *> m_nams; // owned by the queue
    int m_nextNam = 0;
    QList<QPointer<IHttpTask>> m_tasks;
    int m_timeoutMs;
};
