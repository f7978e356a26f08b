#pragma once

// The manager against the real server in-process (as the manager's own tests run it), with the
// world of the record widgets loaded for the logged-in account.
#include "../advance/mgrfixture.h"
#include "recordsfixture.h"
#include "modalanswer.h"

#include "ui/advance/advancemodewidget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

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

using ::CModalAnswer;

// The advanced page at the size an operator gives it, shown (null when it never shows); the caller
// owns it.
inline CAdvanceModeWidget *OpenPage(const QSize &size = QSize(1200, 760))
{
    auto *page = new CAdvanceModeWidget;
    page->resize(size);
    page->show();
    if (QTest::qWaitForWindowExposed(page))
        return page;
    delete page;
    return nullptr;
}

// The page loads the plans; false when they do not arrive.
inline bool LoadPlans(CAdvanceModeWidget *page)
{
    QSignalSpy loaded(MgrFixture::mgr(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    page->LoadCfg();
    return MgrFixture::waitFor([&] { return loaded.count() >= 1; }) && MgrFixture::settle();
}

} // namespace UiMgrEnv
