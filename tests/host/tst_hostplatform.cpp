// The facade against a platform of the test's own: without the simulation the host library
// stands for a host where nobody is logged in, and a platform set later is the one it asks.
#include "host/hostplatform.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/qkacfg.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers as a logged-in account that owns one room and writes down every call it gets.
class CFakePlatform : public IHostPlatform
{
public:
    // A QPointer, so it turns null once the facade deletes the platform, which the release test
    // relies on.
    static inline QPointer<CFakePlatform> last;
    // Counts factory calls, so a test can tell whether a new platform was built.
    static inline int made = 0;

    // The factory handed to SetPlatformFactory; the platform is built without a parent, and the
    // release test checks that the facade becomes its parent.
    static IHostPlatform *create()
    {
        ++made;
        last = new CFakePlatform;
        return last;
    }

    // Each mutating call appends one readable line here, compared verbatim in
    // callsReachThePlatformInOrder.
    QStringList calls;

    bool isLoggedIn() const override { return true; }
    QString loginUserId() const override { return QStringLiteral("wxid_fake"); }
    QString accountDir() const override { return QString(); }
    bool isFriend(const QString &wxid) const override { return wxid == QLatin1String("wxid_friend"); }
    QKaUserInfo contact(const QString &wxid) const override { return QKaUserInfo(wxid, QStringLiteral("Nick")); }
    QString nickName(const QString &, const QString &) const override { return QStringLiteral("Nick"); }
    QKaChatRoomInfo roomInfo(const QString &) const override { return QKaChatRoomInfo(); }
    QString headImage(const QString &) const override { return QString(); }
    // Only the logged-in id owns a room, so IsRoomOwnerOrRoomManager holds for wxid_fake and for
    // nobody else.
    bool isRoomOwner(const QString &wxid, const QString &) const override { return wxid == loginUserId(); }
    bool isRoomManager(const QString &, const QString &) const override { return false; }
    QStringList roomsOf(const QString &, bool) const override { return {QStringLiteral("r@chatroom")}; }
    QStringList ownedRoomIds() const override { return {QStringLiteral("r@chatroom")}; }

    bool isListed(List list, const QString &wxid) const override
    {
        // wxid_bad is the only listed id; the white list is empty.
        return list == Black && wxid == QLatin1String("wxid_bad");
    }
    QStringList listed(List list) const override { return list == Black ? QStringList{"wxid_bad"} : QStringList(); }
    void addToList(List list, const QStringList &wxids) override { note("add", list, wxids); }
    void removeFromList(List list, const QStringList &wxids) override { note("remove", list, wxids); }
    bool containsSetting(const QString &) const override { return false; }
    QVariant setting(const QString &, const QVariant &defaultValue) const override { return defaultValue; }
    // Only the key is noted, e.g. "set KPPageUserCfg.is_video"; the value is dropped.
    void setSetting(const QString &key, const QVariant &) override { calls << QStringLiteral("set ") + key; }

    // The two prefixes tell GetImage and CreateMsgImageName apart in the factory test.
    QString savedImage(const QString &key) const override { return QStringLiteral("/saved/") + key; }
    QString imageFileName(const QString &key) const override { return QStringLiteral("/file/") + key; }

    bool removeMember(const QString &roomId, const QString &memberId) override
    {
        calls << QStringLiteral("removeMember %1 %2").arg(roomId, memberId);
        return true;
    }
    // Reports every member as removed and hands back the full list it was given.
    QStringList removeMembers(const QString &roomId, const QStringList &memberIds, bool *allRemoved) override
    {
        calls << QStringLiteral("removeMembers %1 %2").arg(roomId, memberIds.join(QLatin1Char(',')));
        if (allRemoved)
            *allRemoved = true;
        return memberIds;
    }
    QStringList removeEverywhere(const QString &memberId) override
    {
        calls << QStringLiteral("removeEverywhere ") + memberId;
        // Returns the owned rooms, which is why DelAllRoomMember yields {"r@chatroom"}.
        return ownedRoomIds();
    }
    bool sendRoomMsg(const QString &roomId, const QString &text, const QStringList &) override
    {
        calls << QStringLiteral("sendRoomMsg %1 %2").arg(roomId, text);
        return true;
    }
    // Only argument names are kept, e.g. "record AddOPLog(type,text)", so the rows check which
    // fields an entry carries and in which order, not their values.
    void record(const QString &op, const Args &args) override
    {
        QStringList names;
        for (const auto &arg : args)
            names << arg.first;
        calls << QStringLiteral("record %1(%2)").arg(op, names.join(QLatin1Char(',')));
    }

private:
    // Writes lines such as "add black wxid_u" or "remove black a".
    void note(const char *what, List list, const QStringList &wxids)
    {
        calls << QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(what), list == Black ? QStringLiteral("black") : QStringLiteral("white"),
                          wxids.join(QLatin1Char(',')));
    }
};

// Filled by recordTip as "type text", e.g. "1 方案名称已存在。".
QStringList tipsShown;

void recordTip(const QString &text, int type, QWidget *)
{
    tipsShown << QStringLiteral("%1 %2").arg(type).arg(text);
}

} // namespace

class TstHostPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutPlatformNobodyIsLoggedIn();
    void factoryEquipsTheRunningFacade();
    void callsReachThePlatformInOrder_data();
    void callsReachThePlatformInOrder();
    void platformEventsAreTheFacadesSignals();
    void releaseDropsThePlatformAndTheNextFacadeGetsAFreshOne();
    void tipsGoToThePresenterWhileOneIsSet();

private:
    QTemporaryDir m_root;
};

void TstHostPlatform::initTestCase()
{
    QVERIFY(m_root.isValid());
    CHostStorage::setDataRoot(m_root.path());
}

void TstHostPlatform::cleanupTestCase()
{
    // Releasing and then clearing the factory leaves no fake platform behind for anything run
    // after the case.
    QKaBasic::Release();
    QKaBasic::SetPlatformFactory(nullptr);
}

// QtTest runs the slots in declaration order, so this runs before any factory is set, and the
// later tests share the platform made in factoryEquipsTheRunningFacade.
void TstHostPlatform::withoutPlatformNobodyIsLoggedIn()
{
    QVERIFY(QKaBasic::LoginUserID().isEmpty());
    QVERIFY(!QKaBasic::IsUserLogin());
    QVERIFY(QKaBasic::RoomInfo(QStringLiteral("r@chatroom")).IsNull());
    QVERIFY(QKaBasic::GetAllOwnerIdList().isEmpty());
    QVERIFY(!QKaBasic::DelRoomMember(QStringLiteral("r@chatroom"), QStringLiteral("wxid_u"), true));
    QVERIFY(
        QKaBasic::DelAllRoomMember(QStringLiteral("wxid_u"), QString(), QString(), QString(), true, false).isEmpty());
    QVERIFY(!QKaBasic::SendRoomMsg(QStringLiteral("r@chatroom"), QStringLiteral("x")));
    QVERIFY(QKaBasic::GetImage(QStringLiteral("key")).isEmpty());
    // Ignored without a platform: the id is not listed afterwards.
    QKaCfg::AddBlackData({QStringLiteral("wxid_u")});
    QVERIFY(!QKaCfg::IsBlackUser(QStringLiteral("wxid_u")));
    QVERIFY(QKaCfg::BlackList().isEmpty());
    // Settings fall back to the caller's default.
    QCOMPARE(QKaCfg::GetUserValue(QStringLiteral("k"), 7).toInt(), 7);
    QVERIFY(QKaCfg::UserDBPath().isEmpty());
}

void TstHostPlatform::factoryEquipsTheRunningFacade()
{
    QKaBasic *facade = QKaBasic::Instance();
    // Set while a facade already exists; the facade stays the same object and gets its platform at
    // once, so made is 1.
    QKaBasic::SetPlatformFactory(&CFakePlatform::create);
    QCOMPARE(QKaBasic::Instance(), facade);
    QCOMPARE(CFakePlatform::made, 1);
    QCOMPARE(QKaBasic::LoginUserID(), QStringLiteral("wxid_fake"));
    QVERIFY(QKaBasic::IsFriend(QStringLiteral("wxid_friend")));
    QVERIFY(QKaBasic::IsRoomOwnerOrRoomManager(QStringLiteral("wxid_fake"), QStringLiteral("r@chatroom")));
    // wxid_bad is blacklisted by the fake's isListed.
    QVERIFY(QKaCfg::IsBlackUser(QStringLiteral("wxid_bad")));
    QCOMPARE(QKaBasic::GetImage(QStringLiteral("k1")), QStringLiteral("/saved/k1"));
    QCOMPARE(QKaBasic::CreateMsgImageName(QStringLiteral("k1")), QStringLiteral("/file/k1"));
    // A second call with a facade that has its platform changes nothing.
    QKaBasic::SetPlatformFactory(&CFakePlatform::create);
    QCOMPARE(CFakePlatform::made, 1);
}

void TstHostPlatform::callsReachThePlatformInOrder_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QStringList>("expected");

    // Blacklisting comes before the removal, and the journal record is the last call.
    QTest::newRow("removal with blacklisting") << 0
                                               << QStringList{"add black wxid_u", "removeMember r@chatroom wxid_u",
                                                              "record DelRoomMember(room,member,black,ok)"};
    QTest::newRow("removal") << 1
                             << QStringList{"removeMember r@chatroom wxid_u",
                                            "record DelRoomMember(room,member,black,ok)"};
    QTest::newRow("removal of several") << 2
                                        << QStringList{"removeMembers r@chatroom a,b",
                                                       "record DelRoomMemberList(room,members,ok)"};
    QTest::newRow("removal everywhere") << 3
                                        << QStringList{
                                               "add black wxid_u", "removeEverywhere wxid_u",
                                               "record DelAllRoomMember(member,reason,room,text,black,flag,rooms)"};
    QTest::newRow("room message") << 4 << QStringList{"sendRoomMsg r@chatroom hi", "record SendRoomMsg(room,text,at)"};
    QTest::newRow("white list") << 5 << QStringList{"add white a,b", "record AddWhiteData(members)"};
    QTest::newRow("black list removal") << 6 << QStringList{"remove black a", "record DeleteBlackData(members)"};
    // A setting reaches the platform without a record call.
    QTest::newRow("setting") << 7 << QStringList{"set KPPageUserCfg.is_video"};
    QTest::newRow("operation log") << 8 << QStringList{"record AddOPLog(type,text)"};
    QTest::newRow("key point") << 9 << QStringList{"record UploadKeyPoint(key)"};
}

void TstHostPlatform::callsReachThePlatformInOrder()
{
    QFETCH(int, call);
    QFETCH(QStringList, expected);
    // The platform made in factoryEquipsTheRunningFacade is still in place.
    QVERIFY(CFakePlatform::last);
    // Clearing makes each row see only the calls its own switch case makes.
    CFakePlatform::last->calls.clear();
    const QString room = QStringLiteral("r@chatroom");
    const QString member = QStringLiteral("wxid_u");
    switch (call) {
    case 0:
        QVERIFY(QKaBasic::DelRoomMember(room, member, true));
        break;
    case 1:
        QVERIFY(QKaBasic::DelRoomMember(room, member, false));
        break;
    case 2:
        QVERIFY(QKaBasic::DelRoomMemberList(room, {"a", "b"}));
        break;
    case 3:
        // The rooms come from the fake's removeEverywhere.
        QCOMPARE(QKaBasic::DelAllRoomMember(member, "r", room, "t", true, false), QStringList{room});
        break;
    case 4:
        QVERIFY(QKaBasic::SendRoomMsg(room, QStringLiteral("hi")));
        break;
    case 5:
        QKaCfg::AddWhiteData({"a", "b"});
        break;
    case 6:
        QKaCfg::DeleteBlackData({"a"});
        break;
    case 7:
        QKaCfg::SetUserValue(QStringLiteral("KPPageUserCfg.is_video"), true);
        break;
    case 8:
        QKaBasic::AddOPLog(1, QStringLiteral("[自动踢人] x"));
        break;
    case 9:
        QKaBasic::UploadKeyPoint(QStringLiteral("KPPageUserCfg.auto_remove_on"));
        break;
    }
    QCOMPARE(CFakePlatform::last->calls, expected);
}

void TstHostPlatform::platformEventsAreTheFacadesSignals()
{
    QSignalSpy left(QKaBasic::Instance(), &QKaBasic::sgnRoomMemDecrease);
    QSignalSpy rooms(QKaBasic::Instance(), &QKaBasic::sgnNewRoom);
    // Emitting on the platform must reach the facade's signals; the member list arrives as a
    // QSet<QString> in the second argument.
    emit CFakePlatform::last->sgnRoomMemDecrease(QStringLiteral("r@chatroom"), {QStringLiteral("wxid_u")});
    emit CFakePlatform::last->sgnNewRoom(QStringLiteral("n@chatroom"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().at(1).value<QSet<QString>>(), QSet<QString>{QStringLiteral("wxid_u")});
    QCOMPARE(rooms.size(), 1);
    QCOMPARE(rooms.first().first().toString(), QStringLiteral("n@chatroom"));
}

void TstHostPlatform::releaseDropsThePlatformAndTheNextFacadeGetsAFreshOne()
{
    // A guarded copy, so it shows whether Release deleted the platform.
    const QPointer<CFakePlatform> first = CFakePlatform::last;
    QKaBasic::Release();
    QVERIFY(first.isNull());
    // The factory is still set, so the first call after Release builds a second platform: made
    // goes from 1 to 2.
    QCOMPARE(QKaBasic::LoginUserID(), QStringLiteral("wxid_fake"));
    QCOMPARE(CFakePlatform::made, 2);
    QVERIFY(CFakePlatform::last);
    // The facade owns the new platform as its QObject parent.
    QCOMPARE(CFakePlatform::last->parent(), static_cast<QObject *>(QKaBasic::Instance()));
}

void TstHostPlatform::tipsGoToThePresenterWhileOneIsSet()
{
    tipsShown.clear();
    // While a presenter is set, tips reach it; once it is cleared they come out as sgnTipMsg.
    QKaBasic::SetTipPresenter(&recordTip);
    QKaBasic::ShowTipMsg(QStringLiteral("方案名称已存在。"), 1, nullptr);
    QCOMPARE(tipsShown, QStringList()); // shown later, on the GUI thread's turn
    // QTRY_COMPARE spins the event loop until the queued call arrives.
    QTRY_COMPARE(tipsShown, QStringList{QStringLiteral("1 方案名称已存在。")});
    // The tip is also recorded, with only its text.
    QVERIFY(CFakePlatform::last->calls.contains(QStringLiteral("record ShowTipMsg(text)")));

    QKaBasic::SetTipPresenter(nullptr);
    QSignalSpy signalled(QKaBasic::Instance(), &QKaBasic::sgnTipMsg);
    // Without a presenter the tip is emitted as sgnTipMsg, and recordTip is not called again.
    QKaBasic::ShowTipMsg(QStringLiteral("x"), 1, nullptr);
    QTRY_COMPARE(signalled.size(), 1);
    QCOMPARE(tipsShown.size(), 1);
}

QTEST_MAIN(TstHostPlatform)
#include "tst_hostplatform.moc"
