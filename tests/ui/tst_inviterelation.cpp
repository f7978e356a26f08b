// The invitation-relation dialog: the tree (source inviter, invited-by tags, members who left,
// cycles), the operator's ticks, the rights check, the question before a kick, and a relation
// punishment that reaches the real server and the simulated platform.
#include "uimgrenv.h"

#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/widgets/messagebox.h"
#include "ui/advance/dlginviterelation.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

using namespace RecordsFixture;
using Role = CDlgInviteRelation::ItemRole;

namespace {

// The list is taken by value and a sorted copy is returned. This makes comparisons independent of
// hash or tree order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// "C" ticked, "P" partly, "U" not, "-" when it cannot be ticked (and is not ticked).
QString stateOf(const QTreeWidgetItem *item)
{
    // An item that cannot be ticked reads "-". It reads "-P" when it is shown partly checked
    // because of ticked members below it.
    if (!item->data(0, Role::TickableRole).toBool())
        return item->checkState(0) == Qt::PartiallyChecked ? QStringLiteral("-P") : QStringLiteral("-");
    switch (item->checkState(0)) {
    case Qt::Checked:
        return QStringLiteral("C");
    case Qt::PartiallyChecked:
        return QStringLiteral("P");
    default:
        return QStringLiteral("U");
    }
}

// The tree as "id" lines indented by depth, in display order.
void walk(const QTreeWidgetItem *item, int depth, QStringList *lines)
{
    // Each depth adds two spaces before the member's id. For example, a grandchild of a top item
    // reads "    wxid_u4".
    lines->append(QString(depth * 2, QLatin1Char(' ')) + item->data(0, Role::WxIdRole).toString());
    for (int i = 0; i < item->childCount(); ++i)
        walk(item->child(i), depth + 1, lines);
}

// Top-level items are walked in order, each depth-first, which is the order the rows are displayed
// in.
QStringList treeLines(QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0, &lines);
    return lines;
}

// The names and tags are labels inside the row's item widget, not item text. A row with no widget
// gives an empty list.
QStringList labelsOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QStringList texts;
    QWidget *row = tree->itemWidget(item, 0);
    const QList<QLabel *> labels = row ? row->findChildren<QLabel *>() : QList<QLabel *>();
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

// Answers the next question box Yes or No and keeps its text as shown (lines of plain text).
class CQuestionAnswer
{
public:
    // Boxes other than CMessageBox are closed unanswered. For a message box, its rich text is
    // converted to plain text and split into lines before Yes or No is clicked.
    explicit CQuestionAnswer(bool yes)
        : m_answer([this, yes](QWidget *modal) {
            auto *box = qobject_cast<CMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            QTextDocument shown;
            shown.setHtml(box->text());
            m_lines = shown.toPlainText().split(QLatin1Char('\n'));
            QTest::mouseClick(box->findChild<QPushButton *>(yes ? "pbtnYes" : "pbtnNo"), Qt::LeftButton);
        })
    {
    }
    // Forwards whether a modal dialog was met.
    bool Seen() const { return m_answer.Seen(); }
    QStringList Lines() const { return m_lines; }

private:
    QStringList m_lines;
    UiMgrEnv::CModalAnswer m_answer;
};

void clickItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The click is placed 30 px in from the right end of column 0, at the row's vertical centre.
    const QRect rect = tree->visualItemRect(item);
    // Column 0 holds the check box; the click lands there.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tree->columnViewportPosition(0) + tree->columnWidth(0) - 30, rect.center().y()));
}

} // namespace

class TstInviteRelation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // init runs before every test function and every data row, so each starts from a reset
    // environment.
    void init();

    void tree_data();
    void tree();
    void ticks_data();
    void ticks();
    void punishmentReachesServer_data();
    void punishmentReachesServer();
    void noRightsSendsNothing();
    void nothingTickedClosesWithoutRequest();
    void kickAsksFirst_data();
    void kickAsksFirst();
    void nothingRemovableSaysSo_data();
    void nothingRemovableSaysSo();
    void namesAreShownAsText();
    void ownerOfAManagedRoomIsProtected();

private:
    // Set up once for the whole test case in initTestCase and reset before each test.
    UiMgrEnv::CEnv m_env;
};

void TstInviteRelation::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstInviteRelation::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

void TstInviteRelation::tree_data()
{
    QTest::addColumn<QString>("wxid");
    QTest::addColumn<QString>("inviter");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("title");
    // With a source inviter, the inviter is the root and the violator hangs under it, so every
    // line is one level deeper than without one.
    QTest::newRow("with source inviter")
        << "wxid_u1" << "wxid_inviter"
        << QStringList{"wxid_inviter", "  wxid_u1", "    wxid_u2", "      wxid_u4", "    wxid_u3", "    wxid_good"}
        << QStringLiteral("“三哥”的邀请关系树"); // the member's name in the room
    QTest::newRow("without inviter the member is the top")
        << "wxid_u2" << "" << QStringList{"wxid_u2", "  wxid_u4"} << QStringLiteral("“李四”的邀请关系树");
    // Two members who invited each other must still give a finite tree, with each member appearing
    // once.
    QTest::newRow("two who invited each other appear once")
        << "wxid_u5" << "" << QStringList{"wxid_u5", "  wxid_u6"} << QStringLiteral("“孙七”的邀请关系树");
    // When the record names u6 as u5's inviter, u6 becomes the root and is not listed again among
    // u5's invitees.
    QTest::newRow("inviter named by the record is not repeated below")
        << "wxid_u5" << "wxid_u6" << QStringList{"wxid_u6", "  wxid_u5"} << QStringLiteral("“孙七”的邀请关系树");
}

void TstInviteRelation::tree()
{
    QFETCH(QString, wxid);
    QFETCH(QString, inviter);
    QFETCH(QStringList, lines);
    QFETCH(QString, title);
    // The last argument is a plan id text: "1" here, and one from GetPlanIdTextByPlanName where a
    // real plan is needed.
    CDlgInviteRelation dlg(nullptr, wxid, kRoom1, inviter, QString(), QString(), "1");
    auto *tree = dlg.findChild<QTreeWidget *>("treeWidget");
    QVERIFY(tree);
    QCOMPARE(treeLines(tree), lines);
    QCOMPARE(dlg.title(), title);
    // The dialog opens with the violator's row as the current item.
    QCOMPARE(tree->currentItem(), dlg.ItemOf(wxid));
    if (!inviter.isEmpty()) {
        QVERIFY(labelsOf(tree, dlg.ItemOf(inviter)).contains(QStringLiteral("(源头邀请人)")));
        // The "invited by" tag names the inviter by its name in this room.
        const QString inviterName = QKaBasic::NickName(inviter, kRoom1);
        QVERIFY(labelsOf(tree, dlg.ItemOf(wxid)).contains(QStringLiteral("(来自%1的邀请)").arg(inviterName)));
    }
}

void TstInviteRelation::ticks_data()
{
    QTest::addColumn<QString>("wxid");
    QTest::addColumn<QString>("inviter");
    QTest::addColumn<QStringList>("left");   // members who left before the dialog opens
    QTest::addColumn<QStringList>("clicks"); // items clicked, in order
    QTest::addColumn<QStringList>("ticked"); // members a kick would send
    QTest::addColumn<QStringList>("states"); // "id=state" for the items named

    // Defaults: the violator and those below ticked, the source inviter only partly shown.
    QTest::newRow("defaults") << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList()
                              << QStringList{"wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4"}
                              << QStringList{"wxid_inviter=P", "wxid_u1=C", "wxid_u2=C", "wxid_u4=C", "wxid_good=-"};
    QTest::newRow("untick a leaf") << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList{"wxid_u4"}
                                   << QStringList{"wxid_u1", "wxid_u2", "wxid_u3"}
                                   << QStringList{"wxid_u2=C", "wxid_u4=U"};
    // Clicking u2 unticks u2 and its invitee u4, leaving u1 and u3.
    QTest::newRow("untick a parent takes its children")
        << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList{"wxid_u2"} << QStringList{"wxid_u1", "wxid_u3"}
        << QStringList{"wxid_u2=U", "wxid_u4=U", "wxid_u1=C"};
    // All children ticked again by hand: the violator itself stays unticked (partly shown).
    QTest::newRow("parent not ticked by its children")
        << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList{"wxid_u1", "wxid_u2", "wxid_u3"}
        << QStringList{"wxid_u2", "wxid_u3", "wxid_u4"} << QStringList{"wxid_u1=P", "wxid_inviter=P"};
    // Unticking a child leaves the parent's own tick alone.
    QTest::newRow("untick below a ticked inviter")
        << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList{"wxid_inviter", "wxid_u1"}
        << QStringList{"wxid_inviter"} << QStringList{"wxid_inviter=C", "wxid_u1=U", "wxid_u2=U"};
    QTest::newRow("source inviter ticked by hand")
        << "wxid_u1" << "wxid_inviter" << QStringList() << QStringList{"wxid_inviter"}
        << QStringList{"wxid_inviter", "wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4"} << QStringList{"wxid_inviter=C"};
    // A member who left cannot be ticked; those below still can.
    QTest::newRow("source inviter who left")
        << "wxid_u1" << "wxid_inviter" << QStringList{"wxid_inviter"} << QStringList{"wxid_inviter"}
        << QStringList{"wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4"} << QStringList{"wxid_inviter=-P", "wxid_u1=C"};
    QTest::newRow("violator who left") << "wxid_u1" << "wxid_inviter" << QStringList{"wxid_u1"} << QStringList()
                                       << QStringList{"wxid_u2", "wxid_u3", "wxid_u4"}
                                       << QStringList{"wxid_u1=-P", "wxid_inviter=P"};
    // The account (also the owner) and white-listed members are never ticked.
    QTest::newRow("account and white-listed protected")
        << "wxid_u1" << "wxid_admin" << QStringList() << QStringList{"wxid_admin", "wxid_good"}
        << QStringList{"wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4"} << QStringList{"wxid_admin=-P", "wxid_good=-"};
}

void TstInviteRelation::ticks()
{
    QFETCH(QString, wxid);
    QFETCH(QString, inviter);
    QFETCH(QStringList, left);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, states);
    // Members leave before the dialog is built, so the tree is built with them already gone.
    if (!left.isEmpty())
        QVERIFY(MgrFixture::platform()->leave(kRoom1, left));
    CDlgInviteRelation dlg(nullptr, wxid, kRoom1, inviter, QString(), QString(), "1");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *tree = dlg.findChild<QTreeWidget *>("treeWidget");
    for (const QString &id : qAsConst(clicks)) {
        // Each clicked id must have a row. The id is printed if it does not.
        QVERIFY2(dlg.ItemOf(id), qPrintable(id));
        clickItem(tree, dlg.ItemOf(id));
    }
    // TickedMembers is keyed by member id. The keys are sorted before comparing.
    QCOMPARE(sorted(dlg.TickedMembers().keys()), sorted(ticked));
    for (const QString &state : qAsConst(states)) {
        // The text before "=" is the id. The line is rebuilt in full so a failure shows the
        // expected and the actual state side by side.
        const QString id = state.section(QLatin1Char('='), 0, 0);
        QCOMPARE(id + QLatin1Char('=') + stateOf(dlg.ItemOf(id)), state);
    }
    // Every member who left carries the tag for having left the group.
    for (const QString &id : qAsConst(left))
        QVERIFY(labelsOf(tree, dlg.ItemOf(id)).contains(QStringLiteral("已退群")));
}

void TstInviteRelation::punishmentReachesServer_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("black");
    QTest::addColumn<int>("kickStatus"); // 1 owner, 2 manager
    QTest::newRow("owner kicks") << kRoom1 << false << 1;
    QTest::newRow("manager kicks and blacklists") << kRoom2 << true << 2;
}

void TstInviteRelation::punishmentReachesServer()
{
    QFETCH(QString, room);
    QFETCH(bool, black);
    QFETCH(int, kickStatus);
    // A plan covering the room gives the dialog a real plan id to send with the punishment.
    QVERIFY(MgrFixture::addPlan("关系方案", {room}));
    const QString planId = MgrFixture::mgr()->GetPlanIdTextByPlanName("关系方案");
    // In room Two u1 invited nobody and u2 has no inviter: the tree is u1 alone.
    CDlgInviteRelation dlg(nullptr, "wxid_u1", room, room == kRoom1 ? "wxid_inviter" : "", QString(), QString(),
                           planId);
    const QStringList expected = room == kRoom1 ? QStringList{"wxid_u1", "wxid_u2", "wxid_u3", "wxid_u4"}
                                                : QStringList{"wxid_u1"};
    QCOMPARE(sorted(dlg.TickedMembers().keys()), expected);
    QSignalSpy done(MgrFixture::mgr(), &CAdvanceChatRoomMgr::SgnBatchKickRoomSucceed);
    // The answer is armed before the click, because the click opens the question box.
    CQuestionAnswer yes(true);
    QTest::mouseClick(dlg.findChild<QPushButton *>(black ? "btnkickandblack" : "btnkick"), Qt::LeftButton);
    QVERIFY(yes.Seen());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The result of settle is checked before the server's records and the platform's membership
    // are read.
    QVERIFY(MgrFixture::settle());
    QCOMPARE(done.count(), 1);

    const QJsonArray rows = m_env.Mgr().Violations();
    QStringList punished;
    // Each violation row must be a relation punishment whose parent is the violator, with the
    // room's kick status.
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        QCOMPARE(row.value("is_relation_punish").toInt(), 1);
        QCOMPARE(row.value("parent_wxid").toString(), QStringLiteral("wxid_u1"));
        QCOMPARE(row.value("kick_status").toInt(), kickStatus);
        punished << row.value("violation_wxid").toString();
    }
    QCOMPARE(sorted(punished), expected);
    // Every punished member is gone from the platform's room. Each is blacklisted exactly when the
    // button was the blacklisting one.
    const QStringList stillIn = MgrFixture::platform()->roomInfo(room).MemberIdList();
    for (const QString &id : expected) {
        QVERIFY2(!stillIn.contains(id), qPrintable(id));
        QCOMPARE(QKaCfg::IsBlackUser(id), black);
    }
    // The account stays. In room 1 the source inviter, only partly shown, and the white-listed
    // member also stay.
    QVERIFY(stillIn.contains("wxid_admin"));
    if (room == kRoom1)
        QVERIFY(stillIn.contains("wxid_inviter") && stillIn.contains("wxid_good"));
}

void TstInviteRelation::noRightsSendsNothing()
{
    // Room Three: the account is a plain member.
    CDlgInviteRelation dlg(nullptr, "wxid_u8", kRoom3, "wxid_other", QString(), QString(), "1");
    auto *kick = dlg.findChild<QPushButton *>("btnkick");
    QCOMPARE(kick->toolTip(), QStringLiteral("仅群主或管理员群可踢出群成员"));
    QCOMPARE(dlg.findChild<QPushButton *>("btnkickandblack")->toolTip(), kick->toolTip());
    QString warning;
    // The warning box is rejected after its text is kept. A modal that is not a message box is
    // left alone.
    UiMgrEnv::CModalAnswer answer([&](QWidget *modal) {
        if (auto *box = qobject_cast<CMessageBox *>(modal)) {
            warning = box->text();
            box->reject();
        }
    });
    QTest::mouseClick(kick, Qt::LeftButton);
    QVERIFY(answer.Seen());
    QCOMPARE(warning, QStringLiteral("非群主或管理员，请联系群主或管理员操作。"));
    // The dialog is not accepted, no violation reaches the server and u8 stays in the room.
    QVERIFY(dlg.result() != QDialog::Accepted);
    QVERIFY(MgrFixture::settle());
    QCOMPARE(m_env.Mgr().Violations().size(), 0);
    QVERIFY(MgrFixture::platform()->roomInfo(kRoom3).MemberIdList().contains("wxid_u8"));
}

void TstInviteRelation::nothingTickedClosesWithoutRequest()
{
    QVERIFY(MgrFixture::addPlan("空方案", {kRoom1}));
    CDlgInviteRelation dlg(nullptr, "wxid_u3", kRoom1, QString(), QString(), QString(),
                           MgrFixture::mgr()->GetPlanIdTextByPlanName("空方案"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // In room 1, u3 invited nobody, so clicking it unticks the only ticked member.
    clickItem(dlg.findChild<QTreeWidget *>("treeWidget"), dlg.ItemOf("wxid_u3"));
    QVERIFY(dlg.TickedMembers().isEmpty());
    // No answer is armed here, because the kick is expected to accept the dialog without a
    // question.
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnkick"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(MgrFixture::settle());
    QCOMPARE(m_env.Mgr().Violations().size(), 0);
    // The journal records platform requests, and there must be no member-removal request.
    QCOMPARE(MgrFixture::journal()->entries("DelRoomMemberList").size(), 0);
}

void TstInviteRelation::kickAsksFirst_data()
{
    QTest::addColumn<QString>("wxid");
    QTest::addColumn<QString>("inviter");
    QTest::addColumn<int>("joined"); // members the violator invited besides the world's
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("question");
    QStringList newcomers;
    // Nine newcomer names fill, together with the violator, the ten names that the question lists
    // before the trailing marker.
    for (int i = 1; i <= 9; ++i)
        newcomers << QStringLiteral("新人%1").arg(i);
    // Tree order is u1, u2, u4, u3, and kMarkupName is the display name of u3 in these rows.
    const QString names = QStringLiteral("三哥、李四、赵六、") + kMarkupName; // in the tree's order
    QTest::newRow("yes kicks") << "wxid_u1" << "wxid_inviter" << 0 << "btnkick" << true
                               << QStringList{QStringLiteral("确定将选中的4名成员踢出群聊？"), names};
    QTest::newRow("no keeps everything") << "wxid_u1" << "wxid_inviter" << 0 << "btnkick" << false
                                         << QStringList{QStringLiteral("确定将选中的4名成员踢出群聊？"), names};
    QTest::newRow("kick and blacklist asks too")
        << "wxid_u2" << "" << 0 << "btnkickandblack" << false
        << QStringList{QStringLiteral("确定将选中的2名成员踢出群聊？"), QStringLiteral("李四、赵六")};
    // u3 plus the 11 members it invited makes 12 ticked members. The question names the first ten,
    // u3 and newcomers 1–9, and then appends the marker.
    QTest::newRow("ten names, then 等")
        << "wxid_u3" << "" << 11 << "btnkick" << true
        << QStringList{QStringLiteral("确定将选中的12名成员踢出群聊？"),
                       (QStringList{kMarkupName} + newcomers).join(QStringLiteral("、")) + QStringLiteral("等")};
}

// A kick names the ticked members and waits for Yes; No sends nothing and leaves the dialog as it was.
void TstInviteRelation::kickAsksFirst()
{
    QFETCH(QString, wxid);
    QFETCH(QString, inviter);
    QFETCH(int, joined);
    QFETCH(QString, button);
    QFETCH(bool, yes);
    QFETCH(QStringList, question);
    QList<QKaRoomMemInfo> newcomers;
    for (int i = 1; i <= joined; ++i)
        newcomers << QKaRoomMemInfo(QStringLiteral("wxid_n%1").arg(i), QStringLiteral("新人%1").arg(i), "", wxid);
    if (!newcomers.isEmpty())
        QVERIFY(MgrFixture::platform()->join(kRoom1, newcomers));
    QVERIFY(MgrFixture::addPlan("关系方案", {kRoom1}));
    CDlgInviteRelation dlg(nullptr, wxid, kRoom1, inviter, QString(), QString(),
                           MgrFixture::mgr()->GetPlanIdTextByPlanName("关系方案"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Taken before the click, for comparing after a No.
    const QStringList ticked = sorted(dlg.TickedMembers().keys());
    // The journal is cleared so that only requests caused by the kick are counted.
    MgrFixture::journal()->clear();

    CQuestionAnswer answer(yes);
    QTest::mouseClick(dlg.findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(answer.Seen());
    // The box's text, turned into plain text, must be exactly the count line and the names line.
    QCOMPARE(answer.Lines(), question);
    QVERIFY(MgrFixture::settle());
    if (yes) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_env.Mgr().Violations().size(), ticked.size());
        const QStringList stillIn = MgrFixture::platform()->roomInfo(kRoom1).MemberIdList();
        for (const QString &id : ticked)
            QVERIFY2(!stillIn.contains(id), qPrintable(id));
    } else {
        // After No the dialog stays open with its ticks unchanged, nothing is sent and the
        // violator is not blacklisted.
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(sorted(dlg.TickedMembers().keys()), ticked);
        QCOMPARE(m_env.Mgr().Violations().size(), 0);
        QCOMPARE(MgrFixture::journal()->entries("DelRoomMemberList").size(), 0);
        QVERIFY(!QKaCfg::IsBlackUser(wxid));
    }
}

void TstInviteRelation::nothingRemovableSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("kick") << "btnkick";
    QTest::newRow("kick and blacklist") << "btnkickandblack";
}

// The violator left and invited nobody: nothing can be removed, and the dialog says so instead of
// closing without a word.
void TstInviteRelation::nothingRemovableSaysSo()
{
    QFETCH(QString, button);
    // After u3 leaves it cannot be ticked, and it invited nobody, so nothing is ticked.
    QVERIFY(MgrFixture::platform()->leave(kRoom1, {"wxid_u3"}));
    CDlgInviteRelation dlg(nullptr, "wxid_u3", kRoom1, QString(), QString(), QString(), "1");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    MgrFixture::journal()->clear();
    // Any modal that opens is closed and recorded.
    UiMgrEnv::CModalAnswer noQuestion([](QWidget *modal) { modal->close(); }, 300);
    QTest::mouseClick(dlg.findChild<QPushButton *>(button), Qt::LeftButton);
    // Waiting longer than the answer's 300 ms lets a question box appear if one were going to.
    // None may appear.
    QTest::qWait(400);
    QVERIFY(!noQuestion.Seen());
    // Instead of a question, a single tip says that there is no member who can be removed.
    QCOMPARE(MgrFixture::tips(), QStringList{QStringLiteral("没有可移出的成员")});
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.result() != QDialog::Accepted);
    QVERIFY(MgrFixture::settle());
    QCOMPARE(m_env.Mgr().Violations().size(), 0);
}

// Names are the members' own text: markup in them is shown, never rendered.
void TstInviteRelation::namesAreShownAsText()
{
    const QString markup = QStringLiteral("<b>李</b><img src=x>");
    // Renaming both members puts the markup into the violator's name and into the name of the
    // child it invited.
    QVERIFY(MgrFixture::platform()->rename(kRoom1, "wxid_u1", QString(), markup));
    QVERIFY(MgrFixture::platform()->rename(kRoom1, "wxid_u2", QString(), markup));
    CDlgInviteRelation dlg(nullptr, "wxid_u1", kRoom1, "wxid_inviter", QString(), QString(), "1");
    // The title carries the name exactly as it is, with the markup.
    QCOMPARE(dlg.title(), QStringLiteral("“%1”的邀请关系树").arg(markup));
    QCOMPARE(dlg.findChild<QLabel *>("labelTitle")->textFormat(), Qt::PlainText);
    auto *tree = dlg.findChild<QTreeWidget *>("treeWidget");
    int shown = 0;
    // The rows of the violator and its child are searched for labels whose text still holds the
    // raw tag, which means the markup was not rendered.
    for (QTreeWidgetItem *item : {dlg.ItemOf("wxid_u1"), dlg.ItemOf("wxid_u2")}) {
        const QList<QLabel *> labels = tree->itemWidget(item, 0)->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (!label->text().contains(QStringLiteral("<b>")))
                continue;
            ++shown;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QVERIFY(shown >= 2); // each row's name; the child's "from" tag names the violator too
}

// In a room the account manages but does not own, the owner cannot be ticked, even by hand.
void TstInviteRelation::ownerOfAManagedRoomIsProtected()
{
    // n1 is invited by wxid_other, the owner of room 2, and n2 is invited by n1. The account only
    // manages room 2.
    QVERIFY(MgrFixture::platform()->join(kRoom2, {QKaRoomMemInfo("wxid_n1", "新人一", "", "wxid_other"),
                                                  QKaRoomMemInfo("wxid_n2", "新人二", "", "wxid_n1")}));
    CDlgInviteRelation dlg(nullptr, "wxid_n1", kRoom2, "wxid_other", QString(), QString(), "1");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *tree = dlg.findChild<QTreeWidget *>("treeWidget");
    QVERIFY(dlg.ItemOf("wxid_other"));
    clickItem(tree, dlg.ItemOf("wxid_other"));
    // Clicking the owner leaves it untickable and partly shown. Only n1 and n2 are ticked.
    QCOMPARE(stateOf(dlg.ItemOf("wxid_other")), QStringLiteral("-P"));
    QCOMPARE(sorted(dlg.TickedMembers().keys()), (QStringList{"wxid_n1", "wxid_n2"}));
}

QTEST_MAIN(TstInviteRelation)
#include "tst_inviterelation.moc"
