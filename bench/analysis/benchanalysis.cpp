// Analysis throughput: text messages through the full check order of one room whose plan
// has five modes of 500 keywords each, on one thread, against the plain loop that splits
// the keyword texts and tests every keyword of every message with QString::contains.

#include "advance/advancechatroom.h"
#include "advance/advancemsganalyzer.h"
#include "advance/advanceroomowner.h"
#include "advance/crossroomcontent.h"
#include "advance/crossroomtracker.h"
#include "advance/keywordmatcher.h"

#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"
#include "host/sim/simworld.h"
#include "host/sim/simaccess.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Each analysis pass and the matcher pass run over all 100,000 generated messages. The two plain
// loops stop early when their time budget runs out.
constexpr int kMessages = 100000;
// Ten rounds over the 100,000 messages, each post carrying a new index.
constexpr int kCrossRoomPosts = 1000000;
// Used only in the printed workload line; the modes loop lists its five modes itself.
constexpr int kModes = 5;
// Five modes of 500 give 2,500 generated keywords. Repeats among them are possible, so the printed
// distinct count can be lower.
constexpr int kKeywordsPerMode = 500;
// Counted in UTF-8 bytes; randomKeyword asserts that each keyword stays within it.
constexpr int kKeywordMaxBytes = 20;
// The split-and-contains loop gets 8 s and the pre-split loop half of that, 4 s.
constexpr qint64 kLoopBudgetMs = 8000;
// Serves as the room id in the world, in the plan's room list and in every message.
const QString kRoom = QStringLiteral("bench@chatroom");

// Rooms count violations here; nothing goes anywhere.
class BenchOwner : public IAdvanceRoomOwner
{
public:
    // Reports no plan, name or setting for any room; the bench hands the room its plan through
    // SetPlan instead.
    bool PlanOfRoom(const QString &, CPlanViolationCfg *) const override { return false; }
    QString PlanNameOfRoom(const QString &) const override { return QString(); }
    GlobalSetting GetGlobalSetting() const override { return GlobalSetting(); }
    // Counts each record atomically and sends nothing.
    void SendViolationRecordToServer(const ViolationRecord &) override { records.ref(); }
    void BatchKickOneRoom(const QMap<QString, QStringList> &, bool, int, int, bool) override {}
    // The total covers all three analysis passes; main divides it by 3 to get one pass.
    QAtomicInt records;
};

QString hanPool()
{
    // Common characters of chat text.
    return QStringLiteral("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严");
}

QString randomHan(QRandomGenerator &rng, int count)
{
    // Built on the first call and reused afterwards.
    static const QString pool = hanPool();
    QString text;
    // Each character is drawn uniformly from the pool, with repeats allowed.
    for (int i = 0; i < count; ++i)
        text += pool.at(int(rng.bounded(pool.size())));
    return text;
}

QString randomAscii(QRandomGenerator &rng, int count)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    for (int i = 0; i < count; ++i)
        text += letters.at(int(rng.bounded(letters.size())));
    return text;
}

// Half Chinese (3 to 6 characters, 9 to 18 bytes), half ASCII (4 to 20 bytes).
QString randomKeyword(QRandomGenerator &rng)
{
    // bounded(4) yields 0 to 3 and bounded(17) yields 0 to 16. Adding 3 and 4 gives 3 to 6 Han
    // characters or 4 to 20 ASCII ones.
    const QString keyword = rng.bounded(2) == 0 ? randomHan(rng, 3 + int(rng.bounded(4)))
                                                : randomAscii(rng, 4 + int(rng.bounded(kKeywordMaxBytes - 3)));
    Q_ASSERT(keyword.toUtf8().size() <= kKeywordMaxBytes);
    return keyword;
}

// Mixed chat lines of 5 to 60 characters; about one in twenty holds a keyword.
QString randomMessage(QRandomGenerator &rng, const QStringList &keywords)
{
    QString text;
    // bounded(56) yields 0 to 55, so target runs from 5 to 60.
    const int target = 5 + int(rng.bounded(56));
    while (text.size() < target) {
        // Each piece is 1 to 8 ASCII characters plus a space (one outcome in four), a full-width
        // comma (one in four) or 1 to 6 Han characters (two in four).
        switch (rng.bounded(4)) {
        case 0: text += randomAscii(rng, 1 + int(rng.bounded(8))) + QLatin1Char(' '); break;
        case 1: text += QStringLiteral("，"); break;
        default: text += randomHan(rng, 1 + int(rng.bounded(6))); break;
        }
    }
    // The last piece may overshoot the target; truncate cuts the text back to it exactly.
    text.truncate(target);
    // The keyword goes in at any position from 0 to the length, and it can push the message past
    // 60 characters.
    if (rng.bounded(20) == 0)
        text.insert(int(rng.bounded(text.size() + 1)), keywords.at(int(rng.bounded(keywords.size()))));
    return text;
}

// One room holding the bench account, its owner and the 50 members wxid_m0 to wxid_m49, 52 in all.
// Every message sender is one of those 50.
QJsonObject benchWorld()
{
    // The account is a plain member, so verdicts are recorded without removals or notices.
    QJsonArray members{QJsonObject{{"wxid", "wxid_bench"}, {"nickname", "Bench"}},
                       QJsonObject{{"wxid", "wxid_owner"}, {"nickname", "Owner"}}};
    for (int i = 0; i < 50; ++i)
        members.append(QJsonObject{{"wxid", QStringLiteral("wxid_m%1").arg(i)}, {"nickname", QStringLiteral("M%1").arg(i)}});
    return QJsonObject{{"account", QJsonObject{{"wxid", "wxid_bench"}, {"nickname", "Bench"}}},
                       {"rooms", QJsonArray{QJsonObject{{"id", kRoom}, {"name", "Bench"}, {"owner", "wxid_owner"},
                                                         {"members", members}}}}};
}

// Gives events per second: 100,000 messages in 2,000,000,000 ns give 50,000 per second. Zero
// elapsed time gives 0 rather than a division by zero.
double rate(int count, qint64 nsecs)
{
    return nsecs > 0 ? count * 1e9 / double(nsecs) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Host storage goes under a temporary directory, which is removed when main returns.
    QTemporaryDir root;
    CHostStorage::setDataRoot(root.path());
    QString error;
    // Without the simulated world nothing can run, so the error is printed and the exit code is 1.
    if (!CSimAccess::Platform()->loadWorld(benchWorld(), &error)) {
        std::fprintf(stderr, "world: %s\n", qPrintable(error));
        return 1;
    }

    // The fixed seed makes every run generate the same keywords and messages.
    QRandomGenerator rng(42);
    CPlanViolationCfg plan;
    plan.SetPlanId(1);
    plan.SetPlanName(QStringLiteral("bench"));
    plan.SetRoomList({kRoom});
    QStringList allKeywords;
    QList<CKeywordMatcher::ModeKeywords> modes;
    // Each mode gets its own 500 keywords, joined by newlines. The same text goes into modes for
    // the plain loop, so both sides search identical sets.
    for (int mode : {2, 1, 3, 4, 5}) {
        QStringList keywords;
        for (int i = 0; i < kKeywordsPerMode; ++i)
            keywords << randomKeyword(rng);
        allKeywords << keywords;
        PunishmentCfg cfg;
        cfg.open = true;
        cfg.keyword_open = true;
        cfg.keywords = keywords.join(QLatin1Char('\n'));
        plan.SetPunishment(RemoveMemberType(mode), cfg);
        modes.append({mode, cfg.keywords});
    }
    ViolationRuleCfg rule;
    rule.remove_char_config = 1;
    rule.remove_char_num = 300;
    rule.remove_msg_config = 2;
    rule.raw_msg_config = 30;
    plan.SetViolationRuleCfg(rule);

    // Timestamps are 1 ms apart, and senders cycle through the 50 members in order.
    QList<QKaRecvMsg> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        QKaRecvMsg msg;
        msg.type = QKaRecvMsg::Text;
        msg.content = randomMessage(rng, allKeywords);
        msg.timestamp = 1700000000000 + i;
        msg.SetSendRoomId(kRoom);
        msg.SetSendUserId(QStringLiteral("wxid_m%1").arg(i % 50));
        messages.append(msg);
    }

    BenchOwner owner;
    CAdvanceChatRoom room(kRoom, &owner);
    QElapsedTimer prepare;
    prepare.start();
    // Only SetPlan is timed, and that time is printed as the keyword-set preparation time.
    room.SetPlan(plan);
    const qint64 prepareMs = prepare.elapsed();
    // This is a reference into the room's plan; the room outlives every use below.
    const CKeywordMatcher &matcher = room.Plan()->MsgKeywords();

    // Full check order, one analysis task per message as the pools run them; best of three.
    qint64 analysisNs = 0;
    // Three full passes are run, and the fastest of the three is kept.
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (const QKaRecvMsg &msg : qAsConst(messages)) {
            // A fresh analyzer for each message, run on this thread and deleted right away.
            CAdvanceMsgAnalyzer *analyzer = new CAdvanceMsgAnalyzer(&room);
            analyzer->SetMsg(msg);
            analyzer->run();
            delete analyzer;
        }
        const qint64 ns = timer.nsecsElapsed();
        analysisNs = pass == 0 ? ns : qMin(analysisNs, ns);
    }
    // The owner counted records over all three passes, so a third of that is the count for one
    // pass.
    const int verdicts = owner.records.loadRelaxed() / 3;
    // "--analysis-only": just the analysis passes, for a profiler.
    if (app.arguments().contains(QStringLiteral("--analysis-only"))) {
        // Prints only the analysis rate and exits before the matcher, loop and tracker
        // measurements.
        std::printf("analysis, full check order: %.0f messages/s\n", rate(messages.size(), analysisNs));
        QKaBasic::Release();
        return 0;
    }

    qint64 matcherNs = 0;
    int matched = 0;
    {
        QElapsedTimer timer;
        timer.start();
        // Counts the messages for which the matcher found any mode.
        for (const QKaRecvMsg &msg : qAsConst(messages))
            matched += matcher.Find(msg.content).mode != 0;
        matcherNs = timer.nsecsElapsed();
    }

    // The plain loop: as many messages as fit in the time budget.
    int loopCount = 0;
    int mismatches = 0;
    qint64 loopNs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        // Stops at the end of the messages or after 8 s, whichever comes first. The rate uses the
        // count actually done.
        while (loopCount < messages.size() && timer.elapsed() < kLoopBudgetMs) {
            const QString &text = messages.at(loopCount).content;
            // Each message checked here is compared with the matcher's result. Any difference
            // makes the exit code 1.
            if (CKeywordMatcher::FindByLoop(modes, text) != matcher.Find(text))
                ++mismatches;
            ++loopCount;
        }
        loopNs = timer.nsecsElapsed();
    }
    // The same loop without splitting the keyword texts for each message.
    QList<QStringList> split;
    // Splitting happens once, outside the timer.
    for (const CKeywordMatcher::ModeKeywords &mode : qAsConst(modes))
        split << CKeywordMatcher::SplitKeywords(mode.text);
    int presplitCount = 0;
    qint64 presplitNs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        // Runs for half the budget, 4 s.
        while (presplitCount < messages.size() && timer.elapsed() < kLoopBudgetMs / 2) {
            const QString &text = messages.at(presplitCount).content;
            bool hit = false;
            for (const QStringList &keywords : qAsConst(split)) {
                for (const QString &keyword : keywords) {
                    if (text.contains(keyword)) {
                        hit = true;
                        break;
                    }
                }
                // A hit in one mode ends the search for this message.
                if (hit)
                    break;
            }
            found += hit;
            ++presplitCount;
        }
        presplitNs = timer.nsecsElapsed();
        // found is counted but never reported.
        Q_UNUSED(found)
    }

    // The rule on the same content across rooms, on top of the analysis: each message's key (NFKC,
    // case folding, letters and digits, digest) and its post to a tracker of 10,000 members whose
    // 600 s window holds 600,000 posts by the end (messages 1 ms apart).
    qint64 crossRoomNs = 0;
    int crossRoomHits = 0;
    {
        CCrossRoomTracker tracker;
        QElapsedTimer timer;
        timer.start();
        // 1,000,000 posts cycle ten times through the 100,000 messages, over 10,000 members and
        // 200 rooms.
        for (int i = 0; i < kCrossRoomPosts; ++i) {
            const QKaRecvMsg &msg = messages.at(i % messages.size());
            // Appending i keeps the ten rounds of one message from producing the same text. i is
            // also the post's last field, which the 1 ms spacing in the comment above relies on.
            const CCrossRoomTracker::Post post{QStringLiteral("wxid_m%1").arg(i % 10000),
                                               QStringLiteral("%1@chatroom").arg(i % 200),
                                               CrossRoomContent::OfText(msg.content + QString::number(i)), i};
            // The window is 600 * 1000 = 600,000 ms. Hits sum the sizes of what each Add returns.
            crossRoomHits += tracker.Add(post, 600 * 1000, 3).size();
        }
        crossRoomNs = timer.nsecsElapsed();
    }

    const double analysisRate = rate(messages.size(), analysisNs);
    const double loopRate = rate(loopCount, loopNs);
    const double presplitRate = rate(presplitCount, presplitNs);
    std::printf("workload: %d text messages, %d modes x %d keywords (<= %d bytes), %d distinct keywords\n",
                int(messages.size()), kModes, kKeywordsPerMode, kKeywordMaxBytes, matcher.KeywordCount());
    std::printf("keyword sets prepared in %lld ms (scanner: %s)\n", prepareMs,
                matcher.IsAccelerated() ? "hyperscan" : "plain loop fallback");
    std::printf("messages with a keyword: %d (%.1f%%), verdicts per pass: %d\n", matched,
                100.0 * matched / messages.size(), verdicts);
    std::printf("analysis, full check order:        %12.0f messages/s\n", analysisRate);
    std::printf("keyword matcher alone:             %12.0f messages/s\n", rate(messages.size(), matcherNs));
    std::printf("plain loop (split + contains):     %12.0f messages/s (%d messages)\n", loopRate, loopCount);
    std::printf("plain loop (pre-split, contains):  %12.0f messages/s (%d messages)\n", presplitRate, presplitCount);
    std::printf("results differing from the loop:   %d of %d\n", mismatches, loopCount);
    // The ratio is 0 when no loop rate was measured.
    std::printf("ratio analysis / plain loop:       %12.0fx (goal >= 500x)\n", loopRate > 0 ? analysisRate / loopRate : 0.0);
    std::printf("ratio analysis / pre-split loop:   %12.0fx\n", presplitRate > 0 ? analysisRate / presplitRate : 0.0);
    std::printf("same content across rooms, key and tracker: %.2f us a message (%d posts, %d hits)\n",
                crossRoomNs / 1000.0 / kCrossRoomPosts, kCrossRoomPosts, crossRoomHits);
    QKaBasic::Release();
    // A nonzero exit means the matcher and the plain loop disagreed on at least one message.
    return mismatches == 0 ? 0 : 1;
}
