// Pictures of the host widgets and of the plan list and global settings pages.

#include "modalanswer.h"
#include "screenshot.h"

#include "../advance/mgrfixture.h"

#include "host/widgets/bgtiplabel.h"
#include "host/widgets/floattrigger.h"
#include "host/widgets/pagewidget.h"
#include "host/widgets/schemeeditnamedlg.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/singleselectframe.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/switchbar.h"
#include "ui/advance/switchbutton.h"
#include "ui/advance/userplanitemdelegate.h"
#include "ui/advance/userplanlistview.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "host/widgets/arrowwidget.h"
#include "host/widgets/floatframe.h"
#include "host/widgets/maskclosewidget.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/tdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace MgrFixture;

// Screenshot tests of single host widgets built by hand in each slot, plus the plan list and
// global settings pages against the manager fixture. Each slot saves its pictures and then checks
// that the named children are shown.
class TstShotsWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxes_data();
    void messageBoxes();
    void maskOverlay();
    void arrowBubble();
    void floatList();
    void pageNavigator();
    void emptyNote();
    void searchWidget();
    void renameDialog();
    void tipMessage();
    void headPictures();
    void planList();
    void switchBar();
    void globalSettings_data();
    void globalSettings();
    void globalSettingsFailedSave();
    void globalSettingsUrlQuestion();

private:
    // Set up once in initTestCase. Slots that need clean manager data call Reset themselves.
    CMgrEnv m_env;
};

void TstShotsWidgets::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstShotsWidgets::messageBoxes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // The expected children differ by type: only the question carries yes, no and a title close
    // button.
    QTest::addColumn<QStringList>("children");
    QTest::newRow("question") << int(CMessageBox::Question) << QStringLiteral("messagebox_question")
                              << QStringList{"labelTitle", "labelText", "pbtnYes", "pbtnNo", "pbtnTitleClose"};
    QTest::newRow("warning") << int(CMessageBox::Warning) << QStringLiteral("messagebox_warning")
                             << QStringList{"labelTitle", "labelText", "pbtnOk"};
    QTest::newRow("information") << int(CMessageBox::Information) << QStringLiteral("messagebox_information")
                                 << QStringList{"labelTitle", "labelText", "pbtnOk"};
}

void TstShotsWidgets::messageBoxes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QStringList, children);
    // For the question, the plan name goes in escaped. toHtmlEscaped turns the bold tags into
    // entities, so they appear as literal text inside the paragraph instead of making it bold. The
    // other types get a plain sentence.
    const QString text = type == CMessageBox::Question
                             ? QStringLiteral("<p>您正在删除方案【%1】，删除成功后该方案违规记录会被同步清空，请谨慎操作。</p>")
                                   .arg(QStringLiteral("<b>方案1</b>").toHtmlEscaped())
                             : QStringLiteral("非群主或管理员，请联系群主或管理员操作。");
    // The int from the data row is cast back to CMessageBox::Type.
    CMessageBox box(CMessageBox::Type(type), QStringLiteral("确定要删除吗？"), text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(SaveScreenshot(&box, name));
    QCOMPARE(ChildrenNotShown(&box, children), QStringList());
}

void TstShotsWidgets::maskOverlay()
{
    QWidget page;
    page.resize(900, 600);
    page.setStyleSheet(QStringLiteral("background: #F7F8FA;"));
    // The mask is a child of page. ShowOver is called only once the page is exposed, so it covers
    // a window that is already on screen.
    auto *mask = new CMaskCloseWidget(&page);
    mask->setBodySize(QSize(480, 320));
    // The layout sits on mask->body(), sized 480 by 320 just above, with the title pinned to its
    // top.
    auto *layout = new QVBoxLayout(mask->body());
    auto *label = new QLabel(QStringLiteral("添加监控群"), mask->body());
    label->setObjectName(QStringLiteral("labelBodyTitle"));
    layout->addWidget(label, 0, Qt::AlignTop);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    mask->ShowOver(&page);
    QVERIFY(SaveScreenshot(&page, QStringLiteral("mask_overlay")));
    QCOMPARE(ChildrenNotShown(&page, {"CMaskCloseWidget", "widgetMaskBody", "labelBodyTitle"}), QStringList());
}

void TstShotsWidgets::arrowBubble()
{
    ArrowWidget bubble;
    // A start position of 60, triangle values of 10 and 6, an arrow pointing down and no shadow.
    // adjustSize then fits the bubble to the label's two lines.
    bubble.setStartPos(60);
    bubble.setTriangleInfo(10, 6);
    bubble.setDirection(ArrowWidget::ArrowDown);
    bubble.setBackgroundColor(QColor(0x3E, 0x3E, 0x3E));
    bubble.setShadowVisible(false);
    auto *text = new QLabel(QStringLiteral("可同时开启多个惩罚措施，但不同\n的惩罚措施下的规则设置不可相同"));
    text->setObjectName(QStringLiteral("labelTip"));
    text->setStyleSheet(QStringLiteral("color:rgb(255, 255, 255); padding: 8px 12px;"));
    bubble.setCenterWidget(text);
    bubble.adjustSize();
    bubble.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubble));
    QVERIFY(SaveScreenshot(&bubble, QStringLiteral("arrow_bubble")));
    QCOMPARE(ChildrenNotShown(&bubble, {"labelTip"}), QStringList());
}

void TstShotsWidgets::floatList()
{
    QWidget window;
    window.resize(400, 200);
    // The line edit is the anchor: 130 wide at 20,20. The list below is given the same width.
    auto *anchor = new QLineEdit(&window);
    anchor->setGeometry(20, 20, 130, 32);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame is created once the window is exposed, so the anchor it is placed against is
    // already on screen.
    CFloatFrame frame(&window);
    auto *list = new CSingleSelectFrame;
    list->SetMargins(12);
    list->AddItem(QStringLiteral("全部"), 0);
    list->AddItem(QStringLiteral("搜微信号"), 16);
    list->AddItem(QStringLiteral("搜昵称/备注"), 32);
    // 16 is the value of the second of the three items, so that item is shown selected.
    list->SetSelectedValue(16);
    list->setFixedSize(130, 120);
    frame.setContentWidget(list);
    // With TriggerManual the frame opens through the ShowFloat call below, placed below-left of
    // the anchor.
    frame.setAnchor(anchor, CFloatFrame::BelowLeft, CFloatTrigger::TriggerManual);
    frame.ShowFloat();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(SaveScreenshot(&frame, QStringLiteral("float_type_list")));
    QCOMPARE(ChildrenNotShown(&frame, {"CSingleSelectFrame", "listWidgetItems"}), QStringList());
}

void TstShotsWidgets::pageNavigator()
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    host.resize(640, 52);
    auto *nav = new CPageWidget(&host);
    nav->setGeometry(8, 8, 624, 36);
    // With 10 and 20, the check below expects buttons for pages 1, 10 and 20, together with the
    // previous, next and jump controls.
    nav->SetPageInfo(10, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(SaveScreenshot(&host, QStringLiteral("page_navigator")));
    QCOMPARE(ChildrenNotShown(&host, {"pbtnPrevPage", "pbtnPage1", "pbtnPage10", "pbtnPage20", "pbtnNextPage",
                                      "labelTotalPage", "lineEditJump", "pbtnJump"}),
             QStringList());
}

void TstShotsWidgets::emptyNote()
{
    QWidget table;
    table.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    table.resize(640, 360);
    auto *note = new CBgTipLabel(&table);
    note->SetTip(QStringLiteral(":/DODadoVuriduDuruve/Res/Imgs/empty.png"), QStringLiteral("无违规记录"));
    table.show();
    note->show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QVERIFY(SaveScreenshot(&table, QStringLiteral("empty_note")));
    QCOMPARE(ChildrenNotShown(&table, {"labelTipImage", "labelTipText"}), QStringList());
}

void TstShotsWidgets::searchWidget()
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    host.resize(380, 52);
    auto *search = new CSearchUserWidget(&host);
    search->move(15, 10);
    search->AddType(QStringLiteral("全部"), 0);
    search->SetTextPlaceholder(QStringLiteral("搜群成员的微信号/昵称/备注"));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(SaveScreenshot(&host, QStringLiteral("search_user")));
    // The second picture is taken on the same host after switching the type text and placeholder
    // and filling in a search text.
    search->SetTypeText(QStringLiteral("搜昵称/备注"));
    search->SetTextPlaceholder(QStringLiteral("搜群成员的昵称/备注"));
    search->SetText(QStringLiteral("张三"));
    QVERIFY(SaveScreenshot(&host, QStringLiteral("search_user_typed")));
    QCOMPARE(ChildrenNotShown(&host, {"lineEditType", "lineEditSearch"}), QStringList());
}

void TstShotsWidgets::renameDialog()
{
    CSchemeEditNameDlg dialog;
    dialog.Init(10, 0, QStringLiteral("方案1"));
    // The name typed is 方案2, which is among the existing names. After OnOkClicked, the check below
    // expects labelError to be shown, and the picture captures it.
    dialog.SetExistingNames({QStringLiteral("方案1"), QStringLiteral("方案2")});
    dialog.findChild<QLineEdit *>("lineEditName")->setText(QStringLiteral("方案2"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnOkClicked();
    QVERIFY(SaveScreenshot(&dialog, QStringLiteral("rename_dialog")));
    QCOMPARE(ChildrenNotShown(&dialog, {"labelTitle", "lineEditName", "labelError", "pbtnOk", "pbtnCancel"}),
             QStringList());
}

void TstShotsWidgets::tipMessage()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #F7F8FA;"));
    window.resize(480, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The tip is looked up as the child QKaTipMsg of window. QTRY_VERIFY polls until it exists, up
    // to its default five seconds.
    QKaBasic::ShowTipMsg(QStringLiteral("已为您剔除3个重复内容"), 1, &window);
    QWidget *tip = nullptr;
    QTRY_VERIFY((tip = window.findChild<QWidget *>("QKaTipMsg")) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(tip));
    QVERIFY(SaveScreenshot(tip, QStringLiteral("tip_message")));
}

void TstShotsWidgets::headPictures()
{
    QString error;
    // Reset, so the head pictures and nicknames come from fresh fixture data.
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    QWidget grid;
    grid.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    auto *layout = new QGridLayout(&grid);
    const QStringList ids{"wxid_admin", "wxid_u1", "wxid_u2", "wxid_bad", "wxid_good", kRoom1, kRoom2, kRoom3};
    for (int i = 0; i < ids.size(); ++i) {
        auto *face = new QLabel(&grid);
        face->setObjectName(QStringLiteral("face%1").arg(i));
        face->setPixmap(QKaBasic::GetUserHeadImg(ids[i]).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        auto *name = new QLabel(QKaBasic::NickName(ids[i]), &grid);
        // Plain text, so a nickname containing markup is shown exactly as stored.
        name->setTextFormat(Qt::PlainText);
        // Four entries per row, each taking two grid rows with the face above the name. For
        // example, i = 5 puts its face in row 2, column 1 and its name in row 3.
        layout->addWidget(face, i / 4 * 2, i % 4, Qt::AlignCenter);
        layout->addWidget(name, i / 4 * 2 + 1, i % 4, Qt::AlignCenter);
    }
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(SaveScreenshot(&grid, QStringLiteral("head_pictures")));
    QCOMPARE(ChildrenNotShown(&grid, {"face0", "face7"}), QStringList());
}

void TstShotsWidgets::planList()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    const PunishmentMap on{{OnlyRemove, keywordPunishment(QStringLiteral("广告"))}};
    QVERIFY(addPlan(QStringLiteral("方案1"), {kRoom1}, on));
    QVERIFY(addPlan(QStringLiteral("广告群管理方案"), {kRoom2}, on));
    // The five plans cover the list's cases: plans with rooms, one with no room, a name with
    // markup in it, one added without punishments, and a very long name.
    QVERIFY(addPlan(QStringLiteral("未设置群的方案"), {}, on));
    QVERIFY(addPlan(QStringLiteral("<b>规则全部关闭</b>"), {kRoom3}));
    QVERIFY(addPlan(QStringLiteral("一个名字非常非常长的自动踢人方案"), {kRoom4}, on));
    GlobalSetting setting = mgr()->GetGlobalSetting();
    // The second plan becomes the auto-add plan, stored by its id text. settle lets the setting
    // reach the manager before the list is built.
    setting.AutoAddPlanID = mgr()->GetPlanIdTextByPlanName(QStringLiteral("广告群管理方案"));
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());

    CPlanListModel model;
    model.setStringList(mgr()->GetAllPlans().keys());
    CUserPlanListView view;
    view.resize(220, 360);
    view.SetModel(&model, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView *list = view.ListView();
    // Row 0 is selected and row 2 is hovered, so one picture shows both states.
    view.OnSetSelectedIndexSlot(list->model()->index(0, 0));
    const QModelIndex hovered = list->model()->index(2, 0);
    const QPoint at = list->visualRect(hovered).center();
    // A synthetic mouse move to the centre of row 2, sent to the viewport with its global
    // position, gives the hovered look without a real cursor.
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QVERIFY(SaveScreenshot(&view, QStringLiteral("plan_list")));
    QCOMPARE(ChildrenNotShown(&view, {"labelPlanTitle", "labelPlanCount", "pbQuery", "planListView"}), QStringList());
    // pbQuery brings up the search field. QLineEdit::setText does not emit textEdited, so the slot
    // is called directly with the same text.
    QTest::mouseClick(view.findChild<QPushButton *>("pbQuery"), Qt::LeftButton);
    view.findChild<QLineEdit *>("lineEditSearchPlan")->setText(QStringLiteral("方案"));
    view.OnSearchPlanTextEdited(QStringLiteral("方案"));
    QVERIFY(SaveScreenshot(&view, QStringLiteral("plan_list_search")));
    QCOMPARE(ChildrenNotShown(&view, {"lineEditSearchPlan", "pbQuery", "planListView"}), QStringList());
}

void TstShotsWidgets::switchBar()
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    host.resize(220, 220);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 10, 0, 10);
    auto *bar = new CSwitchBar(&host);
    bar->SetItemHeight(40);
    // Five buttons, with the first and third switched on. The last one gets the new badge, and the
    // third is selected.
    bar->AddButton(QStringLiteral("直接踢出"), true);
    bar->AddButton(QStringLiteral("踢出并通告"), false);
    bar->AddButton(QStringLiteral("警告N次后踢出"), true);
    bar->AddButton(QStringLiteral("仅警告"), false);
    bar->AddButton(QStringLiteral("仅记录"), false);
    bar->SetNewBadgeVisible(QStringLiteral("仅记录"), true);
    bar->SelectButton(QStringLiteral("警告N次后踢出"));
    layout->addWidget(bar);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(SaveScreenshot(&host, QStringLiteral("switch_bar")));
    for (CSwitchButton *button : bar->Buttons()) {
        QCOMPARE(ChildrenNotShown(button, {"tbtnSwitchState"}), QStringList());
        // Each button's rectangle, mapped into host coordinates, must lie within the 220 by 220
        // host. A button cut off at the edge fails here.
        QVERIFY(QRect(QPoint(0, 0), host.size()).contains(QRect(button->mapTo(&host, QPoint(0, 0)), button->size())));
    }
}

void TstShotsWidgets::globalSettings_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("children");
    // Page 0 shows all three lists with the switch. Pages 1 to 3 each show one list with its
    // label, tip and editor, plus pbSave.
    QTest::newRow("all") << 0 << QStringLiteral("global_settings")
                         << QStringList{"labelTitle", "pBBlack", "tbtnSwitchState", "label_4", "labelTip", "textEditUrl",
                                        "label_5", "labelTip_2", "textEditApp", "label_public_title",
                                        "label_public_tip", "textedit_public", "pbSave"};
    QTest::newRow("links") << 1 << QStringLiteral("global_settings_url")
                           << QStringList{"labelTitle", "label_4", "labelTip", "textEditUrl", "pbSave"};
    QTest::newRow("mini programs") << 2 << QStringLiteral("global_settings_app")
                                   << QStringList{"labelTitle", "label_5", "labelTip_2", "textEditApp", "pbSave"};
    QTest::newRow("public accounts") << 3 << QStringLiteral("global_settings_public")
                                     << QStringList{"labelTitle", "label_public_title", "label_public_tip",
                                                    "textedit_public", "pbSave"};
}

void TstShotsWidgets::globalSettings()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QStringList, children);
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    // The settings are written through the manager before the page opens, so each list has
    // content. settle waits for the write to finish.
    GlobalSetting setting;
    setting.is_insert_black = 1;
    setting.url_white = QStringLiteral("www.example.com\nnews.example.cn");
    setting.app_white = QStringLiteral("wx1234567890abcdef,wxfedcba0987654321");
    setting.publicwxid_list = QStringLiteral("gh_0123456789ab");
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    CGlobalSettingPage dialog(nullptr, QStringLiteral("方案1"), page);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(SaveScreenshot(&dialog, name));
    QCOMPARE(ChildrenNotShown(&dialog, children), QStringList());
}

void TstShotsWidgets::globalSettingsFailedSave()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    CGlobalSettingPage dialog(nullptr, QStringLiteral("方案1"), CGlobalSettingPage::UrlPage);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPlainTextEdit *>("textEditUrl")->setPlainText(QStringLiteral("a.example.com\nb.example.com\n"));
    // Break is called between typing and saving, so the save runs against the broken manager and
    // the picture shows labelSaveError. Mend restores the manager before the picture, so later
    // slots find it working.
    QVERIFY(m_env.Break());
    dialog.findChild<QPushButton *>("pbSave")->click();
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QVERIFY(SaveScreenshot(&dialog, QStringLiteral("global_settings_failed")));
    QCOMPARE(ChildrenNotShown(&dialog, {"labelSaveError", "pbSave", "textEditUrl"}), QStringList());
}

// The question a save asks when URL lines name no site.
void TstShotsWidgets::globalSettingsUrlQuestion()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    CGlobalSettingPage dialog(nullptr, QStringLiteral("方案1"), CGlobalSettingPage::UrlPage);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPlainTextEdit *>("textEditUrl")->setPlainText(QStringLiteral("taobao\nwww.example.com\n京东\n"));
    bool saved = false;
    QStringList hidden;
    // The answer runs when the modal question opens. It waits for the question to be exposed,
    // saves its picture, records which children are hidden, and then closes it with No.
    CModalAnswer answer([&](QWidget *question) {
        saved = QTest::qWaitForWindowExposed(question) && SaveScreenshot(question, QStringLiteral("global_settings_url_question"));
        hidden = ChildrenNotShown(question, {"labelTitle", "labelText", "pbtnYes", "pbtnNo"});
        question->findChild<QPushButton *>("pbtnNo")->click();
    });
    // The click returns only after the question was answered, so saved and hidden are already set
    // for the checks below.
    dialog.findChild<QPushButton *>("pbSave")->click();
    QVERIFY(answer.Seen());
    QVERIFY(saved);
    QCOMPARE(hidden, QStringList());
}

QTEST_MAIN(TstShotsWidgets)
#include "tst_shots_widgets.moc"
