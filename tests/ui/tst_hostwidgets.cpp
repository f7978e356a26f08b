// The host's common widgets: what the configuration pages rely on.

#include "host/widgets/arrowwidget.h"
#include "host/widgets/bgtiplabel.h"
#include "host/widgets/floatframe.h"
#include "host/widgets/floattrigger.h"
#include "host/widgets/maskclosewidget.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/pagewidget.h"
#include "host/widgets/schemeeditnamedlg.h"
#include "host/widgets/searchuserwidget.h"
#include "host/widgets/singleselectframe.h"
#include "host/widgets/tdialog.h"
#include "host/widgets/userlistwidget.h"
#include "host/widgets/userlistmodel.h"

#include "host/qkabasic.h"
#include "host/sim/simaccess.h"
#include "host/sim/simplatform.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the next modal dialog once it is open.
void whenModal(std::function<void(QWidget *)> answer)
{
    // The zero-delay timer fires only once an event loop runs, so a call made just before exec()
    // gets its callback inside the dialog's own loop, when the dialog is the active modal widget.
    // If no modal widget is active at that moment, the answer is dropped.
    QTimer::singleShot(0, qApp, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            answer(modal);
    });
}

// A mask subclass whose own close slot runs instead of hiding.
class COwnedMask : public CMaskCloseWidget
{
public:
    using CMaskCloseWidget::CMaskCloseWidget;
    // Counts calls of the overridden close slot, so the test can compare them with the number of
    // sgnMaskCloseRequested emissions.
    int closes = 0;

protected:
    // Overriding the slot replaces what the base mask does on close. The test expects this mask to
    // stay visible after a closing action, while a plain CMaskCloseWidget hides itself.
    void OnMaskClose() override { ++closes; }
};

// Builds a bare event and delivers it synchronously. Enter and Leave can then be driven without
// moving the real cursor, and every handler has run before the call returns.
void sendEvent(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// QTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the test of the same name.
class TstHostWidgets : public QObject
{
    Q_OBJECT
private slots:
    void dialogTitleAndClose();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageBoxShowsEscapedNamesAsText();
    void maskClosesThroughOwner_data();
    void maskClosesThroughOwner();
    void maskFollowsPage();
    void floatFramePositions_data();
    void floatFramePositions();
    void floatFrameHoverTrigger();
    void floatFrameAutoHide();
    void arrowWidgetTrigger();
    void pageWidgetSignals();
    void pageWidgetNumbers_data();
    void pageWidgetNumbers();
    void singleSelectFrame();
    void searchUserWidget();
    void renameDialog_data();
    void renameDialog();
    void dialogFrameWhateverItsName_data();
    void dialogFrameWhateverItsName();
    void searchHintIsLighterThanText_data();
    void searchHintIsLighterThanText();
    void bgTipLabelCoversParent();
    void tipShowsOverWindowAndFades();
    void headImages();
    void roomCountFollowsMembers_data();
    void roomCountFollowsMembers();
};

// The dialog's title is set through setTitle and is expected in the label labelTitle. Clicking the
// title bar's close button must reject the dialog exactly once.
void TstHostWidgets::dialogTitleAndClose()
{
    CTDialog dialog;
    dialog.setTitle(QStringLiteral("全局设置"));
    QCOMPARE(dialog.findChild<QLabel *>("labelTitle")->text(), QStringLiteral("全局设置"));
    // Plain text keeps the title from being read as markup.
    QCOMPARE(dialog.findChild<QLabel *>("labelTitle")->textFormat(), Qt::PlainText);
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pbtnTitleClose"), Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    // When the second constructor argument is false, the dialog is expected to have no visible
    // title frame.
    CTDialog untitled(nullptr, false);
    QVERIFY(!untitled.isTitleFrameVisible());
}

void TstHostWidgets::messageBoxAnswers_data()
{
    // The type and the expected answer are stored as int, so the enum values of CMessageBox and
    // QMessageBox pass through one column type.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    const int q = CMessageBox::Question;
    QTest::newRow("question: Enter is Yes") << q << "enter" << int(QMessageBox::Yes);
    QTest::newRow("question: Yes") << q << "pbtnYes" << int(QMessageBox::Yes);
    QTest::newRow("question: No") << q << "pbtnNo" << int(QMessageBox::No);
    QTest::newRow("question: Esc is No") << q << "escape" << int(QMessageBox::No);
    // Closing from the title bar counts as No, the same as Esc.
    QTest::newRow("question: close is No") << q << "pbtnTitleClose" << int(QMessageBox::No);
    QTest::newRow("warning: OK") << int(CMessageBox::Warning) << "pbtnOk" << int(QMessageBox::Ok);
    // An Information box answers Enter with Ok.
    QTest::newRow("information: Enter") << int(CMessageBox::Information) << "enter" << int(QMessageBox::Ok);
}

void TstHostWidgets::messageBoxAnswers()
{
    QFETCH(int, type);
    QFETCH(QString, action);
    QFETCH(int, expected);
    CMessageBox box(CMessageBox::Type(type), QStringLiteral("提示"), QStringLiteral("确定删除吗？"));
    // Only the Question type is expected to have a No button.
    QCOMPARE(box.findChild<QPushButton *>("pbtnNo") != nullptr, type == CMessageBox::Question);
    // The answer must be scheduled before exec(), because exec() does not return until the box
    // closes. The lambda captures action by value because it runs later, inside exec().
    whenModal([action](QWidget *modal) {
        if (action == "enter")
            QTest::keyClick(modal, Qt::Key_Return);
        else if (action == "escape")
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            QTest::mouseClick(modal->findChild<QPushButton *>(action), Qt::LeftButton);
    });
    box.exec();
    // answer() holds the button that ended exec(). For example, the "escape" row on a Question box
    // expects QMessageBox::No.
    QCOMPARE(int(box.answer()), expected);
}

void TstHostWidgets::messageBoxShowsEscapedNamesAsText()
{
    // A name that looks like markup, used to check that the label does not turn it into
    // formatting.
    const QString name = QStringLiteral("<b>方案</b>");
    CMessageBox box(CMessageBox::Question, QStringLiteral("确定要删除吗？"),
                    QStringLiteral("<p>您正在删除方案【%1】</p>").arg(name.toHtmlEscaped()));
    box.show();
    auto *text = box.findChild<QLabel *>("labelText");
    QTextDocument doc;
    // Rendering the label's text through QTextDocument gives what a reader sees. That text
    // contains the raw name only if the escaped tags were shown rather than applied.
    doc.setHtml(text->text());
    QVERIFY(doc.toPlainText().contains(name));
}

void TstHostWidgets::maskClosesThroughOwner_data()
{
    // "how" picks the input. "closes" says whether that input must count as a close request.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc") << "escape" << true;
    QTest::newRow("click on the mask") << "mask" << true;
    QTest::newRow("click on the body") << "body" << false;
    QTest::newRow("other key") << "key" << false;
}

// A mask with a 400×300 body is shown over an 800×600 page, so the body covers x 200–600 and y
// 150–450. Each row then checks whether its input reaches the owner's close slot.
void TstHostWidgets::maskClosesThroughOwner()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QWidget page;
    page.resize(800, 600);
    page.show();
    // Allocated on the heap with the page as parent, so the page deletes it.
    auto *mask = new COwnedMask(&page);
    mask->setBodySize(QSize(400, 300));
    mask->ShowOver(&page);
    // The spy is made after ShowOver, so it counts only the signals caused by the row's input.
    QSignalSpy requested(mask, &CMaskCloseWidget::sgnMaskCloseRequested);
    if (how == "escape")
        QTest::keyClick(mask, Qt::Key_Escape);
    else if (how == "mask")
        QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(10, 10));
    else if (how == "body")
        QTest::mouseClick(mask, Qt::LeftButton, {}, mask->bodyRect().center());
    else
        QTest::keyClick(mask, Qt::Key_A);
    // Both the slot and the signal must fire once for a closing input, and not at all for a click
    // on the body or an ordinary key.
    QCOMPARE(mask->closes, closes ? 1 : 0);
    QCOMPARE(requested.count(), closes ? 1 : 0);
    QVERIFY(mask->isVisible()); // the owner's slot decides

    // Without an owner's slot the overlay hides itself.
    auto *plain = new CMaskCloseWidget(&page);
    // This mask has no overridden slot, so Esc falls back to the base reaction and hides it.
    plain->ShowOver(&page);
    QTest::keyClick(plain, Qt::Key_Escape);
    QVERIFY(!plain->isVisible());
}

// ShowOver reparents the mask to the page and fits it to the page's rect. After that the mask is
// expected to follow the page's resizes and to keep its body placed by either a fixed size or
// margins.
void TstHostWidgets::maskFollowsPage()
{
    QWidget page;
    page.resize(800, 600);
    page.show();
    // The mask starts without a parent, and ShowOver gives it one.
    CMaskCloseWidget mask;
    mask.setBodySize(QSize(400, 300));
    mask.ShowOver(&page);
    QCOMPARE(mask.parentWidget(), &page);
    QCOMPARE(mask.geometry(), page.rect());
    page.resize(1000, 700);
    // The mask must follow the page's new size without an event-loop pass in between.
    QCOMPARE(mask.geometry(), QRect(0, 0, 1000, 700));
    // A fixed-size body stays 400×300 and centred in the resized mask.
    QCOMPARE(mask.body()->geometry().center(), mask.rect().center());
    QCOMPARE(mask.body()->size(), QSize(400, 300));
    // With the fixed size cleared, the margins decide the body: 1000 − 10 − 30 = 960 wide and 700
    // − 20 − 40 = 640 high, starting at (10, 20).
    mask.setBodySize(QSize());
    mask.setBodyMargins(QMargins(10, 20, 30, 40));
    QCOMPARE(mask.body()->geometry(), QRect(10, 20, 1000 - 40, 700 - 60));
    // Removes the stack object from the page's children before the scope ends, so it is again
    // parentless, as it was constructed.
    mask.setParent(nullptr);
}

void TstHostWidgets::floatFramePositions_data()
{
    QTest::addColumn<int>("position");
    // Worked offsets: below is 30 + 4 = 34, above is −(40 + 4) = −44, centred across is (100 − 60)
    // / 2 = 20, right is 100 + 4 = 104, centred vertically is (30 − 40) / 2 = −5, and left is −(60
    // + 4) = −64.
    QTest::addColumn<QPoint>("expected"); // relative to the anchor's top-left; anchor 100 × 30, frame 60 × 40, gap 4
    QTest::newRow("below left (8)") << int(CFloatFrame::BelowLeft) << QPoint(0, 34);
    QTest::newRow("below centre") << int(CFloatFrame::BelowCenter) << QPoint(20, 34);
    QTest::newRow("above centre (13)") << int(CFloatFrame::AboveCenter) << QPoint(20, -44);
    QTest::newRow("right centre") << int(CFloatFrame::RightCenter) << QPoint(104, -5);
    QTest::newRow("left top") << int(CFloatFrame::LeftTop) << QPoint(-64, 0);
}

void TstHostWidgets::floatFramePositions()
{
    QFETCH(int, position);
    QFETCH(QPoint, expected);
    QWidget window;
    window.resize(400, 300);
    auto *anchor = new QPushButton(&window);
    anchor->setGeometry(150, 120, 100, 30);
    window.show();
    // Positions are only reliable once the window is mapped on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CFloatFrame frame(&window);
    auto *content = new QLabel(QStringLiteral("请先选择设置群"));
    // 56 + 2 + 2 = 60 and 36 + 2 + 2 = 40 give the 60×40 frame that the expected offsets assume.
    content->setFixedSize(56, 36); // border and margin: 2 px each side
    frame.setContentWidget(content);
    // In manual mode nothing but ShowFloat opens the frame, so no hover event can interfere.
    frame.setAnchor(anchor, position, CFloatTrigger::TriggerManual);
    frame.ShowFloat();
    QCOMPARE(frame.size(), QSize(60, 40));
    // The frame's pos() is compared with the anchor's global origin, so the frame is placed in
    // screen coordinates.
    QCOMPARE(frame.pos() - anchor->mapToGlobal(QPoint(0, 0)), expected);
}

// In hover mode, entering the anchor opens the frame. A short gap while the pointer moves from the
// anchor into the frame must not close it, and leaving the frame closes it after a delay.
void TstHostWidgets::floatFrameHoverTrigger()
{
    QWidget window;
    auto *anchor = new QLineEdit(&window);
    window.show();
    CFloatFrame frame(&window);
    frame.setContentWidget(new QLabel(QStringLiteral("全部")));
    frame.setAnchor(anchor, CFloatFrame::BelowLeft, CFloatTrigger::TriggerHover);
    QSignalSpy on(&frame, &CFloatFrame::sgnFloatOn);
    sendEvent(anchor, QEvent::Enter);
    QVERIFY(frame.isVisible());
    QCOMPARE(on.count(), 1);
    // sgnFloatOn carries the anchor that opened the frame.
    QCOMPARE(on.first().first().value<QWidget *>(), anchor);
    // Moving from the anchor into the frame keeps it open.
    sendEvent(anchor, QEvent::Leave);
    sendEvent(&frame, QEvent::Enter);
    // Waiting 400 ms gives a pending hide, started by leaving the anchor, time to run. The frame
    // stays open only if entering it cancelled that hide.
    QTest::qWait(400);
    QVERIFY(frame.isVisible());
    sendEvent(&frame, QEvent::Leave);
    // Leaving the frame hides it again within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 2000);
}

void TstHostWidgets::floatFrameAutoHide()
{
    QWidget window;
    auto *anchor = new QPushButton(&window);
    window.show();
    CFloatFrame frame(&window);
    frame.setContentWidget(new QLabel(QStringLiteral("请先选择设置群")));
    frame.setAnchor(anchor, CFloatFrame::AboveCenter, CFloatTrigger::TriggerAutoHide);
    // A 100 ms delay keeps the automatic hide well inside the two-second wait below.
    frame.setAutoHideMs(100);
    sendEvent(anchor, QEvent::Enter); // mode 2 opens only by code
    QVERIFY(!frame.isVisible());
    frame.ShowFloat();
    QVERIFY(frame.isVisible());
    // Without any pointer events the frame hides on its own once the delay passes.
    QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 2000);
}

// The arrow widget reports hover on its trigger through sgnFloatOn and leaves the placing to the
// receiver. It hides again after the pointer leaves.
void TstHostWidgets::arrowWidgetTrigger()
{
    QWidget window;
    window.resize(300, 200);
    auto *anchor = new QPushButton(&window);
    anchor->setGeometry(100, 100, 20, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ArrowWidget arrow(&window);
    arrow.setStartPos(60);
    arrow.setTriangleInfo(10, 6);
    arrow.setDirection(ArrowWidget::ArrowDown);
    arrow.setShadowVisible(false);
    arrow.setCenterWidget(new QLabel(QStringLiteral("可同时开启多个惩罚措施")));
    arrow.setTriggerWidget(anchor, CFloatTrigger::TriggerHover);
    QPoint placed;
    // The lambda runs synchronously inside the Enter event, so placed is set before the checks
    // below. The arrow is placed 55 px left of and 83 px above the anchor's global origin.
    connect(&arrow, &ArrowWidget::sgnFloatOn, &arrow, [&](QWidget *widget) {
        placed = widget->mapToGlobal(QPoint(0, 0)) - QPoint(55, 83);
        arrow.move(placed);
        arrow.show();
    });
    sendEvent(anchor, QEvent::Enter);
    QVERIFY(arrow.isVisible());
    QCOMPARE(arrow.pos(), placed);
    // The tip at x 65 in the arrow sits at 65 − 55 = 10 px into the 20 px anchor, which is its
    // horizontal centre. Because the arrow points down, the tip is on the bottom edge.
    QCOMPARE(arrow.arrowTip(), QPoint(65, arrow.height()));
    sendEvent(anchor, QEvent::Leave);
    // Leaving the trigger hides the arrow within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!arrow.isVisible(), 2000);
}

void TstHostWidgets::pageWidgetSignals()
{
    CPageWidget nav;
    // Page 2 of 5: every numbered button exists, and both previous and next are available.
    nav.SetPageInfo(2, 5);
    QSignalSpy prev(&nav, &CPageWidget::sgnToPreviousPage);
    QSignalSpy next(&nav, &CPageWidget::sgnToNextPage);
    QSignalSpy to(&nav, &CPageWidget::sgnToPage);
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnPrevPage"), Qt::LeftButton);
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnNextPage"), Qt::LeftButton);
    // A numbered button other than the current page emits sgnToPage with its number, here 4.
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnPage4"), Qt::LeftButton);
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnPage2"), Qt::LeftButton); // the current page: nothing
    auto *jump = nav.findChild<QLineEdit *>("lineEditJump");
    QTest::keyClicks(jump, "5");
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnJump"), Qt::LeftButton);
    // Input that is not a number must not produce a jump, so only two sgnToPage emissions are
    // expected in all: 4 and 5.
    QTest::keyClicks(jump, "x"); // not a number
    QTest::mouseClick(nav.findChild<QPushButton *>("pbtnJump"), Qt::LeftButton);
    QCOMPARE(prev.count(), 1);
    QCOMPARE(next.count(), 1);
    QCOMPARE(to.count(), 2);
    QCOMPARE(to.at(0).first().toInt(), 4);
    QCOMPARE(to.at(1).first().toInt(), 5);
    // With a single page, neither previous nor next can be used.
    nav.SetPageInfo(1, 1);
    QVERIFY(!nav.findChild<QPushButton *>("pbtnPrevPage")->isEnabled());
    QVERIFY(!nav.findChild<QPushButton *>("pbtnNextPage")->isEnabled());
}

void TstHostWidgets::pageWidgetNumbers_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("shown");
    // Up to four pages, every number is shown.
    QTest::newRow("few pages") << 2 << 4 << QList<int>{1, 2, 3, 4};
    // For page 10 of 20, the first and last pages are shown together with the two pages on each
    // side of the current one: 1, 8–12 and 20.
    QTest::newRow("middle of many") << 10 << 20 << QList<int>{1, 8, 9, 10, 11, 12, 20};
    // At page 1, the two pages after it and the last page are shown: 1, 2, 3 and 20.
    QTest::newRow("start of many") << 1 << 20 << QList<int>{1, 2, 3, 20};
}

void TstHostWidgets::pageWidgetNumbers()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QList<int>, shown);
    CPageWidget nav;
    nav.SetPageInfo(current, total);
    QList<int> pages;
    // Every possible page number is probed. Only numbers that have a button are collected, and
    // exactly the current page's button must be checked.
    for (int page = 1; page <= total; ++page) {
        if (auto *button = nav.findChild<QPushButton *>(QStringLiteral("pbtnPage%1").arg(page))) {
            pages << page;
            QCOMPARE(button->isChecked(), page == current);
        }
    }
    QCOMPARE(pages, shown);
    // The total-pages label shows the total from SetPageInfo.
    QCOMPARE(nav.findChild<QLabel *>("labelTotalPage")->text(), QStringLiteral("共%1页").arg(total));
}

void TstHostWidgets::singleSelectFrame()
{
    // Each item pairs a display name with an int value. Selection is read and written by value,
    // and -1 means nothing is selected.
    CSingleSelectFrame frame;
    frame.AddItem(QStringLiteral("全部"), 0);
    frame.AddItem(QStringLiteral("搜微信号"), 16);
    frame.AddItem(QStringLiteral("搜昵称/备注"), 32);
    QSignalSpy clicked(&frame, &CSingleSelectFrame::sgnItemClicked);
    auto *list = frame.findChild<QListWidget *>("listWidgetItems");
    // Resizing and showing the frame gives the list real geometry, so visualItemRect points at the
    // item.
    frame.resize(130, 120);
    frame.show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(clicked.count(), 1);
    // The signal carries the clicked item's value first and its name second.
    QCOMPARE(clicked.first().at(0).toInt(), 32);
    QCOMPARE(clicked.first().at(1).toString(), QStringLiteral("搜昵称/备注"));
    QCOMPARE(frame.SelectedValue(), 32);
    frame.ClearSelection();
    QCOMPARE(frame.SelectedValue(), -1);
    // Selecting by value looks up the item, so SelectedName returns the name added with 16.
    frame.SetSelectedValue(16);
    QCOMPARE(frame.SelectedName(), QStringLiteral("搜微信号"));
}

void TstHostWidgets::searchUserWidget()
{
    QWidget window;
    auto *search = new CSearchUserWidget(&window);
    window.show();
    // The search widget is expected at a fixed 350×32, split into a 130 px type field and a 220 px
    // text field.
    QCOMPARE(search->size(), QSize(350, 32));
    QCOMPARE(search->TypeField()->width(), 130);
    QCOMPARE(search->TextField()->width(), 220);
    search->AddType(QStringLiteral("全部"), 0);
    search->AddType(QStringLiteral("搜微信号"), 16);
    QSignalSpy text(search, &CSearchUserWidget::sgnSearchTextChanged);
    QSignalSpy typed(search, &CSearchUserWidget::sgnTypeClicked);
    QSignalSpy cleared(search, &CSearchUserWidget::sgnTypeCleared);
    QTest::keyClicks(search->TextField(), "U1");
    // keyClicks types one character at a time, so "U1" emits twice, first "U" and then "U1".
    QCOMPARE(text.count(), 2);
    QCOMPARE(text.last().first().toString(), QStringLiteral("U1"));

    // Hovering over the type field opens the float frame that holds the type list.
    sendEvent(search->TypeField(), QEvent::Enter);
    QVERIFY(search->TypeFloatFrame()->isVisible());
    auto *list = search->TypeList()->findChild<QListWidget *>("listWidgetItems");
    // Clicking the second item (value 16) sets the type text and closes the frame.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(typed.count(), 1);
    QCOMPARE(typed.first().at(0).toInt(), 16);
    QCOMPARE(search->TypeText(), QStringLiteral("搜微信号"));
    QVERIFY(!search->TypeFloatFrame()->isVisible());

    // The clear action on the type field empties the text, resets the list's selection to -1 and
    // emits sgnTypeCleared once.
    search->TypeField()->findChild<QAction *>("actionTypeClear")->trigger();
    QCOMPARE(cleared.count(), 1);
    QVERIFY(search->TypeText().isEmpty());
    QCOMPARE(search->TypeList()->SelectedValue(), -1);
}

void TstHostWidgets::renameDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("new name") << "方案9" << QString();
    // Empty and blank-only names give the same error, so the input is expected to be trimmed
    // before the check.
    QTest::newRow("empty") << "" << QStringLiteral("方案名称不能为空。");
    QTest::newRow("blank") << "   " << QStringLiteral("方案名称不能为空。");
    // The current name is also in the list of existing names. The "unchanged" row still expects
    // its own error, so that check comes before the check for a taken name.
    QTest::newRow("unchanged") << "方案1" << QStringLiteral("方案名称未修改。");
    QTest::newRow("taken") << "方案2" << QStringLiteral("方案名称已存在。");
}

void TstHostWidgets::renameDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    CSchemeEditNameDlg dialog;
    // The first argument becomes the field's maximum length, 10. The second is sent back as the
    // first value of sgnNameChanged.
    dialog.Init(10, 0, QStringLiteral("方案1"));
    dialog.SetExistingNames({QStringLiteral("方案1"), QStringLiteral("方案2")});
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>("lineEditName");
    QCOMPARE(edit->maxLength(), 10);
    QCOMPARE(edit->text(), QStringLiteral("方案1"));
    edit->setText(typed);
    // The spy is made after the text is set, so it sees only what pressing OK emits.
    QSignalSpy changed(&dialog, &CSchemeEditNameDlg::sgnNameChanged);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pbtnOk"), Qt::LeftButton);
    QCOMPARE(dialog.ErrorText(), error);
    QCOMPARE(changed.count(), error.isEmpty() ? 1 : 0);
    if (error.isEmpty())
        QCOMPARE(changed.first(), (QList<QVariant>{0, typed, QStringLiteral("方案1")}));
    // Open until the owner confirms: a failed rename keeps what was typed.
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), typed);
}

namespace {

// The darkest grey of the image between the columns (the text, not the frame or icons).
int darkest(const QImage &image, int left, int right)
{
    // The result starts at 255, white, and falls to the darkest grey found. Three rows are skipped
    // at the top and at the bottom to leave out the field's border.
    int dark = 255;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = left; x < right; ++x)
            dark = qMin(dark, qGray(image.pixel(x, y)));
    }
    // With an empty column range the result stays 255.
    return dark;
}

} // namespace

// The frame is the dialog's class's, so an owner that names its dialog keeps it: without it
// the white dialog melts into the white table under it.
void TstHostWidgets::dialogFrameWhateverItsName_data()
{
    // An empty name leaves the dialog's object name as it is. The other row sets the name an owner
    // might give it.
    QTest::addColumn<QString>("name");
    QTest::newRow("its own name") << QString();
    QTest::newRow("named by its owner") << QStringLiteral("renameDialog");
}

void TstHostWidgets::dialogFrameWhateverItsName()
{
    QFETCH(QString, name);
    CSchemeEditNameDlg dialog;
    // The name is set before Init and show, so the style is applied with it in place.
    if (!name.isEmpty())
        dialog.setObjectName(name);
    dialog.Init(10, 0, QStringLiteral("方案1"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // grab() renders the dialog with its style, so single pixels can be read.
    const QImage image = dialog.grab().toImage();
    // The middles of the left, right and bottom edges must all be the frame's grey.
    QCOMPARE(image.pixelColor(0, image.height() / 2).name(), QStringLiteral("#d9d9d9"));
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() / 2).name(), QStringLiteral("#d9d9d9"));
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1).name(), QStringLiteral("#d9d9d9"));
    // Just inside the bottom-left corner the body is white, so the grey is a thin frame and not a
    // fill.
    QCOMPARE(image.pixelColor(4, image.height() - 4).name(), QStringLiteral("#ffffff"));
}

// Inside a page whose style sheet colours all text (as the plug-in's does), the hint of a
// search field is drawn clearly lighter than what is typed.
void TstHostWidgets::searchHintIsLighterThanText_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("member search") << "search";
    QTest::newRow("room list search") << "list";
}

void TstHostWidgets::searchHintIsLighterThanText()
{
    QFETCH(QString, widget);
    QWidget page;
    // Text colour #1A1A1A has a grey value of 26. This is the colour that the typed text should
    // keep and the hint should not take.
    page.setStyleSheet(QStringLiteral("QWidget { color: #1A1A1A; font-size: 14px; }"));
    page.resize(420, 300);
    QLineEdit *edit = nullptr;
    if (widget == "search") {
        auto *search = new CSearchUserWidget(&page);
        search->SetTextPlaceholder(QStringLiteral("搜群成员的微信号/昵称/备注"));
        edit = search->findChild<QLineEdit *>("lineEditSearch");
    } else {
        auto *list = new CUserListWidget(&page);
        list->resize(400, 280);
        list->SetSearchPlaceholder(QStringLiteral("搜索群名称"));
        edit = list->findChild<QLineEdit *>("lineEditSearch");
    }
    QVERIFY(edit);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Between the leading icon and the clear button.
    const int left = 36;
    const int right = edit->width() - 36;
    // Measured with the field empty, so only the hint is drawn.
    const int hint = darkest(edit->grab().toImage(), left, right);
    edit->setText(QStringLiteral("张三李四王五"));
    const int typed = darkest(edit->grab().toImage(), left, right);
    // Typed text must be darker than 90 and the hint lighter than 150. A hint in the page's colour
    // (grey 26) would fail. The message prints the measured value.
    QVERIFY2(typed < 90, qPrintable(QString::number(typed)));
    QVERIFY2(hint > 150, qPrintable(QString::number(hint)));
}

void TstHostWidgets::bgTipLabelCoversParent()
{
    QWidget table;
    table.resize(500, 300);
    auto *tip = new CBgTipLabel(&table);
    // The first argument is empty. Only the text is checked below.
    tip->SetTip(QString(), QStringLiteral("无违规记录"));
    table.show();
    tip->show();
    // The label covers its parent exactly and follows the parent's resize.
    QCOMPARE(tip->geometry(), table.rect());
    table.resize(600, 400);
    QCOMPARE(tip->geometry(), table.rect());
    QCOMPARE(tip->findChild<QLabel *>("labelTipText")->text(), QStringLiteral("无违规记录"));
    QCOMPARE(tip->findChild<QLabel *>("labelTipText")->textFormat(), Qt::PlainText);
}

void TstHostWidgets::tipShowsOverWindowAndFades()
{
    QWidget window;
    window.resize(600, 400);
    auto *button = new QPushButton(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The text contains markup, to check that the tip shows it literally.
    QKaBasic::ShowTipMsg(QStringLiteral("<b>方案名称已存在。</b>"), 1, button);
    QLabel *tip = nullptr;
    // QTRY is needed because the tip appears only after the event loop runs. It is found by object
    // name among the window's descendants.
    QTRY_VERIFY((tip = window.findChild<QLabel *>("QKaTipMsg")) != nullptr);
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("<b>方案名称已存在。</b>"));
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    // The window's area is built in screen coordinates, the same coordinates in which the tip's
    // geometry is compared.
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    QVERIFY(area.contains(tip->geometry().center()));
    // The tip goes away by itself, leaving no label of that name within six seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QLabel *>("QKaTipMsg") == nullptr, 6000);

    // A widget gone before the tip could show: no tip, no crash.
    auto *gone = new QPushButton(&window);
    // The widget is deleted before the event loop can show the tip. No tip may appear, and the
    // process must not crash.
    QKaBasic::ShowTipMsg(QStringLiteral("x"), 1, gone);
    delete gone;
    QTest::qWait(20);
    QVERIFY(window.findChild<QLabel *>("QKaTipMsg") == nullptr);
}

void TstHostWidgets::headImages()
{
    QTemporaryDir dir;
    // A solid colour makes the centre pixel of the resulting picture predictable after scaling.
    QImage face(120, 80, QImage::Format_RGB32);
    face.fill(QColor(10, 200, 30));
    const QString file = dir.filePath("face.png");
    QVERIFY(face.save(file));
    const QByteArray world = QStringLiteral(R"({"account": {"wxid": "wxid_admin", "nickname": "Admin"},
        "rooms": [{"id": "1@chatroom", "name": "Room", "owner": "wxid_admin", "members": [
            {"wxid": "wxid_admin", "nickname": "Admin"},
            {"wxid": "wxid_face", "nickname": "Face", "head": "%1"},
            {"wxid": "wxid_none", "nickname": "张三"}]}]})").arg(file).toUtf8();
    QString error;
    // loadWorld replaces the simulated platform's world. On failure, error explains why and is
    // printed.
    QVERIFY2(CSimAccess::Platform()->loadWorld(QJsonDocument::fromJson(world).object(), &error), qPrintable(error));
    const QImage withFile = QKaBasic::GetUserHeadImg("wxid_face").toImage();
    // The 120×80 source is scaled to a 64×64 picture, and its centre keeps the source colour.
    QCOMPARE(withFile.size(), QSize(64, 64));
    QCOMPARE(QColor(withFile.pixel(32, 32)), QColor(10, 200, 30));
    // A member without an image still gets a generated 64×64 picture, which differs from the
    // file's colour at the centre.
    const QImage initials = QKaBasic::GetUserHeadImg("wxid_none").toImage();
    QCOMPARE(initials.size(), QSize(64, 64));
    QVERIFY(initials.pixel(32, 32) != withFile.pixel(32, 32));
    // The same member always gets the same picture.
    QCOMPARE(QKaBasic::GetUserHeadImg("wxid_none").toImage(), initials);
    // A room id also yields a picture.
    QVERIFY(!QKaBasic::GetUserHeadImg("1@chatroom").isNull());
}

void TstHostWidgets::roomCountFollowsMembers_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("secondLine");

    // Room 1 starts with three members and the account as owner, so leaving and removing give two
    // and joining gives four.
    QTest::newRow("a member leaves") << "leave"
                                     << "2人 · 群主";
    QTest::newRow("the account removes a member") << "remove"
                                                  << "2人 · 群主";
    QTest::newRow("a member joins") << "join"
                                    << "4人 · 群主";
}

// The room's second line counts its members; a view repaints it when they come or go.
void TstHostWidgets::roomCountFollowsMembers()
{
    QFETCH(QString, change);
    QFETCH(QString, secondLine);
    const QByteArray world = R"({"account": {"wxid": "wxid_admin", "nickname": "Admin"},
        "rooms": [{"id": "1@chatroom", "name": "Room", "owner": "wxid_admin", "members": [
            {"wxid": "wxid_admin", "nickname": "Admin"}, {"wxid": "wxid_a", "nickname": "A"},
            {"wxid": "wxid_b", "nickname": "B"}]},
          {"id": "2@chatroom", "name": "Other", "owner": "wxid_admin", "members": [
            {"wxid": "wxid_admin", "nickname": "Admin"}]}]})";
    QString error;
    QVERIFY2(CSimAccess::Platform()->loadWorld(QJsonDocument::fromJson(world).object(), &error), qPrintable(error));
    // Events queued while the world loads are delivered before the model and the spy exist, so
    // they are not counted as a change.
    QCoreApplication::sendPostedEvents();
    CUserListModel model;
    // Room 1 is listed second, so the check does not pass just because the room is in row 0.
    model.SetUsers({"2@chatroom", "1@chatroom"});
    const QModelIndex room = model.IndexOfUser("1@chatroom");
    QCOMPARE(room.data(CUserListModel::SecondLineRole).toString(), QStringLiteral("3人 · 群主"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    if (change == "leave")
        QVERIFY(CSimAccess::Platform()->leave("1@chatroom", {"wxid_a"}));
    else if (change == "remove")
        QVERIFY(QKaBasic::DelRoomMember("1@chatroom", "wxid_a", false));
    else
        QVERIFY(CSimAccess::Platform()->join("1@chatroom", {QKaRoomMemInfo("wxid_c", "C")}));
    // The change may arrive through the event loop, so the spy is polled until it has a signal.
    QTRY_VERIFY(!changed.isEmpty());
    const auto topLeft = changed.constLast().at(0).value<QModelIndex>();
    const auto bottomRight = changed.constLast().at(1).value<QModelIndex>();
    // The last dataChanged range must include the room's row. That is what makes a view repaint
    // its second line.
    QVERIFY(topLeft.row() <= room.row() && room.row() <= bottomRight.row());
    QCOMPARE(room.data(CUserListModel::SecondLineRole).toString(), secondLine);
}

QTEST_MAIN(TstHostWidgets)
#include "tst_hostwidgets.moc"
