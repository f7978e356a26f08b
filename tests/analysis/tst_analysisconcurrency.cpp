#include "analysisfixture.h"

#include <QHash>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace AnalysisFixture;

namespace {

constexpr int kMembers = 24;
constexpr int kMessagesEach = 12;

QString memberId(int i)
{
    return QStringLiteral("wxid_m%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Room A with many members; even members speak forbidden words of the removing mode,
// odd ones words of the warn-only mode.
QJsonObject crowdedWorld()
{
    QJsonObject scenario = world();
    QJsonArray rooms = scenario.value("rooms").toArray();
    QJsonObject roomA = rooms.at(0).toObject();
    QJsonArray members = roomA.value("members").toArray();
    for (int i = 0; i < kMembers; ++i)
        members.append(QJsonObject{{"wxid", memberId(i)}, {"nickname", QStringLiteral("成员%1").arg(i)}});
    roomA.insert("members", members);
    rooms.replace(0, roomA);
    scenario.insert("rooms", rooms);
    return scenario;
}

} // namespace

class TstAnalysisConcurrency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void manyMessagesOfOneRoomAtOnce();

private:
    QTemporaryDir m_root;
};

void TstAnalysisConcurrency::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
    QString error;
    QVERIFY2(reset(crowdedWorld(), &error), qPrintable(error));
}

void TstAnalysisConcurrency::cleanupTestCase()
{
    QKaBasic::Release();
}

void TstAnalysisConcurrency::manyMessagesOfOneRoomAtOnce()
{
    TestOwner owner;
    CAdvanceChatRoom room(kRoomA, &owner);
    const CPlanViolationCfg rules = plan("kw2=广告|代购 kw4=闲聊 nick5=无此名 chars=1/400 cont=4/10/1000");
    room.SetPlan(rules);

    QList<QKaRecvMsg> messages;
    for (int round = 0; round < kMessagesEach; ++round) {
        for (int i = 0; i < kMembers; ++i) {
            const QString content = i % 2 == 0 ? QStringLiteral("第%1条 代购 广告").arg(round)
                                                : QStringLiteral("第%1条 闲聊").arg(round);
            messages << text(kRoomA, memberId(i), content);
            QVERIFY(messages.last().type == 1);
        }
    }

    QThreadPool pool;
    pool.setMaxThreadCount(8);
    // A reader of the room's state that makes no host call, so that only the room's own
    // locks order it against the analyses.
    pool.start(QRunnable::create([&room] {
        for (int i = 0; i < 4000; ++i) {
            room.IsRemovedMember(memberId(i % kMembers));
            room.Plan();
            room.RoomId();
        }
    }));
    for (const QKaRecvMsg &msg : qAsConst(messages)) {
        CAdvanceMsgAnalyzer *analyzer = new CAdvanceMsgAnalyzer(&room);
        analyzer->SetMsg(msg);
        pool.start(analyzer);
    }
    // Meanwhile the GUI thread replaces the plan and counts messages, as the manager would.
    for (int i = 0; i < 50; ++i) {
        room.SetPlan(rules);
        room.CheckConsecutiveMsg(messages.at(i));
        room.IsRemovedMember(memberId(i % kMembers));
    }
    pool.waitForDone();

    // Every removing verdict after the first of a member stops at the removed members.
    QHash<QString, int> removals;
    const QList<QJsonObject> entries = journal()->entries("DelRoomMember");
    for (const QJsonObject &entry : entries)
        ++removals[entry.value("member").toString()];
    QCOMPARE(removals.size(), kMembers / 2);
    for (auto it = removals.cbegin(); it != removals.cend(); ++it)
        QCOMPARE(it.value(), 1);

    const QList<ViolationRecord> records = owner.records();
    int removedRecords = 0;
    int warnings = 0;
    for (const ViolationRecord &record : records) {
        if (record.warning.mode == 2) {
            ++removedRecords;
            QCOMPARE(record.warning.detail, QStringLiteral("广告"));
            QCOMPARE(record.violation_reason, QStringLiteral("因【消息包含违规词语】被移出群聊"));
        } else {
            QCOMPARE(record.warning.mode, 4);
            ++warnings;
        }
    }
    QCOMPARE(removedRecords, kMembers / 2);
    QCOMPARE(warnings, kMembers / 2 * kMessagesEach);
    // One notice per removal and per warning.
    QCOMPARE(journal()->entries("SendRoomMsg").size(), removedRecords + warnings);
}

QTEST_GUILESS_MAIN(TstAnalysisConcurrency)
#include "tst_analysisconcurrency.moc"
