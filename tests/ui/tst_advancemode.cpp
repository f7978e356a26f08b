// The advanced page against the real manager and server: plan names, one add per reply, the
// record table's queries and their answers (stale ones dropped), paging, filters and search,
// ticks on reload, batch actions on shown rows only, a row's list links through the manager, one
// reload per burst of stored violations, and the reset at logout.
#include "uimgrenv.h"

#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/widgets/arrowwidget.h"
#include "host/widgets/pagewidget.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/singleselectframe.h"
#include "host/widgets/tdialog.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/userlistwidget.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/advancemodewidget_p.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/planrulecfg.h"
#include "ui/advance/recorddetailpopup.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"
#include "ui/advance/removemsgtiplistmodel.h"
#include "ui/advance/roomlistitemdelegate.h"
#include "ui/advance/setroomwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

using namespace RecordsFixture;
using MgrFixture::mgr;
using MgrFixture::settle;
using MgrFixture::waitFor;

namespace {

const QString kPlan = QStringLiteral("方案1");

// A stored violation of the member in the plan's room, counted toward warnings.
bool storeViolation(const QString &wxid, const QString &room, const QString &plan = kPlan,
                    const QString &nickname = QString())
{
    ViolationRecord r;
    r.plan_name = plan;
    r.plan_id = mgr()->GetPlanIdByPlanName(plan);
    r.room_id = room;
    r.wxid = wxid;
    r.nick_name = nickname.isEmpty() ? wxid : nickname;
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
    void pagesReadNewestFirstFromTheirTop();
    void filterClearsSearchAndSearchResetsFilters();
    void searchTypeGoesToTheServer_data();
    void searchTypeGoesToTheServer();
    void ticksClearedOnReload();
    void logoutForgetsEverything();
    void wizardBackReticksTheRooms();
    void logoutAnswersOpenQuestionsNo();
    void batchActionsOnWhiteListedOnlySayWhy();
    void headerBoxSelectsAll();
    void selectAllSaysItTakesThePage();
    void detailShowsTheCellUnderThePointer();
    void detailPopupCanBeEnteredAndFollowsTheTable();
    void storedViolationsReloadOncePerBurst();
    void rowBlacklistTakesTheBatchWay_data();
    void rowBlacklistTakesTheBatchWay();
    void rowWhiteListTakesTheBatchWay();
    void roomDeleteKeepsThePlanItAskedAbout_data();
    void roomDeleteKeepsThePlanItAskedAbout();
    void noRulePageIsUsable();
    void dataPageFollowsRulesAndRecords_data();
    void dataPageFollowsRulesAndRecords();
    void relationRowsOpenAfterAReload();
    void batchRemovalSaysWhoFailed_data();
    void batchRemovalSaysWhoFailed();
    void membersWhoLeftCannotBeTicked();
    void batchBlacklistAsksAndRefusesRooms_data();
    void batchBlacklistAsksAndRefusesRooms();
    void rowBlacklistTipsAndFlags();
    void batchButtonFitsItsText();
    void filterListsDropBelowTheirBox_data();
    void filterListsDropBelowTheirBox();
    void renamedPlanStaysMarked();
    void renameDialogMasksTheWindow();

private:
    QTableView *table() const { return m_page->findChild<QTableView *>("removeMemberRecordTable"); }
    CAdvanceModeWidgetProbe probe() const { return CAdvanceModeWidgetProbe(m_page); }
    CRemoveDailyModel *records() const { return probe().Records()->Model(); }
    CRemoveDailyDelegate *recordDelegate() const { return probe().Records()->Delegate(); }
    CRecordQuery *query() const { return probe().Query(); }
    void click(const char *button) { QTest::mouseClick(m_page->findChild<QAbstractButton *>(button), Qt::LeftButton); }
    bool loadPlans();
    bool waitForRows(int rows);
    // Member ids of the top-level rows, top to bottom.
    QStringList shownMembers() const;
    static QStringList memberRange(int from, int downTo);
    // The popup's arrow touches the cell's lower (or upper) edge, within the cell.
    bool arrowOnCell(const ArrowWidget *popup, const QModelIndex &cell) const;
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
    m_page = UiMgrEnv::OpenPage();
    QVERIFY(m_page);
}

void TstAdvanceMode::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

bool TstAdvanceMode::loadPlans()
{
    return UiMgrEnv::LoadPlans(m_page);
}

bool TstAdvanceMode::twoRecordsInBatchMode()
{
    if (!MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()) || !storeViolation(QStringLiteral("wxid_u1"), kRoom1)
        || !storeViolation(QStringLiteral("wxid_u2"), kRoom1) || !loadPlans() || !waitForRows(2))
        return false;
    click("pbtnBatchOperate");
    return true;
}

QStringList TstAdvanceMode::shownMembers() const
{
    QStringList members;
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
        const QModelIndex index = table()->model()->index(row, 0);
        if (!index.data(CRemoveDailyModel::ChildRole).toBool())
            members << index.data(CRemoveDailyModel::MemberIdRole).toString();
    }
    return members;
}

QStringList TstAdvanceMode::memberRange(int from, int downTo)
{
    QStringList members;
    for (int i = from; i >= downTo; --i)
        members << QStringLiteral("wxid_m%1").arg(i);
    return members;
}

bool TstAdvanceMode::arrowOnCell(const ArrowWidget *popup, const QModelIndex &cell) const
{
    const QRect rect = table()->visualRect(cell);
    const QRect global(table()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    const QPoint tip = popup->pos() + popup->arrowTip();
    const int edge = popup->direction() == ArrowWidget::ArrowUp ? global.bottom() + 1 : global.top();
    if (tip.y() == edge && tip.x() >= global.left() && tip.x() <= global.right())
        return true;
    qWarning() << "arrow at" << tip << "cell" << global;
    return false;
}

bool TstAdvanceMode::waitForRows(int rows)
{
    return waitFor([&] { return records()->rowCount() == rows; }, 10000);
}

void TstAdvanceMode::newPlanNameFillsTheFirstGap()
{
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案1"), {kRoom1}));
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案3"), {}));
    QVERIFY(loadPlans());
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    click("pBAddplan");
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
    click("bPBeginUse"); // no plan yet: the welcome page's button
    QVERIFY(!add->isEnabled());
    probe().Plans()->AddPlan(); // a second add while the first one is in flight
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
    probe().Plans()->Choose(QStringLiteral("甲"));
    QSignalSpy renamed(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed);
    probe().Plans()->Rename(0, QStringLiteral("甲二"), QStringLiteral("甲"));
    probe().Plans()->Choose(QStringLiteral("乙")); // before the answer
    QVERIFY(waitFor([&] { return renamed.count() == 1; }));
    QVERIFY(settle());
    QStringList names = m_page->PlanListModel()->stringList();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("乙"), QStringLiteral("甲二")}));
    QCOMPARE(m_page->CurrentPlanName(), QStringLiteral("乙"));
    QCOMPARE(m_page->findChild<QLabel *>("labelSchemeName")->text(), QStringLiteral("乙"));
    // Refused names never reach the server: empty, unchanged, taken.
    for (const QString &name : {QStringLiteral(" "), QStringLiteral("乙"), QStringLiteral("甲二")}) {
        probe().Plans()->Rename(0, name, QStringLiteral("乙"));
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
    QCOMPARE(query()->TotalRecords(), 2);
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
    emit mgr()->SgnRecordListReply(-1, {other, other}, 1, 2);
    QCOMPARE(records()->rowCount(), 1);
    QCOMPARE(query()->TotalRecords(), 1);
    // So does a relation list for a row that never asked, and a detail for no cell.
    emit mgr()->SgnRelationListReply(7, {other}, QStringLiteral("wxid_u1"), kRoom1);
    QCOMPARE(records()->rowCount(), 1);
    emit mgr()->SgnRecordDetailReply(-1, {other});
    QVERIFY(!m_page->findChild<ArrowWidget *>("detailPopup")->isVisible());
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
    QCOMPARE(records()->rowCount(), 2);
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
    probe().Plans()->Choose(kPlan);
    QVERIFY(waitFor([&] {
        return records()->rowCount() == 1
            && records()->index(0, 0).data(CRemoveDailyModel::MemberIdRole) == "wxid_u1";
    }));
    QVERIFY(settle());
    QSignalSpy details(mgr(), &CAdvanceChatRoomMgr::SgnRecordDetailReply);
    probe().Plans()->Choose(other);
    QCOMPARE(records()->index(0, 0).data(CRemoveDailyModel::MemberIdRole).toString(), QStringLiteral("wxid_u1"));
    emit recordDelegate()->SgnMoveToViolationTimes(records()->index(0, CRemoveDailyModel::ColCount),
                                                  m_page->mapToGlobal(QPoint(300, 300)));
    QVERIFY(waitFor([&] { return details.count() == 1; }));
    const auto history = details.first().at(1).value<QList<ViolationRecord>>();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().wxid, QStringLiteral("wxid_u1"));
    // Then the new plan's rows replace them.
    QVERIFY(waitFor([&] {
        return records()->index(0, 0).data(CRemoveDailyModel::MemberIdRole) == "wxid_u2";
    }));
}

// 45 records on three pages: the navigator shows at once with the totals, every page reads newest
// first, a new page starts at its top (a reload of the same page stays where it was), and a page
// past the last shows the last.
void TstAdvanceMode::pagesReadNewestFirstFromTheirTop()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    for (int i = 0; i < 45; ++i)
        QVERIFY(storeViolation(QStringLiteral("wxid_m%1").arg(i), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(20));
    auto *nav = m_page->findChild<CPageWidget *>("widget_page_nav");
    QVERIFY(nav->isVisible()); // without scrolling
    QCOMPARE(nav->findChild<QLabel *>("labelTotalItems")->text(), QStringLiteral("共45条"));
    QCOMPARE(nav->findChild<QLabel *>("labelTotalPage")->text(), QStringLiteral("共3页"));
    QCOMPARE(shownMembers(), memberRange(44, 25));

    // A reload of the page keeps the place; the next page starts at its top.
    QScrollBar *scroll = table()->verticalScrollBar();
    table()->scrollToBottom();
    QVERIFY(scroll->value() > 0);
    const int bottom = scroll->value();
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    click("pbtnRefresh");
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    QVERIFY(settle());
    QCOMPARE(scroll->value(), bottom);
    QTest::mouseClick(nav->findChild<QPushButton *>("pbtnNextPage"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return query()->Page() == 2 && shownMembers() == memberRange(24, 5); }));
    QCOMPARE(scroll->value(), 0);
    QVERIFY(nav->findChild<QPushButton *>("pbtnPage2")->isChecked());

    // A page number past the last shows the last page.
    table()->scrollToBottom();
    QTest::keyClicks(nav->findChild<QLineEdit *>("lineEditJump"), QStringLiteral("9"));
    QTest::mouseClick(nav->findChild<QPushButton *>("pbtnJump"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return query()->Page() == 3 && shownMembers() == memberRange(4, 0); }));
    QCOMPARE(scroll->value(), 0);
    QVERIFY(nav->isVisible());
    QVERIFY(nav->findChild<QPushButton *>("pbtnPage3")->isChecked());

    // The answer to page 3 after a removal shrank the list to 40: the last page is asked for.
    replies.clear();
    click("pbtnRefresh");
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    const int serial = replies.last().first().toInt();
    QVERIFY(settle());
    emit mgr()->SgnRecordListReply(serial, {}, 2, 40);
    QCOMPARE(query()->Page(), 2);
    QVERIFY(waitFor([&] { return shownMembers() == memberRange(24, 5); }));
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

    QVERIFY(settle());
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    QTest::keyClicks(search->TextField(), QStringLiteral("li"));
    QVERIFY(waitFor([&] { return replies.count() == 1; }, 5000)); // once typing paused
    QCOMPARE(state->currentIndex(), 0);
    QCOMPARE(reason->currentIndex(), 0);
    QCOMPARE(query()->Page(), 1);
    QCOMPARE(query()->Keyword(), QStringLiteral("li"));
}

void TstAdvanceMode::searchTypeGoesToTheServer_data()
{
    QTest::addColumn<int>("item"); // in the type list: 0 all, 1 by id, 2 by name
    QTest::addColumn<QStringList>("found");
    // "ab" is the id of one member and the nickname of another.
    QTest::newRow("all") << 0 << QStringList{"wxid_cd", "wxid_ab"};
    QTest::newRow("by id") << 1 << QStringList{"wxid_ab"};
    QTest::newRow("by name") << 2 << QStringList{"wxid_cd"};
}

// The member search's type narrows what the server finds, so the totals and pages count only
// what is shown.
void TstAdvanceMode::searchTypeGoesToTheServer()
{
    QFETCH(int, item);
    QFETCH(QStringList, found);
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_ab"), kRoom1, kPlan, QStringLiteral("cd")));
    QVERIFY(storeViolation(QStringLiteral("wxid_cd"), kRoom1, kPlan, QStringLiteral("ab")));
    QVERIFY(storeViolation(QStringLiteral("wxid_ef"), kRoom1, kPlan, QStringLiteral("ef")));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(3));
    auto *search = m_page->findChild<CSearchUserWidget *>("widgetSearchUser");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(search->TypeField(), &enter);
    auto *types = search->TypeList()->findChild<QListWidget *>("listWidgetItems");
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(item)).center());
    QCOMPARE(search->TypeText(), types->item(item)->text());
    QTest::keyClicks(search->TextField(), QStringLiteral("ab"));
    QVERIFY(waitFor([&] { return shownMembers() == found; }, 5000));
    QCOMPARE(query()->TotalRecords(), found.size());
    QCOMPARE(query()->SearchType(), item == 0 ? 0 : item == 1 ? 16 : 32);
    // Another type searches the same text again.
    QApplication::sendEvent(search->TypeField(), &enter);
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(0)).center());
    QVERIFY(waitFor([&] { return shownMembers().size() == 2; }, 5000));
}

void TstAdvanceMode::ticksClearedOnReload()
{
    QVERIFY(twoRecordsInBatchMode());
    click("cboxSelectAll");
    QCOMPARE(recordDelegate()->CheckedCount(), 2);
    auto *num = m_page->findChild<QLabel *>("labelNum");
    QCOMPARE(num->text(), QStringLiteral("2"));
    click("pbtnRefresh");
    QCOMPARE(recordDelegate()->CheckedCount(), 0);
    QCOMPARE(num->text(), QStringLiteral("0"));
}

void TstAdvanceMode::logoutForgetsEverything()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    click("pbtnAddRoom"); // an overlay is open
    QVERIFY(probe().RoomAssignment() && probe().RoomAssignment()->isVisible());
    m_page->Clear();
    QCOMPARE(m_page->PlanListModel()->rowCount(), 0);
    QCOMPARE(records()->rowCount(), 0);
    QVERIFY(m_page->CurrentPlanName().isEmpty());
    QVERIFY(query()->Rooms().isEmpty());
    QVERIFY(!probe().RoomAssignment()->isVisible());
    auto *stack = m_page->findChild<QStackedWidget *>("stackedWidgetAdvance");
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("noPlanPage"));
}

// The rule step's Back reopens the room step with the rooms chosen before still ticked.
void TstAdvanceMode::wizardBackReticksTheRooms()
{
    QVERIFY(loadPlans());
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    click("bPBeginUse");
    QVERIFY(waitFor([&] { return added.count() == 1; }));
    CSetRoomWidget *rooms = probe().RoomAssignment();
    QVERIFY(rooms && rooms->isVisible());
    CUserListView *view = rooms->UserListWidget()->ListView();
    const QModelIndex index = view->IndexOfUser(kRoom1);
    QVERIFY(index.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QTest::mouseClick(rooms->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    QVERIFY(probe().RuleEditor() && probe().RuleEditor()->isVisible());
    QTest::mouseClick(probe().RuleEditor()->findChild<QPushButton *>("pBBack"), Qt::LeftButton);
    QVERIFY(rooms->isVisible());
    QCOMPARE(rooms->UserListWidget()->SelectedUsers(), QStringList{kRoom1});
    QCOMPARE(probe().Wizard()->CurrentStep(), CNewPlanWizard::RoomStep);
}

// Logout while a question is open: the question answers "no" and nothing of the leaving
// account is done afterwards.
void TstAdvanceMode::logoutAnswersOpenQuestionsNo()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    const QModelIndex row = records()->index(0, CRemoveDailyModel::ColActions);
    UiMgrEnv::CModalAnswer logout([this](QWidget *) { m_page->Clear(); });
    emit recordDelegate()->SgnAddBlackClicked(row);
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
    click("pbtnBatchOperate");
    click("cboxSelectAll");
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
    QCOMPARE(recordDelegate()->CheckedCount(), 2);
    QCOMPARE(m_page->findChild<QLabel *>("labelNum")->text(), QStringLiteral("2"));
    recordDelegate()->SetRowChecked(records()->index(0, 0), false);
    emit recordDelegate()->sgnSelectedChanged();
    QCOMPARE(header->CheckState(), int(CheckHeadView::StatePartial));
    QVERIFY(MgrFixture::tips().isEmpty()); // one page: nothing to say
}

// With more than one page, "select all" ticks the page shown and says so; both boxes tell it
// before they are used.
void TstAdvanceMode::selectAllSaysItTakesThePage()
{
    const QString tooltip = QStringLiteral("选中本页的全部成员");
    const QString said = QStringLiteral("已选中本页20人，其他页的成员未选中");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QList<QKaRoomMemInfo> members;
    for (int i = 0; i < 21; ++i) {
        QVERIFY(storeViolation(QStringLiteral("wxid_m%1").arg(i), kRoom1));
        members << QKaRoomMemInfo(QStringLiteral("wxid_m%1").arg(i), QStringLiteral("M%1").arg(i));
    }
    // Only members still in the room take a tick.
    QVERIFY(MgrFixture::platform()->join(kRoom1, members));
    QCoreApplication::sendPostedEvents();
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(20));
    click("pbtnBatchOperate");
    auto *selectAll = m_page->findChild<QCheckBox *>("cboxSelectAll");
    QCOMPARE(selectAll->toolTip(), tooltip);
    auto *header = qobject_cast<CheckHeadView *>(table()->horizontalHeader());
    QHelpEvent help(QEvent::ToolTip, header->CheckBoxRect().center(),
                    header->viewport()->mapToGlobal(header->CheckBoxRect().center()));
    QApplication::sendEvent(header->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), tooltip);

    MgrFixture::journal()->clear();
    click("cboxSelectAll");
    QCOMPARE(recordDelegate()->CheckedCount(), 20);
    QCOMPARE(MgrFixture::tips(), QStringList{said});
    click("cboxSelectAll");
    QCOMPARE(recordDelegate()->CheckedCount(), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(recordDelegate()->CheckedCount(), 20);
    QCOMPARE(MgrFixture::tips(), (QStringList{said, said}));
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
    emit recordDelegate()->SgnMoveToViolationTimes(first, at);
    emit recordDelegate()->SgnMoveToViolationTimes(second, at);
    auto *popup = m_page->findChild<ArrowWidget *>("detailPopup");
    QVERIFY(waitFor([&] { return popup->isVisible(); }, 5000));
    QCOMPARE(popup->findChild<CRemoveMsgTipList *>()->Model()->rowCount(), 2);
    QVERIFY(arrowOnCell(popup, second));
}

// The popup opened from a count cell: the pointer may travel into it, read and scroll it, and it
// closes shortly after the pointer left it; the table scrolled under a resting pointer shows the
// history of the cell now under it, never the one before.
void TstAdvanceMode::detailPopupCanBeEnteredAndFollowsTheTable()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    // Rows newest first: wxid_many (7 violations), then wxid_m11 ... wxid_m0 with 1 + i % 4 each.
    for (int i = 0; i < 12; ++i) {
        for (int n = 0; n <= i % 4; ++n)
            QVERIFY(storeViolation(QStringLiteral("wxid_m%1").arg(i), kRoom1));
    }
    for (int n = 0; n < 7; ++n)
        QVERIFY(storeViolation(QStringLiteral("wxid_many"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(13));
    QVERIFY(settle());
    auto *popup = m_page->findChild<ArrowWidget *>("detailPopup");
    QTableView *list = popup->findChild<CRemoveMsgTipList *>()->TableView();
    const auto countCell = [this](int row) { return table()->model()->index(row, CRemoveDailyModel::ColCount); };
    // The pointer moves onto a row's count cell (sent to the viewport as the window would).
    QPoint pointer;
    const auto pointAt = [&](int row) {
        pointer = table()->visualRect(countCell(row)).center();
        QMouseEvent move(QEvent::MouseMove, pointer, table()->viewport()->mapToGlobal(pointer), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table()->viewport(), &move);
    };

    pointAt(0);
    QVERIFY(waitFor([&] { return popup->isVisible(); }, 5000));
    QCOMPARE(list->model()->rowCount(), 7);
    QVERIFY(arrowOnCell(popup, countCell(0)));
    QVERIFY(list->verticalScrollBar()->maximum() > 0); // more than fit: it scrolls

    // Out of the table into the popup: it stays while the pointer is over it, and scrolls.
    QEvent leaveTable(QEvent::Leave);
    QApplication::sendEvent(table()->viewport(), &leaveTable);
    QEvent enterPopup(QEvent::Enter);
    QApplication::sendEvent(popup, &enterPopup);
    QTest::qWait(CRecordDetailPopup::kCloseDelayMs * 2);
    QVERIFY(popup->isVisible());
    const QPoint inList = list->viewport()->rect().center();
    QWheelEvent wheel(inList, list->viewport()->mapToGlobal(inList), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QEvent leavePopup(QEvent::Leave);
    QApplication::sendEvent(popup, &leavePopup);
    QVERIFY(waitFor([&] { return !popup->isVisible(); }, 2000));

    // Row 2 is wxid_m10 (3 violations); two rows further down lies wxid_m8 (1 violation).
    pointAt(2);
    QVERIFY(waitFor([&] { return popup->isVisible() && list->model()->rowCount() == 3; }, 5000));
    table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->value() + 2);
    QCoreApplication::processEvents();
    QVERIFY(!popup->isVisible() || list->model()->rowCount() != 3);
    const QModelIndex under = table()->indexAt(pointer);
    QCOMPARE(under.data(CRemoveDailyModel::MemberIdRole).toString(), QStringLiteral("wxid_m8"));
    QVERIFY(waitFor([&] { return popup->isVisible() && list->model()->rowCount() == 1; }, 5000));
    QVERIFY(arrowOnCell(popup, under));
}

// Violations stored one after another reload the rows once per second, not once each, and only
// for the rooms shown.
void TstAdvanceMode::storedViolationsReloadOncePerBurst()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1, kRoom2}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    QVERIFY(settle());
    QCOMPARE(m_page->CurrentRoomId(), kRoom1);
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    for (int i = 0; i < 20; ++i) {
        emit mgr()->SgnViolationRecordStored(kRoom1, QStringLiteral("wxid_m%1").arg(i));
        emit mgr()->SgnViolationRecordStored(kRoom2, QStringLiteral("wxid_m%1").arg(i));
        QCoreApplication::processEvents();
    }
    QVERIFY(replies.isEmpty()); // not once per violation
    QVERIFY(waitFor([&] { return replies.count() == 1; }, 5000));
    QTest::qWait(CRecordQuery::StoredReloadMs + 200);
    QVERIFY(settle());
    QCOMPARE(replies.count(), 1);
    // A room not shown reloads nothing.
    emit mgr()->SgnViolationRecordStored(kRoom2, QStringLiteral("wxid_u2"));
    QTest::qWait(CRecordQuery::StoredReloadMs + 200);
    QVERIFY(settle());
    QCOMPARE(replies.count(), 1);
}

void TstAdvanceMode::rowBlacklistTakesTheBatchWay_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("removed");
    QTest::newRow("owned room") << kRoom1 << QStringLiteral("wxid_u1") << true;
    QTest::newRow("room without rights") << kRoom3 << QStringLiteral("wxid_u8") << false;
}

// A row's blacklist link goes through the manager as a batch of one: listed, and removed where
// the account may remove; the same link then takes the member off the list, without a question.
void TstAdvanceMode::rowBlacklistTakesTheBatchWay()
{
    QFETCH(QString, room);
    QFETCH(QString, member);
    QFETCH(bool, removed);
    QVERIFY(MgrFixture::addPlan(kPlan, {room}, openQrRule()));
    QVERIFY(storeViolation(member, room));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    QVERIFY(settle());
    MgrFixture::journal()->clear();
    QSignalSpy kicks(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    {
        UiMgrEnv::CModalAnswer yes(
            [](QWidget *question) { QTest::mouseClick(question->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton); });
        emit recordDelegate()->SgnAddBlackClicked(records()->index(0, CRemoveDailyModel::ColActions));
        QVERIFY(yes.Seen());
    }
    QVERIFY(settle());
    QVERIFY(QKaCfg::IsBlackUser(member));
    QCOMPARE(kicks.count(), removed ? 1 : 0);
    QCOMPARE(MgrFixture::journalTexts(QStringLiteral("DelAllRoomMember"), QStringLiteral("member")),
             removed ? QStringList{member} : QStringList());
    QVERIFY(MgrFixture::journalTexts(QStringLiteral("AddOPLog")).join('\n').contains(QStringLiteral("被加入黑名单")));

    QVERIFY(waitForRows(1));
    UiMgrEnv::CModalAnswer none([](QWidget *question) { question->close(); }, 300);
    emit recordDelegate()->SgnAddBlackClicked(records()->index(0, CRemoveDailyModel::ColActions));
    QTest::qWait(400);
    QVERIFY(!none.Seen());
    QVERIFY(!QKaCfg::IsBlackUser(member));
}

void TstAdvanceMode::rowWhiteListTakesTheBatchWay()
{
    const QString member = QStringLiteral("wxid_u1");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(member, kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    MgrFixture::journal()->clear();
    const QModelIndex row = records()->index(0, CRemoveDailyModel::ColActions);
    emit recordDelegate()->SgnAddWhiteClicked(row);
    QVERIFY(QKaCfg::IsWhiteUser(member));
    QVERIFY(MgrFixture::journalTexts(QStringLiteral("AddOPLog")).join('\n').contains(QStringLiteral("被加入白名单")));
    emit recordDelegate()->SgnAddWhiteClicked(row);
    QVERIFY(!QKaCfg::IsWhiteUser(member));
    const QString name = QKaBasic::NickName(member, kRoom1);
    QCOMPARE(MgrFixture::tips(), (QStringList{QStringLiteral("已成功将[%1]加入到白名单").arg(name),
                                              QStringLiteral("已成功将[%1]移出白名单").arg(name)}));
}

void TstAdvanceMode::roomDeleteKeepsThePlanItAskedAbout_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens while the question is open
    QTest::newRow("plan renamed") << "rename";
    QTest::newRow("another plan chosen") << "choose";
    QTest::newRow("plans reloaded") << "reload";
}

// The delete mark of a room asks first; while the question is open the plan shown changes. Yes
// removes the room from the plan the question named, and leaves the other plan and its choice alone.
void TstAdvanceMode::roomDeleteKeepsThePlanItAskedAbout()
{
    QFETCH(QString, meanwhile);
    const QString other = QStringLiteral("方案2");
    const QString renamed = QStringLiteral("方案1改");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1, kRoom2}, openQrRule()));
    QVERIFY(MgrFixture::addPlan(other, {kRoom3}, openQrRule()));
    QVERIFY(loadPlans());
    probe().Plans()->Choose(kPlan);
    QVERIFY(settle());
    const QString planId = mgr()->GetPlanIdTextByPlanName(kPlan);

    auto *rooms = m_page->findChild<CUserListView *>("roomList");
    auto *delegate = qobject_cast<CRoomListItemDelegate *>(rooms->itemDelegate());
    QVERIFY(delegate);
    const QModelIndex room = rooms->IndexOfUser(kRoom2);
    QVERIFY(room.isValid());
    QSignalSpy deleted(mgr(), &CAdvanceChatRoomMgr::SgnDeleteRoomFromPlanSuceed);
    QString question;
    UiMgrEnv::CModalAnswer answer([&](QWidget *box) {
        question = box->findChild<QLabel *>("labelText")->text();
        if (meanwhile == QLatin1String("rename")) {
            QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed);
            probe().Plans()->Rename(0, renamed, kPlan);
            QVERIFY(waitFor([&] { return done.count() == 1; }));
        } else if (meanwhile == QLatin1String("choose")) {
            probe().Plans()->Choose(other);
        } else {
            QSignalSpy loaded(mgr(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
            mgr()->InitPlans();
            QVERIFY(waitFor([&] { return loaded.count() == 1; }));
        }
        QTest::mouseClick(box->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton);
    });
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::NoModifier,
                      delegate->DeleteButtonRect(rooms->visualRect(room)).center());
    QVERIFY(answer.Seen());
    QVERIFY2(question.contains(QStringLiteral("【%1】").arg(kPlan)), qPrintable(question));
    QVERIFY(waitFor([&] { return deleted.count() == 1; }));
    QVERIFY(settle());

    const QString asked = mgr()->GetPlanNameByPlanIdText(planId);
    QCOMPARE(asked, meanwhile == QLatin1String("rename") ? renamed : kPlan);
    QCOMPARE(mgr()->GetRoomListByPlanName(asked), QStringList{kRoom1});
    QCOMPARE(mgr()->GetRoomListByPlanName(other), QStringList{kRoom3});
    if (meanwhile == QLatin1String("choose")) {
        QCOMPARE(m_page->CurrentPlanName(), other);
        QCOMPARE(m_page->CurrentRoomId(), kRoom3);
        QCOMPARE(rooms->Users(), QStringList{kRoom3});
    } else if (m_page->CurrentPlanName() == asked) {
        QCOMPARE(rooms->Users(), QStringList{kRoom1});
    }
}

void TstAdvanceMode::dataPageFollowsRulesAndRecords_data()
{
    QTest::addColumn<bool>("ruleOn");
    QTest::addColumn<bool>("hasRecords");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("warning"); // the bar saying the plan's rules are off
    QTest::newRow("rule on, no records") << true << false << "pageHasData" << false;
    QTest::newRow("rule on, records") << true << true << "pageHasData" << false;
    QTest::newRow("no rule, no records") << false << false << "pageNoData" << false;
    QTest::newRow("no rule, records") << false << true << "pageHasData" << true;
}

// The records area shows the records, the call to set a rule, or the records under a warning,
// by the plan chosen; choosing another plan and coming back switches it each time.
void TstAdvanceMode::dataPageFollowsRulesAndRecords()
{
    QFETCH(bool, ruleOn);
    QFETCH(bool, hasRecords);
    QFETCH(QString, page);
    QFETCH(bool, warning);
    const QString other = QStringLiteral("方案2");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, ruleOn ? openQrRule() : PunishmentMap()));
    QVERIFY(MgrFixture::addPlan(other, {kRoom2}, ruleOn ? PunishmentMap() : openQrRule()));
    if (hasRecords)
        QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    QVERIFY(storeViolation(QStringLiteral("wxid_u2"), kRoom2, other));
    QVERIFY(loadPlans());
    auto *data = m_page->findChild<QStackedWidget *>("stackedWidgetData");
    auto *bar = m_page->findChild<QWidget *>("widget_NoRuleWarn");
    auto *empty = m_page->findChild<QWidget *>("labelEmptyRecords");
    const auto shows = [&](const QString &plan, const QString &expectedPage, bool expectedBar, int rows) {
        probe().Plans()->Choose(plan);
        return waitFor([&] {
            return m_page->CurrentPlanName() == plan && data->currentWidget()->objectName() == expectedPage
                && bar->isVisible() == expectedBar && records()->rowCount() == rows
                && empty->isVisible() == (expectedPage == QLatin1String("pageHasData") && rows == 0);
        });
    };
    for (int round = 0; round < 2; ++round) {
        QVERIFY2(shows(kPlan, page, warning, hasRecords ? 1 : 0), qPrintable(QStringLiteral("round %1").arg(round)));
        // The other plan has records, and its rule is on when this one's is off.
        QVERIFY(shows(other, QStringLiteral("pageHasData"), ruleOn, 1));
    }
}

// A row's relation rows opened from the page after a reload; a reload keeps them open and
// a closed row stays closed.
void TstAdvanceMode::relationRowsOpenAfterAReload()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(QStringLiteral("wxid_u1"), kRoom1));
    mgr()->PostRelationPunish(mgr()->GetPlanIdTextByPlanName(kPlan), kRoom1, QStringLiteral("wxid_u1"),
                              {{QStringLiteral("wxid_u2"), QStringLiteral("李四")}}, true, false, 0);
    QVERIFY(settle());
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(2));
    QSignalSpy replies(mgr(), &CAdvanceChatRoomMgr::SgnRecordListReply);
    click("pbtnRefresh");
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    QVERIFY(settle());

    const auto arrowOf = [this](const QString &wxid) {
        const QModelIndex row = records()->index(records()->RowOf(wxid, kRoom1), 0);
        return recordDelegate()->AreaRect(CRemoveDailyDelegate::AreaArrow, table()->visualRect(row), row);
    };
    const auto layout = [this] {
        QStringList rows;
        for (int row = 0; row < records()->rowCount(); ++row) {
            const QModelIndex index = records()->index(row, 0);
            rows << (index.data(CRemoveDailyModel::ChildRole).toBool() ? QStringLiteral("  ") : QString())
                    + index.data(CRemoveDailyModel::MemberIdRole).toString();
        }
        return rows;
    };
    const QStringList open{"wxid_u2", "wxid_u1", "  wxid_u2"};
    const QStringList closed{"wxid_u2", "wxid_u1"};
    QVERIFY(arrowOf(QStringLiteral("wxid_u2")).isNull()); // punished with another, punished nobody
    QVERIFY(!arrowOf(QStringLiteral("wxid_u1")).isNull());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(QStringLiteral("wxid_u1")).center());
    QVERIFY(waitFor([&] { return layout() == open; }));

    replies.clear();
    click("pbtnRefresh");
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    QVERIFY(waitFor([&] { return layout() == open; }));

    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, arrowOf(QStringLiteral("wxid_u1")).center());
    QCOMPARE(layout(), closed);
    replies.clear();
    click("pbtnRefresh");
    QVERIFY(waitFor([&] { return replies.count() == 1; }));
    QVERIFY(settle());
    QCOMPARE(layout(), closed);
}

// A plan without a rule and without records shows the call to action; it, the rooms and
// "all rooms" beside it answer clicks.
void TstAdvanceMode::noRulePageIsUsable()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1, kRoom2}));
    QVERIFY(loadPlans());
    auto *data = m_page->findChild<QStackedWidget *>("stackedWidgetData");
    QVERIFY(waitFor([&] { return data->currentWidget()->objectName() == QLatin1String("pageNoData"); }));
    QVERIFY(settle());
    QCOMPARE(m_page->CurrentRoomId(), kRoom1);

    auto *rooms = m_page->findChild<CUserListView *>("roomList");
    auto *all = m_page->findChild<QPushButton *>("pbtnAllRoom");
    auto *setRule = m_page->findChild<QPushButton *>("pbtnSetSchemeRule");
    for (QWidget *control : QList<QWidget *>{rooms, all, setRule}) {
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }

    const QModelIndex second = rooms->IndexOfUser(kRoom2);
    QVERIFY(second.isValid());
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::NoModifier, rooms->visualRect(second).center());
    QCOMPARE(m_page->CurrentRoomId(), kRoom2);
    QVERIFY(settle());
    QCOMPARE(data->currentWidget()->objectName(), QStringLiteral("pageNoData"));
    QVERIFY(rooms->isEnabled());

    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(all->isChecked());
    QCOMPARE(query()->Rooms().size(), 2);
    QVERIFY(settle());
    QVERIFY(all->isEnabled());

    QTest::mouseClick(setRule, Qt::LeftButton);
    QVERIFY(probe().RuleEditor() && probe().RuleEditor()->isVisible());
}

void TstAdvanceMode::batchRemovalSaysWhoFailed_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("batch kick") << "pBBatchOut";
    QTest::newRow("batch blacklist") << "pBBatchAddBlack";
}

// In room Two the account is a manager: its owner cannot be removed, u1 can. After the host's
// answer the tip names who stayed, the rows show both outcomes without a reload.
void TstAdvanceMode::batchRemovalSaysWhoFailed()
{
    QFETCH(QString, button);
    const QString owner = QStringLiteral("wxid_other");
    const QString member = QStringLiteral("wxid_u1");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom2}, openQrRule()));
    QVERIFY(storeViolation(owner, kRoom2));
    QVERIFY(storeViolation(member, kRoom2));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(2));
    click("pbtnAllRoom"); // the kick is offered for all rooms; one room needs its ownership
    QVERIFY(waitForRows(2));
    QVERIFY(settle());
    click("pbtnBatchOperate");
    click("cboxSelectAll");
    QCOMPARE(recordDelegate()->CheckedCount(), 2);
    MgrFixture::journal()->clear();
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnBatchRemovalDone);
    {
        UiMgrEnv::CModalAnswer confirm([](QWidget *dialog) {
            auto *ok = dialog->findChild<QPushButton *>("pbOk");
            QTest::mouseClick(ok ? ok : dialog->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton);
        });
        QTest::mouseClick(m_page->findChild<QPushButton *>(qPrintable(button)), Qt::LeftButton);
        QVERIFY(confirm.Seen());
    }
    QVERIFY(settle());
    if (done.isEmpty())
        mgr()->OnDealDelRoomTimeOut(); // the plain kick waits for the removal timer
    QVERIFY(waitFor([&] { return done.count() == 1; }));
    QCOMPARE(done.at(0).at(1).toStringList(), QStringList{member});
    QCOMPARE(done.at(0).at(2).toStringList(), QStringList{owner});
    QVERIFY2(MgrFixture::tips().contains(QStringLiteral("1名成员移出失败：群主甲")),
             qPrintable(MgrFixture::tips().join('|')));
    QVERIFY(waitForRows(2));
    const QModelIndex ownerRow = records()->index(records()->RowOf(owner, kRoom2), CRemoveDailyModel::ColState);
    const QModelIndex memberRow = records()->index(records()->RowOf(member, kRoom2), CRemoveDailyModel::ColState);
    QVERIFY(ownerRow.data(CRemoveDailyModel::RemovalFailedRole).toBool());
    QVERIFY(!memberRow.data(CRemoveDailyModel::RemovalFailedRole).toBool());
    QCOMPARE(memberRow.data(CRemoveDailyModel::InRoomRole).toString(), QStringLiteral("退群"));
    // The failure survives a reload of the rows; a later removal that works clears it.
    click("pbtnRefresh");
    QVERIFY(settle());
    QVERIFY(waitForRows(2));
    QVERIFY(records()->index(records()->RowOf(owner, kRoom2), 0).data(CRemoveDailyModel::RemovalFailedRole).toBool());
}

// A member who left shows a box that takes no tick, alone or through "select all".
void TstAdvanceMode::membersWhoLeftCannotBeTicked()
{
    QVERIFY(twoRecordsInBatchMode());
    QVERIFY(MgrFixture::platform()->leave(kRoom1, {QStringLiteral("wxid_u2")}));
    QCoreApplication::sendPostedEvents();
    const QModelIndex gone = records()->index(records()->RowOf(QStringLiteral("wxid_u2"), kRoom1), 0);
    QVERIFY(!recordDelegate()->IsTickable(gone));
    const QRect cell = table()->visualRect(gone);
    QVERIFY(recordDelegate()->AreaRect(CRemoveDailyDelegate::AreaCheckBox, cell, gone).isNull());
    // Where the box is drawn, a click ticks nothing.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left() + 8 + CRemoveDailyDelegate::kCheckSize / 2, cell.center().y()));
    QCOMPARE(recordDelegate()->CheckedCount(), 0);
    click("cboxSelectAll");
    QCOMPARE(recordDelegate()->CheckedMembers(), (QMap<QString, QStringList>{{kRoom1, {"wxid_u1"}}}));
    QCOMPARE(m_page->findChild<QLabel *>("labelNum")->text(), QStringLiteral("1"));
    QVERIFY(m_page->findChild<QCheckBox *>("cboxSelectAll")->isChecked());
}

void TstAdvanceMode::batchBlacklistAsksAndRefusesRooms_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("rights");
    QTest::newRow("owned room") << kRoom1 << QStringLiteral("wxid_u1") << true;
    QTest::newRow("room without rights") << kRoom3 << QStringLiteral("wxid_u8") << false;
}

// Batch blacklisting asks first; No changes nothing; Yes lists and removes where the account
// may remove, and says which rooms it could not handle.
void TstAdvanceMode::batchBlacklistAsksAndRefusesRooms()
{
    QFETCH(QString, room);
    QFETCH(QString, member);
    QFETCH(bool, rights);
    QVERIFY(MgrFixture::addPlan(kPlan, {room}, openQrRule()));
    QVERIFY(storeViolation(member, room));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    QVERIFY(settle());
    click("pbtnBatchOperate");
    click("cboxSelectAll");
    MgrFixture::journal()->clear();
    QString question;
    {
        UiMgrEnv::CModalAnswer no([&](QWidget *box) {
            question = box->findChild<QLabel *>("labelText")->text();
            QTest::mouseClick(box->findChild<QPushButton *>("pbtnNo"), Qt::LeftButton);
        });
        click("pBBatchAddBlack");
        QVERIFY(no.Seen());
    }
    QVERIFY(question.contains(QStringLiteral("将选中的群成员批量加入到黑名单并移出群")));
    QVERIFY(settle());
    QVERIFY(!QKaCfg::IsBlackUser(member));
    QVERIFY(MgrFixture::journal()->entries(QStringLiteral("AddBlackData")).isEmpty());

    QCOMPARE(recordDelegate()->CheckedCount(), 1); // No keeps the ticks
    QSignalSpy kicks(mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    {
        UiMgrEnv::CModalAnswer yes(
            [](QWidget *box) { QTest::mouseClick(box->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton); });
        click("pBBatchAddBlack");
        QVERIFY(yes.Seen());
    }
    QVERIFY(settle());
    QCOMPARE(QKaCfg::IsBlackUser(member), rights);
    QCOMPARE(kicks.count(), rights ? 1 : 0);
    QCOMPARE(MgrFixture::journalTexts(QStringLiteral("DelAllRoomMember"), QStringLiteral("member")),
             rights ? QStringList{member} : QStringList());
    QCOMPARE(MgrFixture::tips(),
             rights ? QStringList() : QStringList{QStringLiteral("您不是部分群的群主或管理员，这些群的成员未被处理")});
    QKaCfg::DeleteBlackData({member}, true);
}

// The row link's tips name the member; the rows' black flag follows the list.
void TstAdvanceMode::rowBlacklistTipsAndFlags()
{
    const QString member = QStringLiteral("wxid_u1");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(storeViolation(member, kRoom1));
    QVERIFY(loadPlans());
    QVERIFY(waitForRows(1));
    QVERIFY(settle());
    MgrFixture::journal()->clear();
    const QString name = QKaBasic::NickName(member, kRoom1);
    {
        UiMgrEnv::CModalAnswer yes(
            [](QWidget *box) { QTest::mouseClick(box->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton); });
        emit recordDelegate()->SgnAddBlackClicked(records()->index(0, CRemoveDailyModel::ColActions));
        QVERIFY(yes.Seen());
    }
    QVERIFY(settle());
    QVERIFY(waitForRows(1));
    QVERIFY(records()->index(0, 0).data(CRemoveDailyModel::BlackRole).toBool());
    const QList<ViolationRecord> cached = mgr()->GetViolationRecordsOfMember(kPlan, kRoom1, member);
    for (const ViolationRecord &r : cached)
        QCOMPARE(r.is_black_member, 1);
    emit recordDelegate()->SgnAddBlackClicked(records()->index(0, CRemoveDailyModel::ColActions));
    QVERIFY(settle());
    QVERIFY(waitForRows(1));
    QVERIFY(!records()->index(0, 0).data(CRemoveDailyModel::BlackRole).toBool());
    // Removed from the room, the member is named as the host knows it now.
    QCOMPARE(MgrFixture::tips(),
             (QStringList{QStringLiteral("已将[%1]成功加入黑名单").arg(name),
                          QStringLiteral("已将[%1]成功移出黑名单").arg(QKaBasic::NickName(member, kRoom1))}));
}

// "完成批量管理" is shown whole: the button is at least as wide as its text and padding.
void TstAdvanceMode::batchButtonFitsItsText()
{
    QVERIFY(twoRecordsInBatchMode());
    auto *button = m_page->findChild<QPushButton *>("pbtnBatchOperate");
    QCOMPARE(button->text(), QStringLiteral("完成批量管理"));
    QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + 24);
    QVERIFY(button->width() >= button->sizeHint().width());
    QCOMPARE(button->height(), 32);
    click("pbtnBatchOperate");
    QCOMPARE(button->text(), QStringLiteral("批量管理"));
    QVERIFY(button->width() >= button->sizeHint().width());
}

void TstAdvanceMode::filterListsDropBelowTheirBox_data()
{
    QTest::addColumn<QString>("combo");
    QTest::newRow("state") << "cBInGroup";
    QTest::newRow("reason") << "comboBoxReason";
}

// An open filter is a list under its box: no room above its first item, items inside its frame,
// the first item at the top, at most 260 px.
void TstAdvanceMode::filterListsDropBelowTheirBox()
{
    QFETCH(QString, combo);
    QVERIFY(twoRecordsInBatchMode());
    click("pbtnBatchOperate");
    auto *box = m_page->findChild<QComboBox *>(combo);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QWidget *popup = view->window();
    QVERIFY(waitFor([&] { return popup->isVisible(); }, 3000));
    const QRect boxRect(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    QVERIFY2(popupRect.top() >= boxRect.bottom(),
             qPrintable(QStringLiteral("%1 %2").arg(popupRect.top()).arg(boxRect.bottom())));
    QVERIFY(popupRect.height() <= 262);
    const QRect first = view->visualRect(box->model()->index(0, 0));
    QVERIFY(first.top() >= 0 && first.top() <= 2);
    QCOMPARE(first.height(), 32);
    const QPoint viewInPopup = view->mapTo(popup, QPoint(0, 0));
    QVERIFY(viewInPopup.y() <= 2); // no empty band above the list
    for (int row = 0; row < box->count(); ++row) {
        const QRect item = view->visualRect(box->model()->index(row, 0));
        if (item.top() >= view->viewport()->height())
            break; // scrolled out of sight, not drawn outside the frame
        QVERIFY(item.left() >= 0 && item.right() < view->viewport()->width() + 1);
    }
    // A list longer than the box shows it can scroll.
    QCOMPARE(view->verticalScrollBar()->isVisible(), box->count() * 32 > 260);
    box->hidePopup();
}

// After a rename the plan shown keeps its mark in the list.
void TstAdvanceMode::renamedPlanStaysMarked()
{
    const QString renamed = QStringLiteral("方案1改");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案2"), {kRoom3}, openQrRule()));
    QVERIFY(loadPlans());
    probe().Plans()->Select(kPlan);
    QVERIFY(settle());
    auto *list = m_page->findChild<QListView *>("planListView");
    QCOMPARE(list->currentIndex().data().toString(), kPlan);
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanNameSucceed);
    probe().Plans()->Rename(0, renamed, kPlan);
    QVERIFY(waitFor([&] { return done.count() == 1; }));
    QCOMPARE(m_page->CurrentPlanName(), renamed);
    QCOMPARE(list->currentIndex().data().toString(), renamed);
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
}

// The rename dialog is framed like the other dialogs and dims the window under it while open.
void TstAdvanceMode::renameDialogMasksTheWindow()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, openQrRule()));
    QVERIFY(loadPlans());
    bool masked = false;
    bool framed = false;
    UiMgrEnv::CModalAnswer look([&](QWidget *dialog) {
        auto *mask = m_page->window()->findChild<QWidget *>("dialogMask");
        masked = mask && mask->isVisible() && mask->geometry() == m_page->window()->rect();
        framed = qobject_cast<CTDialog *>(dialog) && dialog->findChild<QWidget *>("widgetTitleBar")->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pbtnCancel"), Qt::LeftButton);
    });
    click("pbtnEditSchemeName");
    QVERIFY(look.Seen());
    QVERIFY(masked);
    QVERIFY(framed);
    auto *mask = m_page->window()->findChild<QWidget *>("dialogMask");
    QVERIFY(!mask || !mask->isVisible());
}

QTEST_MAIN(TstAdvanceMode)
#include "tst_advancemode.moc"
