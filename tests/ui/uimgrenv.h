#pragma once

// The manager against the real server in-process (as the manager's own tests run it), with the
// world of the record widgets loaded for the logged-in account.
#include "../advance/mgrfixture.h"
#include "recordsfixture.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace UiMgrEnv {

class CEnv
{
public:
    bool SetUp(QString *error)
    {
        return m_env.SetUp(error) && Reset(error);
    }

    // No plans on the server or in the manager, a fresh world and journal, default settings.
    bool Reset(QString *error = nullptr)
    {
        if (!m_env.Reset(error))
            return false;
        GlobalSetting setting = MgrFixture::mgr()->GetGlobalSetting();
        if (!setting.AutoAddPlanID.isEmpty()) {
            setting.AutoAddPlanID.clear();
            MgrFixture::mgr()->SetGlobalSettingMsg(setting);
            if (!MgrFixture::settle())
                return false;
        }
        QCoreApplication::sendPostedEvents();
        if (!MgrFixture::platform()->loadWorld(RecordsFixture::world(), error))
            return false;
        QCoreApplication::sendPostedEvents();
        MgrFixture::journal()->clear();
        return true;
    }

    MgrFixture::CMgrEnv &Mgr() { return m_env; }

private:
    MgrFixture::CMgrEnv m_env;
};

// Runs `answer` on the next modal dialog that opens (within the timeout); false if none did.
class CModalAnswer
{
public:
    explicit CModalAnswer(std::function<void(QWidget *)> answer, int timeoutMs = 5000)
        : m_answer(std::move(answer)), m_left(timeoutMs / 20)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != m_ignore) {
                m_timer.stop();
                m_seen = true;
                m_answer(modal);
            } else if (--m_left <= 0) {
                m_timer.stop();
            }
        });
        m_ignore = QApplication::activeModalWidget();
        m_timer.start();
    }
    bool Seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_answer;
    int m_left;
    QTimer m_timer;
    QWidget *m_ignore = nullptr;
    bool m_seen = false;
};

} // namespace UiMgrEnv
