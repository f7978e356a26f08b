/*
 * Owns the page's UI, which opens on the advanced-mode page, and ties the singletons' lifetimes to
 * its own. Building the page creates CUserCfgMgr, and destroying it releases the managers.
 * StartWork and StopWork fan out in matching order to the event hub, the rule database and the
 * advanced page.
 */
#include "plugin/mainpage.h"
#include "ui_mainpage.h"

#include "advance/advancechatroommgr.h"
#include "db/removemembercfgdb.h"
#include "http/roomremovememberhttpmgr.h"
#include "plugin/usercfgmgr.h"

namespace {
constexpr int kAdvancePageIndex = 1;
}

CMainPage::CMainPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CMainPage)
{
    ui->setupUi(this);
    // This is called only to create the hub singleton before any work starts.
    CUserCfgMgr::Instance();
    ui->stackedWidget->setCurrentIndex(kAdvancePageIndex);
}

CMainPage::~CMainPage()
{
    // The hub goes first, so host signals stop reaching it before the advanced manager it forwards
    // to is released.
    CUserCfgMgr::Release();
    CAdvanceChatRoomMgr::Release();
    // Last: the managers above may still have had requests queued.
    RoomRemoveMemberHttpMgr::Release();
    delete ui;
}

void CMainPage::StartWork()
{
    CUserCfgMgr::Instance()->StartWork();
    CRemoveMemberCfgDb::Instance()->Open();
    ui->advanceModePage->LoadCfg();
}

void CMainPage::StopWork()
{
    CUserCfgMgr::Instance()->StopWork();
    // The database singleton is released here, and each StartWork opens a fresh one.
    CRemoveMemberCfgDb::Release();
    ui->advanceModePage->Clear();
}

bool CMainPage::IsRoomCfged(const QString &roomId) const
{
    Q_UNUSED(roomId)
    return false;
}

bool CMainPage::IsUserCfged(const QString &userId) const
{
    Q_UNUSED(userId)
    return false;
}

void CMainPage::ShowRoomCfgPage(const QString &roomId)
{
    ui->stackedWidget->setCurrentIndex(kAdvancePageIndex);
    // The stack is switched first, so the located room is on the visible page.
    ui->advanceModePage->LocateRoom(roomId);
}

void CMainPage::ShowUserCfgPage(const QString &userId)
{
    Q_UNUSED(userId)
}
