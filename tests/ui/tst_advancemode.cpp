// The advanced page against the real manager and server: plan names, one add per reply, the
// record table's queries and their answers (stale ones dropped), paging, filters and search,
// ticks on reload, batch actions on shown rows only, and the reset at logout.
#include "uimgrenv.h"

#include "host/qkacfg.h"
#include "host/widgets/arrowwidget.h"
#include "host/widgets/pagewidget.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/userlistwidget.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/planrulecfg.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"
#include "ui/advance/removemsgtiplistmodel.h"
#include "ui/advance/setroomwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace RecordsFixture;
using MgrFixture::mgr;
using MgrFixture::settle;
using MgrFixture::waitFor;

namespace {

const QString kPlan = QStringLiteral("方案1");

// A stored violation of the member in the plan's room, counted toward warnings.
bool storeViolation(const QString &wxid, const QString &room, const QString &plan = kPlan)
{
    ViolationRecord r;
    r.plan_name = plan;
    r.plan_id = mgr()->GetPlanIdByPlanName(plan);
    r.room_id = room;
    r.wxid = wxid;
    r.nick_name = wxid;
    r.violation_reason = QStringLiteral("发二维码");
    r.timestamp = QStringLiteral("2026-12-01 10:00:00.000");
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    mgr()->SendViolationRecordToServer(r);
    return waitFor([&] { return stored.count() == 1; });
}

PunishmentMap openQrRule()
{
    PunishmentMap map;
    PunishmentCfg cfg;
    cfg.open = true;
    map.insert(OnlyAddList, cfg);
    return map;
}

} // namespace

class TstAdvanceMode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newPlanNameFillsTheFirstGap();
    void oneAddPerReply();
    void renameReplyFindsItsPlanAfterTheOperatorMovedOn();
    void tableFillsFromTheAnswer();
    void staleAnswersAreDropped();
    void oneQueryPerRoomChoice();
    void allRoomsStaysChosen();
    void rowsKeepTheirPlanUntilReplaced();
    void pagePastTheEndMovesBack();
    void filterClearsSearchAndSearchResetsFilters();
    void ticksClearedOnReload();
    void logoutForgetsEverything();
    void wizardBackReticksTheRooms();
    void logoutAnswersOpenQuestionsNo();
    void batchActionsOnWhiteListedOnlySayWhy();
    void headerBoxSelectsAll();
    void detailShowsTheCellUnderThePointer();

private:
    QTableView *table() const { return m_page->findChild<QTableView *>("removeMemberRecordTable"); }
    bool loadPlans();
    bool waitForRows(int rows);
    // A plan whose room holds records of two members, shown, the page in batch mode.
    bool twoRecordsInBatchMode();

    UiMgrEnv::CEnv m_env;
    CAdvanceModeWidget *m_page = nullptr;
};

void TstAdvanceMode::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstAdvanceMode::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_page = new CAdvanceModeWidget;
    m_page->resize(1200, 760);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void TstAdvanceMode::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

bool TstAdvanceMode::loadPlans()
{
    QSignalSpy loaded(mgr(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    m_page->LoadCfg();
    return waitFor([&] { return loaded.count() >= 1; }) && settle();
}

bool TstAdvanceMode::twoRecordsInBatchMode()
{
    if (!MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()) || !storeViolation(QStringLiteral("wxid_u1"), kRoom1)
        || !storeViolation(QStringLiteral("wxid_u2"), kRoom1) || !loadPlans() || !waitForRows(2))
        return false;
    m_page->OnPbBatchOperateClicked();
    return true;
}

bool TstAdvanceMode::waitForRows(int rows)
{
    return waitFor([&] { return m_page->RecordModel()->rowCount() == rows; }, 10000);
}

void TstAdvanceMode::newPlanNameFillsTheFirstGap()
{
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案1"), {kRoom1}));
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案3"), {}));
    QVERIFY(loadPlans());
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    m_page->OnAddPlanClicked();
    QVERIFY(waitFor([&] { return added.count() == 1; }));
    QCOMPARE(added.first().first().toString(), QStringLiteral("方案2"));
    QVERIFY(m_page->PlanListModel()->stringList().contains(QStringLiteral("方案2")));
    // The wizard's room step opened for the new plan; closing it deletes only that plan.
    QCOMPARE(m_page->CurrentPlanName(), QStringLiteral("方案2"));
}

void TstAdvanceMode::oneAddPerReply()
{
    QVERIFY(loadPlans());
    auto *add = m_page->findChild<QPushButton *>("pBAddplan");
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    m_page->OnAddPlanClicked();
    QVERIFY(!add->isEnabled());
    m_page->OnAddPlanClicked(); // a double click while the first add is in flight
    QVERIFY(waitFor([&] { return added.count() >= 1; }));
    QVERIFY(settle());
    QCOMPARE(added.count(), 1);
    QCOMPARE(mgr()->GetAllPlans().size(), 1);
    QVERIFY(add->isEnabled());
}

void TstAdvanceMode::renameReplyFindsItsPlanAfterTheOperatorMovedOn()
{
    QVERIFY(MgrFixture::addPlan(QStringLiteral("甲"), {kRoom1}));
    QVERIFY(MgrFixture::addPlan(QStringLiteral("乙"), {}));
    QVERIFY(loadPlans());
    m_page->OnPlanItemClicked(QStringLiteral("甲"));
    QSignalSpy renamed(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed);
    m_page->OnNameChanged(0, QStringLiteral("甲二"), QStringLiteral("甲"));
    m_page->OnPlanItemClicked(QStringLiteral("乙")); // before the answer
    QVERIFY(waitFor([&] { return renamed.count() == 1; }));
    QVERIFY(settle());
    QStringList names = m_page->PlanListModel()->stringList();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("乙"), QStringLiteral("甲二")}));
    QCOMPARE(m_page->CurrentPlanName(), QStringLiteral("乙"));
    QCOMPARE(m_page->findChild<QLabel *>("labelSchemeName")->text(), QStringLiteral("乙"));
    // Refused names never reach the server: empty, unchanged, taken.
    for (const QString &name : {QStringLiteral(" "), QStringLiteral("乙"), QStringLiteral("甲二")}) {
        m_page->OnNameChanged(0, name, QStringLiteral("乙"));
        QVERIFY(settle());
    }
    QCOMPARE(renamed.count(), 1);
}

void TstAdvanceMode::tableFillsFromTheAnswer()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom1));
    QVERIFY(loadPlans());
    QCOMPARE(m_page->CurrentPlanName(), kPlan);
    QCOMPARE(m_page->CurrentRoomId(), kRoom1);
    QVERIFY(waitForRows(2));
    auto *data = m_page->findChild<QStackedWidget *>("stackedWidgetData");
    QCOMPARE(data->currentWidget()->objectName(), QStringLiteral("pageHasData"));
    QCOMPARE(m_page->TotalRecords(), 2);
    // One page: no navigator.
    QVERIFY(!m_page->findChild<CPageWidget *>("widget_page_nav")->isVisible());
}

void TstAdvanceMode::staleAnswersAreDropped()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    // An answer to an earlier query (another room, page or filter) changes nothing shown.
    ViolationRecord other;
    other.wxid = QStringLiteral("wxid_u2");
    other.room_id = kRoom1;
    m_page->OnGetRecordListSucceed(-1, {other, other}, 1, 2);
    QCOMPARE(m_page->RecordModel()->rowCount(), 1);
    QCOMPARE(m_page->TotalRecords(), 1);
    // So does a relation list for a row that never asked, and a detail for no cell.
    m_page->OnGetRelationPunishListSucceed(7, {other}, QStringLiteral("wxid_u1"), kRoom1);
    QCOMPARE(m_page->RecordModel()->rowCount(), 1);
    m_page->OnGetViolationRecordDetailListSucceed(-1, {other});
    QVERIFY(!m_page->DetailPopup()->isVisible());
}

void TstAdvanceMode::oneQueryPerRoomChoice()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1, kRoom2}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom2));
    QVERIFY(settle());
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    QVERIFY(loadPlans());
    QCOMPARE(replies.count(), 1); // choosing the plan's first room
    // A press on a room makes it current and is a click: one query, not two.
    auto *rooms = m_page->findChild<CUserListView *>("roomList");
    const QModelIndex second = rooms->IndexOfUser(kRoom2);
    QVERIFY(second.isValid());
    replies.clear();
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::NoModifier, rooms->visualRect(second).center());
    QVERIFY(waitForRows(1));
    QVERIFY(settle());
    QCOMPARE(m_page->CurrentRoomId(), kRoom2);
    QCOMPARE(replies.count(), 1);
    // A press on the room already shown asks nothing.
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::NoModifier, rooms->visualRect(second).center());
    QVERIFY(settle());
    QCOMPARE(replies.count(), 1);
}

// "All rooms" chosen while a room was current stays chosen, and Refresh reloads all rooms.
void TstAdvanceMode::allRoomsStaysChosen()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1, kRoom2}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom2));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    QVERIFY(!m_page->CurrentRoomId().isEmpty());
    auto *all = m_page->findChild<QPushButton *>("pbtnAllRoom");
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(all->isChecked());
    QVERIFY(waitForRows(2));
    QVERIFY(settle());
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    QTest::mouseClick(m_page->findChild<QPushButton *>("pbtnRefresh"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    QVERIFY(settle());
    QVERIFY(all->isChecked());
    QCOMPARE(m_page->RecordModel()->rowCount(), 2);
}

// Another plan is chosen; until its rows arrive, the rows shown are the first plan's, and what is
// asked about them is asked of that plan.
void TstAdvanceMode::rowsKeepTheirPlanUntilReplaced()
{
    const QString other = QStringLiteral("方案2");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(MgrFixture::addPlan(other, {kRoom2}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom2, other));
    QVERIFY(loadPlans());
    m_page->OnPlanItemClicked(kPlan);
    QVERIFY(waitFor([&] {
        return m_page->RecordModel()->rowCount() == 1
            && m_page->RecordModel()->index(0, 0).data(CRemoveDailyModel::MemberIdRole) == "wxid_u1";
    }));
    QVERIFY(settle());
    QSignalSpy details(mgr(), &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    m_page->OnPlanItemClicked(other);
    QCOMPARE(m_page->RecordModel()->index(0, 0).data(CRemoveDailyModel::MemberIdRole).toString(),
             QStringLiteral("wxid_u1"));
    m_page->OnMoveToViolationTimes(m_page->RecordModel()->index(0, CRemoveDailyModel::ColCount),
                                   m_page->mapToGlobal(QPoint(300, 300)));
    QVERIFY(waitFor([&] { return details.count() == 1; }));
    const auto history = details.first().at(1).value<QList<ViolationRecord>>();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().wxid, QStringLiteral("wxid_u1"));
    // Then the new plan's rows replace them.
    QVERIFY(waitFor([&] {
        return m_page->RecordModel()->index(0, 0).data(CRemoveDailyModel::MemberIdRole) == "wxid_u2";
    }));
}

void TstAdvanceMode::pagePastTheEndMovesBack()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    for (int i = 0; i < 21; ++i)
        QVERIFY(storeViolation(QStringLiteral("wxid_m%1").arg(i), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(20));
    QCOMPARE(m_page->TotalPages(), 2);
    // At the end of the first page the navigator shows, and stays (no show/hide cycle).
    auto *nav = m_page->findChild<CPageWidget *>("widget_page_nav");
    table()->scrollToBottom();
    QVERIFY(waitFor([&] { return nav->isVisible(); }, 2000));
    const QSize tableSize = table()->size();
    QTest::qWait(200);
    QVERIFY(nav->isVisible());
    QCOMPARE(table()->size(), tableSize);
    QCOMPARE(table()->verticalScrollBar()->value(), table()->verticalScrollBar()->maximum());
    m_page->OnJump(0);
    m_page->OnJump(3);
    QCOMPARE(m_page->CurrentPage(), 1); // out of range: nothing happens
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    m_page->OnNextPage();
    QVERIFY(waitForRows(1));
    QCOMPARE(m_page->CurrentPage(), 2);

    // The answer to page 2 after a removal shrank the list to 20: the last page is asked for.
    QVERIFY(!replies.isEmpty());
    const int serial = replies.last().first().toInt();
    m_page->OnGetRecordListSucceed(serial, {}, 1, 20);
    QCOMPARE(m_page->CurrentPage(), 1);
    QVERIFY(waitForRows(20));
}

void TstAdvanceMode::filterClearsSearchAndSearchResetsFilters()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    auto *search = m_page->findChild<CSearchUserWidget *>("widgetSearchUser");
    auto *state = m_page->findChild<QComboBox *>("cBInGroup");
    auto *reason = m_page->findChild<QComboBox *>("comboBoxReason");

    search->SetText(QStringLiteral("张"));
    state->setCurrentIndex(1);
    QVERIFY(search->Text().isEmpty());
    QCOMPARE(state->currentIndex(), 1); // the search being cleared does not undo the choice
    reason->setCurrentIndex(3);
    QCOMPARE(state->currentIndex(), 1);
    QCOMPARE(reason->currentIndex(), 3);

    m_page->SearchUser(QStringLiteral("李"));
    QCOMPARE(state->currentIndex(), 0);
    QCOMPARE(reason->currentIndex(), 0);
    QCOMPARE(m_page->CurrentPage(), 1);
}

void TstAdvanceMode::ticksClearedOnReload()
{
    QVERIFY(twoRecordsInBatchMode());
    m_page->OnCboxSelectAllClicked(true);
    QCOMPARE(m_page->RecordDelegate()->CheckedCount(), 2);
    auto *num = m_page->findChild<QLabel *>("labelNum");
    QCOMPARE(num->text(), QStringLiteral("2"));
    m_page->OnRefreshClicked();
    QCOMPARE(m_page->RecordDelegate()->CheckedCount(), 0);
    QCOMPARE(num->text(), QStringLiteral("0"));
}

void TstAdvanceMode::logoutForgetsEverything()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    m_page->OnAddRoomToPlan(); // an overlay is open
    m_page->Clear();
    QCOMPARE(m_page->PlanListModel()->rowCount(), 0);
    QCOMPARE(m_page->RecordModel()->rowCount(), 0);
    QVERIFY(m_page->CurrentPlanName().isEmpty());
    QVERIFY(m_page->SelectedRooms().isEmpty());
    QVERIFY(!m_page->RoomAssignment() || !m_page->RoomAssignment()->isVisible());
    auto *stack = m_page->findChild<QStackedWidget *>("stackedWidgetAdvance");
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("noPlanPage"));
}

// The rule step's Back reopens the room step with the rooms chosen before still ticked.
void TstAdvanceMode::wizardBackReticksTheRooms()
{
    QVERIFY(loadPlans());
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    m_page->OnAddPlanClicked();
    QVERIFY(waitFor([&] { return added.count() == 1; }));
    CSetRoomWidget *rooms = m_page->RoomAssignment();
    QVERIFY(rooms && rooms->isVisible());
    CUserListView *view = rooms->UserListWidget()->ListView();
    const QModelIndex index = view->IndexOfUser(kRoom1);
    QVERIFY(index.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QTest::mouseClick(rooms->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    QVERIFY(m_page->RuleEditor() && m_page->RuleEditor()->isVisible());
    QTest::mouseClick(m_page->RuleEditor()->findChild<QPushButton *>("pBBack"), Qt::LeftButton);
    QVERIFY(rooms->isVisible());
    QCOMPARE(rooms->UserListWidget()->SelectedUsers(), QStringList{kRoom1});
    QCOMPARE(m_page->Wizard()->CurrentStep(), CNewPlanWizard::RoomStep);
}

// Logout while a question is open: the question answers "no" and nothing of the leaving
// account is done afterwards.
void TstAdvanceMode::logoutAnswersOpenQuestionsNo()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    const QModelIndex row = m_page->RecordModel()->index(0, CRemoveDailyModel::ColActions);
    UiMgrEnv::CModalAnswer logout([this](QWidget *) { m_page->Clear(); });
    m_page->OnAddBlackMemberClicked(row);
    QVERIFY(logout.Seen());
    QVERIFY(settle());
    QVERIFY(!QKaCfg::IsBlackUser(QStringLiteral("wxid_u1")));
    QVERIFY(MgrFixture::journalTexts(QStringLiteral("DelAllRoomMember"), QStringLiteral("member")).isEmpty());
}

// Batch actions whose ticked members are all white-listed ask nothing, send nothing and say why.
void TstAdvanceMode::batchActionsOnWhiteListedOnlySayWhy()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QKaCfg::AddWhiteData({QStringLiteral("wxid_u1")}, true);
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    m_page->OnPbBatchOperateClicked();
    m_page->OnCboxSelectAllClicked(true);
    for (const char *button : {"pBBatchOut", "pBBatchAddBlack", "pBBatchAddWhite"}) {
        MgrFixture::journal()->clear();
        UiMgrEnv::CModalAnswer noQuestion([](QWidget *modal) { modal->close(); }, 300);
        QTest::mouseClick(m_page->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY2(!noQuestion.Seen(), button);
        QVERIFY(settle());
        QCOMPARE(MgrFixture::tips(), QStringList{"所选成员均在白名单中，未做处理"});
        QVERIFY(MgrFixture::journalTexts(QStringLiteral("DelRoomMemberList")).isEmpty());
    }
    QKaCfg::DeleteWhiteData({QStringLiteral("wxid_u1")}, true);
}

// The header's check box ticks every row, and follows the rows' ticks.
void TstAdvanceMode::headerBoxSelectsAll()
{
    QVERIFY(twoRecordsInBatchMode());
    auto *header = qobject_cast<CheckHeadView *>(table()->horizontalHeader());
    QVERIFY(header);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(m_page->RecordDelegate()->CheckedCount(), 2);
    QCOMPARE(m_page->findChild<QLabel *>("labelNum")->text(), QStringLiteral("2"));
    m_page->RecordDelegate()->SetRowChecked(m_page->RecordModel()->index(0, 0), false);
    m_page->OnSelectedChanged();
    QCOMPARE(header->CheckState(), int(CheckHeadView::StatePartial));
}

// The pointer moves from one count cell to another while the first is being asked for: the
// popup shows the second member's history, next to the pointer.
void TstAdvanceMode::detailShowsTheCellUnderThePointer()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(2));
    QModelIndex first;
    QModelIndex second;
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
        const QModelIndex index = table()->model()->index(row, CRemoveDailyModel::ColCount);
        (index.data(CRemoveDailyModel::MemberIdRole).toString() == QLatin1String("wxid_u1") ? first : second) = index;
    }
    const QPoint at = m_page->mapToGlobal(QPoint(300, 300));
    m_page->OnMoveToViolationTimes(first, at);
    m_page->OnMoveToViolationTimes(second, at);
    QVERIFY(waitFor([&] { return m_page->DetailPopup()->isVisible(); }, 5000));
    QCOMPARE(m_page->DetailList()->Model()->rowCount(), 2);
    QCOMPARE(m_page->DetailPopup()->height(), 2 * 50 + 32);
    const QPoint shown = m_page->DetailPopup()->isWindow() ? m_page->DetailPopup()->pos()
                                                           : m_page->mapToGlobal(m_page->DetailPopup()->pos());
    QCOMPARE(shown, at + QPoint(200, -40));
}

QTEST_MAIN(TstAdvanceMode)
#include "tst_advancemode.moc"
