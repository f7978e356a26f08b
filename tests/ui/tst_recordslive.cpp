// The record table against the real manager, server and simulated platform: it follows stored
// violations by itself (coalesced, held while a question is open, ticks, page and place kept,
// new rows marked), and a row's undo link takes back what the plug-in did to a member.
#include "uimgrenv.h"

#include "host/qkabasic.h"
#include "host/qkacfg.h"
#include "host/widgets/messagebox.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/advancemodewidget_p.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace RecordsFixture;
using MgrFixture::mgr;
using MgrFixture::settle;
using MgrFixture::waitFor;

namespace {

const QString kPlan = QStringLiteral("方案1");
const QString kUndone = QStringLiteral("已撤销。如需让其回到群聊，请重新邀请。");

ViolationRecord violation(const QString &wxid, const QString &room, bool blacklisted = false)
{
    ViolationRecord r;
    r.plan_name = kPlan;
    r.plan_id = mgr()->GetPlanIdByPlanName(kPlan);
    r.room_id = room;
    r.wxid = wxid;
    r.nick_name = wxid;
    r.violation_reason = QStringLiteral("发二维码");
    r.timestamp = QStringLiteral("2026-12-01 10:00:00.000");
    r.is_kick = 1;
    r.is_black = blacklisted;
    return r;
}

bool store(const ViolationRecord &record)
{
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    mgr()->SendViolationRecordToServer(record);
    return waitFor([&] { return stored.count() == 1; });
}

PunishmentMap recordOnly()
{
    PunishmentCfg cfg;
    cfg.open = true;
    return PunishmentMap{{OnlyAddList, cfg}};
}

void pressYes(QWidget *question)
{
    QTest::mouseClick(question->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton);
}

} // namespace

class TstRecordsLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void undoTakesBackABlacklistedRemoval();
    void failedUndoChangesNothing_data();
    void failedUndoChangesNothing();
    void storedBurstReloadsOncePerSecondKeepingThePlace();

private:
    QTableView *table() const { return m_page->findChild<QTableView *>("removeMemberRecordTable"); }
    CAdvanceModeWidgetProbe probe() const { return CAdvanceModeWidgetProbe(m_page); }
    CRemoveDailyModel *records() const { return probe().Records()->Model(); }
    CRemoveDailyDelegate *delegate() const { return probe().Records()->Delegate(); }
    bool loadPlans();
    QModelIndex rowOf(const QString &wxid, int column = 0) const;
    QStringList shownMembers() const;
    // Presses the row's undo link where the operator would.
    bool clickUndo(const QString &wxid);

    UiMgrEnv::CEnv m_env;
    CAdvanceModeWidget *m_page = nullptr;
};

void TstRecordsLive::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstRecordsLive::init()
{
    QVERIFY(m_env.Mgr().Mend());
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_page = UiMgrEnv::OpenPage();
    QVERIFY(m_page);
}

void TstRecordsLive::cleanup()
{
    delete m_page;
    m_page = nullptr;
    m_env.Mgr().Mend();
    mgr()->SetGlobalSettingMsg(GlobalSetting());
    settle();
}

bool TstRecordsLive::loadPlans()
{
    return UiMgrEnv::LoadPlans(m_page);
}

QModelIndex TstRecordsLive::rowOf(const QString &wxid, int column) const
{
    for (int row = 0; row < records()->rowCount(); ++row) {
        const QModelIndex index = records()->index(row, column);
        if (index.data(CRemoveDailyModel::MemberIdRole).toString() == wxid
            && !index.data(CRemoveDailyModel::ChildRole).toBool())
            return index;
    }
    return QModelIndex();
}

QStringList TstRecordsLive::shownMembers() const
{
    QStringList members;
    for (int row = 0; row < records()->rowCount(); ++row)
        members << records()->index(row, 0).data(CRemoveDailyModel::MemberIdRole).toString();
    return members;
}

bool TstRecordsLive::clickUndo(const QString &wxid)
{
    const QModelIndex cell = rowOf(wxid, CRemoveDailyModel::ColActions);
    const QRect link = delegate()->AreaRectInView(CRemoveDailyDelegate::AreaUndo, cell);
    if (link.isNull())
        return false;
    table()->scrollTo(cell);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      delegate()->AreaRectInView(CRemoveDailyDelegate::AreaUndo, cell).center());
    return true;
}

// A member warned, then removed and blacklisted by the plan; the operator undoes it from the
// row: the blacklist lets them go, the log and a tip say so, nobody is removed or invited, the
// server keeps the member's records there as mistaken ("误判", also through the filter), and the
// member's next violation counts from one.
void TstRecordsLive::undoTakesBackABlacklistedRemoval()
{
    const QString member = QStringLiteral("wxid_u1");
    GlobalSetting setting;
    setting.is_insert_black = 1;
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    const PunishmentMap punishments{
        {OnlyRemove, MgrFixture::keywordPunishment(QStringLiteral("广告词"))},
        {NoticeTimesRemove,
         MgrFixture::keywordPunishment(QStringLiteral("刷屏词"), QStringLiteral("[昵称] 警告"),
                                       QStringLiteral("[昵称] 再见"), 3)}};
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, punishments));
    QVERIFY(loadPlans());
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);

    // Warned once: the table shows the member by itself, marked as new.
    mgr()->OnRecvRoomMsg(MgrFixture::text(kRoom1, member, QStringLiteral("刷屏词")));
    QVERIFY(settle());
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(member).isValid(), 5000);
    QVERIFY(rowOf(member).data(CRemoveDailyModel::FreshRole).toBool());
    QVERIFY(rowOf(member).data(CRemoveDailyModel::UndoableRole).toBool());
    // Then removed and blacklisted.
    mgr()->OnRecvRoomMsg(MgrFixture::text(kRoom1, member, QStringLiteral("广告词")));
    QVERIFY(settle());
    QCOMPARE(stored.count(), 2);
    QVERIFY(stored.last().first().value<ViolationRecord>().is_black);
    QVERIFY(QKaCfg::IsBlackUser(member));
    mgr()->OnRoomMemChange({member}, kRoom1, 2); // the host reports the member gone
    QTRY_VERIFY_WITH_TIMEOUT(!QKaBasic::UserRoomIDList(member).contains(kRoom1)
                                 && rowOf(member).data(CRemoveDailyModel::RemovalBlacklistedRole).toBool(),
                             5000);
    QVERIFY(settle());

    const QString name = rowOf(member).data(CRemoveDailyModel::MemberNameRole).toString();
    MgrFixture::journal()->clear();
    QSignalSpy done(mgr(), &CAdvanceChatRoomMgr::SgnUndoDone);
    QString asked;
    {
        UiMgrEnv::CModalAnswer yes([&](QWidget *question) {
            asked = qobject_cast<CMessageBox *>(question)->text();
            pressYes(question);
        });
        QVERIFY(clickUndo(member));
        QVERIFY(yes.Seen());
    }
    QCOMPARE(asked,
             QStringLiteral(
                 "确定撤销对“%1”的处理？撤销后将其移出黑名单（如由本次处理加入），并把其在本群的违规记录标记为误判。")
                 .arg(name));
    QVERIFY(settle());
    QCOMPARE(done.count(), 1);
    QVERIFY(!QKaCfg::IsBlackUser(member));
    QCOMPARE(MgrFixture::journalTexts(QStringLiteral("DeleteBlackData"), QStringLiteral("members")),
             QStringList{member});
    QCOMPARE(MgrFixture::journalTexts(QStringLiteral("AddOPLog")),
             QStringList{QStringLiteral("[自动踢人] %1(%2) 的处理已撤销（误判）：%3")
                             .arg(name, member, QKaBasic::NickName(kRoom1))});
    QCOMPARE(MgrFixture::journalTexts(QStringLiteral("AddOPLog"), QStringLiteral("type")), QStringList{"1"});
    QCOMPARE(MgrFixture::tips(), QStringList{kUndone});
    for (const char *op : {"DelRoomMember", "DelRoomMemberList", "DelAllRoomMember", "SendRoomMsg"})
        QVERIFY2(MgrFixture::journal()->entries(QString::fromLatin1(op)).isEmpty(), op);
    const QJsonArray rows = m_env.Mgr().Violations();
    QCOMPARE(rows.size(), 2);
    for (const QJsonValue &row : rows)
        QCOMPARE(row.toObject().value("mistaken").toInt(), 1);

    // The row says so, without a second undo, and the mark comes from the server.
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(member, CRemoveDailyModel::ColState).data().toString(), QStringLiteral("误判"),
                              5000);
    QVERIFY(delegate()
                ->AreaRectInView(CRemoveDailyDelegate::AreaUndo, rowOf(member, CRemoveDailyModel::ColActions))
                .isNull());
    auto *states = m_page->findChild<QComboBox *>("cBInGroup");
    const int mistaken = states->findData(int(ViolationRecord::StateMistaken));
    QCOMPARE(mistaken, states->count() - 1);
    QCOMPARE(states->itemText(mistaken), QStringLiteral("误判"));
    states->setCurrentIndex(mistaken);
    QCOMPARE(probe().Query()->State(), 3);
    QVERIFY(settle());
    QTRY_COMPARE_WITH_TIMEOUT(shownMembers(), QStringList{member}, 5000);
    states->setCurrentIndex(states->findData(int(ViolationRecord::StateRemoved)));
    QVERIFY(settle());
    QTRY_VERIFY_WITH_TIMEOUT(shownMembers().isEmpty(), 5000);

    // Invited again, the member's next violation is their first warning.
    QVERIFY(MgrFixture::platform()->join(kRoom1, {QKaRoomMemInfo(member, QStringLiteral("张三"))}));
    QCoreApplication::sendPostedEvents();
    mgr()->OnRoomMemChange({member}, kRoom1, 1);
    QVERIFY(QKaBasic::UserRoomIDList(member).contains(kRoom1));
    mgr()->OnRecvRoomMsg(MgrFixture::text(kRoom1, member, QStringLiteral("刷屏词")));
    QVERIFY(settle());
    QCOMPARE(stored.count(), 3);
    QCOMPARE(stored.last().first().value<ViolationRecord>().violation_times, 1);
}

void TstRecordsLive::failedUndoChangesNothing_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("server refuses") << false;
    QTest::newRow("server unreachable") << true;
}

// The server refuses the undo (the member's records are gone) or cannot be reached: the tip
// carries its word, the member stays blacklisted, nothing is logged, the rows stay.
void TstRecordsLive::failedUndoChangesNothing()
{
    QFETCH(bool, unreachable);
    const QString member = QStringLiteral("wxid_u2");
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, recordOnly()));
    QVERIFY(store(violation(member, kRoom1, true)));
    QKaCfg::AddBlackData({member}, true);
    QVERIFY(loadPlans());
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(member).isValid(), 5000);
    QVERIFY(settle());
    if (unreachable)
        QVERIFY(m_env.Mgr().Break());
    else
        QVERIFY(m_env.Mgr().DeleteServerPlans());
    MgrFixture::journal()->clear();
    QSignalSpy failed(mgr(), &CAdvanceChatRoomMgr::SgnUndoFailed);
    QSignalSpy requests(probe().Query(), &CRecordQuery::SgnRequest);
    {
        UiMgrEnv::CModalAnswer yes(pressYes);
        QVERIFY(clickUndo(member));
        QVERIFY(yes.Seen());
    }
    QVERIFY(settle());
    QCOMPARE(failed.count(), 1);
    const QString message = failed.first().at(2).toString();
    QVERIFY(!message.isEmpty());
    if (unreachable)
        QCOMPARE(message, QStringLiteral("访问出错"));
    QCOMPARE(MgrFixture::tips(), QStringList{message});
    QVERIFY(QKaCfg::IsBlackUser(member));
    QCOMPARE(MgrFixture::journal()->entries().size(), 1); // the tip only
    QVERIFY(requests.isEmpty());
    QVERIFY(rowOf(member).data(CRemoveDailyModel::UndoableRole).toBool());
    QKaCfg::DeleteBlackData({member}, true);
}

// Twenty violations stored at once while the operator, on page 2 in batch mode, has ticked a
// row and scrolled: the rows are asked again at most once a second, the page, the tick and the
// row at the top stay. With a question open no question leaves; once it closes, one does.
void TstRecordsLive::storedBurstReloadsOncePerSecondKeepingThePlace()
{
    QVERIFY(MgrFixture::addPlan(kPlan, {kRoom1}, recordOnly()));
    QList<QKaRoomMemInfo> members;
    for (int i = 0; i <= 40; ++i) {
        const QString id = QStringLiteral("wxid_m%1").arg(i);
        QVERIFY(store(violation(id, kRoom1)));
        members << QKaRoomMemInfo(id, QStringLiteral("M%1").arg(i));
    }
    QVERIFY(MgrFixture::platform()->join(kRoom1, members)); // members still in the room take ticks
    QCoreApplication::sendPostedEvents();
    QVERIFY(loadPlans());
    CRecordQuery *query = probe().Query();
    QTRY_COMPARE_WITH_TIMEOUT(records()->rowCount(), 20, 5000);
    query->NextPage();
    QStringList page2;
    for (int i = 20; i >= 1; --i)
        page2 << QStringLiteral("wxid_m%1").arg(i);
    QTRY_COMPARE_WITH_TIMEOUT(shownMembers(), page2, 5000);
    QVERIFY(settle());

    QTest::mouseClick(m_page->findChild<QPushButton *>("pbtnBatchOperate"), Qt::LeftButton);
    const QModelIndex ticked = rowOf(QStringLiteral("wxid_m3"));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      delegate()->AreaRectInView(CRemoveDailyDelegate::AreaCheckBox, ticked).center());
    QCOMPARE(delegate()->CheckedCount(), 1);
    table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum() / 2);
    const QString topMember = table()->indexAt(QPoint(1, 1)).data(CRemoveDailyModel::MemberIdRole).toString();
    QVERIFY(!topMember.isEmpty() && topMember != page2.first());

    QList<qint64> asked;
    QElapsedTimer clock;
    clock.start();
    connect(query, &CRecordQuery::SgnRequest, this, [&] { asked << clock.elapsed(); });
    QSignalSpy stored(mgr(), &CAdvanceChatRoomMgr::SgnViolationRecordStored);
    // Page 1's members again: newest first, page 2 keeps its rows.
    for (int i = 21; i <= 40; ++i)
        mgr()->SendViolationRecordToServer(violation(QStringLiteral("wxid_m%1").arg(i), kRoom1));
    QVERIFY(waitFor([&] { return stored.count() == 20; }));
    QVERIFY(waitFor([&] { return !asked.isEmpty() && !query->ReloadPending(); }, 10000));
    QVERIFY(settle());
    for (int i = 1; i < asked.size(); ++i)
        QVERIFY2(asked.at(i) - asked.at(i - 1) >= CRecordQuery::StoredReloadMs, qPrintable(QString::number(i)));
    QVERIFY(asked.size() <= 2);
    QCOMPARE(query->Page(), 2);
    QCOMPARE(shownMembers(), page2);
    QCOMPARE(delegate()->CheckedCount(), 1);
    QVERIFY(delegate()->IsRowChecked(rowOf(QStringLiteral("wxid_m3"))));
    QCOMPARE(m_page->findChild<QLabel *>("labelNum")->text(), QStringLiteral("1"));
    QCOMPARE(table()->indexAt(QPoint(1, 1)).data(CRemoveDailyModel::MemberIdRole).toString(), topMember);

    // A question stays unanswered while a violation is stored: nothing is asked until it closes.
    const int before = asked.size();
    bool askedWhileOpen = true;
    {
        UiMgrEnv::CModalAnswer wait([&](QWidget *question) {
            mgr()->SendViolationRecordToServer(violation(QStringLiteral("wxid_m40"), kRoom1));
            askedWhileOpen = waitFor([&] { return asked.size() > before; }, 2 * CRecordQuery::StoredReloadMs);
            QTest::mouseClick(question->findChild<QPushButton *>("pbtnNo"), Qt::LeftButton);
        });
        QVERIFY(clickUndo(QStringLiteral("wxid_m5")));
        QVERIFY(wait.Seen());
    }
    QVERIFY(!askedWhileOpen);
    QVERIFY(waitFor([&] { return asked.size() == before + 1 && !query->ReloadPending(); }, 5000));
    QVERIFY(settle());
    QCOMPARE(asked.size(), before + 1);
    QCOMPARE(delegate()->CheckedCount(), 1);
}

QTEST_MAIN(TstRecordsLive)
#include "tst_recordslive.moc"
