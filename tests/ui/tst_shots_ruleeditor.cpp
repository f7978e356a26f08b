// Pictures of the rule editor: every punishment mode's page, the wizard's second step and the plan options.
#include "../advance/mgrfixture.h"
#include "screenshot.h"

#include "host/widgets/arrowwidget.h"
#include "host/widgets/texteditmsg.h"
#include "ui/advance/keywordsettingwidget.h"
#include "ui/advance/newplanwizard.h"
#include "ui/advance/planrulecfg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace MgrFixture;

// Screenshot tests of a single CPlanRuleCfg that initTestCase builds and every slot reuses. Each
// slot loads a plan into it, shows it over m_page and clicks pbtnClose at the end, so the next
// slot starts from a closed editor.
class TstShotsRuleEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void modePages_data();
    void modePages();
    void wizardStep();
    void planOptionGroups();
    void crossRoomGroup();

private:
    CMgrEnv m_env;
    // White host, 1100 by 760, that the editor is shown over and that the full-page pictures are
    // taken of. It owns m_editor.
    QWidget *m_page = nullptr;
    CPlanRuleCfg *m_editor = nullptr;
};

void TstShotsRuleEditor::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    // InitCfg and the settle after it run before addPlan, so the plan goes into a manager that has
    // already loaded its configuration.
    mgr()->InitCfg();
    QVERIFY(settle());

    // One keyword punishment per mode, each with its own notice texts, so every mode page shows
    // filled fields. The kick one also turns on nickname matching with two names. For the warn one
    // the trailing 3 is passed with the second text.
    PunishmentCfg kick = keywordPunishment("加我微信\n代购\n兼职刷单\n免费领取\n低价出售\n私聊有惊喜");
    kick.nickname_open = true;
    kick.nicknames = "客服\n官方";
    PunishmentCfg notice = keywordPunishment("广告", "[昵称]因[原因]已被移出本群，请大家文明交流。");
    PunishmentCfg warn = keywordPunishment("外链", "[昵称]请注意：[原因]，再犯将被移出群聊。", "[昵称]多次违规，已被移出群聊。", 3);
    PunishmentCfg warnOnly = keywordPunishment("刷屏", "[昵称]请勿[原因]，谢谢配合。");
    PunishmentCfg record = keywordPunishment("骂人");
    // The per-content settings mix the modes so the rule page shows several different choices.
    // remove_char_num is 300, and the sendSec and msgCount pair is 5 and 8.
    ViolationRuleCfg rule;
    rule.qr_code_config = OnlyRemove;
    rule.share_card_config = OnlyRemove;
    rule.share_url_config = NoticeTimesRemove;
    rule.video_config = OnlyNotice;
    rule.remove_char_config = NoticeTimesRemove;
    rule.remove_char_num = 300;
    rule.continue_config = RemoveAndNotice;
    rule.sendSec = 5;
    rule.msgCount = 8;
    QVERIFY(addPlan("周末读书会", {kRoom1},
                    PunishmentMap{{OnlyRemove, kick}, {RemoveAndNotice, notice}, {NoticeTimesRemove, warn},
                                  {OnlyNotice, warnOnly}, {OnlyAddList, record}},
                    rule));
    m_page = new QWidget;
    // The object name lets the ID selector in the style sheet paint only this widget white,
    // leaving its children alone.
    m_page->setObjectName("page");
    m_page->setStyleSheet("QWidget#page { background: #FFFFFF; }");
    m_page->resize(1100, 760);
    m_editor = new CPlanRuleCfg(m_page);
    m_page->show();
}

void TstShotsRuleEditor::cleanupTestCase()
{
    // Deleting the page also deletes m_editor, its child. This happens before the two managers are
    // released, and settle runs the events that the teardown posted.
    delete m_page;
    settle();
    CAdvanceChatRoomMgr::Release();
    RoomRemoveMemberHttpMgr::Release();
}

void TstShotsRuleEditor::modePages_data()
{
    QTest::addColumn<int>("mode");
    // Produces rows "mode 1" to "mode 5". Each value picks the button modeButton1 to modeButton5.
    for (int mode = 1; mode <= 5; ++mode)
        QTest::newRow(qPrintable(QString("mode %1").arg(mode))) << mode;
}

void TstShotsRuleEditor::modePages()
{
    QFETCH(int, mode);
    // The plan is reloaded for every row because the previous row closed the editor.
    m_editor->LoadPlan("周末读书会");
    m_editor->ShowOver(m_page);
    auto *button = m_editor->findChild<QAbstractButton *>(QString("modeButton%1").arg(mode));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click must switch the editor to the row's mode. For example, row "mode 3" clicks
    // modeButton3 and expects CurrentMode to be 3.
    QCOMPARE(int(m_editor->CurrentMode()), mode);
    // A short wait so the switched page is painted before it is grabbed.
    QTest::qWait(50);
    QVERIFY(SaveScreenshot(m_page, QString("ruleeditor_mode%1").arg(mode)));
    // The whole mode page, below the fold too.
    QWidget *contents = m_editor->findChild<QWidget *>("scrollAreaRuleContents");
    // Grabbing the contents widget rather than the visible page takes the widget at its full size.
    QVERIFY(contents);
    QVERIFY(SaveScreenshot(contents, QString("ruleeditor_mode%1_full").arg(mode)));
    m_editor->findChild<QPushButton *>("pbtnClose")->click();
}

void TstShotsRuleEditor::wizardStep()
{
    // The spy exists before InsertPlan, so a success signal sent while settling is counted.
    // Exactly one must arrive.
    QSignalSpy added(mgr(), &CAdvanceChatRoomMgr::SgnAddPlanSucceed);
    mgr()->InsertPlan("方案2");
    QVERIFY(settle());
    QCOMPARE(added.count(), 1);
    // The wizard drives the same editor. Start names the new plan, OnRoomsChosen gives it room
    // two, and ShowRuleStep opens the rule step over the page.
    CNewPlanWizard wizard(m_editor);
    wizard.Start("方案2");
    wizard.OnRoomsChosen({kRoom2});
    wizard.ShowRuleStep(m_page);
    QVERIFY(m_editor->findChild<QPushButton *>("pBBack")->isVisible());
    QTest::qWait(50);
    QVERIFY(SaveScreenshot(m_page, "ruleeditor_wizard"));
    // The help bubble (a window of its own) and a keyword list in text mode.
    auto *tip = m_editor->findChild<ArrowWidget *>("settingTipArrow");
    QVERIFY(tip);
    // Emitting sgnFloatOn with pbtnSettingTip as its anchor opens the help bubble without hovering
    // the button.
    emit tip->sgnFloatOn(m_editor->findChild<QWidget *>("pbtnSettingTip"));
    QVERIFY(tip && tip->isVisible());
    QVERIFY(SaveScreenshot(tip, "ruleeditor_help_tip"));
    auto *keywords = m_editor->findChild<CKeywordSettingWidget *>("keyWordSetting");
    // Sets three lines of message keywords. pBChangeType then switches the list to text mode
    // before the picture is taken.
    keywords->SetKeywords(CKeywordSettingWidget::MessageKeywords, "广告\n加微信\n代购");
    keywords->findChild<QPushButton *>("pBChangeType")->click();
    QVERIFY(SaveScreenshot(keywords, "ruleeditor_keywords_textmode"));
    // The wizard is cleared before the editor is closed.
    wizard.Clear();
    m_editor->findChild<QPushButton *>("pbtnClose")->click();
}

// The picture-text and strictest switches and the newcomer and join-wave groups under "方案选项",
// filled in.
void TstShotsRuleEditor::planOptionGroups()
{
    m_editor->LoadPlan("周末读书会");
    m_editor->ShowOver(m_page);
    auto *strictest = m_editor->findChild<QToolButton *>("tbtnStrictest");
    QVERIFY(strictest);
    // The values in this slot are set straight on the widgets. No save is requested here.
    strictest->setChecked(true);
    auto *ocr = m_editor->findChild<QToolButton *>("tbtnOcr");
    QVERIFY(ocr);
    ocr->setChecked(true);
    m_editor->findChild<QSpinBox *>("spinNewcomerHours")->setValue(24);
    // Index 1 picks a newcomer mode other than the first one.
    m_editor->findChild<QComboBox *>("comboNewcomerMode")->setCurrentIndex(1);
    m_editor->findChild<QSpinBox *>("spinJoinWaveCount")->setValue(10);
    m_editor->findChild<QSpinBox *>("spinJoinWaveSecs")->setValue(60);
    QTest::qWait(50);
    QVERIFY(SaveScreenshot(m_page, "ruleeditor_plan_options"));
    // All of the options, below the fold too.
    QVERIFY(SaveScreenshot(m_editor->findChild<QWidget *>("widgetPlanOptions"), "ruleeditor_plan_options_groups"));
    m_editor->findChild<QPushButton *>("pbtnClose")->click();
}

// The plan options with the cross-room group switched on.
void TstShotsRuleEditor::crossRoomGroup()
{
    // The stored plan is read back so its punishments and rule can be saved unchanged beside the
    // new options.
    const CPlanViolationCfg plan = mgr()->GetPlanByName("周末读书会");
    PlanOptions options = plan.GetOptions();
    // The values 3, 600 and RemoveAndNotice fill every field of the cross-room group.
    options.cross_room_count = 3;
    options.cross_room_s = 600;
    options.cross_room_mode = RemoveAndNotice;
    PunishmentMap punishments;
    // Every mode's punishment is copied into the map, so the save writes all of them back along
    // with the options.
    for (RemoveMemberType mode : RemoveMode::AllModes())
        punishments.insert(mode, plan.GetPunishment(mode));
    QSignalSpy saved(mgr(), &CAdvanceChatRoomMgr::SgnSaveViolationRuleCfgSucceed);
    // settle lets the save finish, and exactly one success signal must arrive before the editor
    // reloads.
    mgr()->SaveViolationRuleCfgByPlanName("周末读书会", punishments, plan.GetViolationRuleCfg(), &options);
    QVERIFY(settle());
    QCOMPARE(saved.count(), 1);
    // Reloading reads the saved options, so the picture shows the cross-room group as stored.
    m_editor->LoadPlan("周末读书会");
    m_editor->ShowOver(m_page);
    QTest::qWait(50);
    QVERIFY(SaveScreenshot(m_page, "ruleeditor_crossroom"));
    QWidget *optionsPane = m_editor->findChild<QWidget *>("widgetPlanOptions");
    QVERIFY(optionsPane);
    QVERIFY(SaveScreenshot(optionsPane, "ruleeditor_crossroom_group"));
    m_editor->findChild<QPushButton *>("pbtnClose")->click();
}

QTEST_MAIN(TstShotsRuleEditor)
#include "tst_shots_ruleeditor.moc"
