// The operator's workbench through the real window, driven as a person drives it: a plan made
// with the wizard (rooms, then rules), members punished for what they post in the chat pane,
// their records in the table, a batch kick with blacklisting, a relation punishment from the
// invitation dialog, rename and delete. Each step is checked in the journal and on the server.
#include "guiwindowfixture.h"
#include "modalanswer.h"
#include "typing.h"

#include "host/qkacfg.h"
#include "host/sim/simplatform.h"
#include "hostapp/gui/guimemberlistmodel.h"
#include "model/removemembertype.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace GuiWindowFixture;

namespace {

const QString kZhang = QStringLiteral("wxid_zhang");
const QString kLi = QStringLiteral("wxid_li");
const QString kZhao = QStringLiteral("wxid_zhao");
const QString kWang = QStringLiteral("wxid_wang");
const QString kSun = QStringLiteral("wxid_sun");
// Every wait is for a state, with room for a machine busy with other builds and tests.
constexpr int kWait = 20000;

// The visible child of that object or class name, or null: overlays are created on first use.
QWidget *shown(QWidget *root, const char *name)
{
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->isVisible() && (w->objectName() == QLatin1String(name) || qstrcmp(w->metaObject()->className(), name) == 0))
            return w;
    }
    return nullptr;
}

void click(QWidget *root, const char *name)
{
    auto *button = child<QAbstractButton>(root, name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

QString stackPage(QWidget *page, const char *stack)
{
    auto *widget = child<QStackedWidget>(page, stack);
    return widget && widget->currentWidget() ? widget->currentWidget()->objectName() : QString();
}

QJsonObject recordOf(const QJsonArray &records, const QString &wxid, bool relation)
{
    for (const QJsonValue &v : records) {
        const QJsonObject r = v.toObject();
        if (r.value(QStringLiteral("violation_wxid")).toString() == wxid
            && (r.value(QStringLiteral("is_relation_punish")).toInt() == 1) == relation)
            return r;
    }
    return QJsonObject();
}

// The row of the member in the record table (top-level rows only).
QModelIndex recordRow(QTableView *table, const QString &wxid, int column)
{
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        if (index.data(CRemoveDailyModel::MemberIdRole).toString() == wxid)
            return index;
    }
    return QModelIndex();
}

// Clicks a part of a record cell where the table's delegate says it reacts.
bool clickRecordArea(QTableView *table, const QModelIndex &index, CRemoveDailyDelegate::Area area)
{
    QRect rect;
    if (!QMetaObject::invokeMethod(table->itemDelegate(), "AreaRectInView", Q_RETURN_ARG(QRect, rect),
                                   Q_ARG(int, int(area)), Q_ARG(QModelIndex, index))
        || rect.isEmpty())
        return false;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

} // namespace

class TestHostWorkbench : public QObject
{
    Q_OBJECT
private slots:
    void operatorWorkbench();

private:
    void makePlanWithWizard(Window &w);
    void punishFromChat(Window &w);
    void batchKickWithBlacklist(Window &w);
    void relationPunishment(Window &w);
    void renameAndDelete(Window &w);
};

void TestHostWorkbench::operatorWorkbench()
{
    QTemporaryDir tmp;
    Window w;
    QString error;
    QVERIFY2(w.start(tmp.filePath(QStringLiteral("data")), scenarioPath(QStringLiteral("gui_workbench.json")), false,
                     &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(w.page(), "stackedWidgetAdvance"), QStringLiteral("noPlanPage"), kWait);
    makePlanWithWizard(w);
    if (QTest::currentTestFailed())
        return;
    punishFromChat(w);
    if (QTest::currentTestFailed())
        return;
    batchKickWithBlacklist(w);
    if (QTest::currentTestFailed())
        return;
    relationPunishment(w);
    if (QTest::currentTestFailed())
        return;
    renameAndDelete(w);
}

// "开始使用" adds "方案1" and opens the room step; the room is ticked, "下一步" opens the rules;
// removal for keywords and only-record for links are switched on and saved. The server then
// holds the plan with its room and both rules.
void TestHostWorkbench::makePlanWithWizard(Window &w)
{
    QWidget *page = w.page();
    click(page, "bPBeginUse");
    QWidget *rooms = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((rooms = shown(page, "CSetRoomWidget")), kWait);
    QCOMPARE(w.plans().size(), 1);
    QCOMPARE(w.plans().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("方案1"));
    QCOMPARE(w.planCount(), 1);

    auto *roomList = child<QWidget>(rooms, "roomListWidget")->findChild<QAbstractItemView *>();
    QVERIFY(roomList);
    QModelIndex roomIndex;
    for (int row = 0; row < roomList->model()->rowCount(); ++row) {
        const QModelIndex index = roomList->model()->index(row, 0);
        if (index.data(Qt::UserRole + 1).toString() == kRoom)
            roomIndex = index;
    }
    QVERIFY(roomIndex.isValid());
    QTest::mouseClick(roomList->viewport(), Qt::LeftButton, Qt::NoModifier, roomList->visualRect(roomIndex).center());
    QCOMPARE(child<QPushButton>(rooms, "pbtnOk")->text(), QStringLiteral("下一步"));
    click(rooms, "pbtnOk");

    QWidget *rules = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((rules = shown(page, "planRuleCfg")), kWait);
    const auto modeButton = [rules](int mode) {
        return rules->findChild<QAbstractButton *>(QStringLiteral("modeButton%1").arg(mode));
    };
    const auto switchOn = [&](int mode) {
        QTest::mouseClick(modeButton(mode), Qt::LeftButton);
        auto *on = modeButton(mode)->findChild<QAbstractButton *>(QStringLiteral("tbtnSwitchState"));
        QVERIFY(on);
        if (!on->isChecked())
            QTest::mouseClick(on, Qt::LeftButton);
        QVERIFY(on->isChecked());
    };
    switchOn(OnlyRemove);
    auto *keywordSwitch = child<QToolButton>(rules, "tbtnKeyWordSwitch");
    if (!keywordSwitch->isChecked())
        QTest::mouseClick(keywordSwitch, Qt::LeftButton);
    auto *keyword = child<QWidget>(rules, "keyWordSetting")->findChild<QLineEdit *>(QStringLiteral("keywordInput"));
    QVERIFY(keyword);
    TypeText(keyword, QStringLiteral("加微信"));
    QTest::keyClick(keyword, Qt::Key_Return);
    switchOn(OnlyAddList);
    auto *links = child<QCheckBox>(rules, "cboxUrlShare");
    QTest::mouseClick(links, Qt::LeftButton, Qt::NoModifier, QPoint(4, links->height() / 2));
    QVERIFY(links->isChecked());
    click(rules, "pbSave");

    QTRY_VERIFY_WITH_TIMEOUT(!rules->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.plans().first().toObject().value(QStringLiteral("room_wxids")).toString(), kRoom, kWait);
    const QJsonObject plan = w.plans().first().toObject();
    QCOMPARE(w.plans().size(), 1);
    QVERIFY2(QJsonDocument(plan).toJson().contains("加微信"), QJsonDocument(plan).toJson().constData());
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(page, "stackedWidgetAdvance"), QStringLiteral("adModepage"), kWait);
}

// A forbidden word costs 张三 his place; a link by 王五 is only recorded. Both appear in the
// table after a refresh; 王五 is still in the room.
void TestHostWorkbench::punishFromChat(Window &w)
{
    w.postText(kZhang, QStringLiteral("想进群的加微信 abc123"));
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kZhang), kWait);
    w.postLink(kWang, QStringLiteral("限时优惠"), QStringLiteral("https://example.com/sale"));
    QTRY_COMPARE_WITH_TIMEOUT(w.records().size(), 2, kWait);
    QCOMPARE(recordOf(w.records(), kZhang, false).value(QStringLiteral("is_kick")).toInt(), 1);
    QCOMPARE(recordOf(w.records(), kWang, false).value(QStringLiteral("is_kick")).toInt(), 2); // only recorded
    QVERIFY(w.chat()->MemberModel()->RowOf(kWang) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.chat()->MemberModel()->RowOf(kZhang), -1, kWait);

    click(w.page(), "pbtnRefresh");
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 2, kWait);
    QCOMPARE(stackPage(w.page(), "stackedWidgetData"), QStringLiteral("pageHasData"));
    QVERIFY(recordRow(table, kZhang, 0).isValid());
    QVERIFY(recordRow(table, kWang, 0).isValid());

    // The pointer resting on 张三's count opens his history; leaving the table closes it. A
    // reload (the new records cause some, late on a busy machine) forgets the hovered cell, so
    // the pointer comes back to the cell, found afresh, until the history is shown.
    QWidget *popup = child<QWidget>(w.page(), "detailPopup");
    QElapsedTimer sinceHover;
    const auto hoverShowsHistory = [&]() {
        if (popup->isVisible())
            return true;
        if (sinceHover.isValid() && sinceHover.elapsed() < 1000)
            return false;
        const QModelIndex count = recordRow(table, kZhang, CRemoveDailyModel::ColCount);
        if (!count.isValid())
            return false;
        // Off the cell and back: entering it is what asks for the history. Both places are taken
        // first: a move lets a reload run, after which the index is stale.
        const QPoint off = table->visualRect(count.siblingAtColumn(0)).center();
        const QPoint on = table->visualRect(count).center();
        QTest::mouseMove(table->viewport(), off);
        QTest::mouseMove(table->viewport(), on);
        sinceHover.start();
        return popup->isVisible();
    };
    QTRY_VERIFY_WITH_TIMEOUT(hoverShowsHistory(), kWait);
    QTest::mouseMove(w.chat(), QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), kWait);
}

// Batch mode, 王五's row ticked, "批量踢出" with "踢出后加入黑名单": he is removed and blacklisted
// (the removal follows the server's acknowledgement of the report), the table shows it, and
// nobody else was touched.
void TestHostWorkbench::batchKickWithBlacklist(Window &w)
{
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    click(w.page(), "pbtnBatchOperate");
    QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(w.page(), "widgetBatchControl")->isVisible(), kWait);
    // Every reload clears the ticks: 王五's row is ticked again until the count says it holds.
    auto *ticked = child<QLabel>(w.page(), "labelNum");
    QElapsedTimer sinceTick;
    const auto wangTicked = [&]() {
        if (ticked->text() == QStringLiteral("1"))
            return true;
        if (sinceTick.isValid() && sinceTick.elapsed() < 1000)
            return false;
        sinceTick.start();
        const QModelIndex row = recordRow(table, kWang, CRemoveDailyModel::ColMember);
        return row.isValid() && clickRecordArea(table, row, CRemoveDailyDelegate::AreaCheckBox)
            && ticked->text() == QStringLiteral("1");
    };
    QTRY_VERIFY_WITH_TIMEOUT(wangTicked(), kWait);

    QString question;
    CModalAnswer answer(
        [&question](QWidget *dialog) {
            question = child<QLabel>(dialog, "labelTipTitle")->text();
            auto *black = child<QCheckBox>(dialog, "cBAddToBlack");
            black->setChecked(true);
            QTest::mouseClick(child<QPushButton>(dialog, "pbOk"), Qt::LeftButton);
        },
        kWait);
    click(w.page(), "pBBatchOut");
    QVERIFY(answer.Seen());
    QCOMPARE(question, QStringLiteral("确定将选中的群成员踢出群聊？"));
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kWang), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(QKaCfg::IsBlackUser(kWang), kWait);
    // The page reloads: the row says he left and is blacklisted.
    QTRY_COMPARE_WITH_TIMEOUT(recordRow(table, kWang, CRemoveDailyModel::ColState).data(CRemoveDailyModel::InRoomRole).toString(),
                              QStringLiteral("退群"), kWait);
    QVERIFY(recordRow(table, kWang, CRemoveDailyModel::ColActions).data(CRemoveDailyModel::BlackRole).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(w.chat()->MemberModel()->RowOf(kWang), -1, kWait);
    for (const QString &other : {kLi, kZhao, kSun})
        QVERIFY2(!removedInJournal(w.session->Journal(), other), qPrintable(other));
    click(w.page(), "pbtnBatchOperate"); // leave batch mode
}

// 张三's "邀请关系": the members he invited are ticked by default; "踢出" removes them and the
// server stores a relation punishment for each, naming 张三. 孙七, invited by the account, stays.
void TestHostWorkbench::relationPunishment(Window &w)
{
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    QTRY_VERIFY_WITH_TIMEOUT(recordRow(table, kZhang, CRemoveDailyModel::ColActions).isValid(), kWait);
    QStringList shownMembers;
    CModalAnswer answer([&shownMembers](QWidget *dialog) {
        auto *tree = child<QTreeWidget>(dialog, "treeWidget");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            shownMembers << (*it)->data(0, Qt::UserRole + 1).toString() + QLatin1Char(':')
                    + QString::number((*it)->checkState(0));
        // "踢出" asks first: the question opens over the dialog.
        CModalAnswer yes([](QWidget *box) { QTest::mouseClick(child<QPushButton>(box, "pbtnYes"), Qt::LeftButton); },
                         kWait);
        QTest::mouseClick(child<QPushButton>(dialog, "btnkick"), Qt::LeftButton);
        QVERIFY(yes.Seen());
    });
    QVERIFY(clickRecordArea(table, recordRow(table, kZhang, CRemoveDailyModel::ColActions),
                            CRemoveDailyDelegate::AreaInvite));
    QVERIFY(answer.Seen());
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kLi), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kZhao), kWait);
    QVERIFY2(!removedInJournal(w.session->Journal(), kSun), qPrintable(shownMembers.join(QLatin1Char(' '))));
    QTRY_VERIFY_WITH_TIMEOUT(!recordOf(w.records(), kLi, true).isEmpty() && !recordOf(w.records(), kZhao, true).isEmpty(),
                             10000);
    for (const QString &member : {kLi, kZhao}) {
        const QJsonObject r = recordOf(w.records(), member, true);
        QCOMPARE(r.value(QStringLiteral("parent_wxid")).toString(), kZhang);
        QCOMPARE(r.value(QStringLiteral("is_kick")).toInt(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(w.chat()->MemberModel()->RowOf(kLi), -1, kWait);
    QVERIFY(w.chat()->MemberModel()->RowOf(kSun) >= 0);
}

// The pencil renames the plan on the server and in the page; the delete mark asks, then the
// plan and its records are gone and the page shows its first-use state again.
void TestHostWorkbench::renameAndDelete(Window &w)
{
    QWidget *page = w.page();
    CModalAnswer rename([](QWidget *dialog) {
        auto *name = child<QLineEdit>(dialog, "lineEditName");
        name->clear();
        TypeText(name, QStringLiteral("广告治理"));
        QTest::mouseClick(child<QPushButton>(dialog, "pbtnOk"), Qt::LeftButton);
    });
    click(page, "pbtnEditSchemeName");
    QVERIFY(rename.Seen());
    QTRY_COMPARE_WITH_TIMEOUT(w.plans().first().toObject().value(QStringLiteral("name")).toString(),
                              QStringLiteral("广告治理"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(page, "labelSchemeName")->text(), QStringLiteral("广告治理"), kWait);

    auto *plans = page->findChild<QAbstractItemView *>(QStringLiteral("planListView"));
    const QModelIndex plan = plans->model()->index(0, 0);
    QCOMPARE(plan.data().toString(), QStringLiteral("广告治理"));
    const QRect row = plans->visualRect(plan);
    QTest::mouseMove(plans->viewport(), row.center());
    QRect mark;
    QVERIFY(QMetaObject::invokeMethod(plans->itemDelegate(), "RemoveMarkRect", Q_RETURN_ARG(QRect, mark),
                                      Q_ARG(QRect, row), Q_ARG(QString, plan.data().toString()),
                                      Q_ARG(QFont, plans->font())));
    QVERIFY(!mark.isEmpty());
    QTest::mouseMove(plans->viewport(), mark.center());
    QString question;
    CModalAnswer confirm([&question](QWidget *box) {
        question = child<QLabel>(box, "labelText")->text();
        QTest::mouseClick(child<QPushButton>(box, "pbtnYes"), Qt::LeftButton);
    });
    QTest::mouseClick(plans->viewport(), Qt::LeftButton, Qt::NoModifier, mark.center());
    QVERIFY(confirm.Seen());
    QVERIFY2(question.contains(QStringLiteral("广告治理")), qPrintable(question));
    QTRY_VERIFY_WITH_TIMEOUT(w.plans().isEmpty(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.planCount(), 0, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(page, "stackedWidgetAdvance"), QStringLiteral("noPlanPage"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.records().size(), 0, kWait);
}

QTEST_MAIN(TestHostWorkbench)
#include "tst_hostworkbench.moc"
