// The removal command link as a friend sends it: what counts as a command and what it names.
#include "plugin/removemembercommand.h"

#include <QtTest>

class TestRemoveMemberCommand : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// Columns give the expected parse: whether it is a command, then member, room and the add-to-black
// flag. A non-command gives empty ids and false.
void TestRemoveMemberCommand::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isCommand");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("black");
    QTest::newRow("plain") << "vr://deleteroommember?uid=wxid_u1&rid=10001@chatroom" << true << "wxid_u1"
                           << "10001@chatroom" << false;
    // Percent-encoded spaces around uid are decoded and trimmed away, and the key addtobalck=1
    // sets AddToBlack.
    QTest::newRow("blacklist, encoded spaces") << "vr://deleteroommember?uid=%20wxid_u1%20&rid=10001@chatroom&addtobalck=1"
                                               << true << "wxid_u1" << "10001@chatroom" << true;
    // Only the first line is parsed; the second link is ignored.
    QTest::newRow("first line only") << "vr://deleteroommember?uid=wxid_u1&rid=r1\nvr://deleteroommember?uid=x&rid=y"
                                     << true << "wxid_u1" << "r1" << false;
    QTest::newRow("other command") << "vr://addroommember?uid=wxid_u1&rid=r1" << false << "" << "" << false;
    // The scheme is matched in lower case only.
    QTest::newRow("upper-case scheme") << "VR://deleteroommember?uid=wxid_u1&rid=r1" << false << "" << "" << false;
    // Found by fuzzing: a link whose room key is garbled parsed as a command with no room.
    QTest::newRow("room key garbled") << "vr://deleteroommember?uid=wxid_u2&ridr://deleterVoom" << false << "" << ""
                                      << false;
    // A command needs a member that is non-empty after trimming and a non-empty room.
    QTest::newRow("no member") << "vr://deleteroommember?rid=r1" << false << "" << "" << false;
    QTest::newRow("member only spaces") << "vr://deleteroommember?uid=%20%20&rid=r1" << false << "" << "" << false;
    QTest::newRow("empty room") << "vr://deleteroommember?uid=wxid_u1&rid=" << false << "" << "" << false;
}

void TestRemoveMemberCommand::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isCommand);
    QFETCH(QString, member);
    QFETCH(QString, room);
    QFETCH(bool, black);
    const CRemoveMemberCommand command = CRemoveMemberCommand::Parse(text);
    // IsNull marks a non-command; its accessors still return the empty values checked below.
    QCOMPARE(!command.IsNull(), isCommand);
    QCOMPARE(command.MemberId(), member);
    QCOMPARE(command.RoomId(), room);
    QCOMPARE(command.AddToBlack(), black);
}

// No application object is needed for parsing.
QTEST_APPLESS_MAIN(TestRemoveMemberCommand)
#include "tst_removemembercommand.moc"
