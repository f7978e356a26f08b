// The plan list (model, view, delegate) and the mode bar of the rule editor.

#include "../advance/mgrfixture.h"

#include "ui/advance/planlistmodel.h"
#include "ui/advance/switchbar.h"
#include "ui/advance/switchbutton.h"
#include "ui/advance/switchstatebutton.h"
#include "ui/advance/userplanitemdelegate.h"
#include "ui/advance/userplanlistview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>

using namespace MgrFixture;

namespace {

// Collects the names in the order the view's list shows them. It reads through the model the list
// actually uses, so any filtering and sorting the view applies are reflected. Only column 0 and
// the display role are read.
QStringList shownNames(const CUserPlanListView &view)
{
    QStringList names;
    const QAbstractItemModel *model = view.ListView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Sends a mouse move with no buttons pressed straight to the viewport. This is how the delegate's
// hover state is driven here without a real cursor: its delete icon, its tooltips and its hover
// index.
void moveTo(QWidget *viewport, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Configures only the OnlyRemove mode, on the given keywords. The marks rows use an empty
// PunishmentMap instead to mean every mode is off.
PunishmentMap removeOn(const QString &keywords)
{
    return PunishmentMap{{OnlyRemove, keywordPunishment(keywords)}};
}

} // namespace

// One view model and one parent window are shared by all the tests, and init() renews both. Views
// made by makeView are children of m_window, so resetting the window also deletes them.
class TstPlanList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void modelToolTipsFollowTheName();
    void search_data();
    void search();
    void searchToggle();
    void countFollowsRows();
    void sortOrders();
    void selectBySourceIndex();
    void deleteIconPress();
    void rightClickSelectsThenRenames();
    void leftClickChoosesPlan();
    void toolTipsOverMarks();
    void marks_data();
    void marks();
    void longNamesElideInTheMiddle();

    void switchBarExclusive();
    void switchToggleCarriesItsMode();
    void switchBarQueries();

private:
    CUserPlanListView *makeView(const QStringList &names, bool sort = true);

    // Environment for the manager that addPlan, mgr() and settle() from the fixture act on. It is
    // set up once and reset before each test.
    CMgrEnv m_env;
    CPlanListModel m_model;
    std::unique_ptr<QWidget> m_window;
};

void TstPlanList::initTestCase()
{
    QString error;
    // A failed setup stops the whole run and reports the message the environment returned.
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstPlanList::init()
{
    QString error;
    // Resetting first keeps plans and global settings added by one test out of the next.
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_model.setStringList({});
    // Replacing the window deletes every view the previous test built on it.
    m_window.reset(new QWidget);
    m_window->resize(240, 480);
}

// Every call builds a new view on the same m_model, replacing its names. A second call in one
// test, as in sortOrders, therefore also changes the rows of the first view. The window is shown
// so that visibility and visualRect checks have real geometry.
CUserPlanListView *TstPlanList::makeView(const QStringList &names, bool sort)
{
    m_model.setStringList(names);
    auto *view = new CUserPlanListView(m_window.get());
    view->resize(240, 480);
    // The sort flag is passed on as given. sortOrders shows that with false the model's own order
    // is kept, even after Sort().
    view->SetModel(&m_model, sort);
    m_window->show();
    view->show();
    return view;
}

// Works on a bare model, with no view or proxy involved.
void TstPlanList::modelToolTipsFollowTheName()
{
    CPlanListModel model;
    model.setStringList({"A", "B"});
    // setData with ToolTipRole must report success for the tooltip to be stored per row.
    QVERIFY(model.setData(model.index(1), "删除", Qt::ToolTipRole));
    QCOMPARE(model.index(1).data(Qt::ToolTipRole).toString(), QStringLiteral("删除"));
    // A row that was never given a tooltip answers an empty QString rather than some default text.
    QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(), QString());
    QCOMPARE(model.index(0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // Sorting moves rows; the tooltip stays with its name.
    model.sort(0, Qt::DescendingOrder);
    // After a descending sort "B" is row 0, and its tooltip has moved with it instead of staying
    // at row 1.
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("B"));
    QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(), QStringLiteral("删除"));
}

// The six names in search() mix regex metacharacters, a dot, a plus and parentheses with spaces
// and non-Latin text. Each row lists the names expected to remain. Both lists are sorted before
// comparing, so order is not part of the check.
void TstPlanList::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty shows all") << "" << QStringList{"a+b", "abc (1)", "Alpha beta", "Plan.A", "PlanXA", "销售 群 A"};
    // "n.A" keeps "Plan.A" but not "PlanXA", so the dot matches only a dot.
    QTest::newRow("a dot is a dot") << "n.A" << QStringList{"Plan.A"};
    QTest::newRow("case-insensitive") << "PLAN" << QStringList{"Plan.A", "PlanXA"};
    // Space-separated words must occur in the typed order: "al be" finds "Alpha beta", while "be
    // al" in the next row finds nothing.
    QTest::newRow("words in order") << "al be" << QStringList{"Alpha beta"};
    QTest::newRow("words out of order") << "be al" << QStringList{};
    QTest::newRow("parentheses") << "(1)" << QStringList{"abc (1)"};
    QTest::newRow("plus") << "a+b" << QStringList{"a+b"};
    // A lone bracket or backslash matches nothing. search() also checks that the filter expression
    // stays valid for such input.
    QTest::newRow("lone bracket") << "[" << QStringList{};
    QTest::newRow("backslash") << "\\" << QStringList{};
    // The double space between the words acts as a single separator, so the row with "群" between
    // them still matches.
    QTest::newRow("chinese words") << "销售  A" << QStringList{"销售 群 A"};
    QTest::newRow("star is literal") << "P*A" << QStringList{};
}

void TstPlanList::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    CUserPlanListView *view = makeView({"Plan.A", "PlanXA", "销售 群 A", "abc (1)", "Alpha beta", "a+b"});
    view->SearchUser(text);
    QStringList shown = shownNames(*view);
    // Sorting both lists removes the view's own sort order from the comparison.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    // This holds for every row, so no typed text may turn into a broken expression.
    QVERIFY(view->ProxyModel()->filterRegularExpression().isValid());
}

// The query button swaps the title for the search field and flips its tooltip between two texts.
// Collapsing the search empties the field and shows all rows again.
void TstPlanList::searchToggle()
{
    CUserPlanListView *view = makeView({"Plan A", "Plan B", "Other"});
    auto *query = view->findChild<QPushButton *>("pbQuery");
    auto *field = view->findChild<QLineEdit *>("lineEditSearchPlan");
    auto *title = view->findChild<QLabel *>("labelPlanTitle");
    QCOMPARE(field->placeholderText(), QStringLiteral("搜索方案名称"));
    QVERIFY(!field->isVisible());
    QCOMPARE(query->toolTip(), QStringLiteral("展开查询区域"));
    QTest::mouseClick(query, Qt::LeftButton);
    QVERIFY(field->isVisible());
    QVERIFY(!title->isVisible());
    QCOMPARE(query->toolTip(), QStringLiteral("收起查询区域"));
    // Typing into the field filters at once, without a call to SearchUser. The case-insensitive
    // "plan" keeps both "Plan" rows and drops "Other".
    QTest::keyClicks(field, "plan");
    QCOMPARE(shownNames(*view), (QStringList{"Plan A", "Plan B"}));
    QTest::mouseClick(query, Qt::LeftButton);
    QVERIFY(!field->isVisible());
    QVERIFY(field->text().isEmpty());
    QVERIFY(title->isVisible());
    QCOMPARE(query->toolTip(), QStringLiteral("展开查询区域"));
    QCOMPARE(shownNames(*view).size(), 3);
}

// The label shows the source model's row count in parentheses. It follows inserts, removals and
// resets, but not filtering.
void TstPlanList::countFollowsRows()
{
    CUserPlanListView *view = makeView({"A", "B"});
    auto *count = view->findChild<QLabel *>("labelPlanCount");
    QCOMPARE(count->text(), QStringLiteral("(2)"));
    // The spy is attached after the view was built, so only the changes below are counted.
    QSignalSpy rows(view, &CUserPlanListView::sgnRowsChanged);
    m_model.insertRows(2, 1);
    m_model.setData(m_model.index(2), "C");
    QCOMPARE(count->text(), QStringLiteral("(3)"));
    m_model.removeRows(0, 2);
    QCOMPARE(count->text(), QStringLiteral("(1)"));
    m_model.setStringList({});
    QCOMPARE(count->text(), QStringLiteral("(0)"));
    // Insert, remove and reset make 3 signals; the setData that names the new row adds none.
    QCOMPARE(rows.count(), 3);
    // Searching hides rows but the count is of the plans.
    m_model.setStringList({"A", "B"});
    // The filter leaves one row visible, yet the label still counts both plans.
    view->SearchUser("A");
    QCOMPARE(count->text(), QStringLiteral("(2)"));
}

void TstPlanList::sortOrders()
{
    // With the default order value 1, "A", "b" and "c" come first in that order, so case does not
    // split them. Only the first three entries are checked, so the place of the other two names is
    // left open.
    CUserPlanListView *view = makeView({"b", "方案2", "A", "c", "方案1"});
    QCOMPARE(shownNames(*view).mid(0, 3), (QStringList{"A", "b", "c"}));
    QCOMPARE(view->SortOrder(), 1);
    view->SetSortOrder(0);
    view->Sort();
    // After order 0 and Sort() the Latin names end the list reversed as c, b, A, again checked
    // from index 2 only.
    QCOMPARE(shownNames(*view).mid(2), (QStringList{"c", "b", "A"}));
    // Unsorted: the model's order.
    CUserPlanListView *plain = makeView({"b", "A"}, false);
    QCOMPARE(shownNames(*plain), (QStringList{"b", "A"}));
    plain->Sort();
    QCOMPARE(shownNames(*plain), (QStringList{"b", "A"}));
}

void TstPlanList::selectBySourceIndex()
{
    CUserPlanListView *view = makeView({"b", "A", "c"});
    // A source index works as well as a proxy index: source row 0 is "b", which sorts to proxy row
    // 1.
    view->OnSetSelectedIndexSlot(m_model.index(0)); // "b", second in the sorted list
    QCOMPARE(view->CurrentPlanName(), QStringLiteral("b"));
    view->OnSetSelectedIndexSlot(view->ProxyModel()->index(2, 0));
    QCOMPARE(view->CurrentPlanName(), QStringLiteral("c"));
}

// The delete icon only exists in the hovered layout. The cursor is first moved onto it so that the
// delegate marks it. The click then emits only the delete signal with the row's name and leaves no
// current index.
void TstPlanList::deleteIconPress()
{
    CUserPlanListView *view = makeView({"A", "B"});
    QListView *list = view->ListView();
    const QModelIndex row = list->model()->index(1, 0);
    const QRect rect = list->visualRect(row);
    // Passing true asks for the hovered row's layout. With false, the remove rect is empty, as
    // marks() shows.
    const QRect remove = view->ItemDelegate()->Layout(rect, "B", list->font(), true).remove;
    QVERIFY(!remove.isEmpty());
    QSignalSpy deleted(view, &CUserPlanListView::SgnDelPlanItem);
    QSignalSpy clicked(view, &CUserPlanListView::SgnItemPlanClicked);
    moveTo(list->viewport(), remove.center());
    QVERIFY(view->ItemDelegate()->IsOnDeleteIcon());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, remove.center());
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toString(), QStringLiteral("B"));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!list->currentIndex().isValid());
}

void TstPlanList::rightClickSelectsThenRenames()
{
    CUserPlanListView *view = makeView({"A", "B"});
    QListView *list = view->ListView();
    // "A" is selected first, so the outcome proves that the right click moved the selection to
    // "B".
    view->OnSetSelectedIndexSlot(list->model()->index(0, 0));
    QStringList order;
    connect(view, &CUserPlanListView::SgnItemPlanClicked, this, [&](const QString &name) { order << "clicked " + name; });
    connect(view, &CUserPlanListView::SgnEditItemPlanName, this, [&](const QString &name) {
        order << "rename " + name + " current " + view->CurrentPlanName();
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    // The click signal comes before the rename signal, and by the time the rename fires the
    // current plan is already "B".
    QCOMPARE(order, (QStringList{"clicked B", "rename B current B"}));
}

void TstPlanList::leftClickChoosesPlan()
{
    CUserPlanListView *view = makeView({"A", "B"});
    QListView *list = view->ListView();
    QSignalSpy clicked(view, &CUserPlanListView::SgnItemPlanClicked);
    const QRect rect = list->visualRect(list->model()->index(1, 0));
    // The point lies 30 px in from the row's left edge at mid-height, inside the name and away
    // from the delete icon that longNamesElideInTheMiddle places right of the text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(30, rect.height() / 2));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("B"));
    QCOMPARE(view->CurrentPlanName(), QStringLiteral("B"));
}

void TstPlanList::toolTipsOverMarks()
{
    // The plan needs a room and a mode, so that the only mark on it is the auto-add one.
    QVERIFY(addPlan("T-auto", {kRoom1}, removeOn("词")));
    GlobalSetting setting = mgr()->GetGlobalSetting();
    // The global setting holds the plan's id text, looked up here by its name.
    setting.AutoAddPlanID = mgr()->GetPlanIdTextByPlanName("T-auto");
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    CUserPlanListView *view = makeView({"T-auto"});
    QListView *list = view->ListView();
    const QModelIndex row = list->model()->index(0, 0);
    const CUserPlanItemDelegate::RowLayout layout =
        view->ItemDelegate()->Layout(list->visualRect(row), "T-auto", list->font(), true);
    QVERIFY(!layout.autoAdd.isEmpty());
    moveTo(list->viewport(), layout.remove.center());
    // The row's tooltip is rewritten as the cursor moves: it is one text over the delete icon and
    // another over the auto-add mark.
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), QStringLiteral("删除"));
    moveTo(list->viewport(), layout.autoAdd.center());
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), QStringLiteral("新群自动加入该方案"));
    // Two pixels in and five down from the text's corner is plain name text, where the tooltip is
    // cleared.
    moveTo(list->viewport(), layout.text.topLeft() + QPoint(2, 5));
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), QString());
    QCOMPARE(view->ItemDelegate()->HoverIndex(), row);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    // Leaving the viewport clears the delegate's hover index.
    QVERIFY(!view->ItemDelegate()->HoverIndex().isValid());
}

// The warning mark is expected when the plan has rooms but no mode on, or a mode but no room. The
// auto-add mark is expected only when the global setting names "M-plan". Row 3 sees no warning for
// a plan with both a room and a mode.
void TstPlanList::marks_data()
{
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<bool>("modeOn");
    QTest::addColumn<bool>("autoAdd");
    QTest::addColumn<bool>("warning");
    QTest::newRow("rooms and a mode") << QStringList{kRoom1} << true << false << false;
    QTest::newRow("rooms, all modes off") << QStringList{kRoom1} << false << false << true;
    QTest::newRow("a mode, no room") << QStringList{} << true << false << true;
    QTest::newRow("new rooms join it") << QStringList{kRoom2} << true << true << false;
}

void TstPlanList::marks()
{
    QFETCH(QStringList, rooms);
    QFETCH(bool, modeOn);
    QFETCH(bool, autoAdd);
    QFETCH(bool, warning);
    // An empty PunishmentMap means that every mode is off.
    QVERIFY(addPlan("M-plan", rooms, modeOn ? removeOn("词") : PunishmentMap()));
    // "M-other" gives the auto-add setting another plan to name when this row does not want
    // "M-plan".
    QVERIFY(addPlan("M-other", {kRoom3}, removeOn("词")));
    GlobalSetting setting = mgr()->GetGlobalSetting();
    setting.AutoAddPlanID = mgr()->GetPlanIdTextByPlanName(autoAdd ? "M-plan" : "M-other");
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    // Both checks are static and look plans up by name, so they need no delegate instance.
    QCOMPARE(CUserPlanItemDelegate::PlanHasWarning("M-plan"), warning);
    QCOMPARE(CUserPlanItemDelegate::PlanIsAutoAdd("M-plan"), autoAdd);
    CUserPlanItemDelegate delegate;
    const QFont font;
    // A 240×40 row that is not hovered carries marks but no delete icon.
    const auto layout = delegate.Layout(QRect(0, 0, 240, 40), "M-plan", font, false);
    QCOMPARE(!layout.warning.isEmpty(), warning);
    QCOMPARE(!layout.autoAdd.isEmpty(), autoAdd);
    QVERIFY(layout.remove.isEmpty()); // only on the hovered row
    // The warning mark is laid out left of the name text, and the auto-add mark lies right of the
    // name's left edge.
    if (warning)
        QVERIFY(layout.warning.right() < layout.text.left());
    if (autoAdd)
        QVERIFY(layout.autoAdd.left() > layout.text.left());
    // A plan the manager does not know, with no auto-add plan set: not the auto-add plan.
    setting.AutoAddPlanID.clear();
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    // A plan name the manager does not know is not treated as the auto-add plan.
    QVERIFY(!CUserPlanItemDelegate::PlanIsAutoAdd("unknown"));
}

// Elision is recomputed here with the layout's text width and a 14 px copy of the list font, using
// Qt::ElideMiddle. The result must contain the ellipsis U+2026 and keep the name's first and last
// characters.
void TstPlanList::longNamesElideInTheMiddle()
{
    const QString name = QStringLiteral("很长很长的方案名称开头ABCDEFGHIJKLMNOPQRSTUVWXYZ结尾");
    CUserPlanItemDelegate delegate;
    const QFont listFont;
    const auto layout = delegate.Layout(QRect(0, 0, 200, 40), name, listFont, true);
    QFont font = listFont;
    font.setPixelSize(14);
    const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, layout.text.width());
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(name.left(1)));
    QVERIFY(shown.endsWith(name.right(1)));
    // The text stops before the delete mark.
    QVERIFY(layout.text.right() < layout.remove.left());
}

// Buttons in the bar are exclusive. Each one takes the bar's item height and uses its text as its
// tooltip. Every click is reported, even a click on a button that is already checked.
void TstPlanList::switchBarExclusive()
{
    CSwitchBar bar;
    bar.SetItemHeight(40);
    // The bool is the initial state of the button's switch, which IsSwitchOn reports in the later
    // tests. It is not the checked state.
    CSwitchButton *a = bar.AddButton("直接踢出", true);
    CSwitchButton *b = bar.AddButton("踢出并通告", false);
    bar.show();
    QCOMPARE(a->height(), 40);
    QCOMPARE(a->toolTip(), QStringLiteral("直接踢出"));
    QList<QAbstractButton *> clicked;
    connect(&bar, &CSwitchBar::sgnSwitchClicked, this, [&](QAbstractButton *button) { clicked << button; });
    QTest::mouseClick(a, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!a->isChecked());
    QVERIFY(b->isChecked());
    QCOMPARE(bar.SelectedButton(), b);
    QCOMPARE(clicked, (QList<QAbstractButton *>{a, b}));
}

void TstPlanList::switchToggleCarriesItsMode()
{
    CSwitchBar bar;
    CSwitchButton *edited = bar.AddButton("直接踢出", true);
    CSwitchButton *toggled = bar.AddButton("仅警告", false);
    bar.show();
    QTest::mouseClick(edited, Qt::LeftButton);
    // The owner edits whichever mode the bar reported last.
    QString editedMode = edited->text();
    QStringList changes;
    connect(&bar, &CSwitchBar::sgnSwitchClicked, this,
            [&](QAbstractButton *button) { editedMode = button->text(); });
    connect(&bar, &CSwitchBar::sgnSwitchStateChecked, this,
            [&](bool on) { changes << editedMode + (on ? " on" : " off"); });
    QList<CSwitchButton *> carried;
    connect(&bar, &CSwitchBar::sgnButtonSwitchStateChecked, this,
            [&](CSwitchButton *button, bool) { carried << button; });
    // Clicking the switch of a button that is not selected first selects it and reports the click.
    // Only then does it report the switch state, which is why the change is recorded under the
    // toggled button's text.
    QTest::mouseClick(toggled->SwitchStateButton(), Qt::LeftButton);
    QCOMPARE(changes, QStringList{"仅警告 on"});
    // The button-carrying signal names the toggled button even though it was not selected when its
    // switch was clicked.
    QCOMPARE(carried, QList<CSwitchButton *>{toggled});
    QCOMPARE(bar.SelectedButton(), toggled);
    QVERIFY(bar.IsSwitchOn("仅警告"));
    // The other button's switch stays on, so the switches do not depend on which button is
    // selected.
    QVERIFY(bar.IsSwitchOn("直接踢出"));
    // Toggling the selected mode's own switch reports no mode change.
    QTest::mouseClick(toggled->SwitchStateButton(), Qt::LeftButton);
    // This time only the state signal fires, and the recorded mode is still the toggled one.
    QCOMPARE(changes, (QStringList{"仅警告 on", "仅警告 off"}));
}

// Lookups by name use the first button of that name. The first "直接踢出" was added off, so it reads
// off even though a later button of that name is on. An unknown name also reads off.
void TstPlanList::switchBarQueries()
{
    CSwitchBar bar;
    bar.AddButton("直接踢出", false);
    bar.AddButton("直接踢出", true); // a second button of that name is never found
    bar.AddButton("仅记录", false);
    QSignalSpy state(&bar, &CSwitchBar::sgnSwitchStateChecked);
    bar.SetSwitchState("仅记录", true);
    QVERIFY(bar.IsSwitchOn("仅记录"));
    QVERIFY(!bar.IsSwitchOn("直接踢出"));
    QVERIFY(!bar.IsSwitchOn("没有"));
    // A state set by the owner through SetSwitchState emits nothing; only clicks report changes.
    QCOMPARE(state.count(), 0); // set by the owner: no signal
    bar.SetNewBadgeVisible("仅记录", true);
    CSwitchButton *record = bar.Button("仅记录");
    QVERIFY(record->IsNewBadgeVisible());
    auto *badge = record->findChild<QLabel *>("labelNewBadge");
    // The bar is never shown, so this is the badge's fixed geometry within the button as set on
    // creation.
    QCOMPARE(badge->geometry(), QRect(60, 0, 12, 8));
    QVERIFY(!badge->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(record->findChild<CSwitchStateButton *>("tbtnSwitchState"));
}

QTEST_MAIN(TstPlanList)
#include "tst_planlist.moc"
