// The violation record table: rows, roles and child rows of the model through expand and
// collapse orders, the delegate's hit areas and ticks, the header's check box, the detail list.
#include "recordsfixture.h"

#include "host/headimage.h"
#include "host/qkacfg.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"
#include "ui/advance/removemsgtiplistmodel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace RecordsFixture;

namespace {

// Rows as "wxid" for top-level rows and "  wxid" for child rows, with "+" when expanded.
QStringList layout(const CRemoveDailyModel &model)
{
    QStringList rows;
    // GetAllRows gives the rows in display order, each child right after its parent. That lets
    // tests compare the result with lists such as {"c1+", "  x", "  y"}.
    const QList<CRemoveDailyRow> all = model.GetAllRows();
    for (const CRemoveDailyRow &row : all)
        rows << (row.isChild ? QStringLiteral("  ") : QString()) + row.wxid + (row.expanded ? QStringLiteral("+") : QString());
    return rows;
}

// Splits a comma list such as "x,y" into one kRoom1 record per id, each with count 1 and the same
// reason. SkipEmptyParts makes an empty string give an empty list rather than one record with an
// empty id.
QList<ViolationRecord> childRecords(const QString &ids)
{
    QList<ViolationRecord> list;
    const QStringList parts = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &id : parts)
        list << record(id, kRoom1, 1, QStringLiteral("连带惩罚"));
    return list;
}

// Top-level rows c1..c4 in room One; c1 and c3 have relations.
QMap<QString, QList<ViolationRecord>> fourRows()
{
    // Keyed by room, as SetRecords expects. childRows also passes this same value again for its
    // "fill" step, so a reload has identical rows.
    return {{kRoom1,
             {record("c1", kRoom1, 1, "发链接", true), record("c2", kRoom1), record("c3", kRoom1, 1, "发链接", true),
              record("c4", kRoom1)}}};
}

} // namespace

// Each slot starts from the fresh model made in init. Only tests that call makeTable get a shown
// table. init frees the members between tests and cleanupTestCase frees them at the end.
class TstRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fillRows_data();
    void fillRows();
    void childRows_data();
    void childRows();
    void dropItemById();
    void liveRoles();
    void namesArePlainText();
    void headAndNameOfMembers_data();
    void headAndNameOfMembers();

    void delegateHitAreas_data();
    void delegateHitAreas();
    void batchTicks();
    void columnScaling_data();
    void columnScaling();
    void linksFitWithRoomColumn();
    void headerCheckBox();
    void detailList();

private:
    // A shown table over the model with the delegate, rows 62 high.
    void makeTable();

    // Handed to the fixture's reset before every test; initTestCase stops the run if the directory
    // could not be made.
    QTemporaryDir m_dir;
    CRemoveDailyModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    // Parented to m_table, so it goes with the table. It is only meaningful after makeTable has
    // run in the current test.
    CRemoveDailyDelegate *m_delegate = nullptr;
};

void TstRecords::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TstRecords::cleanupTestCase()
{
    // Frees whatever the last test left; the delegate goes with its table.
    delete m_table;
    m_table = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TstRecords::init()
{
    QString error;
    // reset restores the fixture's state in m_dir before each test, and its error text is printed
    // if it fails.
    QVERIFY2(reset(m_dir, &error), qPrintable(error));
    // The previous table is dropped and m_model replaced, so every test sees an empty model with
    // no expanded rows and no room column.
    delete m_table;
    m_table = nullptr;
    delete m_model;
    m_model = new CRemoveDailyModel;
}

void TstRecords::makeTable()
{
    m_table = new QTableView;
    // Column widths 170/120/60/70/80 apply to columns 0–4, and the last section stretches over the
    // rest of the 900 px wide view.
    m_table->setModel(m_model);
    m_delegate = new CRemoveDailyDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->verticalHeader()->setDefaultSectionSize(62);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Mouse tracking lets moves without a pressed button reach the view, which the hover check in
    // batchTicks waits on.
    m_table->setMouseTracking(true);
    const int widths[] = {170, 120, 60, 70, 80};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->resize(900, 500);
    // The view must be shown and exposed before visualRect and mouse clicks give real geometry.
    m_table->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_table));
}

void TstRecords::fillRows_data()
{
    // Each case gives the records for kRoom1, whether the room column is on, and the expected row
    // ids, counts and state texts, which fillRows reads row by row.
    QTest::addColumn<QList<ViolationRecord>>("records");
    QTest::addColumn<bool>("withRoom");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("states");

    // Three records of one member in one room merge into a single row whose count is the last
    // record's count, 3.
    QTest::newRow("three records, one row, last count")
        << QList<ViolationRecord>{record("wxid_u2", kRoom1, 1), record("wxid_u2", kRoom1, 2),
                                  record("wxid_u2", kRoom1, 3)}
        << false << QStringList{"wxid_u2"} << QList<int>{3} << QStringList{"在群"};
    // The server lists newest first; the rows keep its order.
    QTest::newRow("one room keeps the answer's order")
        << QList<ViolationRecord>{record("wxid_u3", kRoom1), record("wxid_u1", kRoom1), record("wxid_u2", kRoom1)}
        << false << QStringList{"wxid_u3", "wxid_u1", "wxid_u2"} << QList<int>{1, 1, 1}
        << QStringList{"在群", "在群", "在群"};
    // fillRows puts these under kRoom1's key, yet the records name kRoom2 and kRoom1. With the
    // room column on, one member gets a row per room, counts 2 then 1.
    QTest::newRow("a member in two rooms has a row in each")
        << QList<ViolationRecord>{record("wxid_u2", kRoom2, 2), record("wxid_u2", kRoom1, 1)} << true
        << QStringList{"wxid_u2", "wxid_u2"} << QList<int>{2, 1} << QStringList{"在群", "在群"};
    // wxid_u3 comes first and again third. Its row stays first and takes count 2 from its later
    // record; wxid_u1 keeps 4.
    QTest::newRow("all rooms keep first-record order")
        << QList<ViolationRecord>{record("wxid_u3", kRoom1), record("wxid_u1", kRoom1, 4), record("wxid_u3", kRoom1, 2)}
        << true << QStringList{"wxid_u3", "wxid_u1"} << QList<int>{2, 4} << QStringList{"在群", "在群"};
    // The state of the earliest record wins; a later one does not.
    QTest::newRow("state of the earliest record")
        << QList<ViolationRecord>{record("wxid_u2", kRoom1, 1, "发链接", false, "2026-12-02 00:00:00.000", 2),
                                  record("wxid_u2", kRoom1, 2, "发链接", false, "2026-12-01 00:00:00.000", 1),
                                  record("wxid_u2", kRoom1, 3, "发链接", false, "2026-12-03 00:00:00.000", 2)}
        << false << QStringList{"wxid_u2"} << QList<int>{3} << QStringList{"不在群"};
    // An unknown state must show as its own text. A record with an empty member id gives no row at
    // all.
    QTest::newRow("unknown state, record without member dropped")
        << QList<ViolationRecord>{record("wxid_u2", kRoom1, 1, "发链接", false, "2026-12-02 00:00:00.000", 0),
                                  record(QString(), kRoom1)}
        << false << QStringList{"wxid_u2"} << QList<int>{1} << QStringList{"未知"};
}

// Loads the case under kRoom1 and checks the layout and the room column flag. SgnRoomColumnChanged
// must fire once, and only when the fresh model's column is turned on.
void TstRecords::fillRows()
{
    QFETCH(QList<ViolationRecord>, records);
    QFETCH(bool, withRoom);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, states);
    QSignalSpy column(m_model, &CRemoveDailyModel::SgnRoomColumnChanged);
    m_model->SetRecords({{kRoom1, records}}, withRoom);
    QCOMPARE(layout(*m_model), rows);
    QCOMPARE(m_model->HasRoomColumn(), withRoom);
    QCOMPARE(column.count(), withRoom ? 1 : 0);
    for (int r = 0; r < rows.size(); ++r) {
        // Counts are checked twice, as ColCount's display text and as CountRole on column 0, so
        // both paths must agree.
        QCOMPARE(m_model->index(r, CRemoveDailyModel::ColCount).data().toInt(), counts.at(r));
        QCOMPARE(m_model->index(r, CRemoveDailyModel::ColState).data().toString(), states.at(r));
        QCOMPARE(m_model->index(r, 0).data(CRemoveDailyModel::CountRole).toInt(), counts.at(r));
    }
}

void TstRecords::childRows_data()
{
    // Steps: "+c1" expand, "-c1" collapse, "c1:x,y" a reply for c1 (expected result after
    // "=1" or "=0"), "fill" a reload with the same four rows.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("expand one")
        << QStringList{"+c1", "c1:x,y=1"} << QStringList{"c1+", "  x", "  y", "c2", "c3", "c4"};
    // Replies arrive out of expand order, c3 before c1. Collapsing c1 must leave z in place under
    // c3.
    QTest::newRow("two expanded, collapse the first keeps the second")
        << QStringList{"+c1", "+c3", "c3:z=1", "c1:x,y=1", "-c1"} << QStringList{"c1", "c2", "c3+", "  z", "c4"};
    QTest::newRow("collapse the second keeps the first")
        << QStringList{"+c1", "+c3", "c1:x,y=1", "c3:z=1", "-c3"} << QStringList{"c1+", "  x", "  y", "c2", "c3", "c4"};
    // A second accepted reply for the same parent replaces its children instead of appending: x
    // goes, w comes.
    QTest::newRow("second reply replaces")
        << QStringList{"+c1", "c1:x,y=1", "c1:y,w=1"} << QStringList{"c1+", "  y", "  w", "c2", "c3", "c4"};
    // In these cases InsertChildren must return false and leave the four rows as they were. The
    // parent was collapsed, never expanded, reset by a reload, or never existed.
    QTest::newRow("reply after collapse is dropped")
        << QStringList{"+c1", "-c1", "c1:x=0"} << QStringList{"c1", "c2", "c3", "c4"};
    QTest::newRow("reply without expand is dropped") << QStringList{"c3:x=0"} << QStringList{"c1", "c2", "c3", "c4"};
    QTest::newRow("reply after reload is dropped")
        << QStringList{"+c1", "fill", "c1:x=0"} << QStringList{"c1", "c2", "c3", "c4"};
    // +c9 names no row; its SetExpanded result is not checked, only that the later reply is
    // refused.
    QTest::newRow("reply for a gone row is dropped")
        << QStringList{"+c9", "c9:x=0"} << QStringList{"c1", "c2", "c3", "c4"};
    // The parent's own id in its reply is dropped, while the other child is kept.
    QTest::newRow("a member is not its own child")
        << QStringList{"+c3", "c3:c3,x=1"} << QStringList{"c1", "c2", "c3+", "  x", "c4"};
    // x sits under both parents; collapsing c1 removes only c1's copy, and c3's stays.
    QTest::newRow("same child under two parents")
        << QStringList{"+c1", "+c3", "c1:x=1", "c3:x=1", "-c1"} << QStringList{"c1", "c2", "c3+", "  x", "c4"};
}

// Runs the steps against a fresh four-row load, then compares the layout and checks the roles of
// every child row.
void TstRecords::childRows()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    m_model->SetRecords(fourRows(), false);
    for (const QString &step : qAsConst(steps)) {
        if (step == QLatin1String("fill")) {
            m_model->SetRecords(fourRows(), false);
        } else if (step.startsWith(QLatin1Char('+')) || step.startsWith(QLatin1Char('-'))) {
            // The leading sign picks expand or collapse; the rest is the member id, always in
            // kRoom1.
            m_model->SetExpanded(step.mid(1), kRoom1, step.startsWith(QLatin1Char('+')));
        } else {
            // For "c1:x,y=1", section gives the parent "c1" and the ids "x,y". A trailing "=1"
            // means InsertChildren must return true; any other suffix means false.
            const QString parent = step.section(QLatin1Char(':'), 0, 0);
            const QString ids = step.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
            const bool accepted = step.endsWith(QLatin1String("=1"));
            QCOMPARE(m_model->InsertChildren(parent, kRoom1, childRecords(ids)), accepted);
        }
    }
    QCOMPARE(layout(*m_model), rows);
    // Child rows name their parent's expanded state and count under it.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        // Child rows must report their parent as expanded and must not claim relations of their
        // own.
        if (index.data(CRemoveDailyModel::ChildRole).toBool()) {
            QVERIFY(index.data(CRemoveDailyModel::ParentExpandedRole).toBool());
            QVERIFY(!index.data(CRemoveDailyModel::HasRelationsRole).toBool());
        }
    }
}

// Only an expanded row with relations can be dropped: c1 is one, c2 has no relations and c9 does
// not exist. So exactly one SgnDropItemByID is expected.
void TstRecords::dropItemById()
{
    m_model->SetRecords(fourRows(), false);
    QSignalSpy drop(m_model, &CRemoveDailyModel::SgnDropItemByID);
    QVERIFY(m_model->SetExpanded("c1", kRoom1, true));
    QVERIFY(m_model->InsertChildren("c1", kRoom1, childRecords("x,y")));
    // ExpandedRows lists the (id, room) keys of expanded parents; here only c1's.
    QCOMPARE(m_model->ExpandedRows(), (QList<CRemoveDailyModel::RowKey>{{"c1", kRoom1}}));
    QVERIFY(m_model->DropItemByID("c1", kRoom1));
    QVERIFY(!m_model->DropItemByID("c2", kRoom1)); // no relations
    QVERIFY(!m_model->DropItemByID("c9", kRoom1)); // gone
    QCOMPARE(drop.count(), 1);
    QCOMPARE(drop.first().at(0).toString(), QStringLiteral("c1"));
    QCOMPARE(drop.first().at(1).toString(), kRoom1);
    // The third signal argument is 2, matching the two children x and y inserted above.
    QCOMPARE(drop.first().at(2).toInt(), 2);
    // After the drop, row 0 (c1) reports two children through ChildCountRole.
    QCOMPARE(m_model->index(0, 0).data(CRemoveDailyModel::ChildCountRole).toInt(), 2);
}

void TstRecords::liveRoles()
{
    ViolationRecord r = record("wxid_u2", kRoom1, 2, "发名片", true);
    r.invite_wxid = "wxid_u1";
    r.invite_nickname = "张三";
    r.invite_headimgurl = "http://img.example/u1.png";
    // wxid_good and wxid_bad are loaded for the white list check further down. The room column is
    // on, so ColRoom has text.
    m_model->SetRecords({{kRoom1, {r, record("wxid_good", kRoom1), record("wxid_bad", kRoom1)}}}, true);
    // RowOf looks the row up by member and room instead of assuming its position.
    const QModelIndex u2 = m_model->index(m_model->RowOf("wxid_u2", kRoom1), 0);
    QCOMPARE(u2.data(CRemoveDailyModel::InRoomRole).toString(), QStringLiteral("在群"));
    QCOMPARE(u2.data(CRemoveDailyModel::MemberIdRole).toString(), QStringLiteral("wxid_u2"));
    QCOMPARE(u2.data(CRemoveDailyModel::RoomIdRole).toString(), kRoom1);
    QCOMPARE(u2.data(CRemoveDailyModel::ReasonRole).toString(), QStringLiteral("发名片"));
    QCOMPARE(u2.data(CRemoveDailyModel::InviterIdRole).toString(), QStringLiteral("wxid_u1"));
    QCOMPARE(u2.data(CRemoveDailyModel::InviterNickNameRole).toString(), QStringLiteral("张三"));
    QCOMPARE(u2.data(CRemoveDailyModel::InviterHeadUrlRole).toString(), QStringLiteral("http://img.example/u1.png"));
    QVERIFY(u2.data(CRemoveDailyModel::HasRelationsRole).toBool());
    // ColRoom shows the room's name rather than its id.
    QCOMPARE(m_model->index(u2.row(), CRemoveDailyModel::ColRoom).data().toString(), QStringLiteral("产品交流群"));
    QVERIFY(!u2.data(Qt::DecorationRole).value<QPixmap>().isNull());

    // The state follows the host without a reload; so do the lists.
    QVERIFY(CSimAccess::Platform()->leave(kRoom1, {"wxid_u2"}));
    // u2 is the index taken before the leave, so the new state text must be worked out when the
    // data is read.
    QCOMPARE(u2.data(CRemoveDailyModel::InRoomRole).toString(), QStringLiteral("退群"));
    QVERIFY(!u2.data(CRemoveDailyModel::BlackRole).toBool());
    // Adding wxid_u2 to the blacklist must flip BlackRole on the same index. wxid_good is expected
    // to be white-listed by the fixture.
    QKaCfg::AddBlackData({"wxid_u2"});
    QVERIFY(u2.data(CRemoveDailyModel::BlackRole).toBool());
    const QModelIndex good = m_model->index(m_model->RowOf("wxid_good", kRoom1), 0);
    QVERIFY(good.data(CRemoveDailyModel::WhiteRole).toBool());

    // Names: a friend's contact name, else the name in the room; the search roles hold them.
    m_model->SetRecords({{kRoom1, {record("wxid_u1", kRoom1), record("wxid_u4", kRoom1)}}}, false);
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("张三"));
    QCOMPARE(m_model->index(1, 0).data().toString(), QStringLiteral("赵六"));
    // AllKeysSearchRole must hold both the id and the name, so one filter text can match either.
    // MemberIdSearchRole holds only the id.
    QVERIFY(m_model->index(1, 0).data(CRemoveDailyModel::AllKeysSearchRole).toString().contains("wxid_u4"));
    QVERIFY(m_model->index(1, 0).data(CRemoveDailyModel::AllKeysSearchRole).toString().contains("赵六"));
    QCOMPARE(m_model->index(1, 0).data(CRemoveDailyModel::MemberIdSearchRole).toString(), QStringLiteral("wxid_u4"));
    QVERIFY(m_model->index(1, 0).data(CRemoveDailyModel::NameSearchRole).toString().contains("赵六"));
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("群成员"));
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("操作"));
}

// The name and head picture come from the host while it knows the member (also after a removal);
// a member it no longer knows is shown by the name the records keep, never by the bare id.
void TstRecords::headAndNameOfMembers_data()
{
    // Columns: the member, the nick name kept in the record, the name expected on screen, and the
    // name the head initials are drawn from.
    QTest::addColumn<QString>("wxid");
    QTest::addColumn<QString>("recordName");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("headName");

    QTest::newRow("member in the room") << "wxid_u4"
                                        << "旧名"
                                        << "赵六"
                                        << "赵六";
    QTest::newRow("member removed, host remembers") << "wxid_u2"
                                                    << "旧名"
                                                    << "李四"
                                                    << "李四";
    QTest::newRow("unknown to the host") << "wxid_gone"
                                         << "代购小美"
                                         << "代购小美"
                                         << "代购小美";
    // With no kept name the bare id is what shows as the name, while the head initials are drawn
    // from an empty name.
    QTest::newRow("unknown, no name kept") << "wxid_gone"
                                           << ""
                                           << "wxid_gone"
                                           << "";
}

void TstRecords::headAndNameOfMembers()
{
    QFETCH(QString, wxid);
    QFETCH(QString, recordName);
    QFETCH(QString, shownName);
    QFETCH(QString, headName);
    // wxid_u2 leaves kRoom1 in every case. Posted events are sent so the host has handled the
    // leave before the load.
    QVERIFY(CSimAccess::Platform()->leave(kRoom1, {"wxid_u2"}));
    QCoreApplication::sendPostedEvents();
    ViolationRecord r = record(wxid, kRoom1);
    r.nick_name = recordName;
    m_model->SetRecords({{kRoom1, {r}}}, false);
    const QModelIndex index = m_model->index(0, 0);
    QCOMPARE(index.data(CRemoveDailyModel::MemberNameRole).toString(), shownName);
    QCOMPARE(index.data().toString(), shownName);
    // The head must match HeadImage::initials for the same id and expected name pixel for pixel,
    // compared as QImage.
    const QImage head = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(head, HeadImage::initials(wxid, headName).toImage());
}

void TstRecords::namesArePlainText()
{
    // The fixture gives wxid_u3 a name holding markup. The display text must keep it verbatim, and
    // the tooltip must carry it escaped with no bold tag.
    m_model->SetRecords({{kRoom1, {record("wxid_u3", kRoom1)}}}, false);
    const QModelIndex index = m_model->index(0, 0);
    QCOMPARE(index.data().toString(), kMarkupName);
    const QString tip = index.data(Qt::ToolTipRole).toString();
    QVERIFY(tip.contains(kMarkupName.toHtmlEscaped()));
    QVERIFY(!tip.contains(QStringLiteral("<b>")));
}

void TstRecords::delegateHitAreas_data()
{
    // Each case names a member, whether its child row is meant, a delegate area, and the signal a
    // click there must raise.
    QTest::addColumn<QString>("wxid");
    QTest::addColumn<bool>("child");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("signal"); // empty: no signal
    QTest::newRow("invite") << "wxid_u2" << false << int(CRemoveDailyDelegate::AreaInvite) << "kick";
    QTest::newRow("blacklist") << "wxid_u2" << false << int(CRemoveDailyDelegate::AreaBlack) << "black";
    QTest::newRow("white list") << "wxid_u2" << false << int(CRemoveDailyDelegate::AreaWhite) << "white";
    QTest::newRow("arrow") << "wxid_u2" << false << int(CRemoveDailyDelegate::AreaArrow) << "drop";
    // Grey links and the invitation link of a child row have no active area.
    QTest::newRow("grey blacklist of white-listed") << "wxid_good" << false << int(CRemoveDailyDelegate::AreaBlack)
                                                    << "";
    QTest::newRow("grey white list of black-listed") << "wxid_bad" << false << int(CRemoveDailyDelegate::AreaWhite)
                                                     << "";
    QTest::newRow("white list of white-listed") << "wxid_good" << false << int(CRemoveDailyDelegate::AreaWhite)
                                                << "white";
    // wxid_u4 appears only as wxid_u2's child; on that row the invite area is inactive but the
    // blacklist area works.
    QTest::newRow("invite on a child row") << "wxid_u4" << true << int(CRemoveDailyDelegate::AreaInvite) << "";
    QTest::newRow("blacklist on a child row") << "wxid_u4" << true << int(CRemoveDailyDelegate::AreaBlack) << "black";
    QTest::newRow("no arrow without relations") << "wxid_good" << false << int(CRemoveDailyDelegate::AreaArrow)
                                                << "";
}

void TstRecords::delegateHitAreas()
{
    QFETCH(QString, wxid);
    QFETCH(bool, child);
    QFETCH(int, area);
    QFETCH(QString, signal);
    m_model->SetRecords({{kRoom1,
                          {record("wxid_u2", kRoom1, 1, "发链接", true), record("wxid_good", kRoom1),
                           record("wxid_bad", kRoom1)}}},
                        false);
    // The child row is made before makeTable, so it exists when the table lays out its rows.
    QVERIFY(m_model->SetExpanded("wxid_u2", kRoom1, true));
    QVERIFY(m_model->InsertChildren("wxid_u2", kRoom1, {record("wxid_u4", kRoom1)}));
    makeTable();
    QSignalSpy kick(m_delegate, &CRemoveDailyDelegate::SgnKickedClicked);
    QSignalSpy black(m_delegate, &CRemoveDailyDelegate::SgnAddBlackClicked);
    QSignalSpy white(m_delegate, &CRemoveDailyDelegate::SgnAddWhiteClicked);
    QSignalSpy drop(m_delegate, &CRemoveDailyDelegate::SgnDropClicked);

    // Picks the row whose member and child flag both match; if several matched, the last one wins.
    int row = -1;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        if (index.data(CRemoveDailyModel::MemberIdRole).toString() == wxid
            && index.data(CRemoveDailyModel::ChildRole).toBool() == child)
            row = r;
    }
    QVERIFY(row >= 0);
    // The arrow lives in the member column; every other area is looked up in the actions column.
    const int column =
        area == CRemoveDailyDelegate::AreaArrow ? CRemoveDailyModel::ColMember : CRemoveDailyModel::ColActions;
    const QModelIndex index = m_model->index(row, column);
    const QRect cell = m_table->visualRect(index);
    // AreaRect gives a null rect where the area is not clickable. A non-empty signal in the case
    // means it must be clickable.
    QRect target = m_delegate->AreaRect(CRemoveDailyDelegate::Area(area), cell, index);
    const bool active = !signal.isEmpty();
    QCOMPARE(!target.isNull(), active);
    if (!active) {
        // Where the grey link is painted, or the arrow's place on a row without relations.
        target = area == CRemoveDailyDelegate::AreaArrow
            ? QRect(cell.left() + 8, cell.center().y() - 8, 16, 16)
            : m_delegate->PaintedLinkRect(CRemoveDailyDelegate::Area(area), cell, index);
        // Only the invitation on a child row has nothing painted; then a 4x4 spot near the cell's
        // right edge is clicked instead.
        QCOMPARE(target.isNull(), area == CRemoveDailyDelegate::AreaInvite); // a child row has no invitation link
        if (target.isNull())
            target = QRect(cell.right() - 10, cell.center().y(), 4, 4); // blank: nothing to hit
    }
    QTest::mouseClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, target.center());
    QCOMPARE(kick.count(), signal == "kick" ? 1 : 0);
    QCOMPARE(black.count(), signal == "black" ? 1 : 0);
    QCOMPARE(white.count(), signal == "white" ? 1 : 0);
    QCOMPARE(drop.count(), signal == "drop" ? 1 : 0);
    // Picks the spy that should have fired; drop is only the fallback and is only read when the
    // area is active.
    QSignalSpy *fired = signal == "kick" ? &kick : signal == "black" ? &black : signal == "white" ? &white : &drop;
    if (active) {
        // The last argument of each click signal is the clicked index, whose row must be the
        // target row.
        const QModelIndex sent = fired->first().last().value<QModelIndex>();
        QCOMPARE(sent.row(), row);
    }
    if (signal == "drop")
        QCOMPARE(drop.first().first().toBool(), false); // it is expanded: the click asks to collapse
}

void TstRecords::batchTicks()
{
    // Rows: wxid_u2, then its children wxid_u4 and wxid_u3 at rows 1 and 2, then wxid_good, then
    // kRoom2's wxid_u1, five in all.
    m_model->SetRecords({{kRoom1, {record("wxid_u2", kRoom1, 1, "发链接", true), record("wxid_good", kRoom1)}},
                         {kRoom2, {record("wxid_u1", kRoom2)}}},
                        true);
    QVERIFY(m_model->SetExpanded("wxid_u2", kRoom1, true));
    QVERIFY(m_model->InsertChildren("wxid_u2", kRoom1, {record("wxid_u4", kRoom1), record("wxid_u3", kRoom1)}));
    makeTable();
    QSignalSpy selected(m_delegate, &CRemoveDailyDelegate::sgnSelectedChanged);
    const QModelIndex parent = m_model->index(0, 0);
    // Not in batch mode: there is no check box.
    QVERIFY(m_delegate->AreaRect(CRemoveDailyDelegate::AreaCheckBox, m_table->visualRect(parent), parent).isNull());
    m_delegate->SetBatchMode(true);
    // Clicks the centre of the check box the delegate reports for the given row's column 0.
    auto clickBox = [&](int row) {
        const QModelIndex index = m_model->index(row, 0);
        const QRect box = m_delegate->AreaRect(CRemoveDailyDelegate::AreaCheckBox, m_table->visualRect(index), index);
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    };
    clickBox(0); // the parent takes its two children along
    QCOMPARE(selected.count(), 1);
    // CheckedMembers groups the ticked ids by room, in row order.
    QCOMPARE(m_delegate->CheckedMembers(),
             (QMap<QString, QStringList>{{kRoom1, {"wxid_u2", "wxid_u4", "wxid_u3"}}}));
    clickBox(2); // one child off; the parent stays ticked
    // Unticking row 2 (wxid_u3) leaves 2 ticked, the parent and wxid_u4.
    QCOMPARE(m_delegate->CheckedCount(), 2);
    QVERIFY(m_delegate->IsRowChecked(m_model->index(0, 0)));
    clickBox(0); // the parent off takes the remaining child along
    QCOMPARE(m_delegate->CheckedCount(), 0);
    clickBox(1); // a child alone
    QCOMPARE(m_delegate->CheckedMembers(), (QMap<QString, QStringList>{{kRoom1, {"wxid_u4"}}}));
    // Ticking a child alone does not tick its parent.
    QVERIFY(!m_delegate->IsRowChecked(m_model->index(0, 0)));

    m_delegate->SetAllChecked(true);
    // SetAllChecked ticks every row across both rooms, children included, which gives 5.
    QCOMPARE(m_delegate->CheckedCount(), 5);
    QCOMPARE(m_delegate->CheckedMembers().value(kRoom2), QStringList{"wxid_u1"});
    m_delegate->ClearChecked();
    QCOMPARE(m_delegate->CheckedCount(), 0);

    // Hovering the count cell reports the row and the cursor.
    QSignalSpy hover(m_delegate, &CRemoveDailyDelegate::SgnMoveToViolationTimes);
    // Row 3 is wxid_good's count cell. The hover signal carries its index and the cursor in global
    // coordinates.
    const QRect count = m_table->visualRect(m_model->index(3, CRemoveDailyModel::ColCount));
    QTest::mouseMove(m_table->viewport(), count.center());
    // QTRY waits because the move reaches the delegate through the event loop.
    QTRY_VERIFY(hover.count() >= 1);
    QCOMPARE(hover.last().at(0).value<QModelIndex>().row(), 3);
    QCOMPARE(hover.last().at(1).toPoint(), m_table->viewport()->mapToGlobal(count.center()));
}

void TstRecords::columnScaling_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("columns");
    // The expected widths fit s = (width - 265) / 485, held at 1 for 750 and below. For example,
    // at 993 s is 1.5010: 120*s gives 180, 70*s gives 105, 80*s gives 120, and the member column
    // grows 60 per unit of s, from 170 to 200.
    QTest::newRow("base width") << 750 << QList<int>{170, 120, 70, 70, 80};
    QTest::newRow("narrow keeps the base") << 600 << QList<int>{170, 120, 70, 70, 80};
    // s = (1235 - 265) / 485 = 2
    QTest::newRow("double") << 1235 << QList<int>{230, 240, 140, 140, 160};
    // s = (993 - 265) / 485 = 1.5010...
    QTest::newRow("one and a half") << 993 << QList<int>{200, 180, 105, 105, 120};
}

void TstRecords::columnScaling()
{
    QFETCH(int, width);
    QFETCH(QList<int>, columns);
    // Column 2 is set to 60 by makeTable but expected at 70, so SetTableWidth must set every
    // column itself.
    m_model->SetRecords(fourRows(), true);
    makeTable();
    // One room's list: with the room column shown a narrow table takes width from the names for the links.
    m_table->setColumnHidden(CRemoveDailyModel::ColRoom, true);
    m_delegate->SetTableWidth(width + 1); // a change first, so the same width is applied too
    m_delegate->SetTableWidth(width);
    for (int c = 0; c < columns.size(); ++c) {
        // ColumnWidth is the delegate's computed width for every column, hidden ones included; the
        // view's own width is checked only for shown columns.
        QCOMPARE(m_delegate->ColumnWidth(c), columns.at(c));
        if (!m_table->isColumnHidden(c))
            QCOMPARE(m_table->columnWidth(c), columns.at(c));
    }
}

// All rooms shown at the page's usual width: the room column takes its place from the names and
// reasons, never from the last link ("撤销" was cut in half).
void TstRecords::linksFitWithRoomColumn()
{
    // Six rows per room, twelve in all, each one expected to be undoable, so every row draws the
    // undo link.
    QList<ViolationRecord> one;
    QList<ViolationRecord> two;
    for (int i = 0; i < 6; ++i) {
        one << record(QStringLiteral("wxid_a%1").arg(i), kRoom1, 1, "发链接", true);
        two << record(QStringLiteral("wxid_b%1").arg(i), kRoom2);
    }
    m_model->SetRecords({{kRoom1, one}, {kRoom2, two}}, true);
    makeTable();
    m_table->resize(775, 500); // more rows than fit: the scroll bar takes its width too
    m_delegate->SetTableWidth(775);
    QVERIFY(m_table->verticalScrollBar()->isVisible());
    QVERIFY(!m_table->isColumnHidden(CRemoveDailyModel::ColRoom));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, CRemoveDailyModel::ColActions);
        QVERIFY(index.data(CRemoveDailyModel::UndoableRole).toBool());
        // AreaRectInView gives the undo link in viewport coordinates, and it must lie wholly
        // inside the viewport on every row.
        const QRect undo = m_delegate->AreaRectInView(CRemoveDailyDelegate::AreaUndo, index);
        QVERIFY(!undo.isNull());
        QVERIFY2(undo.left() >= 0 && undo.right() < m_table->viewport()->width(),
                 qPrintable(QStringLiteral("row %1").arg(row)));
    }
    // The member column must keep at least 140 px while the room column is shown.
    QVERIFY(m_table->columnWidth(CRemoveDailyModel::ColMember) >= 140);
}

void TstRecords::headerCheckBox()
{
    m_model->SetRecords(fourRows(), false);
    makeTable();
    // CheckHeadView replaces the table's own header; the box starts hidden.
    auto *header = new CheckHeadView(m_table);
    m_table->setHorizontalHeader(header);
    header->show();
    QSignalSpy state(header, &CheckHeadView::SgnStateChanged);
    // Without the box a click on its place does nothing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(state.count(), 0);
    header->SetCheckBoxVisible(true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(state.count(), 1);
    // The first click on the box reports 2 and the next reports 0, so clicks toggle between those
    // two values.
    QCOMPARE(state.last().first().toInt(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(state.last().first().toInt(), 0);
    // A partial state shown by the page becomes "all" on the next click.
    header->RefreshHeadView(1);
    QCOMPARE(header->CheckState(), 1);
    QCOMPARE(state.count(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->CheckBoxRect().center());
    QCOMPARE(state.last().first().toInt(), 2);
    // Elsewhere in section 0 the box does not react.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, header->height() / 2));
    QCOMPARE(state.count(), 3);
}

void TstRecords::detailList()
{
    // The records are shown in the child table named "removeTableView", and the test reads them
    // through that view's model.
    CRemoveMsgTipList list;
    ViolationRecord a = record("wxid_u2", kRoom1);
    a.timestamp = "20261201 10:00:00";
    a.violation_reason = "因【发二维码】被警告";
    ViolationRecord b = a;
    b.timestamp = "20261202 11:30:00";
    b.violation_reason = "因【发链接】被警告2次后踢出";
    list.SetRecords({a, b});
    QTableView *table = list.findChild<QTableView *>("removeTableView");
    QVERIFY(table);
    QAbstractItemModel *model = table->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("违规时间"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("违规内容"));
    // Column 0 numbers rows from 1, so row 1 shows 2; columns 1 and 2 show the timestamp and the
    // reason exactly as given.
    QCOMPARE(model->index(1, 0).data().toInt(), 2);
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("20261202 11:30:00"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("因【发链接】被警告2次后踢出"));
    // Fixed widths of 50 and 160, no vertical header, and a 32 px high horizontal header.
    QCOMPARE(table->columnWidth(0), 50);
    QCOMPARE(table->columnWidth(1), 160);
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->horizontalHeader()->height(), 32);
    // A second SetRecords replaces the rows in the same model object rather than appending.
    list.SetRecords({b});
    QCOMPARE(model->rowCount(), 1);

    // A removal report between two violations: shown, greyed, not numbered.
    ViolationRecord report = a;
    report.is_report = 1;
    report.violation_reason = "因【手动踢出】被踢出";
    list.SetRecords({report, b, a});
    QCOMPARE(model->rowCount(), 3);
    // The report row has no number and a set foreground. Numbering skips it, so the two violations
    // after it get 1 and 2.
    QVERIFY(model->index(0, 0).data().isNull());
    QVERIFY(model->index(0, 2).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model->index(1, 0).data().toInt(), 1);
    QCOMPARE(model->index(2, 0).data().toInt(), 2);
    // Ordinary violation rows leave ForegroundRole unset.
    QVERIFY(!model->index(2, 2).data(Qt::ForegroundRole).isValid());
}

// QTEST_MAIN creates the application the widget tests need and runs every private slot in turn,
// calling init before each.
QTEST_MAIN(TstRecords)
#include "tst_records.moc"
