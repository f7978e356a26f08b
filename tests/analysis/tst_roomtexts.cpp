/*
 * Tests the RoomTexts builders. OutcomeText chooses a result sentence from the removal flags, the
 * warning count, the warning time and the member's role, and reports through an out flag whether
 * the sentence is a failure. FillNotice replaces the nickname and reason variables of a notice
 * template and reports whether a mention marker was produced. The log builders join names, ids,
 * reasons and the room into fixed operation-log lines. Every expected string is compared exactly,
 * so wording and punctuation are part of the contract.
 */
#include "advance/roomtexts.h"

#include <QtTest>

class TstRoomTexts : public QObject
{
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void notice_data();
    void notice();
    void operationLogs();
};

// The columns follow OutcomeText's parameters in order, and an empty reason gives an empty text.
// With posted false, only ownerOrManager decides between the removal and the failure sentence,
// whatever removing is. With count 4 and warningTime 3 the count appears in the text; warningTime
// 0 leaves it out.
void TstRoomTexts::outcome_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("removing");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("warningTime");
    QTest::addColumn<bool>("ownerOrManager");
    QTest::addColumn<QString>("text");

    const QString r = QStringLiteral("发链接");
    QTest::newRow("empty reason") << "" << true << true << 2 << 3 << true << "";
    QTest::newRow("no notice, owner") << r << true << false << 0 << 3 << true << "因【发链接】被移出群聊";
    QTest::newRow("no notice, not removing") << r << false << false << 0 << 3 << true << "因【发链接】被移出群聊";
    QTest::newRow("no notice, plain member") << r << true << false << 0 << 3 << false
                                             << "因【发链接】移出群聊失败(非群主群)";
    QTest::newRow("warned") << r << false << true << 0 << 3 << false << "因【发链接】被警告";
    QTest::newRow("notice and removal, count 0") << r << true << true << 0 << 3 << true << "因【发链接】被移出群聊";
    QTest::newRow("warning time 0") << r << true << true << 4 << 0 << false << "因【发链接】移出群聊失败(非群主群)";
    QTest::newRow("after warnings") << r << true << true << 4 << 3 << true << "因【发链接】被警告4次移出群聊";
    QTest::newRow("after warnings, plain member") << r << true << true << 4 << 3 << false
                                                  << "因【发链接】被警告4次移出群聊失败(非群主群)";
    // The literal "%1" survives, so the reason is not run through a second substitution.
    QTest::newRow("percent in reason") << "a%1b" << true << true << 4 << 3 << true << "因【a%1b】被警告4次移出群聊";
}

void TstRoomTexts::outcome()
{
    QFETCH(QString, reason);
    QFETCH(bool, removing);
    QFETCH(bool, posted);
    QFETCH(int, count);
    QFETCH(int, warningTime);
    QFETCH(bool, ownerOrManager);
    QFETCH(QString, text);
    // The flag starts true so that a call leaving it untouched on success would fail the check
    // below.
    bool failed = true;
    QCOMPARE(RoomTexts::OutcomeText(reason, removing, posted, count, warningTime, ownerOrManager, &failed), text);
    // The texts of this table hold no failure mark of their own.
    QCOMPARE(failed, text.contains(QStringLiteral("失败")));
}

// Every occurrence of each bracketed variable is replaced. An @ before the nickname variable
// becomes the {$@} marker and sets the mention flag. The flooding reason is cut at its dash, and
// full-width brackets or a space inside the brackets leave the text unchanged.
void TstRoomTexts::notice_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<bool>("mentions");

    QTest::newRow("all variables, twice") << "@[昵称]，[昵称] 因[原因]，[原因]" << "发名片"
                                          << "{$@}，小王 因发名片，发名片" << true;
    QTest::newRow("flooding shortened") << "[原因]" << "炸群-字符大于100字" << "炸群" << false;
    QTest::newRow("no variables") << "请遵守群规" << "发链接" << "请遵守群规" << false;
    QTest::newRow("case-sensitive brackets") << "【昵称】[昵称 ]" << "x" << "【昵称】[昵称 ]" << false;
}

void TstRoomTexts::notice()
{
    QFETCH(QString, templ);
    QFETCH(QString, reason);
    QFETCH(QString, filled);
    QFETCH(bool, mentions);
    // Starting the flag at the opposite of the expected value proves FillNotice writes it.
    bool gotMentions = !mentions;
    QCOMPARE(RoomTexts::FillNotice(templ, QStringLiteral("小王"), reason, &gotMentions), filled);
    QCOMPARE(gotMentions, mentions);
}

void TstRoomTexts::operationLogs()
{
    // An empty detail drops its whole bracket pair, as the second call shows.
    QCOMPARE(RoomTexts::RemovedLog("U1", "wxid_u1", "发链接", "bad.com", "Room A"),
             QStringLiteral("[自动踢人] U1(wxid_u1) 因【发链接】【bad.com】被移出群聊：Room A"));
    QCOMPARE(RoomTexts::RemovedLog("U1", "wxid_u1", "发名片", "", "Room A"),
             QStringLiteral("[自动踢人] U1(wxid_u1) 因【发名片】被移出群聊：Room A"));
    QCOMPARE(RoomTexts::RemovedAndBlacklistedLog("U1", "wxid_u1", "发名片", "Room A"),
             QStringLiteral("[自动踢人] U1(wxid_u1) 因【发名片】被移出群聊并添加到黑名单Room A"));
    // These two builders take no detail argument and use their own wording and spacing, with a
    // space after the colon.
    QCOMPARE(RoomTexts::BlacklistedJoinerLog("Bad", "bad_alias", "Room A"),
             QStringLiteral("Bad(bad_alias) 因【在黑名单中】被移除群聊： Room A"));
    QCOMPARE(RoomTexts::ReportedWithoutPlanLog("U1", "wxid_u1", "被管理员[Admin]举报", "Room A"),
             QStringLiteral("U1(wxid_u1) 因【被管理员[Admin]举报】被移除群聊： Room A"));
}

QTEST_GUILESS_MAIN(TstRoomTexts)
#include "tst_roomtexts.moc"
