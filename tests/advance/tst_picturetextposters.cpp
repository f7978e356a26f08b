// Pictures read by the real recogniser through the manager: a poster's words are judged by the
// plan's message keywords, a photo, a harmless poster and a poster holding only a nickname
// keyword are not; a plan on trial records what it would have done.
#include "mgrfixture.h"

#include "advance/picturetextjudge.h"
#include "model/violationreason.h"
#include "testposters.h"
#include "vision/picturetext.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace MgrFixture;

// Each data row renders one picture, delivers it to the manager as an image message from wxid_u1
// in kRoom1, and then checks the violation records and the journal of platform operations.
class TstPictureTextPosters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pictures_data();
    void pictures();

private:
    // Holds the rendered PNG files. Each row writes its own file, named after its data tag.
    QTemporaryDir m_dir;
    // SetUp runs once for the whole case. Reset runs before every row, so each row starts with no
    // violations and an empty journal.
    CMgrEnv m_env;
};

void TstPictureTextPosters::initTestCase()
{
    QString why;
    // The case fails at once when the recogniser cannot run, and why carries the reason into the
    // failure message.
    QVERIFY2(Vision::CPictureTextReader::Available(&why), qPrintable(why));
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstPictureTextPosters::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

void TstPictureTextPosters::cleanupTestCase()
{
    // Lets pending work finish before the three singletons are released. The deferred-delete flush
    // then destroys objects that were scheduled with deleteLater.
    settle();
    CAdvanceChatRoomMgr::Release();
    CRemoveMemberCfgDb::Release();
    RoomRemoveMemberHttpMgr::Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pictures of several sizes one after the other: the reader keeps its models between them.
void TstPictureTextPosters::pictures_data()
{
    QTest::addColumn<QStringList>("lines"); // empty: a photo
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QString>("keyword"); // empty: no verdict
    const QSize portrait(720, 960);
    // Shared by three rows. Both plan keywords appear in it, and these rows expect the first
    // line's keyword as the evidence.
    const QStringList ad{"加微信 abc888", "兼职日结 日赚三百"};
    QTest::newRow("poster with a keyword") << ad << portrait << false << "加微信";
    QTest::newRow("keyword on the second line") << QStringList{"周末特价", "兼职日结 欢迎咨询"} << portrait << false
                                                << "兼职日结";
    QTest::newRow("photo") << QStringList() << QSize(640, 480) << false << "";
    QTest::newRow("landscape poster") << ad << QSize(1280, 720) << false << "加微信";
    QTest::newRow("harmless poster") << QStringList{"周末读书会", "本周六下午三点"} << portrait << false << "";
    // The plan's nickname keyword appears here only as picture text, and picture text is judged by
    // message keywords alone, so no verdict is expected.
    QTest::newRow("nickname keyword only") << QStringList{"正品代购", "欢迎咨询"} << portrait << false << "";
    // A trial plan still records the verdict with is_trial set, but it must not remove the member.
    QTest::newRow("trial plan") << ad << QSize(540, 720) << true << "加微信";
}

void TstPictureTextPosters::pictures()
{
    QFETCH(QStringList, lines);
    QFETCH(QSize, size);
    QFETCH(bool, trial);
    QFETCH(QString, keyword);
    // Message keywords are separated by newlines.
    PunishmentCfg remove = keywordPunishment(QStringLiteral("加微信\n兼职日结"));
    remove.nickname_open = true;
    remove.nicknames = QStringLiteral("代购");
    const PunishmentMap modes{{OnlyRemove, remove}};
    PlanOptions options;
    // Picture reading is switched on for the plan. Only the trial flag varies between rows.
    options.ocr = 1;
    options.trial = trial ? 1 : 0;
    QVERIFY(addPlan(QStringLiteral("P-posters"), {kRoom1}, modes));
    QVERIFY(saveOptions(QStringLiteral("P-posters"), modes, ViolationRuleCfg(), options));

    const QString file = m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
    QVERIFY((lines.isEmpty() ? TestPosters::Photo(size) : TestPosters::Poster(lines, 64, size)).save(file, "PNG"));
    // receive yields an empty message when the platform refused the image. The lambda counts the
    // delivery as accepted only when receiveImage returns something non-empty.
    mgr()->OnRecvRoomMsg(receive([&](CSimPlatform *p) { return !p->receiveImage(kRoom1, "wxid_u1", file).isEmpty(); }));
    // The longer bound gives the recogniser time to finish before the results are read.
    QVERIFY(settle(60000));

    const QJsonArray violations = m_env.Violations();
    // True only when the DelRoomMember entries name exactly one member, wxid_u1.
    const bool removed = journalTexts(QStringLiteral("DelRoomMember"), QStringLiteral("member")) == QStringList{"wxid_u1"};
    // Rows without an expected keyword must leave no record and no journal entry of any kind.
    if (keyword.isEmpty()) {
        QVERIFY2(violations.isEmpty(), qPrintable(QJsonDocument(violations).toJson(QJsonDocument::Compact)));
        QVERIFY(journal()->entries().isEmpty());
        return;
    }
    QCOMPARE(violations.size(), 1);
    const QJsonObject record = violations.first().toObject();
    QCOMPARE(record.value("violation_reason").toInt(), int(ViolationReason::MsgKeyword));
    const QJsonObject evidence = record.value("evidence").toObject();
    QCOMPARE(evidence.value("keyword").toString(), keyword);
    const QString read = evidence.value("ocr_text").toString();
    // The read text is compared through MatchText rather than directly, so small differences in
    // what the recogniser reads do not fail the row.
    QVERIFY2(CPictureTextJudge::MatchText(read).contains(keyword), qPrintable(read));
    QCOMPARE(record.value("is_trial").toInt(), trial ? 1 : 0);
    QCOMPARE(removed, !trial);
}

QTEST_MAIN(TstPictureTextPosters)
#include "tst_picturetextposters.moc"
