// The plan rule editor and the new-plan wizard against the simulated host and the real server.
#include "../advance/mgrfixture.h"

#include "host/widgets/keywordedit.h"
#include "host/widgets/texteditmsg.h"
#include "typing.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/keywordsettingwidget.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/planrulecfg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace MgrFixture;

namespace {

// Drives the plan rule editor CPlanRuleCfg and the new-plan wizard CNewPlanWizard through their
// widgets, then reads back what reached the server, the manager's copy of each plan and the
// journal of host calls. Each test gets a fresh page and editor from init(), after the environment
// is mended and reset and the global setting is set back to its default. A typical test follows
// the same order: create a plan, LoadPlan, ShowOver, edit by clicks, clickSave, settle, then
// compare the tips, the editor's visibility and the stored plan. m_env.Break() and Mend() bracket
// saves that must fail. serverPlans and serverHasPlan ask the server directly, so the checks do
// not rely on the manager's cached plans.
QList<CPlanViolationCfg> serverPlans()
{
    QList<CPlanViolationCfg> plans;
    http()->GetPlanList([&](int, const QList<CPlanViolationCfg> &list, const QString &) { plans = list; });
    HttpWait::Idle(http());
    return plans;
}

// Fetches the whole list on every call and compares names exactly; the first match is copied into
// found only when found is non-null, and found is left untouched when no plan matches.
bool serverHasPlan(const QString &name, CPlanViolationCfg *found = nullptr)
{
    const QList<CPlanViolationCfg> plans = serverPlans();
    for (const CPlanViolationCfg &plan : plans) {
        if (plan.GetPlanName() == name) {
            if (found)
                *found = plan;
            return true;
        }
    }
    return false;
}

// One punishment mode as a test row sets it up in the editor.
struct ModeSetup
{
    // Read as RemoveMemberType(mode) and used to build the button name "modeButton<mode>", so it
    // must be a mode that has a button (1 to 5 in the rows here).
    int mode = 1;
    // An empty string here, in kick or in keyword means apply() leaves that field as the editor
    // shows it.
    QString warning;
    QString kick;
    // Typed only when mode is NoticeTimesRemove; the field is cleared first, so an empty value
    // leaves it empty.
    QString times;
    QString keyword;     // typed into the message keyword list
    // apply() clicks the keyword switch only when its state differs from this, so false turns the
    // message keyword list off.
    bool keywordOpen = true;
    bool qrCode = false; // tick the QR-code kind for this mode
};

} // namespace

// Needed so that QTest::addColumn<QList<ModeSetup>> and QFETCH can carry the list of setups
// through QVariant.
Q_DECLARE_METATYPE(QList<ModeSetup>)

class TstRuleEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void saveChecks_data();
    void saveChecks();
    void saveCheckGoesToTheField_data();
    void saveCheckGoesToTheField();
    void saveReachesTheServerAndTheAnalysis();
    void planOptionsShownAndSaved();
    void arrivalOptionsCheckedAndSaved();
    void crossRoomGroupValidatedAndSaved();
    void failedSaveKeepsTheEdits();
    void blacklistSwitchIsStoredAfterTheRules();
    void everyModeOffSavesAndStaysOpen();
    void switchToggleChangesItsOwnMode();
    void violationKindBelongsToOneMode();
    void fileKindIsSavedAndRecorded();
    void warningCountField_data();
    void warningCountField();
    void duplicateKeywordIsRefusedWithATip();
    void keywordBoxLooksAsItWorks();
    void blacklistLinkAsksFirst();

    void wizardFinishSavesRulesThenRooms();
    void wizardBackReticksTheRooms();
    void wizardRoomsRefusedHandsTheRoomsBack();
    void wizardSwitchRefusedThenCloseStoresTheRooms();
    void wizardWaysOut_data();
    void wizardWaysOut();
    void closingAnExistingPlanDeletesNothing();

private:
    // Searches every descendant of the editor by object name; on a miss it logs the name and
    // returns null, so a later crash or failed check can be traced to the missing widget.
    QWidget *child(const char *name) const
    {
        QWidget *widget = m_editor->findChild<QWidget *>(name);
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    // Returns null both when the name is absent and when the widget is not a T.
    template <typename T> T *child(const char *name) const { return qobject_cast<T *>(child(name)); }
    // Mode buttons are found by number, e.g. mode 3 gives "modeButton3".
    QAbstractButton *modeButton(int mode) const
    {
        return m_editor->findChild<QAbstractButton *>(QStringLiteral("modeButton%1").arg(mode));
    }
    // The lookup is scoped to the mode's button because the footer holds a blacklist switch with
    // the same object name.
    QAbstractButton *modeSwitch(int mode) const
    {
        return modeButton(mode)->findChild<QAbstractButton *>("tbtnSwitchState");
    }
    // Sets up one mode in the editor as ModeSetup describes; the editor is left showing that mode.
    void apply(const ModeSetup &setup);
    void clickSave() { QTest::mouseClick(child<QPushButton>("pbSave"), Qt::LeftButton); }
    // Creates a plan with no punishments through the manager and optionally attaches rooms; true
    // only if the add signal fired exactly once and every settle succeeded.
    bool addEmptyPlan(const QString &name, const QStringList &rooms);

    // Shared across all tests for the whole run: SetUp once in initTestCase, then Mend and Reset
    // before each test.
    CMgrEnv m_env;
    // Owns the editor as its parent; deleted in cleanup(), which also frees m_editor.
    QWidget *m_page = nullptr;
    CPlanRuleCfg *m_editor = nullptr;
};

// Runs once before any test; SetUp reports its reason through error, which becomes the failure
// message.
void TstRuleEditor::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstRuleEditor::init()
{
    // Mend comes before Reset so that a test that failed between Break and Mend does not leave the
    // next test without a server.
    QVERIFY(m_env.Mend());
    QVERIFY(m_env.Reset());
    // The global setting lives on the server across tests: back to the default.
    mgr()->SetGlobalSettingMsg(GlobalSetting());
    // settle is checked after each manager call so that the default setting and InitCfg have
    // finished before the editor is built.
    QVERIFY(settle());
    mgr()->InitCfg();
    QVERIFY(settle());
    m_page = new QWidget;
    // The page size fixes the editor's visible area, which the scroll-area check in
    // saveCheckGoesToTheField measures against.
    m_page->resize(1100, 760);
    m_editor = new CPlanRuleCfg(m_page);
    m_page->show();
    // Cleared last so that journal entries and tips seen by a test come only from that test's own
    // actions.
    journal()->clear();
}

void TstRuleEditor::cleanup()
{
    // Deleting the page also deletes the editor as its child, which is why both pointers are reset
    // here.
    delete m_page;
    m_page = nullptr;
    m_editor = nullptr;
    // Lets requests still in flight finish before the next test's init resets the environment.
    settle();
}

void TstRuleEditor::cleanupTestCase()
{
    settle();
    // Both managers are released only after a final settle, so no reply arrives at a released
    // manager.
    CAdvanceChatRoomMgr::Release();
    RoomRemoveMemberHttpMgr::Release();
    // Runs objects queued with deleteLater now, before the application object goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TstRuleEditor::addEmptyPlan(const QString &name, const QStringList &rooms)
{
    // The spy is attached before InsertPlan so a signal emitted during the call is not missed.
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    mgr()->InsertPlan(name);
    if (!settle() || added.count() != 1)
        return false;
    // An empty room list stops here with the plan created and no room request sent.
    if (rooms.isEmpty())
        return true;
    mgr()->SetRoomListToPlanByPlanName(name, rooms, true);
    return settle();
}

void TstRuleEditor::apply(const ModeSetup &setup)
{
    // The mode button is clicked first because the text fields, count field and keyword lists
    // shown belong to the current mode.
    QTest::mouseClick(modeButton(setup.mode), Qt::LeftButton);
    // If the button did not switch the mode, this check fails and returns from apply() alone; the
    // caller goes on with its own checks.
    QCOMPARE(m_editor->CurrentMode(), RemoveMemberType(setup.mode));
    // Clicked only when off, so applying the same mode twice leaves it switched on.
    if (!modeSwitch(setup.mode)->isChecked())
        QTest::mouseClick(modeSwitch(setup.mode), Qt::LeftButton);
    if (!setup.warning.isEmpty())
        child<CTextEditMsg>("textEditMsg")->setPlainText(setup.warning);
    if (!setup.kick.isEmpty())
        child<CTextEditMsg>("textEditMsg2")->setPlainText(setup.kick);
    if (setup.mode == NoticeTimesRemove) {
        // Cleared first so that the typed value replaces whatever the plan held, e.g. "" typed
        // leaves the count empty.
        child<QLineEdit>("lineEditRemoveTimes")->clear();
        TypeText(child<QLineEdit>("lineEditRemoveTimes"), setup.times);
    }
    if (setup.keywordOpen != child<QToolButton>("tbtnKeyWordSwitch")->isChecked())
        QTest::mouseClick(child<QToolButton>("tbtnKeyWordSwitch"), Qt::LeftButton);
    if (!setup.keyword.isEmpty()) {
        auto *list = child<CKeywordSettingWidget>("keyWordSetting");
        // Sets the list directly, without the typing and Return handling that the keyword input
        // does.
        list->SetKeywords(CKeywordSettingWidget::MessageKeywords, setup.keyword);
    }
    if (setup.qrCode)
        QTest::mouseClick(child<QCheckBox>("cboxBarcode"), Qt::LeftButton, {}, QPoint(4, 4));
}

void TstRuleEditor::saveChecks_data()
{
    // Each row sets up one or more modes and expects exactly one tip from the refused save.
    QTest::addColumn<QList<ModeSetup>>("modes");
    QTest::addColumn<QString>("tip");
    // Positional shorthand: m(3, {}, "踢", "3", "词") is mode 3 with no warning text, a kick text,
    // count 3 and one message keyword; the last argument closes the keyword list.
    const auto m = [](int mode, QString warning = QString(), QString kick = QString(), QString times = QString(),
                      QString keyword = QString(), bool open = true) {
        ModeSetup s;
        s.mode = mode;
        s.warning = warning;
        s.kick = kick;
        s.times = times;
        s.keyword = keyword;
        s.keywordOpen = open;
        return s;
    };
    QTest::newRow("notice missing") << QList<ModeSetup>{m(2, {}, {}, {}, "词")}
                                    << "踢人并发送通告已开启，请设置完通告话术再保存";
    QTest::newRow("warning missing") << QList<ModeSetup>{m(3, {}, "踢", "3", "词")}
                                     << "警告N次后踢人已开启，请设置完警告话术再保存";
    QTest::newRow("kick text missing") << QList<ModeSetup>{m(3, "警告", {}, "3", "词")}
                                       << "警告N次后踢人已开启，请设置完踢出话术再保存";
    QTest::newRow("warning count empty") << QList<ModeSetup>{m(3, "警告", "踢", {}, "词")}
                                         << "警告N次后踢人已开启，请设置完警告次数再保存";
    QTest::newRow("warn-only text missing") << QList<ModeSetup>{m(4, {}, {}, {}, "词")}
                                            << "只发警告不踢人已开启，请设置完警告话术再保存";
    // Mode 1 needs no texts, so with no keyword the refusal names the missing rules.
    QTest::newRow("kick without rules") << QList<ModeSetup>{m(1)} << "仅踢人已开启，请设置完任务规则再保存";
    QTest::newRow("record without rules") << QList<ModeSetup>{m(5)} << "仅加入列表已开启，请设置完任务规则再保存";
    QTest::newRow("notice without rules") << QList<ModeSetup>{m(2, "通告")}
                                          << "踢人并发送通告已开启，请设置完任务规则再保存";
    QTest::newRow("warn-N without rules") << QList<ModeSetup>{m(3, "警告", "踢", "2")}
                                          << "警告N次后踢人已开启，请设置完任务规则再保存";
    QTest::newRow("warn-only without rules") << QList<ModeSetup>{m(4, "警告")}
                                             << "只发警告不踢人已开启，请设置完任务规则再保存";
    // A keyword is given but its list is switched off, which counts as no rules for mode 1.
    QTest::newRow("keywords switched off") << QList<ModeSetup>{m(1, {}, {}, {}, "词", false)}
                                           << "仅踢人已开启，请设置完任务规则再保存";
    // Rules are checked for modes 1, 5, 2, 3, 4 in this order.
    QTest::newRow("record before notice") << QList<ModeSetup>{m(2, "通告"), m(5)}
                                          << "仅加入列表已开启，请设置完任务规则再保存";
    // Texts come before rules, whichever mode lacks them.
    QTest::newRow("texts before rules") << QList<ModeSetup>{m(1), m(4, {}, {}, {}, "词")}
                                        << "只发警告不踢人已开启，请设置完警告话术再保存";
}

void TstRuleEditor::saveChecks()
{
    QFETCH(QList<ModeSetup>, modes);
    QFETCH(QString, tip);
    // addPlan, unlike addEmptyPlan, takes the room list directly; the server copy read next is the
    // baseline for the unchanged check.
    QVERIFY(addPlan("C-plan", {kRoom1}));
    CPlanViolationCfg before;
    QVERIFY(serverHasPlan("C-plan", &before));
    m_editor->LoadPlan("C-plan");
    m_editor->ShowOver(m_page);
    for (const ModeSetup &setup : qAsConst(modes))
        apply(setup);
    // Cleared after the setup so that only tips raised by the save are compared.
    journal()->clear();
    QSignalSpy closed(m_editor, &CPlanRuleCfg::SgnCloseAllCfg);
    clickSave();
    // Checked right after the click, before settling: a refused save must not have queued any
    // request.
    QCOMPARE(http()->PendingTaskCount(), 0);
    QVERIFY(settle());
    QCOMPARE(tips(), QStringList{tip});
    QVERIFY(m_editor->isVisible());
    QCOMPARE(closed.count(), 0);
    CPlanViolationCfg after;
    QVERIFY(serverHasPlan("C-plan", &after));
    // The stored plan equals the one read before editing, so the refusal wrote nothing.
    QCOMPARE(after, before);
    // The edits are still there for the operator to complete.
    for (const ModeSetup &setup : qAsConst(modes))
        QVERIFY(m_editor->EditedPunishments().value(RemoveMemberType(setup.mode)).open);
}

void TstRuleEditor::saveCheckGoesToTheField_data()
{
    QTest::addColumn<QList<ModeSetup>>("modes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field"); // the widget that holds the focus; empty: none
    QTest::addColumn<QString>("page");  // the text page shown; empty: not checked
    // Every setup made by this m has a message keyword, so the save stops at a missing text or
    // count and not at missing rules.
    const auto m = [](int mode, QString warning, QString kick, QString times) {
        ModeSetup s;
        s.mode = mode;
        s.warning = warning;
        s.kick = kick;
        s.times = times;
        s.keyword = QStringLiteral("词");
        return s;
    };
    // The operator edits mode 3, looks at mode 1 and saves: the kick text of mode 3 is missing.
    QTest::newRow("kick text from another mode") << QList<ModeSetup>{m(3, "警告", {}, "3"), m(1, {}, {}, {})}
                                                 << 3 << "textEditMsg2" << "page_kick";
    QTest::newRow("kick text, warning page shown") << QList<ModeSetup>{m(3, "警告", {}, "3")} << 3 << "textEditMsg2"
                                                   << "page_kick";
    QTest::newRow("warning text") << QList<ModeSetup>{m(3, {}, "踢", "3"), m(5, {}, {}, {})} << 3 << "textEditMsg"
                                  << "page_warn";
    QTest::newRow("notice") << QList<ModeSetup>{m(2, {}, {}, {}), m(4, "警告", {}, {})} << 2 << "textEditMsg"
                            << "page_warn";
    QTest::newRow("warning count") << QList<ModeSetup>{m(3, "警告", "踢", {}), m(1, {}, {}, {})} << 3
                                   << "lineEditRemoveTimes" << "";
    // No keyword and no texts: mode 5 lacks only rules, and no widget is expected to take the
    // focus.
    ModeSetup bare;
    bare.mode = 5;
    QTest::newRow("rules") << QList<ModeSetup>{bare, m(1, {}, {}, {})} << 5 << "" << "";
}

void TstRuleEditor::saveCheckGoesToTheField()
{
    QFETCH(QList<ModeSetup>, modes);
    QFETCH(int, mode);
    QFETCH(QString, field);
    QFETCH(QString, page);
    QVERIFY(addPlan("G-plan", {kRoom1}));
    m_editor->LoadPlan("G-plan");
    m_editor->ShowOver(m_page);
    // The page must be the active window or QApplication::focusWidget() stays null and the focus
    // checks below cannot pass.
    QApplication::setActiveWindow(m_page);
    for (const ModeSetup &setup : qAsConst(modes))
        apply(setup);
    // Switches the text pages to the warning page when that button is shown, so rows expecting
    // page_kick show the editor turning the page itself.
    if (child<QPushButton>("pbtwarnmsg")->isVisible())
        QTest::mouseClick(child<QPushButton>("pbtwarnmsg"), Qt::LeftButton);
    clickSave();
    QCOMPARE(tips().size(), 1);
    // The editor moves to the mode that failed the check, even when another mode was shown when
    // Save was clicked.
    QCOMPARE(m_editor->CurrentMode(), RemoveMemberType(mode));
    QVERIFY(modeButton(mode)->isChecked());
    if (!page.isEmpty())
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(), page);
    if (field.isEmpty())
        return;
    QWidget *target = child(qPrintable(field));
    // QTRY because the focus can be given through the event loop after the click returns.
    QTRY_VERIFY(QApplication::focusWidget());
    // Focus inside the target also counts, since a message editor may pass focus to an inner
    // child.
    QVERIFY2(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()),
             qPrintable(QApplication::focusWidget()->objectName()));
    // In view inside the editor's scroll area.
    auto *area = child<QScrollArea>("scrollAreaRule");
    // Both rectangles are in viewport coordinates: the target's origin is mapped into the
    // viewport, so any overlap means it is at least partly in view.
    const QRect shown = area->viewport()->rect();
    const QRect place(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
    QVERIFY(shown.intersects(place));
}

void TstRuleEditor::saveReachesTheServerAndTheAnalysis()
{
    QVERIFY(addPlan("S-plan", {kRoom1}));
    m_editor->LoadPlan("S-plan");
    m_editor->ShowOver(m_page);
    // A freshly loaded plan shows mode 1 first.
    QCOMPARE(m_editor->CurrentMode(), OnlyRemove);
    QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);
    // Typed as the operator types: the last one without Return.
    QLineEdit *input = child<CKeywordSettingWidget>("keyWordSetting")->findChild<QLineEdit *>("keywordInput");
    // The message keyword list starts switched off for a new plan, so this click opens it.
    QTest::mouseClick(child<QToolButton>("tbtnKeyWordSwitch"), Qt::LeftButton);
    TypeText(input, "加我微信");
    QTest::keyClick(input, Qt::Key_Return);
    // Left in the input without Return; the stored keywords show it is saved as well, joined by a
    // newline.
    TypeText(input, "代购");
    // Mode 3 takes the flooding rule with its own limit.
    ModeSetup warn;
    warn.mode = NoticeTimesRemove;
    warn.warning = "[昵称]请注意：[原因]";
    warn.kick = "[昵称]已被踢出";
    warn.times = "2";
    // Mode 3 gets no keyword list; its rules come from the long-text and flooding boxes ticked
    // below while mode 3 is shown.
    warn.keywordOpen = false;
    apply(warn);
    // Ticking a kind while mode 3 is current assigns that kind to mode 3, as remove_char_config
    // shows below.
    QTest::mouseClick(child<QCheckBox>("cboxBombGroupChar"), Qt::LeftButton, {}, QPoint(4, 4));
    child<QSpinBox>("sboxCharCount")->setValue(30);
    QTest::mouseClick(child<QCheckBox>("cboxContinueMsg"), Qt::LeftButton, {}, QPoint(4, 4));
    child<QSpinBox>("sboxContinueSeconds")->setValue(5);
    child<QSpinBox>("sboxContinueCount")->setValue(3);

    QSignalSpy closed(m_editor, &CPlanRuleCfg::SgnCloseAllCfg);
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    clickSave();
    // Open until the server answered.
    QVERIFY(m_editor->isVisible());
    QVERIFY(!child<QPushButton>("pbSave")->isEnabled());
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(closed.count(), 1);
    // SgnCloseAllCfg carries one bool, false after this save.
    QCOMPARE(closed.first().first().toBool(), false);
    QVERIFY(!m_editor->isVisible());

    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("S-plan", &stored));
    const PunishmentCfg kick = stored.GetPunishment(OnlyRemove);
    QVERIFY(kick.open && kick.keyword_open);
    QCOMPARE(kick.keywords, QString("加我微信\n代购"));
    const PunishmentCfg warned = stored.GetPunishment(NoticeTimesRemove);
    QVERIFY(warned.open);
    QCOMPARE(warned.warning_time, 2);
    QCOMPARE(warned.warning, warn.warning);
    QCOMPARE(warned.kickwords, warn.kick);
    QCOMPARE(stored.GetViolationRuleCfg().remove_char_config, int(NoticeTimesRemove));
    QCOMPARE(stored.GetViolationRuleCfg().remove_char_num, 30);
    QCOMPARE(stored.GetViolationRuleCfg().continue_config, int(NoticeTimesRemove));
    QCOMPARE(stored.GetViolationRuleCfg().sendSec, 5);
    QCOMPARE(stored.GetViolationRuleCfg().msgCount, 3);

    // The analysis punishes by the saved rules at once.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u1", "代购名牌包"));
    QVERIFY(settle());
    QCOMPARE(journalTexts("DelRoomMember", "member"), QStringList{"wxid_u1"});
    // 31 characters against the stored limit of 30, so mode 3 warns once with its warning text and
    // does not kick.
    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u2", QString(31, QChar(0x4E00))));
    QVERIFY(settle());
    QCOMPARE(journalTexts("SendRoomMsg").size(), 1);
    QVERIFY2(journalTexts("SendRoomMsg").first().contains("请注意"), qPrintable(journalTexts("SendRoomMsg").first()));
}

void TstRuleEditor::failedSaveKeepsTheEdits()
{
    QVERIFY(addPlan("F-plan", {kRoom1}));
    m_editor->LoadPlan("F-plan");
    m_editor->ShowOver(m_page);
    ModeSetup setup;
    setup.mode = OnlyRemove;
    setup.keyword = "保留的词";
    apply(setup);
    // Break is called after the edits and before Save, so only the save request meets the missing
    // server.
    QVERIFY(m_env.Break());
    QSignalSpy closed(m_editor, &CPlanRuleCfg::SgnCloseAllCfg);
    clickSave();
    QVERIFY(settle());
    // Mended straight away so the second save below can reach the server.
    QVERIFY(m_env.Mend());
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_editor->isVisible());
    QVERIFY(child<QPushButton>("pbSave")->isEnabled());
    QCOMPARE(tips().size(), 1);
    QVERIFY(tips().first().startsWith("保存配置信息失败，"));
    // The keyword, the switch and the Save button are all left as they were before the failed
    // request.
    QCOMPARE(child<CKeywordSettingWidget>("keyWordSetting")->Keywords(), QString("保留的词"));
    QVERIFY(modeSwitch(OnlyRemove)->isChecked());
    // The manager's copy of the plan is unchanged by the failed save.
    QVERIFY(!mgr()->GetPlanByName("F-plan").GetPunishment(OnlyRemove).open);

    // The same edits saved once the server is back.
    clickSave();
    QVERIFY(settle());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(mgr()->GetPlanByName("F-plan").GetPunishment(OnlyRemove).keywords, QString("保留的词"));
}

void TstRuleEditor::blacklistSwitchIsStoredAfterTheRules()
{
    QVERIFY(addPlan("B-plan", {kRoom1}));
    m_editor->LoadPlan("B-plan");
    m_editor->ShowOver(m_page);
    // The footer's switch; each mode button has a switch of that name too.
    auto *blackSwitch = child("widgetFooter")->findChild<QToolButton *>("tbtnSwitchState");
    // Off by default because init() reset the global setting.
    QVERIFY(!blackSwitch->isChecked());
    // mode keeps its default 1, so apply() opens mode 1 with one keyword.
    ModeSetup setup;
    setup.keyword = "词";
    apply(setup);
    QTest::mouseClick(blackSwitch, Qt::LeftButton);
    QSignalSpy closed(m_editor, &CPlanRuleCfg::SgnCloseAllCfg);
    clickSave();
    QVERIFY(settle());
    QCOMPARE(closed.count(), 1);
    QVERIFY(mgr()->GetPlanByName("B-plan").GetPunishment(OnlyRemove).open);
    // The blacklist switch is stored in the global setting, not in the plan.
    QCOMPARE(mgr()->GetGlobalSetting().is_insert_black, 1);
    // Opened again, the switch shows the stored setting.
    m_editor->LoadPlan("B-plan");
    QVERIFY(blackSwitch->isChecked());
}

void TstRuleEditor::everyModeOffSavesAndStaysOpen()
{
    // The plan starts with mode 1 open by a keyword, so the editor opens with that switch on.
    QVERIFY(addPlan("O-plan", {kRoom1}, PunishmentMap{{OnlyRemove, keywordPunishment("旧")}}));
    m_editor->LoadPlan("O-plan");
    m_editor->ShowOver(m_page);
    QVERIFY(modeSwitch(OnlyRemove)->isChecked());
    QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);
    QSignalSpy closed(m_editor, &CPlanRuleCfg::SgnCloseAllCfg);
    clickSave();
    QVERIFY(settle());
    // The tip is raised, yet the stored plan below has mode 1 closed: the save still goes through
    // and the editor stays open.
    QCOMPARE(tips(), QStringList{"请先开启任意惩罚方式再保存"});
    QVERIFY(m_editor->isVisible());
    QCOMPARE(closed.count(), 0);
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("O-plan", &stored));
    QVERIFY(!stored.GetPunishment(OnlyRemove).open);
}

void TstRuleEditor::switchToggleChangesItsOwnMode()
{
    QVERIFY(addPlan("T-plan", {kRoom1}, PunishmentMap{{OnlyRemove, keywordPunishment("词")}}));
    m_editor->LoadPlan("T-plan");
    m_editor->ShowOver(m_page);
    QCOMPARE(m_editor->CurrentMode(), OnlyRemove);
    // Edits mode 1's keyword list before another mode's switch is used.
    child<CKeywordSettingWidget>("keyWordSetting")->SetKeywords(0, "词\n新词");
    // Toggling mode 4's switch while mode 1 is edited switches mode 4 on, mode 1 stays on.
    QTest::mouseClick(modeSwitch(OnlyNotice), Qt::LeftButton);
    // EditedPunishments returns the editor's unsaved copy of every mode.
    const PunishmentMap edited = m_editor->EditedPunishments();
    QVERIFY(edited.value(OnlyNotice).open);
    QVERIFY(edited.value(OnlyRemove).open);
    // Mode 1's edits were kept when the editor moved on.
    QCOMPARE(edited.value(OnlyRemove).keywords, QString("词\n新词"));
    // And switching mode 1 off while mode 4 is shown leaves mode 4 on.
    QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);
    QVERIFY(!m_editor->EditedPunishments().value(OnlyRemove).open);
    QVERIFY(m_editor->EditedPunishments().value(OnlyNotice).open);
}

void TstRuleEditor::violationKindBelongsToOneMode()
{
    ViolationRuleCfg rule;
    // Assigns the QR-code kind and the long-message kind to mode 1; 7 is the long-message limit
    // shown in sboxRowCount.
    rule.qr_code_config = OnlyRemove;
    rule.remove_msg_config = OnlyRemove;
    rule.raw_msg_config = 7;
    QVERIFY(addPlan("K-plan", {kRoom1}, PunishmentMap{{OnlyRemove, keywordPunishment("词")}}, rule));
    m_editor->LoadPlan("K-plan");
    m_editor->ShowOver(m_page);
    QVERIFY(child<QCheckBox>("cboxBarcode")->isChecked());
    QCOMPARE(child<QSpinBox>("sboxRowCount")->value(), 7);
    // Unticking the long-message box keeps its limit.
    QTest::mouseClick(child<QCheckBox>("cboxBombGroupRow"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(modeButton(OnlyNotice), Qt::LeftButton);
    QVERIFY(!child<QCheckBox>("cboxBarcode")->isChecked());
    // The QR-code kind still belongs to mode 1, so mode 4 shows its box unticked with the note
    // that another mode holds it; the freed long-message kind shows no note.
    QVERIFY(child<QLabel>("labelBarcodeOther")->isVisible());
    QVERIFY(!child<QLabel>("labelBombGroupRowOther")->isVisible());
    // Ticking it in mode 4 moves the kind to mode 4, so the note goes away there and appears in
    // mode 1 instead.
    QTest::mouseClick(child<QCheckBox>("cboxBarcode"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!child<QLabel>("labelBarcodeOther")->isVisible());
    QTest::mouseClick(modeButton(OnlyRemove), Qt::LeftButton);
    QVERIFY(!child<QCheckBox>("cboxBarcode")->isChecked());
    QVERIFY(child<QLabel>("labelBarcodeOther")->isVisible());
    // The limit survives both the untick and the move between modes.
    QCOMPARE(child<QSpinBox>("sboxRowCount")->value(), 7);
    // Link and mini-program boxes offer their white lists while ticked.
    QVERIFY(!child<QPushButton>("pBUrlShareSetting")->isVisible());
    QTest::mouseClick(child<QCheckBox>("cboxUrlShare"), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(child<QPushButton>("pBUrlShareSetting")->isVisible());
    QSignalSpy whiteList(m_editor, &CPlanRuleCfg::SgnWhiteListClicked);
    int shownPage = -1;
    // Queued before the click because the click opens a modal dialog and does not return until it
    // closes; the timer reads the page and rejects the dialog.
    QTimer::singleShot(50, [&shownPage]() {
        auto *dialog = qobject_cast<CGlobalSettingPage *>(QApplication::activeModalWidget());
        if (dialog) {
            shownPage = dialog->Page();
            dialog->reject();
        }
    });
    QTest::mouseClick(child<QPushButton>("pBUrlShareSetting"), Qt::LeftButton);
    // The dialog opened at page 1, and the signal carried the plan name and the same page number.
    QCOMPARE(shownPage, 1);
    QCOMPARE(whiteList.count(), 1);
    QCOMPARE(whiteList.first().at(0).toString(), QString("K-plan"));
    QCOMPARE(whiteList.first().at(1).toInt(), 1);
}

void TstRuleEditor::fileKindIsSavedAndRecorded()
{
    QVERIFY(addPlan("File-plan", {kRoom1}));
    m_editor->LoadPlan("File-plan");
    m_editor->ShowOver(m_page);
    // Mode 5 is shown and switched on before the file box is ticked, so the kind belongs to mode
    // 5.
    QTest::mouseClick(modeButton(OnlyAddList), Qt::LeftButton);
    QTest::mouseClick(modeSwitch(OnlyAddList), Qt::LeftButton);
    QCheckBox *file = child<QCheckBox>("cboxFile");
    QVERIFY(file->isVisible());
    QCOMPARE(file->text(), QStringLiteral("踢发文件"));
    QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(4, 4));
    clickSave();
    QVERIFY(settle());
    QVERIFY(tips().isEmpty());
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("File-plan", &stored));
    // file_config holds the mode that owns the kind.
    QCOMPARE(stored.GetViolationRuleCfg().file_config, int(OnlyAddList));

    // Another mode sees the kind taken.
    m_editor->LoadPlan("File-plan");
    m_editor->ShowOver(m_page);
    QTest::mouseClick(modeButton(OnlyRemove), Qt::LeftButton);
    QVERIFY(!file->isChecked());
    QVERIFY(child<QLabel>("labelFileOther")->isVisible());

    // A file posted in the room is recorded under its own reason.
    const QString xml = QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\"><title>价目表.xlsx</title><type>6</type>"
                                       "<appattach><totallen>8939</totallen></appattach></appmsg></msg>");
    // A raw file message built by the simulated platform is passed to the manager as if it came
    // from the host.
    mgr()->OnRecvRoomMsg(receive([&](CSimPlatform *p) { return p->receiveRaw(kRoom1, "wxid_u1", 49, xml); }));
    QVERIFY(settle());
    QList<ViolationRecord> records;
    // Records for this plan and room are read from the server, where the analysis wrote them.
    http()->GetViolationRecordList(QString::number(stored.GetPlanId()), kRoom1, QString(), 0, 0, QString(), 0, 15,
                                   [&](int, const QList<ViolationRecord> &list, int, int, const QString &) {
                                       records = list;
                                   });
    QVERIFY(HttpWait::Idle(http()));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().wxid, QStringLiteral("wxid_u1"));
    QCOMPARE(records.first().violation_reason, QStringLiteral("发文件"));
    // Mode 5 only records: no member is removed.
    QVERIFY(journalTexts("DelRoomMember", "member").isEmpty());
}

void TstRuleEditor::warningCountField_data()
{
    // typed is what the operator types into the count field; kept is the text the field ends with.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("one digit") << "3" << "3";
    QTest::newRow("nine digits") << "999999999" << "999999999";
    // Nine digits at most: the tenth digit is refused, so "1234567890" keeps "123456789".
    QTest::newRow("ten digits") << "1234567890" << "123456789";
    QTest::newRow("leading zero") << "05" << "5";
    // Letters are refused, so of "a1b" only "1" is kept.
    QTest::newRow("letters") << "a1b" << "1";
}

void TstRuleEditor::warningCountField()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(addPlan("N-plan", {kRoom1}));
    m_editor->LoadPlan("N-plan");
    m_editor->ShowOver(m_page);
    QTest::mouseClick(modeButton(NoticeTimesRemove), Qt::LeftButton);
    auto *field = child<QLineEdit>("lineEditRemoveTimes");
    QVERIFY(field->isVisible());
    field->clear();
    TypeText(field, typed);
    QCOMPARE(field->text(), kept);
    // Whatever is kept is acceptable input for the field's validator.
    QVERIFY(field->hasAcceptableInput());
}

void TstRuleEditor::duplicateKeywordIsRefusedWithATip()
{
    QVERIFY(addPlan("D-plan", {kRoom1}, PunishmentMap{{OnlyRemove, keywordPunishment("广告")}}));
    m_editor->LoadPlan("D-plan");
    m_editor->ShowOver(m_page);
    // The nickname list, switched on by tbtnNickSwitch before typing.
    auto *list = child<CKeywordSettingWidget>("nickKeyWordSetting");
    QTest::mouseClick(child<QToolButton>("tbtnNickSwitch"), Qt::LeftButton);
    QLineEdit *input = list->findChild<QLineEdit *>("keywordInput");
    TypeText(input, "客服");
    QTest::keyClick(input, Qt::Key_Return);
    TypeText(input, "客服");
    QTest::keyClick(input, Qt::Key_Return);
    // The second "客服" is refused: the list still holds one entry and one tip names the duplicate.
    QCOMPARE(list->Keywords(), QString("客服"));
    QCOMPARE(tips(), QStringList{"昵称关键字“客服”已存在"});
    auto *messages = child<CKeywordSettingWidget>("keyWordSetting");
    QLineEdit *messageInput = messages->findChild<QLineEdit *>("keywordInput");
    // The message list already holds "广告" from the plan, so this first typing is refused as well.
    TypeText(messageInput, "广告");
    QTest::keyClick(messageInput, Qt::Key_Return);
    // last() because tips() still holds the nickname tip from above.
    QCOMPARE(tips().last(), QString("消息关键字“广告”已存在"));
    // The placeholder names the limit that is enforced.
    QVERIFY(messageInput->placeholderText().contains("20字节"));
}

void TstRuleEditor::keywordBoxLooksAsItWorks()
{
    QVERIFY(addPlan("Look-plan", {kRoom1}));
    m_editor->LoadPlan("Look-plan");
    m_editor->ShowOver(m_page);
    auto *list = child<CKeywordSettingWidget>("keyWordSetting");
    QWidget *area = list->findChild<QWidget *>("frameKeyArea");
    QLabel *count = list->findChild<QLabel *>("labelCount");
    QLineEdit *input = list->findChild<QLineEdit *>("keywordInput");
    const auto background = [area]() {
        // Samples the grabbed area at its horizontal middle, 4 pixels above the bottom; for a 200
        // by 80 area that is pixel (100, 76).
        const QImage image = area->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 4).name();
    };
    // A new plan opens with the message keyword list switched off, disabled and with the lighter
    // grey background.
    QVERIFY(!child<QToolButton>("tbtnKeyWordSwitch")->isChecked());
    QVERIFY(!list->isEnabled());
    QCOMPARE(background(), QStringLiteral("#f5f5f5"));
    QCOMPARE(count->text(), QStringLiteral("已添加0/500个"));

    QTest::mouseClick(child<QToolButton>("tbtnKeyWordSwitch"), Qt::LeftButton);
    QVERIFY(list->isEnabled());
    QCOMPARE(background(), QStringLiteral("#ffffff"));
    // A click low in the box reaches the input.
    QWidget *page = list->findChild<QWidget *>("keywordTagPage");
    // Clicked 6 pixels above the bottom of the tag page, away from the input itself, and the input
    // must take the focus.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, page->height() - 6));
    QTRY_VERIFY(input->hasFocus());
    TypeText(input, "加微信");
    QTest::keyClick(input, Qt::Key_Return);
    // The count rises from 0 to 1 of 500 after one keyword is added with Return.
    QCOMPARE(count->text(), QStringLiteral("已添加1/500个"));
    // The hint is shown whole while the box has room for it.
    QVERIFY(input->width() >= input->fontMetrics().horizontalAdvance(input->placeholderText()) + 8);
}

void TstRuleEditor::blacklistLinkAsksFirst()
{
    QVERIFY(addPlan("L-plan", {kRoom1}));
    m_editor->LoadPlan("L-plan");
    m_editor->ShowOver(m_page);
    const auto answer = [](bool yes) {
        // Queued before the click because the click opens a modal box that blocks until answered;
        // Return accepts and Escape declines.
        QTimer::singleShot(50, [yes]() {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString("是否前往“黑名单”模块设置"));
            QTest::keyClick(box, yes ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    answer(false);
    QTest::mouseClick(child<QPushButton>("pBBlack"), Qt::LeftButton);
    // Declining opens nothing: no PluginDoWork call reaches the host.
    QVERIFY(journal()->entries("PluginDoWork").isEmpty());
    answer(true);
    QTest::mouseClick(child<QPushButton>("pBBlack"), Qt::LeftButton);
    // Accepting asks the host once to open the blacklist module.
    QCOMPARE(journalTexts("PluginDoWork", "target"), QStringList{"KPBlackUserManager"});
}

// The trial switch, the warning window and the picture-text switch are shown from the plan,
// saved with the rules, and switched back off just as well (a stored option is sent again when it
// returns to 0).
void TstRuleEditor::planOptionsShownAndSaved()
{
    QVERIFY(addPlan("T-plan", {kRoom1}));
    // The widgets are looked up once; each later LoadPlan refills the same widgets.
    auto *trial = child<QCheckBox>("cbTrial");
    auto *days = child<QSpinBox>("spinWarningDays");
    auto *ocr = child<QToolButton>("tbtnOcr");
    QCOMPARE(child<QLabel>("labelOcr")->text(), QStringLiteral("识别图片中的文字（按消息关键词处理）"));
    const struct
    {
        bool trial;
        int days;
        bool ocr;
    } steps[] = {{true, 7, true}, {false, 0, false}};
    for (const auto &step : steps) {
        m_editor->LoadPlan("T-plan");
        m_editor->ShowOver(m_page);
        // Only on the first pass: mode 1 is opened with the QR-code rule so that the save is
        // accepted; on the second pass the stored mode is already open.
        if (!modeSwitch(OnlyRemove)->isChecked()) {
            QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);
            QTest::mouseClick(child<QCheckBox>("cboxBarcode"), Qt::LeftButton, {}, QPoint(4, 4));
        }
        // Before the clicks each widget shows the state opposite to this pass's target, e.g. the
        // first pass sees the days field at 0 shown as its special text.
        QCOMPARE(trial->isChecked(), !step.trial);
        QCOMPARE(days->text(), step.trial ? QStringLiteral("永久") : QStringLiteral("7 天"));
        QCOMPARE(ocr->isChecked(), !step.ocr);
        if (trial->isChecked() != step.trial)
            QTest::mouseClick(trial, Qt::LeftButton, {}, QPoint(4, trial->height() / 2));
        days->setValue(step.days);
        // Clicked on every pass because the OCR state always differs from the target, as checked
        // above.
        QTest::mouseClick(ocr, Qt::LeftButton);
        QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
        clickSave();
        QVERIFY(settle());
        QCOMPARE(saved.count(), 1);
        CPlanViolationCfg stored;
        QVERIFY(serverHasPlan("T-plan", &stored));
        QCOMPARE(stored.GetOptions().IsTrial(), step.trial);
        QCOMPARE(stored.GetOptions().warning_days, step.days);
        QCOMPARE(stored.GetOptions().IsOcrOn(), step.ocr);
        // The manager's cached plan is updated too, not just the server copy.
        QCOMPARE(mgr()->GetPlanByName("T-plan").GetOptions().warning_days, step.days);
        QCOMPARE(mgr()->GetPlanByName("T-plan").GetOptions().IsOcrOn(), step.ocr);
    }
}

// A plan made here starts with the strictest switch on; the newcomer and join-wave groups are
// checked before the save (a wave of one, a mode that is not open) and stored with the rules.
void TstRuleEditor::arrivalOptionsCheckedAndSaved()
{
    QVERIFY(addPlan("N-plan", {kRoom1}));
    m_editor->LoadPlan("N-plan");
    m_editor->ShowOver(m_page);
    // Mode 1 is opened with the QR-code rule so that only the arrival groups can refuse the save.
    QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>("cboxBarcode"), Qt::LeftButton, {}, QPoint(4, 4));
    auto *strictest = child<QToolButton>("tbtnStrictest");
    auto *hours = child<QSpinBox>("spinNewcomerHours");
    auto *mode = child<QComboBox>("comboNewcomerMode");
    auto *count = child<QSpinBox>("spinJoinWaveCount");
    auto *seconds = child<QSpinBox>("spinJoinWaveSecs");
    QVERIFY(strictest->isChecked());
    // Both spin boxes show their special text at 0, meaning the group is off.
    QCOMPARE(hours->text(), QStringLiteral("关闭"));
    QCOMPARE(count->text(), QStringLiteral("关闭"));

    const struct
    {
        int hours;
        int mode; // combo row
        int count;
        QString tip;
    } refused[] = {{0, 0, 1, "入群潮人数至少为2人，设为0则关闭"},
                   {12, 2, 0, "新成员管控的处罚方式“警告N次后踢人”未开启，请开启后再保存"}};
    for (const auto &step : refused) {
        hours->setValue(step.hours);
        mode->setCurrentIndex(step.mode);
        count->setValue(step.count);
        // Cleared on each pass so that tips() holds only this save's tip.
        journal()->clear();
        clickSave();
        QVERIFY(settle());
        QCOMPARE(tips(), QStringList{step.tip});
        QVERIFY(m_editor->isVisible());
    }

    hours->setValue(12);
    // Combo row 0 is stored as OnlyRemove, as the check on newcomer_mode shows.
    mode->setCurrentIndex(0);
    count->setValue(5);
    seconds->setValue(30);
    // Switches the strictest option off, which is stored as 0.
    QTest::mouseClick(strictest, Qt::LeftButton);
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    clickSave();
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("N-plan", &stored));
    const PlanOptions options = stored.GetOptions();
    QCOMPARE(options.strictest, 0);
    QCOMPARE(options.newcomer_hours, 12);
    QCOMPARE(options.newcomer_mode, int(OnlyRemove));
    QCOMPARE(options.join_wave_count, 5);
    QCOMPARE(options.join_wave_s, 30);
    // The manager's cached options equal the stored ones as a whole.
    QVERIFY(mgr()->GetPlanByName("N-plan").GetOptions() == options);
}

// The cross-room group: its mode must be open (and then is a rule of that mode, so the mode needs
// no other); the values are saved with the plan, shown again, and switched off as count 0.
void TstRuleEditor::crossRoomGroupValidatedAndSaved()
{
    QVERIFY(addPlan("X-plan", {kRoom1}));
    m_editor->LoadPlan("X-plan");
    m_editor->ShowOver(m_page);
    auto *on = child<QCheckBox>("cbCrossRoom");
    auto *rooms = child<QSpinBox>("spinCrossRoomCount");
    auto *seconds = child<QSpinBox>("spinCrossRoomSeconds");
    auto *mode = child<QComboBox>("comboCrossRoomMode");
    QVERIFY(!on->isChecked());
    QVERIFY(!rooms->isEnabled());
    // Clicked at the left edge, half way down, and the count and seconds fields become enabled.
    QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(4, on->height() / 2));
    QVERIFY(rooms->isEnabled());
    // The minima keep the group meaningful: at least 2 rooms and at least 1 second.
    QCOMPARE(rooms->minimum(), 2);
    QCOMPARE(seconds->minimum(), 1);
    rooms->setValue(2);
    seconds->setValue(60);
    // Chosen by the mode stored as item data, not by row, so the test does not depend on the
    // combo's order.
    mode->setCurrentIndex(mode->findData(int(RemoveAndNotice)));
    if (!modeSwitch(OnlyRemove)->isChecked())
        QTest::mouseClick(modeSwitch(OnlyRemove), Qt::LeftButton);

    // Mode 2 is closed: refused, and the editor shows that mode.
    journal()->clear();
    clickSave();
    QVERIFY(settle());
    QCOMPARE(tips(), QStringList{"跨群重复发送已开启，请先开启所选的处罚方式再保存"});
    // After the refusal the editor shows the mode the group points at.
    QCOMPARE(m_editor->CurrentMode(), RemoveAndNotice);

    // Mode 1 is open and has no rule but this one: saved.
    mode->setCurrentIndex(mode->findData(int(OnlyRemove)));
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    clickSave();
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("X-plan", &stored));
    QCOMPARE(stored.GetOptions().cross_room_count, 2);
    QCOMPARE(stored.GetOptions().cross_room_s, 60);
    QCOMPARE(stored.GetOptions().cross_room_mode, int(OnlyRemove));
    QVERIFY(mgr()->GetPlanByName("X-plan").GetOptions().IsCrossRoomOn());

    m_editor->LoadPlan("X-plan");
    m_editor->ShowOver(m_page);
    QVERIFY(on->isChecked());
    QCOMPARE(rooms->text(), QStringLiteral("2 个群"));
    QCOMPARE(seconds->text(), QStringLiteral("60 秒内"));
    QCOMPARE(mode->currentText(), RemoveMode::DisplayName(OnlyRemove));
    // Unticking the group would leave mode 1 without any rule, so the QR-code box is ticked before
    // saving.
    QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(4, on->height() / 2));
    QTest::mouseClick(child<QCheckBox>("cboxBarcode"), Qt::LeftButton, {}, QPoint(4, 4));
    clickSave();
    QVERIFY(settle());
    QCOMPARE(saved.count(), 2);
    QVERIFY(serverHasPlan("X-plan", &stored));
    // A count of 0 is how the group is stored as off.
    QCOMPARE(stored.GetOptions().cross_room_count, 0);
    QVERIFY(!mgr()->GetPlanByName("X-plan").GetOptions().IsCrossRoomOn());
}

void TstRuleEditor::wizardFinishSavesRulesThenRooms()
{
    // The plan exists on the server with no rooms and no punishments when the wizard starts.
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    wizard.Start("W-plan");
    // The chosen rooms are only held by the wizard; the stored list shows them only after Save.
    wizard.OnRoomsChosen({kRoom1, kRoom2});
    wizard.ShowRuleStep(m_page);
    QVERIFY(m_editor->isVisible());
    // The Back button is shown only while the editor serves the wizard; once the wizard ends it is
    // hidden.
    QVERIFY(child<QPushButton>("pBBack")->isVisible());
    ModeSetup setup;
    setup.keyword = "广告";
    apply(setup);
    QSignalSpy finished(&wizard, &CNewPlanWizard::SgnFinished);
    QSignalSpy rules(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    QSignalSpy rooms(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed);
    clickSave();
    QVERIFY(settle());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rules.count(), 1);
    QCOMPARE(rooms.count(), 1);
    QVERIFY(!wizard.IsActive());
    QVERIFY(!m_editor->IsWizardMode());
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("W-plan", &stored));
    QCOMPARE(stored.GetRoomList(), (QStringList{kRoom1, kRoom2}));
    QVERIFY(stored.GetPunishment(OnlyRemove).open);
    // A keyword message in the second chosen room removes its sender, so the rooms and the rules
    // are both live.
    mgr()->OnRecvRoomMsg(text(kRoom2, "wxid_u3", "广告"));
    QVERIFY(settle());
    QCOMPARE(journalTexts("DelRoomMember", "member"), QStringList{"wxid_u3"});
}

// The rules were stored but the rooms were not: the wizard ends, hands the rooms back for the
// page to offer again, and the plan with its rules stays.
void TstRuleEditor::wizardRoomsRefusedHandsTheRoomsBack()
{
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    wizard.Start("W-plan");
    wizard.OnRoomsChosen({kRoom1, kRoom2});
    wizard.ShowRuleStep(m_page);
    ModeSetup setup;
    setup.keyword = "广告";
    apply(setup);
    QSignalSpy notSaved(&wizard, &CNewPlanWizard::SgnRoomsNotSaved);
    QSignalSpy finished(&wizard, &CNewPlanWizard::SgnFinished);
    // The server cannot be made to refuse the rooms right after it stored the rules: the refusal
    // is reported as the manager reports one, while the real rooms request is in flight.
    const QMetaObject::Connection refuse = connect(m_editor, &CPlanRuleCfg::SgnCloseAllCfg, this, [] {
        emit mgr()->SgnModifyPlanRoomsFailed(QStringLiteral("W-plan"), QStringLiteral("refused"));
    });
    clickSave();
    QVERIFY(settle());
    // Disconnected so that no later close in this test reports a second failure.
    disconnect(refuse);
    QCOMPARE(notSaved.count(), 1);
    QCOMPARE(notSaved.first().at(0).toString(), QStringLiteral("W-plan"));
    // The failure hands back both rooms chosen in the first step, in order.
    QCOMPARE(notSaved.first().at(1).toStringList(), (QStringList{kRoom1, kRoom2}));
    QCOMPARE(finished.count(), 0); // the late answer of the real request finishes nothing
    QVERIFY(!wizard.IsActive());
    QVERIFY(!m_editor->isVisible());
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("W-plan", &stored));
    QVERIFY(stored.GetPunishment(OnlyRemove).open);
}

void TstRuleEditor::wizardBackReticksTheRooms()
{
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    wizard.Start("W-plan");
    wizard.OnRoomsChosen({kRoom3});
    wizard.ShowRuleStep(m_page);
    QSignalSpy roomStep(&wizard, &CNewPlanWizard::SgnShowRoomStep);
    // Back hides the editor and asks for the room step again with the rooms chosen before, so the
    // page can tick them again.
    QTest::mouseClick(child<QPushButton>("pBBack"), Qt::LeftButton);
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(roomStep.count(), 1);
    QCOMPARE(roomStep.first().at(0).toString(), QString("W-plan"));
    QCOMPARE(roomStep.first().at(1).toStringList(), QStringList{kRoom3});
    QCOMPARE(wizard.CurrentStep(), CNewPlanWizard::RoomStep);
    // Next again with other rooms: the second step shows the plan afresh and finishes.
    wizard.OnRoomsChosen({kRoom1});
    wizard.ShowRuleStep(m_page);
    ModeSetup setup;
    setup.keyword = "词";
    apply(setup);
    clickSave();
    QVERIFY(settle());
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("W-plan", &stored));
    QCOMPARE(stored.GetRoomList(), QStringList{kRoom1});
}

// The rules were stored, the blacklist switch was not, and the operator closes: the plan is
// made, so its rooms are stored and the wizard ends; a later save of the plan writes no rooms.
void TstRuleEditor::wizardSwitchRefusedThenCloseStoresTheRooms()
{
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    QSignalSpy finished(&wizard, &CNewPlanWizard::SgnFinished);
    QSignalSpy cancelled(&wizard, &CNewPlanWizard::SgnCancelled);
    wizard.Start("W-plan");
    wizard.OnRoomsChosen({kRoom1, kRoom2});
    wizard.ShowRuleStep(m_page);
    ModeSetup setup;
    setup.keyword = "广告";
    apply(setup);
    QTest::mouseClick(child("widgetFooter")->findChild<QToolButton *>("tbtnSwitchState"), Qt::LeftButton);
    // The server goes away between the rules and the switch: the editor's answer to the stored
    // rules runs after this test's, which breaks the connection first.
    disconnect(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, m_editor, nullptr);
    // Connected before the editor's slot below, so the break happens before the editor sends the
    // blacklist switch.
    const auto brk = connect(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed, this, [this] { m_env.Break(); });
    // Reconnected after brk: Qt calls slots in the order they were connected, so the editor now
    // answers after the break.
    connect(mgr(), SIGNAL(SgnSaveViolationRuleCfgSucceed()), m_editor, SLOT(onRulesSaved()));
    clickSave();
    QVERIFY(settle());
    disconnect(brk);
    QVERIFY(m_env.Mend());
    QVERIFY(m_editor->isVisible());
    // The blacklist switch was refused, while the rules of mode 1 are stored.
    QCOMPARE(mgr()->GetGlobalSetting().is_insert_black, 0);
    QVERIFY(mgr()->GetPlanByName("W-plan").GetPunishment(OnlyRemove).open);
    // The plan is made: no way back to the first step.
    QVERIFY(!child<QPushButton>("pBBack")->isEnabled());

    // Closing after the rules are stored ends the wizard as finished, not cancelled, and stores
    // the chosen rooms.
    QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(!m_editor->isVisible());
    QVERIFY(!wizard.IsActive());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(cancelled.count(), 0);
    CPlanViolationCfg stored;
    QVERIFY(serverHasPlan("W-plan", &stored));
    QCOMPARE(stored.GetRoomList(), (QStringList{kRoom1, kRoom2}));

    // The rooms change elsewhere; a later save of the plan's rules leaves them as they are.
    mgr()->SetRoomListToPlanByPlanName("W-plan", {kRoom3}, true);
    QVERIFY(settle());
    m_editor->LoadPlan("W-plan");
    m_editor->ShowOver(m_page);
    QSignalSpy rooms(mgr(), &CAdvanceChatRoomMgr::SgnModifyPlanRoomsSucceed);
    clickSave();
    QVERIFY(settle());
    // A plain save of the plan's rules sends no room request, so the room list stays as set above.
    QCOMPARE(rooms.count(), 0);
    QVERIFY(serverHasPlan("W-plan", &stored));
    QCOMPARE(stored.GetRoomList(), QStringList{kRoom3});
}

void TstRuleEditor::wizardWaysOut_data()
{
    // way names how the wizard is left; deleted is whether the half-made plan must be gone
    // afterwards.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("close the rule step") << "close" << true;
    QTest::newRow("Esc on the rule step") << "esc" << true;
    QTest::newRow("back then close the room step") << "back-close" << true;
    QTest::newRow("close the room step") << "room-close" << true;
    // Choosing another plan and logging out end the wizard without deleting its plan.
    QTest::newRow("another plan chosen") << "other-plan" << false;
    QTest::newRow("logout") << "logout" << false;
    QTest::newRow("failed save then close") << "failed-save-close" << true;
}

void TstRuleEditor::wizardWaysOut()
{
    QFETCH(QString, way);
    QFETCH(bool, deleted);
    // A finished plan that must survive every way out.
    QVERIFY(addPlan("E-plan", {kRoom2}, PunishmentMap{{OnlyRemove, keywordPunishment("词")}}));
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    QSignalSpy cancelled(&wizard, &CNewPlanWizard::SgnCancelled);
    wizard.Start("W-plan");
    wizard.OnRoomsChosen({kRoom1});
    // For room-close the rule step is never shown: the wizard is left from its first step.
    if (way != "room-close")
        wizard.ShowRuleStep(m_page);

    if (way == "close") {
        QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    } else if (way == "esc") {
        QTest::keyClick(m_editor, Qt::Key_Escape);
    } else if (way == "back-close") {
        QTest::mouseClick(child<QPushButton>("pBBack"), Qt::LeftButton);
        // The page reports that the room step was closed after Back returned to it.
        wizard.OnRoomStepClosed();
    } else if (way == "room-close") {
        wizard.OnRoomStepClosed();
    } else if (way == "other-plan") {
        // The wizard is told another plan was chosen, and then the editor is closed.
        wizard.OnPlanChosen("E-plan");
        QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    } else if (way == "logout") {
        // Clear is called as on logout, before the editor is closed.
        wizard.Clear();
        QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    } else if (way == "failed-save-close") {
        ModeSetup setup;
        setup.keyword = "词";
        apply(setup);
        // The save fails with the server broken, the editor stays open, and closing it then still
        // deletes the plan.
        QVERIFY(m_env.Break());
        clickSave();
        QVERIFY(settle());
        QVERIFY(m_env.Mend());
        QVERIFY(m_editor->isVisible());
        QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    }
    QVERIFY(settle());
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(serverHasPlan("W-plan"), !deleted);
    // SgnCancelled is emitted once exactly when the plan is deleted.
    QCOMPARE(cancelled.count(), deleted ? 1 : 0);
    QVERIFY(serverHasPlan("E-plan"));
    QVERIFY(!wizard.IsActive());

    // Afterwards the editor, opened for either plan and closed, deletes nothing.
    for (const QString &plan : {QString("E-plan"), QString("W-plan")}) {
        // A plan deleted by this row is skipped.
        if (!mgr()->GetAllPlans().contains(plan))
            continue;
        m_editor->LoadPlan(plan);
        m_editor->ShowOver(m_page);
        // With the wizard ended, the editor shows no Back button for any plan.
        QVERIFY(!child<QPushButton>("pBBack")->isVisible());
        QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
        // A stray room-step close after the wizard ended must not delete anything either.
        wizard.OnRoomStepClosed();
        QVERIFY(settle());
        QVERIFY(serverHasPlan(plan));
    }
}

void TstRuleEditor::closingAnExistingPlanDeletesNothing()
{
    QVERIFY(addPlan("E-plan", {kRoom2}, PunishmentMap{{OnlyRemove, keywordPunishment("词")}}));
    QVERIFY(addEmptyPlan("W-plan", {}));
    CNewPlanWizard wizard(m_editor);
    // Counts any delete request the editor makes while an existing plan is shown.
    QSignalSpy deleteAsked(m_editor, &CPlanRuleCfg::SgnDeletePlan);
    // A wizard started for W-plan, then the operator chose E-plan and opened its rules.
    wizard.Start("W-plan");
    // Choosing another plan ends the wizard before the editor opens that plan.
    wizard.OnPlanChosen("E-plan");
    QVERIFY(!wizard.IsActive());
    m_editor->LoadPlan("E-plan");
    m_editor->ShowOver(m_page);
    QTest::mouseClick(child<QPushButton>("pbtnClose"), Qt::LeftButton);
    wizard.OnRoomStepClosed();
    QVERIFY(settle());
    QCOMPARE(deleteAsked.count(), 0);
    QVERIFY(serverHasPlan("E-plan"));
    QVERIFY(serverHasPlan("W-plan"));
    // A delete request for a plan that is not the wizard's pending one is ignored.
    wizard.Start("W-plan");
    wizard.OnRoomsChosen({kRoom1});
    wizard.ShowRuleStep(m_page);
    // A delete request for E-plan while the wizard is pending W-plan is ignored: E-plan stays and
    // the wizard stays active.
    emit m_editor->SgnDeletePlan("E-plan");
    QVERIFY(settle());
    QVERIFY(serverHasPlan("E-plan"));
    QVERIFY(wizard.IsActive());
}

// Builds main() for the test object; with QtWidgets in use it creates a QApplication, which the
// widget tests need.
QTEST_MAIN(TstRuleEditor)
#include "tst_ruleeditor.moc"
