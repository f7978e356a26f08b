// ThreadSanitizer cannot see into the Qt library (it is not instrumented), so Qt's locks and
// thread-pool hand-offs order nothing in its eyes and every QMutex-guarded access looks like
// a race. Linked first into the test programs of ThreadSanitizer builds only, this library
// takes the place of Qt's lock, wait and pool entry points, forwards each call to Qt, and
// tells ThreadSanitizer the order the call established. It adds order, never removes checks:
// accesses that no lock or hand-off orders are still reported.

#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
}

namespace {

template <typename Fn> Fn qtFunction(const char *name)
{
    void *symbol = dlvsym(RTLD_NEXT, name, "Qt_5");
    if (!symbol)
        symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "qttsanannotations: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

#define QT_REAL(type, name) static const auto real = qtFunction<type>(name)

// Every pool task ends with a release here; waitForDone acquires it.
char g_poolTasksDone;

// Runs a task after acquiring what its starter released (the wrapper included). Qt reads a
// task's autoDelete before running it; so does this wrapper.
class OrderedRunnable : public QRunnable
{
public:
    explicit OrderedRunnable(QRunnable *task)
        : m_task(task)
    {
        setAutoDelete(true);
    }
    void run() override
    {
        __tsan_acquire(this);
        const bool deleteTask = m_task->autoDelete();
        m_task->run();
        if (deleteTask)
            delete m_task;
        __tsan_release(&g_poolTasksDone);
    }

private:
    QRunnable *m_task;
};

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

void QReadWriteLock::lockForRead()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    __tsan_acquire(this);
}

void QReadWriteLock::lockForWrite()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForRead()
{
    QT_REAL(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    QT_REAL(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite()
{
    QT_REAL(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    QT_REAL(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QReadWriteLock::unlock()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock6unlockEv");
    __tsan_release(this);
    real(this);
}

// A wait gives the lock up and takes it again.
bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lockedReadWriteLock, QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QWaitCondition *, QReadWriteLock *, QDeadlineTimer),
            "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    __tsan_release(lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, deadline);
    __tsan_acquire(lockedReadWriteLock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lockedReadWriteLock, unsigned long time)
{
    QT_REAL(bool (*)(QWaitCondition *, QReadWriteLock *, unsigned long),
            "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    __tsan_release(lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, time);
    __tsan_acquire(lockedReadWriteLock);
    return woken;
}

// What the starter wrote before start() is seen by the task.
void QThreadPool::start(QRunnable *runnable, int priority)
{
    QT_REAL(void (*)(QThreadPool *, QRunnable *, int), "_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable)
        return real(this, runnable, priority);
    auto *ordered = new OrderedRunnable(runnable);
    __tsan_release(ordered);
    real(this, ordered, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    QT_REAL(bool (*)(QThreadPool *, QRunnable *), "_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return real(this, runnable);
    auto *ordered = new OrderedRunnable(runnable);
    __tsan_release(ordered);
    if (real(this, ordered))
        return true;
    delete ordered;
    return false;
}

// What the tasks wrote is seen after they are done.
bool QThreadPool::waitForDone(int msecs)
{
    QT_REAL(bool (*)(QThreadPool *, int), "_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    __tsan_acquire(&g_poolTasksDone);
    return done;
}
