/*
 * Exercises the host API, QKaBasic and QKaBasicPrivate, against the simulated platform reached
 * through CSimAccess. reset() runs before every test, so each one starts from the same fixture
 * world, where the logged-in wxid_admin owns kRoomA, manages kRoomB and is a plain member of
 * kRoomC. Tests call host methods or feed platform input through CSimPlatform. They then check the
 * return values, the room state read back through QKaBasic, the signals caught by QSignalSpy, and
 * the entries CSimAccess::Journal() records for each operation. Host removals report
 * sgnRoomMemDecrease later, from the event loop, so those tests wait for it; simulated joins,
 * leaves and received messages emit at once.
 */
#include "hostfixture.h"

#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"
#include "host/qkasendmsg.h"
#include "host/sim/simaccess.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace HostFixture;

class TstSimPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void removalPermissions_data();
    void removalPermissions();
    void removalFromPoolThreadSignalsOnGuiThread();
    void delRoomMemberListReportsPartialFailure();
    void delAllRoomMemberBlacklistsAndRemovesWhereAllowed();
    void delAllRoomMemberWithoutBlacklist();
    void sendRoomMsgFillsMentions();
    void identityQueries();
    void removeMentions_data();
    void removeMentions();
    void worldValidation_data();
    void worldValidation();
    void roomInputsEmitSignals();
    void roomInputsRefuseUnknownRoomOrSender();
    void messageRecordsCarryTimeStamp();
    void pictureSavedLater();

private:
    // Holds the host's data root for the whole run and is removed when the test object is
    // destroyed.
    QTemporaryDir m_root;
};

void TstSimPlatform::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Points host storage at the temporary directory before any test touches it, so files the host
    // writes land there.
    CHostStorage::setDataRoot(m_root.path());
}

void TstSimPlatform::init()
{
    QString error;
    // A failed reset stops the test and shows the fixture's error text.
    QVERIFY2(reset(&error), qPrintable(error));
}

void TstSimPlatform::cleanupTestCase()
{
    // Releases the host singleton that the tests used through QKaBasic::Instance().
    QKaBasic::Release();
}

void TstSimPlatform::removalPermissions_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("ok");

    QTest::newRow("owner removes member") << kRoomA << "wxid_u1" << true;
    QTest::newRow("owner removes manager") << kRoomA << "wxid_mgr" << true;
    // The logged-in account cannot remove itself, even in the room it owns.
    QTest::newRow("not oneself") << kRoomA << "wxid_admin" << false;
    QTest::newRow("absent member") << kRoomA << "wxid_nobody" << false;
    QTest::newRow("manager removes member") << kRoomB << "wxid_u1" << true;
    // In kRoomB the account is a manager, so it may remove plain members but neither the owner nor
    // another manager.
    QTest::newRow("manager cannot remove owner") << kRoomB << "wxid_other" << false;
    QTest::newRow("manager cannot remove manager") << kRoomB << "wxid_mgr2" << false;
    QTest::newRow("plain member has no rights") << kRoomC << "wxid_u1" << false;
    QTest::newRow("unknown room") << "999@chatroom" << "wxid_u1" << false;
}

void TstSimPlatform::removalPermissions()
{
    QFETCH(QString, room);
    QFETCH(QString, member);
    QFETCH(bool, ok);

    // The spy is made before the call so that a late emission cannot be missed.
    QSignalSpy left(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease);
    const bool wasMember = QKaBasic::RoomInfo(room).HasMember(member);
    QCOMPARE(QKaBasicPrivate::DelRoomMember(room, member, false), ok);
    // The member is gone only after a successful removal; a refused removal leaves membership as
    // it was, and an absent member stays absent.
    QCOMPARE(QKaBasic::RoomInfo(room).HasMember(member), wasMember && !ok);

    // Each call, allowed or not, leaves exactly one journal entry whose ok field matches the
    // result.
    const QList<QJsonObject> entries = CSimAccess::Journal()->entries(QStringLiteral("DelRoomMember"));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().value("ok").toBool(), ok);

    // The leave is reported later, like a platform event, and only for a real removal.
    QCOMPARE(left.count(), 0);
    if (ok) {
        QVERIFY(left.wait(2000));
        QCOMPARE(left.first().at(0).toString(), room);
        QCOMPARE(left.first().at(1).value<QSet<QString>>(), QSet<QString>{member});
    } else {
        // processEvents gives any queued emission the chance to arrive, which proves that a
        // refused removal emits nothing.
        QCoreApplication::processEvents();
        QCOMPARE(left.count(), 0);
    }
    // With the last argument false, even a removed member is not blacklisted.
    QVERIFY(!QKaCfg::IsBlackUser(member));
}

void TstSimPlatform::removalFromPoolThreadSignalsOnGuiThread()
{
    // Two removals run on QThreadPool worker threads. The direct-connected slot records the thread
    // each emission runs on, which must be the test's own thread. QTRY_COMPARE spins the event
    // loop until both removals have been reported.
    QThread *emittedOn = nullptr;
    QSet<QString> removed;
    connect(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease, this,
            [&](const QString &, const QSet<QString> &ids) {
                emittedOn = QThread::currentThread();
                removed += ids;
            }, Qt::DirectConnection);

    QThreadPool pool;
    for (const QString &member : {QStringLiteral("wxid_u1"), QStringLiteral("wxid_u2")})
        pool.start(QRunnable::create([member] { QKaBasic::DelRoomMember(kRoomA, member, true); }));
    pool.waitForDone();

    QTRY_COMPARE(removed, (QSet<QString>{"wxid_u1", "wxid_u2"}));
    QCOMPARE(emittedOn, QThread::currentThread());
    // With the last argument true, both removed members end up blacklisted.
    QVERIFY(QKaCfg::IsBlackUser("wxid_u1"));
    QVERIFY(QKaCfg::IsBlackUser("wxid_u2"));
    // Disconnecting before returning is needed, because the slot captures this function's locals
    // by reference.
    disconnect(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease, this, nullptr);
}

void TstSimPlatform::delRoomMemberListReportsPartialFailure()
{
    QSignalSpy left(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease);
    // wxid_gone is not in the room, so the call reports false, yet the two members who are present
    // are still removed and reported in one emission.
    QVERIFY(!QKaBasicPrivate::DelRoomMemberList(kRoomA, {"wxid_u1", "wxid_gone", "wxid_u2"}));
    QVERIFY(left.wait(2000));
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.first().at(1).value<QSet<QString>>(), (QSet<QString>{"wxid_u1", "wxid_u2"}));
    QCOMPARE(QKaBasic::RoomInfo(kRoomA).MemberIdList(), (QStringList{"wxid_admin", "wxid_mgr"}));
    // Removing only the manager succeeds, because the account owns kRoomA.
    QVERIFY(QKaBasicPrivate::DelRoomMemberList(kRoomA, {"wxid_mgr"}));
    // The account has no rights in kRoomC, so the list removal fails there.
    QVERIFY(!QKaBasicPrivate::DelRoomMemberList(kRoomC, {"wxid_u1"}));
}

void TstSimPlatform::delAllRoomMemberBlacklistsAndRemovesWhereAllowed()
{
    QSignalSpy left(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease);
    // With both flags true the member is blacklisted and removed from each room where the account
    // has rights, and the returned list names those rooms in order.
    const QStringList rooms = QKaBasicPrivate::DelAllRoomMember("wxid_u1", QStringLiteral("是黑名单用户"), kRoomB,
                                                                QString(), true, true);
    // Room C: the account has no rights there, so the member stays.
    QCOMPARE(rooms, (QStringList{kRoomA, kRoomB}));
    QVERIFY(QKaCfg::IsBlackUser("wxid_u1"));
    QVERIFY(!QKaBasic::RoomInfo(kRoomA).HasMember("wxid_u1"));
    QVERIFY(!QKaBasic::RoomInfo(kRoomB).HasMember("wxid_u1"));
    QVERIFY(QKaBasic::RoomInfo(kRoomC).HasMember("wxid_u1"));
    // One delayed emission per room arrives, kRoomA first, then kRoomB.
    QTRY_COMPARE(left.count(), 2);
    QCOMPARE(left.at(0).at(0).toString(), kRoomA);
    QCOMPARE(left.at(1).at(0).toString(), kRoomB);

    // The operation is journalled as a single entry listing the rooms it removed from.
    const QJsonObject entry = CSimAccess::Journal()->entries().last();
    QCOMPARE(entry.value("op").toString(), QStringLiteral("DelAllRoomMember"));
    QCOMPARE(entry.value("rooms").toArray(), QJsonArray({kRoomA, kRoomB}));
}

void TstSimPlatform::delAllRoomMemberWithoutBlacklist()
{
    // A member in no room gives an empty list; with both flags false, wxid_u2 is removed from
    // kRoomA without being blacklisted.
    QCOMPARE(QKaBasic::DelAllRoomMember("wxid_nobody", "x", kRoomA, "", false, false), QStringList());
    QCOMPARE(QKaBasic::DelAllRoomMember("wxid_u2", "x", kRoomA, "", false, false), QStringList{kRoomA});
    QVERIFY(!QKaCfg::IsBlackUser("wxid_u2"));
}

void TstSimPlatform::sendRoomMsgFillsMentions()
{
    const QString placeholder = QString::fromUtf8(QKaSendMsg::atlistReplace);
    QVERIFY(QKaBasic::SendRoomMsg(kRoomA, placeholder + QStringLiteral(" 因【炸群】被警告"), {"wxid_u1"}));
    QVERIFY(QKaBasic::SendRoomMsg(kRoomA, QStringLiteral("a %1 b %1").arg(placeholder), {"wxid_u2"}));
    // With an empty mention list the placeholder is removed, so "x%1y" is sent as "xy".
    QVERIFY(QKaBasic::SendRoomMsg(kRoomA, QStringLiteral("x%1y").arg(placeholder), {}));
    // An unknown room fails and adds nothing to any transcript.
    QVERIFY(!QKaBasic::SendRoomMsg("999@chatroom", "lost", {}));

    const auto sent = CSimAccess::Platform()->transcript(kRoomA);
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0).text, QStringLiteral("@U1 in room\u2005 因【炸群】被警告"));
    QCOMPARE(sent.at(0).atList, QStringList{"wxid_u1"});
    QCOMPARE(sent.at(1).text, QStringLiteral("a @U2\u2005 b @U2\u2005"));
    QCOMPARE(sent.at(2).text, QStringLiteral("xy"));
    // Every call is journalled with its arguments as given, the failed one too.
    QCOMPARE(CSimAccess::Journal()->entries("SendRoomMsg").size(), 4);
}

void TstSimPlatform::identityQueries()
{
    QCOMPARE(QKaBasic::LoginUserID(), QStringLiteral("wxid_admin"));
    QVERIFY(QKaBasic::IsUserLogin());
    QVERIFY(QKaBasic::IsFriend("wxid_friend"));
    QVERIFY(!QKaBasic::IsFriend("wxid_u1"));
    // NickName prefers the member's name in the given room, falls back to the nickname in a room
    // without one or with no room given, and for a room id gives the room's name.
    QCOMPARE(QKaBasic::NickName("wxid_u1", kRoomA), QStringLiteral("U1 in room"));
    QCOMPARE(QKaBasic::NickName("wxid_u1", kRoomB), QStringLiteral("U1"));
    QCOMPARE(QKaBasic::NickName("wxid_u1"), QStringLiteral("U1"));
    QCOMPARE(QKaBasic::NickName(kRoomA), QStringLiteral("Room A"));
    // UserName gives the alias when one is set and otherwise echoes the id.
    QCOMPARE(QKaBasic::UserName("wxid_friend"), QStringLiteral("friend_alias"));
    QCOMPARE(QKaBasic::UserName("wxid_u1"), QStringLiteral("wxid_u1"));
    QCOMPARE(QKaBasic::UserRoomName("wxid_u1", kRoomA), QStringLiteral("U1 in room"));
    QCOMPARE(QKaBasic::UserInfo("wxid_admin").Field(QKaUserInfo::FieldNickName), QStringLiteral("Admin"));
    QVERIFY(QKaBasic::IsRoomOwnerOrRoomManager(QKaBasic::LoginUserID(), kRoomB));
    QVERIFY(!QKaBasic::IsRoomOwnerOrRoomManager(QKaBasic::LoginUserID(), kRoomC));
    // Only kRoomA is owned by the account; kRoomB is managed, not owned.
    QCOMPARE(QKaBasic::GetAllOwnerIdList(), QStringList{kRoomA});
    QCOMPARE(QKaBasic::UserRoomIDList("wxid_u1", false), (QStringList{kRoomA, kRoomB, kRoomC}));
    // With true, the list drops kRoomC, where the account is neither owner nor manager.
    QCOMPARE(QKaBasic::UserRoomIDList("wxid_u1", true), (QStringList{kRoomA, kRoomB}));
    // Pictures need a GUI application; without one the host answers with none instead of aborting.
    QVERIFY(QKaBasic::GetUserHeadImg("wxid_u1").isNull());

    // A removed member keeps a name, so the records built after a removal stay readable.
    QKaBasic::DelRoomMember(kRoomA, "wxid_u2", false);
    QCOMPARE(QKaBasic::NickName("wxid_u2", kRoomA), QStringLiteral("U2"));

    const QKaRoomMemInfo u1 = QKaBasic::RoomInfo(kRoomA).Member("wxid_u1");
    // The first four fields here are the id, the nickname, the name in the room and the inviter.
    QCOMPARE(u1.Fields(), (QStringList{"wxid_u1", "U1", "U1 in room", "wxid_admin", ""}));

    // After logout the account has no id and no rights, so removals fail.
    CSimAccess::Platform()->logout();
    QCOMPARE(QKaBasic::LoginUserID(), QString());
    QVERIFY(!QKaBasic::IsRoomOwnerOrRoomManager("wxid_admin", kRoomA));
    QVERIFY(!QKaBasic::DelRoomMember(kRoomA, "wxid_u1", false));
}

void TstSimPlatform::removeMentions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("atList");
    QTest::addColumn<QString>("expected");

    // The phone form, the name in the room followed by U+2005, is removed together with its space.
    QTest::newRow("phone mention") << QStringLiteral("@U1 in room\u2005踢") << QStringList{"wxid_u1"} << QStringLiteral("踢");
    // The desktop form uses the nickname and an ordinary space; the mention and one space go, so
    // "hi @U1 there" becomes "hi there".
    QTest::newRow("desktop mention by nickname") << QStringLiteral("hi @U1 there") << QStringList{"wxid_u1"} << QStringLiteral("hi there");
    QTest::newRow("mention at the end") << QStringLiteral("bye @U2") << QStringList{"wxid_u2"} << QStringLiteral("bye ");
    // "@U1x" is not a mention of U1 because the name continues, so nothing is cut.
    QTest::newRow("longer name not cut") << QStringLiteral("@U1x stays") << QStringList{"wxid_u1"} << QStringLiteral("@U1x stays");
    QTest::newRow("two members") << QStringLiteral("@U1 in room\u2005@U2\u2005买") << QStringList{"wxid_u1", "wxid_u2"} << QStringLiteral("买");
    // notify@all matches the mention of everyone.
    QTest::newRow("everyone") << QStringLiteral("@所有人\u2005通知") << QStringList{"notify@all"} << QStringLiteral("通知");
    // Mentions of members who are not in the list stay in the text.
    QTest::newRow("not mentioned stays") << QStringLiteral("@U2 hi") << QStringList{"wxid_u1"} << QStringLiteral("@U2 hi");
}

void TstSimPlatform::removeMentions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, atList);
    QTEST(QKaBasicPrivate::RemoveAtUserListFromMsg(text, kRoomA, atList), "expected");
}

void TstSimPlatform::worldValidation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("errorStart");

    // Each mutated copy of the fixture world breaks one rule. Room 0 loses its owner. Room 1 gains
    // a member with no id at index 4, after its four members. Room 0 is appended again as index 3,
    // after the three existing rooms.
    QJsonArray badRooms = world().value("rooms").toArray();
    QJsonObject room0 = badRooms.at(0).toObject();
    room0.remove("owner");
    badRooms[0] = room0;
    QJsonArray badMember = world().value("rooms").toArray();
    QJsonObject room1 = badMember.at(1).toObject();
    QJsonArray members = room1.value("members").toArray();
    members.append(QJsonObject{{"nickname", "no id"}});
    room1.insert("members", members);
    badMember[1] = room1;
    QJsonArray twice = world().value("rooms").toArray();
    twice.append(twice.at(0));

    // A null value means the key is removed; errorStart is the path the error message must begin
    // with.
    QTest::newRow("no account") << "account" << QJsonValue() << "account";
    QTest::newRow("account without id") << "account" << QJsonValue(QJsonObject{{"nickname", "x"}}) << "account";
    QTest::newRow("rooms not an array") << "rooms" << QJsonValue("x") << "rooms";
    QTest::newRow("room without owner") << "rooms" << QJsonValue(badRooms) << "rooms[0].owner";
    QTest::newRow("member without id") << "rooms" << QJsonValue(badMember) << "rooms[1]: \"members\"[4]";
    QTest::newRow("room twice") << "rooms" << QJsonValue(twice) << "rooms[3].id";
    QTest::newRow("blacklist of numbers") << "blacklist" << QJsonValue(QJsonArray{1}) << "blacklist[0]";
    QTest::newRow("friend not an object") << "friends" << QJsonValue(QJsonArray{"wxid"}) << "friends[0]";
}

void TstSimPlatform::worldValidation()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, errorStart);

    QJsonObject scenario = world();
    // Another account: a wrongly accepted world would show.
    if (key != QLatin1String("account"))
        scenario.insert("account", QJsonObject{{"wxid", "wxid_someone_else"}});
    if (value.isNull())
        scenario.remove(key);
    else
        scenario.insert(key, value);
    QString error;
    // The load must fail and report the broken path.
    QVERIFY(!CSimAccess::Platform()->loadWorld(scenario, &error));
    QVERIFY2(error.startsWith(errorStart), qPrintable(error));
    // The world in place stays.
    QCOMPARE(QKaBasic::LoginUserID(), QStringLiteral("wxid_admin"));
    // Members of the old world are still present, so a refused load changes nothing.
    QVERIFY(QKaBasic::RoomInfo(kRoomA).HasMember("wxid_u1"));
}

void TstSimPlatform::roomInputsEmitSignals()
{
    CSimPlatform *sim = CSimAccess::Platform();
    QKaBasic *basic = QKaBasic::Instance();
    QSignalSpy joined(basic, &QKaBasic::sgnRoomMemIncrease);
    QSignalSpy left(basic, &QKaBasic::sgnRoomMemDecrease);
    QSignalSpy info(basic, &QKaBasic::sgnRoomMemInfo);
    QSignalSpy newRoom(basic, &QKaBasic::sgnNewRoom);
    QSignalSpy received(basic, &QKaBasic::sgnRecvMsg);

    // A simulated join adds the member with its inviter and emits sgnRoomMemIncrease at once.
    QVERIFY(sim->join(kRoomA, {QKaRoomMemInfo("wxid_new", "New", "", "wxid_u1")}));
    QCOMPARE(joined.count(), 1);
    QCOMPARE(joined.first().at(1).value<QSet<QString>>(), QSet<QString>{"wxid_new"});
    QCOMPARE(QKaBasic::RoomInfo(kRoomA).Member("wxid_new").InviterId(), QStringLiteral("wxid_u1"));

    QVERIFY(sim->rename(kRoomA, "wxid_new", QStringLiteral("Renamed"), QStringLiteral("Shown")));
    // The unknown id is left out of the emitted hash; only wxid_new, with its new nickname and
    // display name, is reported.
    QVERIFY(sim->memberInfo(kRoomA, {"wxid_new", "wxid_unknown"}));
    QCOMPARE(info.count(), 1);
    const auto details = info.first().at(1).value<QHash<QString, QKaRoomMemInfo>>();
    QCOMPARE(details.keys(), QStringList{"wxid_new"});
    QCOMPARE(details.value("wxid_new").Field(QKaRoomMemInfo::FieldNickName), QStringLiteral("Renamed"));
    QCOMPARE(details.value("wxid_new").Field(QKaRoomMemInfo::FieldDisplayName), QStringLiteral("Shown"));

    // A simulated leave emits at once and removes the member, unlike a host-side removal.
    QVERIFY(sim->leave(kRoomA, {"wxid_new"}));
    QCOMPARE(left.count(), 1);
    QVERIFY(!QKaBasic::RoomInfo(kRoomA).HasMember("wxid_new"));

    QVERIFY(sim->addRoom(QKaChatRoomInfo("20001@chatroom", "New room", "wxid_admin")));
    QCOMPARE(newRoom.count(), 1);
    QCOMPARE(newRoom.first().at(0).toString(), QStringLiteral("20001@chatroom"));
    // Adding a room id that already exists is refused.
    QVERIFY(!sim->addRoom(QKaChatRoomInfo("20001@chatroom", "again", "wxid_admin")));

    // Each received text, private message and system message emits one sgnRecvMsg, in order.
    QVERIFY(sim->receiveText(kRoomA, "wxid_u1", QStringLiteral("踢@U2"), {"wxid_u2"}));
    QVERIFY(sim->receivePrivate("wxid_stranger", QStringLiteral("vr://deleteroommember?uid=a&rid=b")));
    QVERIFY(sim->receiveSystem(kRoomA, QStringLiteral("\"U1\"邀请\"New\"加入了群聊")));
    QCOMPARE(received.count(), 3);
    const auto text = received.at(0).at(0).value<QKaRecvMsg>();
    QCOMPARE(text.SendRoomId(), kRoomA);
    QCOMPARE(text.AtUserList(), QStringList{"wxid_u2"});
    const auto priv = received.at(1).at(0).value<QKaRecvMsg>();
    // A private message carries no room id.
    QVERIFY(priv.SendRoomId().isEmpty());
    QVERIFY(received.at(2).at(0).value<QKaRecvMsg>().IsSysMsg());
}

void TstSimPlatform::roomInputsRefuseUnknownRoomOrSender()
{
    CSimPlatform *sim = CSimAccess::Platform();
    QSignalSpy received(QKaBasic::Instance(), &QKaBasic::sgnRecvMsg);
    QString error;
    // Refusals explain themselves through the error text, which names the unknown room or sender.
    QVERIFY(!sim->receiveText("999@chatroom", "wxid_u1", "x", {}, -1, &error));
    QVERIFY(error.contains("999@chatroom"));
    QVERIFY(!sim->receiveText(kRoomA, "wxid_stranger", "x", {}, -1, &error));
    QVERIFY(error.contains("wxid_stranger"));
    // A raw message is also refused when its sender is not in the room.
    QVERIFY(!sim->receiveRaw(kRoomC, "wxid_u2", 49, "<msg/>", -1, &error));
    QVERIFY(!sim->rename(kRoomA, "wxid_stranger", "n", QString(), &error));
    // An image whose source file is missing gives no message name.
    QVERIFY(sim->receiveImage(kRoomA, "wxid_u1", "/no/such/file.png", 0, -1, &error).isEmpty());
    // No refused input emits a message.
    QCOMPARE(received.count(), 0);
}

void TstSimPlatform::messageRecordsCarryTimeStamp()
{
    QSignalSpy received(QKaBasic::Instance(), &QKaBasic::sgnRecvMsg);
    // The stamp is beyond the 32-bit range, and the second one is 5000000000 later; both must
    // reach timestamp unchanged.
    const qint64 stamp = Q_INT64_C(1700000000123);
    QVERIFY(CSimAccess::Platform()->receiveText(kRoomA, "wxid_u1", "a", {}, stamp));
    QVERIFY(CSimAccess::Platform()->receiveRaw(kRoomA, "wxid_u1", 42, "<msg/>", stamp + 5000000000LL));
    QCOMPARE(received.at(0).at(0).value<QKaRecvMsg>().timestamp, stamp);
    QCOMPARE(received.at(1).at(0).value<QKaRecvMsg>().timestamp, stamp + 5000000000LL);
}

void TstSimPlatform::pictureSavedLater()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("qr.png");
    // A small red picture lets the saved copy be recognised by its first pixel.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(source));

    CSimPlatform *sim = CSimAccess::Platform();
    QSignalSpy received(QKaBasic::Instance(), &QKaBasic::sgnRecvMsg);
    QSignalSpy saved(QKaBasic::Instance(), &QKaBasic::sgnNewImageSaved);

    // A last argument of 0 stores the picture at once, while 50 defers it; both calls return
    // distinct message names at once.
    const QString now = sim->receiveImage(kRoomA, "wxid_u1", source, 0);
    const QString later = sim->receiveImage(kRoomA, "wxid_u1", source, 50);
    QVERIFY(!now.isEmpty());
    QVERIFY(!later.isEmpty() && later != now);
    QCOMPARE(received.count(), 2);
    QCOMPARE(received.at(1).at(0).value<QKaRecvMsg>().image(), later);
    // For the immediate picture, GetImage already returns the path CreateMsgImageName gives, and
    // the file exists.
    QCOMPARE(QKaBasicPrivate::GetImage(now), QKaBasicPrivate::CreateMsgImageName(now));
    QVERIFY(QFile::exists(QKaBasicPrivate::GetImage(now)));
    // The deferred picture already has a name but no stored path yet.
    QCOMPARE(QKaBasicPrivate::GetImage(later), QString());
    QVERIFY(!QKaBasicPrivate::CreateMsgImageName(later).isEmpty());

    // sgnNewImageSaved later reports the deferred name and the path GetImage now returns, and the
    // pixel check shows that the stored file is the source picture.
    QVERIFY(saved.wait(2000));
    QCOMPARE(saved.first().at(0).toString(), later);
    QCOMPARE(saved.first().at(1).toString(), QKaBasicPrivate::GetImage(later));
    QCOMPARE(QImage(QKaBasicPrivate::GetImage(later)).pixelColor(0, 0), QColor(Qt::red));
}

QTEST_GUILESS_MAIN(TstSimPlatform)
#include "tst_simplatform.moc"
