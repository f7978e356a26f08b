// The room assignment overlay: rooms of other plans hidden, the plan's rooms badged, the union
// of ticked and existing rooms, the no-room hint, the auto-add choice and its replacement
// question, the wizard's next and close; the room list delegate's delete button.
#include "uimgrenv.h"

#include "host/qkabasic.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/userlistmodel.h"
#include "host/widgets/userlistproxymodel.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/userlistwidget.h"
#include "ui/advance/pointsetroomunselectframe.h"
#include "ui/advance/roomlistitemdelegate.h"
#include "ui/advance/setroomdelegate.h"
#include "ui/advance/setroomwidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace RecordsFixture;
using MgrFixture::mgr;
using MgrFixture::settle;

namespace {

// Drives the room assignment overlay against a shared manager fixture. Each test starts from a
// reset environment and a fresh, exposed host page, creates plans through the manager, and opens a
// CSetRoomWidget over that page. It then ticks rooms by clicking list rows and presses the
// overlay's buttons. Results are read from the overlay's widgets, from signals caught by
// QSignalSpy, and from the manager's state once settle() has let queued work finish. Modal
// questions are answered by a callback handed to CModalAnswer, and the last two tests drive the
// list view, delegate and model directly, without the overlay.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Maps the stored auto-add plan id back to a plan name, so the tests can compare names such as
// "this" or "other"; the data rows expect an empty name when no plan holds auto-add.
QString autoAddPlan()
{
    return mgr()->GetPlanNameByPlanIdText(mgr()->GetGlobalSetting().AutoAddPlanID);
}

// An empty name stores an empty id, which clears auto-add; any other name is first turned into its
// id. Returns true only when settle() succeeds and reading the setting back gives the same name,
// so a write that failed or went to the wrong plan fails the caller's QVERIFY.
bool setAutoAdd(const QString &planName)
{
    GlobalSetting setting = mgr()->GetGlobalSetting();
    setting.AutoAddPlanID = planName.isEmpty() ? QString() : mgr()->GetPlanIdTextByPlanName(planName);
    mgr()->SetGlobalSettingMsg(setting);
    return settle() && autoAddPlan() == planName;
}

// Presses the question box's Yes or No and keeps its text.
std::function<void(QWidget *)> answerWith(bool yes, QString *text)
{
    // Any modal other than a CMessageBox is closed without an answer, so an unexpected dialog
    // cannot block the run; the caller then finds the question text still empty.
    return [yes, text](QWidget *modal) {
        auto *box = qobject_cast<CMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        *text = box->text();
        // Buttons are found by object name; if the wanted one is missing, the box is rejected
        // instead so that its modal loop still ends.
        if (auto *button = box->findChild<QPushButton *>(yes ? "pbtnYes" : "pbtnNo")) {
            button->click();
            return;
        }
        box->reject();
    };
}

} // namespace

// Qt Test runs each private slot between init() and cleanup(), so no state is carried from one
// test or data row to the next; slots ending in _data supply the rows of the slot of the same
// name.
class TstSetRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listedRooms();
    void roomUnion_data();
    void roomUnion();
    void autoAdd_data();
    void autoAdd();
    void autoAddNeedsRooms();
    void wizardAutoAddWaitsForRooms_data();
    void wizardAutoAddWaitsForRooms();
    void wizardAutoAddEndsWithTheWizard_data();
    void wizardAutoAddEndsWithTheWizard();
    void noRoomToChooseSaysWhy();
    void closeDeletesOnlyInWizard();
    void roomListDeleteButton();
    void userListFilterAndTicks();

private:
    CSetRoomWidget *open(const QString &planName, bool newPlan);
    void tick(const QString &roomId);

    // Set up once for the whole run in initTestCase and reset before every test.
    UiMgrEnv::CEnv m_env;
    // Host page created in init(); the overlay is its child, so deleting the page also deletes the
    // overlay.
    QWidget *m_page = nullptr;
    // Overlay from the latest open(); owned by m_page, never deleted through this pointer except
    // in autoAddNeedsRooms.
    CSetRoomWidget *m_overlay = nullptr;
};

void TstSetRoom::initTestCase()
{
    QString error;
    // A setup failure aborts the whole run and reports the environment's own error text.
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstSetRoom::init()
{
    QString error;
    // Resetting the records here keeps plans and auto-add settings made by one row from reaching
    // the next.
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_page = new QWidget;
    m_page->resize(900, 720);
    m_page->show();
    // Mouse clicks are sent to mapped widgets, so the page must be exposed before any overlay is
    // opened over it.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void TstSetRoom::cleanup()
{
    // Deleting the page also destroys the overlay as its child; m_overlay is only cleared
    // afterwards, not deleted a second time.
    delete m_page;
    m_page = nullptr;
    m_overlay = nullptr;
}

// Sets the mode, loads the plan, and then, in edit mode only, pre-ticks the plan's stored rooms
// the way the page does; a new plan starts with nothing ticked. processEvents lets the shown
// overlay lay itself out before the test starts clicking.
CSetRoomWidget *TstSetRoom::open(const QString &planName, bool newPlan)
{
    m_overlay = new CSetRoomWidget(m_page);
    m_overlay->SetMode(newPlan);
    m_overlay->Init(planName);
    if (!newPlan)
        m_overlay->UserListWidget()->SelectUsers(mgr()->GetRoomListByPlanName(planName));
    m_overlay->ShowOver(m_page);
    QCoreApplication::processEvents();
    return m_overlay;
}

// Clicks the centre of the room's row as an operator would. A second click on the same room
// unticks it, which the "ticked then unticked" row relies on. A room that is not listed fails the
// test, with its id as the message.
void TstSetRoom::tick(const QString &roomId)
{
    CUserListView *view = m_overlay->UserListWidget()->ListView();
    const QModelIndex index = view->IndexOfUser(roomId);
    QVERIFY2(index.isValid(), qPrintable(roomId));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

// kRoom2 belongs to no plan, so it is listed but not badged; kRoom3 belongs to the other plan and
// is hidden.
void TstSetRoom::listedRooms()
{
    QVERIFY(MgrFixture::addPlan("方案甲", {kRoom1}));
    QVERIFY(MgrFixture::addPlan("方案乙", {kRoom3}));
    open("方案甲", false);
    CUserListView *view = m_overlay->UserListWidget()->ListView();
    // Room Three belongs to the other plan: hidden. The plan's own room is listed and badged.
    QVERIFY(view->IndexOfUser(kRoom1).isValid());
    QVERIFY(view->IndexOfUser(kRoom2).isValid());
    QVERIFY(!view->IndexOfUser(kRoom3).isValid());
    auto *delegate = qobject_cast<CSetRoomDelegate *>(view->UserDelegate());
    QVERIFY(delegate);
    QVERIFY(delegate->IsPlanRoom(kRoom1));
    QVERIFY(!delegate->IsPlanRoom(kRoom2));
    // The title joins the plan name to the step's name. In edit mode the OK button shows the
    // finish label, while the wizard shows the next-step label checked in
    // wizardAutoAddWaitsForRooms. The row's display text is the room's name, not its id.
    QCOMPARE(m_overlay->findChild<QLabel *>("labelSchemeName")->text(), QStringLiteral("方案甲/添加监控群"));
    QCOMPARE(m_overlay->findChild<QPushButton *>("pbtnOk")->text(), QStringLiteral("完成"));
    QCOMPARE(view->IndexOfUser(kRoom1).data().toString(), QStringLiteral("产品交流群"));

    // The list comes back whole for the other plan.
    m_overlay->Init("方案乙");
    QVERIFY(!view->IndexOfUser(kRoom1).isValid());
    QVERIFY(view->IndexOfUser(kRoom3).isValid());
    // Clear both hides the overlay and empties the list model.
    m_overlay->Clear();
    QVERIFY(!m_overlay->isVisible());
    QCOMPARE(view->model()->rowCount(), 0);
}

void TstSetRoom::roomUnion_data()
{
    QTest::addColumn<QStringList>("planRooms");
    QTest::addColumn<bool>("newPlan");
    QTest::addColumn<QStringList>("ticks");
    // Rooms are compared after sorting both lists, so the order in which the overlay emits them
    // does not matter.
    QTest::addColumn<QStringList>("sent"); // empty: the hint shows, nothing is sent
    QTest::newRow("a third room joins two") << QStringList{kRoom1, kRoom2} << false << QStringList{kRoom3}
                                            << QStringList{kRoom1, kRoom2, kRoom3};
    QTest::newRow("no tick keeps the plan's rooms") << QStringList{kRoom1, kRoom2} << false << QStringList()
                                                    << QStringList{kRoom1, kRoom2};
    // Unticking a room of the plan does not drop it: rooms leave a plan by the delete button.
    QTest::newRow("unticking an own room keeps it") << QStringList{kRoom1, kRoom2} << false << QStringList{kRoom1}
                                                    << QStringList{kRoom1, kRoom2};
    QTest::newRow("new plan with rooms") << QStringList() << true << QStringList{kRoom2, kRoom3}
                                         << QStringList{kRoom2, kRoom3};
    QTest::newRow("new plan without rooms") << QStringList() << true << QStringList() << QStringList();
    // The second click on kRoom2 unticks it, leaving a new plan with nothing chosen.
    QTest::newRow("ticked then unticked") << QStringList() << true << QStringList{kRoom2, kRoom2} << QStringList();
}

void TstSetRoom::roomUnion()
{
    QFETCH(QStringList, planRooms);
    QFETCH(bool, newPlan);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, sent);
    // addPlan is always given rooms, so a plan without rooms is made bare through InsertPlan and
    // then settled.
    if (planRooms.isEmpty()) {
        mgr()->InsertPlan("新方案");
        QVERIFY(settle());
    } else {
        QVERIFY(MgrFixture::addPlan("新方案", planRooms));
    }
    open("新方案", newPlan);
    // The spies are attached after open(), so the pre-ticking done in edit mode cannot be counted
    // as a save.
    QSignalSpy saved(m_overlay, &CSetRoomWidget::SgnSaveClicked);
    QSignalSpy next(m_overlay, &CSetRoomWidget::SgnNextSteps);
    for (const QString &room : qAsConst(ticks))
        tick(room);
    QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    auto *hint = m_overlay->findChild<CPointSetRoomUnselectFrame *>();
    // With nothing to send, the overlay stays open, emits nothing and shows the hint frame with
    // its prompt.
    if (sent.isEmpty()) {
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_overlay->isVisible());
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->Text(), QStringLiteral("请先选择设置群"));
        return;
    }
    QCOMPARE(saved.count(), 1);
    // First argument of the first emission: the full room list the overlay asks the page to store.
    QCOMPARE(sorted(saved.first().first().toStringList()), sorted(sent));
    // SgnNextSteps fires only in wizard mode, after the save signal; in edit mode, saving ends the
    // step.
    QCOMPARE(next.count(), newPlan ? 1 : 0);
    QVERIFY(!m_overlay->isVisible());
    // The hint frame may never have been created when it was not needed, so a missing frame also
    // passes.
    QVERIFY(!hint || !hint->isVisible());
}

void TstSetRoom::autoAdd_data()
{
    // For example, the row "tick, replace the other" starts with "other" holding auto-add, ticks
    // the box, answers Yes and expects "this" to hold auto-add afterwards.
    QTest::addColumn<QString>("holder");   // plan holding auto-add before: "", "this" or "other"
    QTest::addColumn<bool>("tickBox");     // the operator clicks the box
    QTest::addColumn<int>("answer");       // -1 no question expected, 0 No, 1 Yes
    QTest::addColumn<QString>("expected"); // holder afterwards
    QTest::addColumn<bool>("saved");
    QTest::newRow("tick, nobody held it") << "" << true << -1 << "this" << true;
    QTest::newRow("tick, replace the other") << "other" << true << 1 << "this" << true;
    // Refusing the replacement cancels the whole save: no signal is emitted, the overlay stays
    // open and "other" keeps auto-add.
    QTest::newRow("tick, keep the other") << "other" << true << 0 << "other" << false;
    // The box opens checked for the holder, so clicking it unticks it, and saving clears auto-add
    // without asking.
    QTest::newRow("untick the holder") << "this" << true << -1 << "" << true;
    QTest::newRow("unticked changes nothing") << "other" << false << -1 << "other" << true;
    QTest::newRow("holder left ticked") << "this" << false << -1 << "this" << true;
    QTest::newRow("nothing held, nothing ticked") << "" << false << -1 << "" << true;
}

void TstSetRoom::autoAdd()
{
    QFETCH(QString, holder);
    QFETCH(bool, tickBox);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QFETCH(bool, saved);
    QVERIFY(MgrFixture::addPlan("this", {kRoom1}));
    QVERIFY(MgrFixture::addPlan("other", {kRoom3}));
    QVERIFY(setAutoAdd(holder));
    open("this", false);
    auto *box = m_overlay->findChild<QCheckBox *>("checkBox_AutoAdd");
    QCOMPARE(box->text(), QStringLiteral("新群自动加入本自动踢人方案（只能选一个方案）"));
    // The box opens checked only when this plan already holds auto-add.
    QCOMPARE(box->isChecked(), holder == "this");
    if (tickBox)
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QSignalSpy savedSpy(m_overlay, &CSetRoomWidget::SgnSaveClicked);
    QString question;
    // When no question is expected the watcher waits only 300 ms, so the row is not slowed down;
    // when an answer must be given it waits up to 5000 ms.
    UiMgrEnv::CModalAnswer modal(answerWith(answer == 1, &question), answer < 0 ? 300 : 5000);
    QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    QCOMPARE(modal.Seen(), answer >= 0);
    if (answer >= 0)
        QCOMPARE(question, QStringLiteral("已设置新群自动加入的方案，确定替换为本方案？"));
    // The setting change is queued through the manager, so it is read back only after settle().
    QVERIFY(settle());
    QCOMPARE(autoAddPlan(), expected);
    QCOMPARE(savedSpy.count(), saved ? 1 : 0);
    // The overlay closes exactly when the rooms were saved.
    QCOMPARE(m_overlay->isVisible(), !saved);
}

void TstSetRoom::autoAddNeedsRooms()
{
    // A plan without rooms: the hint shows and the auto-add choice is not stored, in either mode.
    QVERIFY(MgrFixture::addPlan("other", {kRoom3}));
    QVERIFY(setAutoAdd("other"));
    mgr()->InsertPlan("空方案");
    QVERIFY(settle());
    // The same steps run in edit mode and in wizard mode, each on a fresh overlay.
    for (bool newPlan : {false, true}) {
        open("空方案", newPlan);
        auto *box = m_overlay->findChild<QCheckBox *>("checkBox_AutoAdd");
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QSignalSpy saved(m_overlay, &CSetRoomWidget::SgnSaveClicked);
        QString question;
        UiMgrEnv::CModalAnswer modal(answerWith(true, &question), 300);
        QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
        // With no rooms, the hint stops the save before the replacement question is asked.
        QVERIFY(!modal.Seen()); // no question before there is something to store
        QVERIFY(settle());
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_overlay->isVisible());
        QCOMPARE(autoAddPlan(), QStringLiteral("other"));
        // No choice is left waiting to be stored later.
        QVERIFY(m_overlay->PendingAutoAddPlanId().isEmpty());
        // Each turn deletes its own overlay, so the next open() builds a fresh one; cleanup then
        // deletes only the page.
        delete m_overlay;
    }
}

void TstSetRoom::wizardAutoAddWaitsForRooms_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("finish"); // the wizard stores the rooms, or is abandoned
    QTest::addColumn<QString>("expected");
    // With no previous holder, no question is asked; when "other" holds auto-add, Yes is given.
    QTest::newRow("finished") << "" << true << "新方案";
    QTest::newRow("finished, replacing") << "other" << true << "新方案";
    QTest::newRow("abandoned keeps the previous plan") << "other" << false << "other";
    QTest::newRow("abandoned, nothing held") << "" << false << "";
}

void TstSetRoom::wizardAutoAddWaitsForRooms()
{
    QFETCH(QString, holder);
    QFETCH(bool, finish);
    QFETCH(QString, expected);
    QVERIFY(MgrFixture::addPlan("other", {kRoom3}));
    QVERIFY(setAutoAdd(holder));
    mgr()->InsertPlan("新方案");
    QVERIFY(settle());
    open("新方案", true);
    QCOMPARE(m_overlay->findChild<QPushButton *>("pbtnOk")->text(), QStringLiteral("下一步"));
    QStringList pending;
    // Keeps the rooms the wizard hands on at Next, as the page would, so that the "finish" branch
    // can store them.
    connect(m_overlay, &CSetRoomWidget::SgnSaveClicked, this, [&](const QStringList &rooms) { pending = rooms; });
    tick(kRoom2);
    auto *box = m_overlay->findChild<QCheckBox *>("checkBox_AutoAdd");
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QString question;
    UiMgrEnv::CModalAnswer modal(answerWith(true, &question), holder.isEmpty() ? 300 : 5000);
    QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    QCOMPARE(modal.Seen(), !holder.isEmpty());
    QCOMPARE(pending, QStringList{kRoom2});
    QVERIFY(settle());
    // In wizard mode, the choice is only held by the overlay; the setting still names the previous
    // holder.
    QCOMPARE(autoAddPlan(), holder); // nothing stored while the wizard runs

    if (finish) {
        // The page stores the wizard's rooms once the rules are saved.
        m_overlay->SetMode(false);
        mgr()->SetRoomListToPlanByPlanName("新方案", pending, true);
    } else {
        // Abandoning the wizard deletes the plan, and the held choice goes with it.
        mgr()->DeletePlanByPlanName("新方案");
    }
    QVERIFY(settle());
    QCOMPARE(autoAddPlan(), expected);
    // Either way, nothing remains held once the wizard is over.
    QVERIFY(m_overlay->PendingAutoAddPlanId().isEmpty());
}

// The choice held by the wizard goes with every way out of it: a later room save of the plan,
// with the box left unticked, keeps the plan that held auto-add before.
void TstSetRoom::wizardAutoAddEndsWithTheWizard_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("rooms refused") << "refused";
    QTest::newRow("opened again in edit mode") << "edit";
    QTest::newRow("replacement refused on return") << "no-on-return";
    QTest::newRow("plans loaded anew") << "reload";
    QTest::newRow("other rooms stored") << "other-rooms";
}

// Each row leaves the wizard by one route after the replacement was accepted. It then checks that
// the held choice is dropped, and that storing the same rooms later does not bring it back.
void TstSetRoom::wizardAutoAddEndsWithTheWizard()
{
    QFETCH(QString, way);
    QVERIFY(MgrFixture::addPlan("other", {kRoom3}));
    QVERIFY(setAutoAdd("other"));
    mgr()->InsertPlan("新方案");
    QVERIFY(settle());
    open("新方案", true);
    tick(kRoom2);
    auto *box = m_overlay->findChild<QCheckBox *>("checkBox_AutoAdd");
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    {
        QString question;
        UiMgrEnv::CModalAnswer yes(answerWith(true, &question), 5000);
        QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
        QVERIFY(yes.Seen());
    }
    // After Yes the choice is only held, to be stored with the plan's rooms.
    QVERIFY(!m_overlay->PendingAutoAddPlanId().isEmpty());

    if (way == "refused") {
        // Emitted directly, as the manager would after refusing the room change for this plan.
        emit mgr()->SgnModifyPlanRoomsFailed(QStringLiteral("新方案"), QStringLiteral("refused"));
    } else if (way == "edit") {
        m_overlay->SetMode(false);
        m_overlay->Init("新方案");
        // The box is checked by the reference to it taken before Init, so the same widget must
        // survive re-initialisation.
        QVERIFY(!box->isChecked()); // the wizard's choice is not offered as the plan's
    } else if (way == "no-on-return") {
        // Back from the rules: the room step shows the held choice, then the operator keeps the
        // other plan after all.
        m_overlay->Init("新方案");
        // The room step is shown again with its earlier tick, as the page does when going back.
        m_overlay->UserListWidget()->SelectUsers({kRoom2});
        m_overlay->ShowOver(m_page);
        // The held choice is still offered while the wizard runs.
        QVERIFY(box->isChecked());
        QString question;
        UiMgrEnv::CModalAnswer no(answerWith(false, &question), 5000);
        QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
        QVERIFY(no.Seen());
    } else if (way == "reload") {
        // Reloading the plans from the manager drops the choice held by the wizard.
        mgr()->InitPlans();
    } else if (way == "other-rooms") {
        // Rooms other than those sent at Next are stored, so the held choice does not apply.
        mgr()->SetRoomListToPlanByPlanName("新方案", {kRoom1}, true);
    }
    QVERIFY(settle());
    QVERIFY(m_overlay->PendingAutoAddPlanId().isEmpty());
    QCOMPARE(autoAddPlan(), QStringLiteral("other"));

    // The plan's rooms stored later, as the wizard would have stored them: nothing follows.
    mgr()->SetRoomListToPlanByPlanName("新方案", {kRoom2}, true);
    QVERIFY(settle());
    QCOMPARE(mgr()->GetRoomListByPlanName("新方案"), QStringList{kRoom2});
    QCOMPARE(autoAddPlan(), QStringLiteral("other"));
}

// Every room already in another plan: the step says why the list is empty.
void TstSetRoom::noRoomToChooseSaysWhy()
{
    // Every room of the logged-in account is put into one plan, so none is left for the new plan.
    const QStringList all = QKaBasic::UserRoomIDList(QKaBasic::LoginUserID());
    QVERIFY(!all.isEmpty());
    QVERIFY(MgrFixture::addPlan("全部", all));
    mgr()->InsertPlan("新方案");
    QVERIFY(settle());
    open("新方案", true);
    auto *note = m_overlay->findChild<QLabel *>("labelNoRoom");
    // The explanatory label replaces the room list rather than showing above an empty one.
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("暂无可添加的群聊：账号管理的群都已在其他方案中，或尚未加入任何群"));
    QVERIFY(!m_overlay->UserListWidget()->isVisible());
    // With a room free again the list is back and the note gone.
    mgr()->SetRoomListToPlanByPlanName("全部", all.mid(1), true);
    QVERIFY(settle());
    // The overlay does not update itself from the store; Init rebuilds the list and decides
    // between the list and the label.
    m_overlay->Init("新方案");
    QVERIFY(!note->isVisible());
    QVERIFY(m_overlay->UserListWidget()->isVisible());
    QVERIFY(m_overlay->UserListWidget()->ListView()->IndexOfUser(all.first()).isValid());
}

void TstSetRoom::closeDeletesOnlyInWizard()
{
    QVERIFY(MgrFixture::addPlan("甲", {kRoom1}));
    // Opened in wizard mode on a plan that already has a room, so closing can only be tested for
    // the delete request.
    open("甲", true);
    QSignalSpy deleted(m_overlay, &CSetRoomWidget::SgnDeletePlan);
    QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnClose"), Qt::LeftButton);
    // Closing the wizard asks the page to delete the unfinished plan once, hides the overlay and
    // leaves wizard mode.
    QCOMPARE(deleted.count(), 1);
    QVERIFY(!m_overlay->isVisible());
    QVERIFY(!m_overlay->IsNewPlanMode());
    m_overlay->Init("甲");
    m_overlay->ShowOver(m_page);
    // In edit mode, closing only hides the overlay; the count stays at the one request from the
    // wizard.
    QTest::mouseClick(m_overlay->findChild<QPushButton *>("pbtnClose"), Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QVERIFY(!m_overlay->isVisible());
}

void TstSetRoom::roomListDeleteButton()
{
    CUserListView view;
    // The delegate is parented to the view, so it is destroyed with it at the end of the test.
    auto *delegate = new CRoomListItemDelegate(&view);
    view.SetUserDelegate(delegate);
    view.SetUsers({kRoom1, kRoom2});
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy del(delegate, &CRoomListItemDelegate::SgnDeleteItem);
    QSignalSpy current(&view, &CUserListView::sgnCurrentChanged);
    const QRect item = view.visualRect(view.IndexOfUser(kRoom2));
    const QRect button = delegate->DeleteButtonRect(item);
    // A 14 px square, 8 px in from the item's right edge and centred vertically; for an item with
    // right 299, top 40 and height 30 it is at x 277, y 48.
    QCOMPARE(button, QRect(item.right() - 8 - 14, item.top() + (item.height() - 14) / 2, 14, 14));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    QCOMPARE(del.count(), 1);
    QCOMPARE(del.first().first().value<QModelIndex>().data(CUserListModel::UserIdRole).toString(), kRoom2);
    QCOMPARE(current.count(), 0); // the button does not select the row
    QCOMPARE(view.Users().size(), 2); // the page asks before anything goes
    // 60 px left of the row's centre is outside the delete button, so this click selects the row
    // and requests no deletion.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, item.center() - QPoint(60, 0));
    QCOMPARE(del.count(), 1);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.first().first().toString(), kRoom2);
    QCOMPARE(view.CurrentUserId(), kRoom2);
}

void TstSetRoom::userListFilterAndTicks()
{
    CUserListWidget widget;
    widget.show(); // the search field's clear button animates only in a shown window
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.SetCheckable(true);
    // Loads the three fixture rooms as checkable rows.
    widget.LoadRooms();
    QCOMPARE(sorted(widget.Users()), sorted(QStringList{kRoom1, kRoom2, kRoom3}));
    QSignalSpy rows(widget.ListView(), &CUserListView::sgnRowCountChanged);
    QSignalSpy deleted(widget.ListView(), &CUserListView::sgnUserDeleted);
    QSignalSpy selected(&widget, &CUserListWidget::sgnSelectUsers);
    widget.SelectUsers({kRoom2});
    QCOMPARE(widget.SelectedUsers(), QStringList{kRoom2});
    QCOMPARE(selected.count(), 0); // pre-selection is not the operator's
    auto *search = widget.findChild<QLineEdit *>("lineEditSearch");
    // The typed text matches one room's id rather than its name, leaving one row.
    QTest::keyClicks(search, QStringLiteral("40002")); // ids are searched too
    QCOMPARE(widget.ListView()->model()->rowCount(), 1);
    search->clear();
    // Waits for the clear button's fade to end before the list is changed again.
    QTest::qWait(400); // the clear button's fade ends (a running fade outlives the field in Qt 5)
    // With true, the given room is left out, leaving two rows; with false, all three rooms are
    // shown again.
    widget.SetFilteredRooms({kRoom1}, true);
    QCOMPARE(widget.ListView()->model()->rowCount(), 2);
    widget.SetFilteredRooms({kRoom1}, false);
    QCOMPARE(widget.ListView()->model()->rowCount(), 3);

    // A quiet removal (the page's) and the operator's deletion are told apart.
    CUserListModel *model = widget.ListView()->UserModel();
    QVERIFY(model->RemoveUser(kRoom3));
    // A second removal of the same room reports false, because it is already gone.
    QVERIFY(!model->RemoveUser(kRoom3));
    QCOMPARE(deleted.count(), 0);
    // The unknown id is ignored; the deletion signal carries only the room that was actually
    // removed.
    model->DeleteUsers({kRoom1, "missing"});
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toStringList(), QStringList{kRoom1});
    // The last row count reported is 1, because kRoom3 and kRoom1 are gone and only kRoom2
    // remains.
    QCOMPARE(rows.last().first().toInt(), 1);
    // Removals leave the remaining room's tick in place.
    QCOMPARE(widget.SelectedUsers(), QStringList{kRoom2});
    // ClearAll empties both the ticks and the list.
    widget.ClearAll();
    QVERIFY(widget.SelectedUsers().isEmpty());
    QCOMPARE(widget.ListView()->model()->rowCount(), 0);
}

// Creates the application object the widgets need, then runs every private slot in declaration
// order.
QTEST_MAIN(TstSetRoom)
#include "tst_setroom.moc"
