// The text in pictures through the manager, with a reader the test controls in place of the
// recogniser: which pictures are read and when, the bound of the queue while texts keep flowing,
// the budget, and the text the keywords are matched against.
#include "mgrfixture.h"

#include "advance/picturetextjudge.h"
#include "model/violationreason.h"
#include "testpictures.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <QtTest>

#include <memory>

using namespace MgrFixture;

namespace {

// Stands in for the recogniser: the "picture" files hold the text it reads as UTF-8. Held shut,
// it keeps the picture it was given until opened.
class CFakeReader
{
public:
    Vision::PictureText Read(const QString &file, const Vision::ReadBudget &budget)
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_calls;
            m_budget = budget;
        }
        m_entered.release();
        QMutexLocker lock(&m_mutex);
        while (m_shut)
            m_opened.wait(&m_mutex);
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return Vision::PictureText{Vision::PictureText::Unreadable, QString(), in.errorString()};
        return Vision::PictureText{m_status, QString::fromUtf8(in.readAll()), QString()};
    }
    void Shut()
    {
        QMutexLocker lock(&m_mutex);
        m_shut = true;
    }
    void Open()
    {
        QMutexLocker lock(&m_mutex);
        m_shut = false;
        m_opened.wakeAll();
    }
    void SetStatus(Vision::PictureText::Status status)
    {
        QMutexLocker lock(&m_mutex);
        m_status = status;
    }
    bool WaitEntered(int ms) { return m_entered.tryAcquire(1, ms); }
    int Calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    Vision::ReadBudget Budget() const
    {
        QMutexLocker lock(&m_mutex);
        return m_budget;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_opened;
    QSemaphore m_entered;
    bool m_shut = false;
    int m_calls = 0;
    Vision::ReadBudget m_budget;
    Vision::PictureText::Status m_status = Vision::PictureText::Read;
};

const QString kAd = QStringLiteral("加 微 信 abc888\n兼职日\n结");

// Mode 1 with the message keywords (and a nickname keyword that must never apply to pictures).
PunishmentMap keywordModes()
{
    PunishmentCfg remove = keywordPunishment(QStringLiteral("加微信\n兼职日结"));
    remove.nickname_open = true;
    remove.nicknames = QStringLiteral("代购");
    return PunishmentMap{{OnlyRemove, remove}};
}

QStringList removedMembers()
{
    return journalTexts(QStringLiteral("DelRoomMember"), QStringLiteral("member"));
}

QKaRecvMsg picture(const QString &room, const QString &from, const QString &file, int savedAfterMs = 0,
                   QString *key = nullptr)
{
    return receive([&](CSimPlatform *p) {
        const QString k = p->receiveImage(room, from, file, savedAfterMs);
        if (key)
            *key = k;
        return !k.isEmpty();
    });
}

} // namespace

class TstPictureTextJudge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void matchText_data();
    void matchText();
    void whichPicturesAreRead_data();
    void whichPicturesAreRead();
    void readOnceTheFileArrives();
    void floodIsBoundedWhileTextsFlow();
    void budgetPerPictureAndPartialTextJudged();

private:
    // A plan of room One with the keyword modes; words: "ocr", "trial", "qr", "closed" (the
    // keyword switch off).
    bool plan(const QString &name, const QString &words);
    QString textFile(const QString &name, const QString &text) const;

    QTemporaryDir m_dir;
    CMgrEnv m_env;
    std::shared_ptr<CFakeReader> m_reader;
};

void TstPictureTextJudge::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstPictureTextJudge::init()
{
    QVERIFY(m_env.Mend());
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
    m_reader = std::make_shared<CFakeReader>();
    probe().SetPictureTextReader([reader = m_reader](const QString &file, const Vision::ReadBudget &budget) {
        return reader->Read(file, budget);
    });
}

void TstPictureTextJudge::cleanup()
{
    m_reader->Open();
    QVERIFY(settle());
    probe().SetPictureTextReader(nullptr);
}

void TstPictureTextJudge::cleanupTestCase()
{
    settle();
    CAdvanceChatRoomMgr::Release();
    CRemoveMemberCfgDb::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TstPictureTextJudge::plan(const QString &name, const QString &words)
{
    PunishmentMap modes = keywordModes();
    if (words.contains(QLatin1String("closed")))
        modes[OnlyRemove].keyword_open = false;
    ViolationRuleCfg rule;
    if (words.contains(QLatin1String("qr")))
        rule.qr_code_config = OnlyRemove;
    PlanOptions options;
    options.ocr = words.contains(QLatin1String("ocr")) ? 1 : 0;
    options.trial = words.contains(QLatin1String("trial")) ? 1 : 0;
    return addPlan(name, {kRoom1}, modes, rule) && saveOptions(name, modes, rule, options);
}

QString TstPictureTextJudge::textFile(const QString &name, const QString &text) const
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return QString();
    return path;
}

// Spaces the recogniser puts between Chinese characters go, lines are joined; other white space
// stays as one space where a line ended.
void TstPictureTextJudge::matchText_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("matched");
    QTest::newRow("spaced characters") << "加 微 信" << "加微信";
    QTest::newRow("ideographic space") << QStringLiteral("兼职\u3000日结") << "兼职日结";
    QTest::newRow("broken line") << "兼职日\n结" << "兼职日结";
    QTest::newRow("line with spaces around") << "加微 \r\n 信" << "加微信";
    QTest::newRow("Latin lines") << "add\nwechat" << "add wechat";
    QTest::newRow("space next to Latin kept") << "加微信 abc888" << "加微信 abc888";
    QTest::newRow("full-width colon") << "微信 ： abc" << "微信： abc";
    QTest::newRow("outer white space") << "  \n加微信\n " << "加微信";
    QTest::newRow("extension B") << QStringLiteral("\U00020000 \U00020001") << QStringLiteral("\U00020000\U00020001");
}

void TstPictureTextJudge::matchText()
{
    QFETCH(QString, read);
    QFETCH(QString, matched);
    QCOMPARE(CPictureTextJudge::MatchText(read), matched);
}

// Only plans with the option read pictures, after the picture's own checks found nothing, and
// only from members a verdict can reach; the keywords then act as on a text message.
void TstPictureTextJudge::whichPicturesAreRead_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("qrCode");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<int>("reason");
    const QStringList none;
    QTest::newRow("option off") << "" << "wxid_u1" << false << 0 << none << 0;
    QTest::newRow("keyword switch off") << "ocr closed" << "wxid_u1" << false << 0 << none << 0;
    QTest::newRow("white-listed") << "ocr" << "wxid_good" << false << 0 << none << 0;
    QTest::newRow("the account") << "ocr" << "wxid_admin" << false << 0 << none << 0;
    QTest::newRow("member") << "ocr" << "wxid_u1" << false << 1 << QStringList{"wxid_u1"}
                            << int(ViolationReason::MsgKeyword);
    QTest::newRow("QR code first") << "ocr qr" << "wxid_u1" << true << 0 << QStringList{"wxid_u1"}
                                   << int(ViolationReason::QrCode);
    QTest::newRow("trial") << "ocr trial" << "wxid_u1" << false << 1 << none << int(ViolationReason::MsgKeyword);
}

void TstPictureTextJudge::whichPicturesAreRead()
{
    QFETCH(QString, words);
    QFETCH(QString, sender);
    QFETCH(bool, qrCode);
    QFETCH(int, reads);
    QFETCH(QStringList, removed);
    QFETCH(int, reason);
    QVERIFY(plan(QStringLiteral("P-read"), words));
    QString file = textFile(QStringLiteral("ad.txt"), kAd);
    if (qrCode) {
        file = m_dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(TestPictures::WriteQrPng(file, QStringLiteral("https://u.wechat.com/invite")));
    }
    mgr()->OnRecvRoomMsg(picture(kRoom1, sender, file));
    QVERIFY(settle());
    QCOMPARE(m_reader->Calls(), reads);
    QCOMPARE(removedMembers(), removed);
    const QJsonArray violations = m_env.Violations();
    QCOMPARE(violations.size(), reason == 0 ? 0 : 1);
    if (reason == 0)
        return;
    const QJsonObject record = violations.first().toObject();
    QCOMPARE(record.value("violation_reason").toInt(), reason);
    QCOMPARE(record.value("is_trial").toInt(), words.contains("trial") ? 1 : 0);
    if (reason == ViolationReason::MsgKeyword) {
        const QJsonObject evidence{{"keyword", "加微信"}, {"ocr_text", kAd}};
        QCOMPARE(record.value("evidence").toObject(), evidence);
        if (removed.isEmpty())
            QCOMPARE(record.value("would_punish").toInt(), int(OnlyRemove));
        else
            QVERIFY(journalTexts("AddOPLog").first().contains(QStringLiteral("消息包含违规词语")));
    }
}

// A picture the host has not saved yet is read when its file comes.
void TstPictureTextJudge::readOnceTheFileArrives()
{
    QVERIFY(plan(QStringLiteral("P-later"), QStringLiteral("ocr")));
    QString key;
    mgr()->OnRecvRoomMsg(picture(kRoom1, "wxid_u1", textFile(QStringLiteral("later.txt"), kAd), 24 * 3600 * 1000, &key));
    QVERIFY(settle());
    QCOMPARE(m_reader->Calls(), 0);
    QString error;
    QVERIFY2(platform()->images().save(key, &error), qPrintable(error));
    mgr()->OnImageSaved(key);
    QVERIFY(settle());
    QCOMPARE(m_reader->Calls(), 1);
    QCOMPARE(removedMembers(), QStringList{"wxid_u1"});
}

// While one picture is being read, kQueueLimit more wait and the rest are skipped; texts are
// judged all the while. Once reading goes on, the waiting ones are read.
void TstPictureTextJudge::floodIsBoundedWhileTextsFlow()
{
    QVERIFY(plan(QStringLiteral("P-flood"), QStringLiteral("ocr")));
    m_reader->Shut();
    const QString benign = textFile(QStringLiteral("benign.txt"), QStringLiteral("周末读书会"));
    mgr()->OnRecvRoomMsg(picture(kRoom1, "wxid_u1", benign));
    QVERIFY(m_reader->WaitEntered(30000));
    const int flood = CPictureTextJudge::kQueueLimit + 36;
    for (int i = 0; i < flood; ++i)
        mgr()->OnRecvRoomMsg(picture(kRoom1, i % 2 ? "wxid_u1" : "wxid_u3", benign));
    QVERIFY(waitFor([] { return probe().PictureTextsSkipped() == 36; }));
    QCOMPARE(probe().PictureTextsInFlight(), CPictureTextJudge::kQueueLimit + 1);

    mgr()->OnRecvRoomMsg(text(kRoom1, "wxid_u2", QStringLiteral("兼职日结，私聊")));
    QVERIFY(waitFor([] { return removedMembers() == QStringList{"wxid_u2"}; }));
    QCOMPARE(m_reader->Calls(), 1);

    m_reader->Open();
    QVERIFY(settle());
    QCOMPARE(m_reader->Calls(), CPictureTextJudge::kQueueLimit + 1);
    QCOMPARE(probe().PictureTextsInFlight(), 0);
    QCOMPARE(removedMembers(), QStringList{"wxid_u2"});
}

// Each picture gets its budget in CPU time, with a longer wall-clock cap only as a safety net
// (a reader at idle priority may wait long for a core); the text read when it ran out is judged,
// and at most kMaxKeptText characters of it are kept.
void TstPictureTextJudge::budgetPerPictureAndPartialTextJudged()
{
    QVERIFY(plan(QStringLiteral("P-budget"), QStringLiteral("ocr")));
    m_reader->SetStatus(Vision::PictureText::OutOfTime);
    const QString longText = QStringLiteral("兼职日结") + QString(600, QLatin1Char('x'));
    mgr()->OnRecvRoomMsg(picture(kRoom1, "wxid_u1", textFile(QStringLiteral("long.txt"), longText)));
    QVERIFY(settle());
    const Vision::ReadBudget budget = m_reader->Budget();
    QCOMPARE(budget.cpuMs, qint64(CPictureTextJudge::kBudgetCpuMs));
    QVERIFY2(budget.wallMs >= 10 * budget.cpuMs, qPrintable(QString::number(budget.wallMs)));
    QCOMPARE(removedMembers(), QStringList{"wxid_u1"});
    const QJsonArray violations = m_env.Violations();
    QCOMPARE(violations.size(), 1);
    const QJsonObject evidence = violations.first().toObject().value("evidence").toObject();
    QCOMPARE(evidence.value("keyword").toString(), QStringLiteral("兼职日结"));
    QCOMPARE(evidence.value("ocr_text").toString(), longText.left(CPictureTextJudge::kMaxKeptText));
}

QTEST_MAIN(TstPictureTextJudge)
#include "tst_picturetextjudge.moc"
