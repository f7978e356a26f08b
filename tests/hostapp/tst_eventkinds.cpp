// The one table of scenario event kinds: what each kind does to the simulated platform when
// replay or the window plays it, and what the scenario reader refuses per kind.
#include "hostapp/core/eventkinds.h"
#include "hostapp/core/scenario.h"
#include "host/hoststorage.h"
#include "host/qkabasic.h"
#include "host/sim/simplatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Base time passed to Play. The trace prints each timestamp minus this value, so an event with
// "at": 5 traces as time=+5 and one without "at" as time=+0.
constexpr qint64 kStartMs = 1000000;

// The account owns one room of two members; wxid_u2 is in no room.
QJsonObject world()
{
    // Used both by load() for the scenario and by loadWorld for the platform, so the reader and
    // the platform start from the same rooms. U1's "display" value lets the rename rows check
    // whether it is kept or cleared.
    return QJsonDocument::fromJson(R"({
      "account": {"wxid": "wxid_admin", "nickname": "Admin"},
      "rooms": [{"id": "r1@chatroom", "name": "R1", "owner": "wxid_admin",
                 "members": [{"wxid": "wxid_admin", "nickname": "Admin"},
                             {"wxid": "wxid_u1", "nickname": "U1", "display": "U1 here"}]}]})")
        .object();
}

// Sorts before joining, so QSet iteration order cannot change the trace: {"wxid_u1","wxid_admin"}
// gives "wxid_admin,wxid_u1", and an empty set gives "".
QString ids(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.join(QLatin1Char(','));
}
} // namespace

class TstEventKinds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void playReachesPlatform_data();
    void playReachesPlatform();
    void refusedPerKind_data();
    void refusedPerKind();

private:
    // Writes a scenario of the world and these events beside a picture; loads it.
    bool load(const QByteArray &events, CScenario *scenario, QString *error);

    // Lives for the whole test case and holds the storage root, the picture, and scenario.json,
    // which each row overwrites.
    QTemporaryDir m_dir;
};

void TstEventKinds::initTestCase()
{
    QVERIFY(m_dir.isValid());
    CHostStorage::setDataRoot(m_dir.filePath(QStringLiteral("host")));
    const QString picture = QDir(qEnvironmentVariable("QKA_SOURCE_DIR")).filePath("tests/hostapp/scenarios/plain.png");
    QVERIFY(QFile::copy(picture, m_dir.filePath(QStringLiteral("plain.png"))));
}

void TstEventKinds::cleanupTestCase()
{
    // Clears the data root set in initTestCase before m_dir is removed along with this object.
    QKaBasic::Release();
    CHostStorage::setDataRoot(QString());
}

bool TstEventKinds::load(const QByteArray &events, CScenario *scenario, QString *error)
{
    QJsonObject root = world();
    // The row's text is wrapped in brackets so one row can hold several comma-separated events.
    // Text that does not parse yields an empty array, which the size check of 1 in
    // playReachesPlatform then catches.
    root.insert(QStringLiteral("events"), QJsonDocument::fromJson("[" + events + "]").array());
    QFile file(m_dir.filePath(QStringLiteral("scenario.json")));
    // Fails without setting error, so QVERIFY2 prints an empty message in that case.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(root).toJson());
    file.close();
    return scenario->Load(file.fileName(), error);
}

void TstEventKinds::playReachesPlatform_data()
{
    // Each row gives one event, the lines its play must produce in order, and the pause Play must
    // report.
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<int>("pauseMs");

    // "at" becomes the time offset and at_list is printed comma-joined after "at=".
    QTest::newRow("text") << QByteArray(R"({"kind": "text", "at": 5, "room": "r1@chatroom", "from": "wxid_u1",
                                           "text": "hi", "at_list": ["wxid_admin"]})")
                          << QStringList{"msg r1@chatroom wxid_u1 type=1 hi at=wxid_admin time=+5"} << 0;
    QTest::newRow("raw in a room") << QByteArray(R"({"kind": "raw", "room": "r1@chatroom", "from": "wxid_u1",
                                                    "type": 42, "content": "<msg/>"})")
                                   << QStringList{"msg r1@chatroom wxid_u1 type=42 <msg/> at= time=+0"} << 0;
    // An empty room makes the message one-to-one; the trace then has two spaces because the room
    // field is empty.
    QTest::newRow("raw one to one") << QByteArray(R"({"kind": "raw", "room": "", "from": "wxid_u2", "type": 49,
                                                     "content": "<app/>", "at": 7})")
                                    << QStringList{"msg  wxid_u2 type=49 <app/> at= time=+7"} << 0;
    QTest::newRow("picture saved at once")
        << QByteArray(R"({"kind": "image", "room": "r1@chatroom", "from": "wxid_u1", "file": "plain.png"})")
        << QStringList{"msg r1@chatroom wxid_u1 type=3 picture at= time=+0"} << 0;
    // With saved_after_ms, a separate "saved" line follows the message; the row without it expects
    // no "saved" line at all.
    QTest::newRow("picture saved later")
        << QByteArray(R"({"kind": "image", "room": "r1@chatroom", "from": "wxid_u1", "file": "plain.png",
                         "saved_after_ms": 10})")
        << QStringList{"msg r1@chatroom wxid_u1 type=3 picture at= time=+0", "saved"} << 0;
    QTest::newRow("private") << QByteArray(R"({"kind": "private", "from": "wxid_u2", "text": "psst", "at": 3})")
                             << QStringList{"msg  wxid_u2 type=1 psst at= time=+3"} << 0;
    // A system message has no sender, so the field between the room and the type is empty.
    QTest::newRow("system") << QByteArray(R"({"kind": "system", "room": "r1@chatroom", "text": "notice"})")
                            << QStringList{"msg r1@chatroom  type=10000 notice at= time=+0"} << 0;
    QTest::newRow("join") << QByteArray(R"({"kind": "join", "room": "r1@chatroom",
                                           "members": [{"wxid": "wxid_u2", "nickname": "U2"}]})")
                          << QStringList{"join r1@chatroom wxid_u2"} << 0;
    QTest::newRow("leave") << QByteArray(R"({"kind": "leave", "room": "r1@chatroom", "members": ["wxid_u1"]})")
                           << QStringList{"leave r1@chatroom wxid_u1"} << 0;
    QTest::newRow("member info")
        << QByteArray(R"({"kind": "member_info", "room": "r1@chatroom", "members": ["wxid_u1", "wxid_admin"]})")
        << QStringList{"info r1@chatroom wxid_admin,wxid_u1"} << 0;
    // Renames emit no signal. Each of these lines is built after Play from the room's state: a
    // nickname alone keeps the display name, and an empty "display" clears it while the nickname
    // stays.
    QTest::newRow("rename nickname only")
        << QByteArray(R"({"kind": "rename", "room": "r1@chatroom", "member": "wxid_u1", "nickname": "New"})")
        << QStringList{"wxid_u1 nick=New display=U1 here"} << 0;
    QTest::newRow("rename display cleared")
        << QByteArray(R"({"kind": "rename", "room": "r1@chatroom", "member": "wxid_u1", "display": ""})")
        << QStringList{"wxid_u1 nick=U1 display="} << 0;
    QTest::newRow("new room") << QByteArray(R"({"kind": "new_room", "room": {"id": "r2@chatroom", "name": "R2",
                                               "owner": "wxid_admin", "members": [{"wxid": "wxid_admin"}]}})")
                              << QStringList{"room r2@chatroom"} << 0;
    // Only wait reports a pause, equal to its "ms"; every other row expects 0 and no lines for
    // wait.
    QTest::newRow("wait") << QByteArray(R"({"kind": "wait", "ms": 40})") << QStringList() << 40;
}

void TstEventKinds::playReachesPlatform()
{
    QFETCH(QByteArray, event);
    QFETCH(QStringList, trace);
    QFETCH(int, pauseMs);

    CScenario scenario;
    QString error;
    QVERIFY2(load(event, &scenario, &error), qPrintable(error));
    // Exactly one event, so the row's JSON was read as intended.
    QCOMPARE(scenario.Events().size(), 1);
    CSimPlatform platform;
    // Each row gets a new platform on the same world, so rows do not affect one another.
    QVERIFY2(platform.loadWorld(world(), &error), qPrintable(error));

    QStringList seen;
    connect(&platform, &CSimPlatform::sgnRecvMsg, this, [&seen](const QKaRecvMsg &m) {
        // Image messages print "picture" instead of their content, so the trace does not depend on
        // what the platform puts there.
        seen << QStringLiteral("msg %1 %2 type=%3 %4 at=%5 time=+%6")
                    .arg(m.SendRoomId(), m.SendUserId())
                    .arg(m.type)
                    .arg(m.type == QKaRecvMsg::Image ? QStringLiteral("picture") : m.content,
                         m.AtUserList().join(QLatin1Char(',')))
                    .arg(m.timestamp - kStartMs);
    });
    connect(&platform, &CSimPlatform::sgnNewImageSaved, this, [&seen] { seen << QStringLiteral("saved"); });
    connect(&platform, &CSimPlatform::sgnRoomMemIncrease, this,
            [&seen](const QString &room, const QSet<QString> &in) { seen << "join " + room + ' ' + ids(in); });
    connect(&platform, &CSimPlatform::sgnRoomMemDecrease, this,
            [&seen](const QString &room, const QSet<QString> &out) { seen << "leave " + room + ' ' + ids(out); });
    connect(&platform, &CSimPlatform::sgnRoomMemInfo, this,
            [&seen](const QString &room, const QHash<QString, QKaRoomMemInfo> &details) {
                const QList<QString> keys = details.keys();
                seen << "info " + room + ' ' + ids(QSet<QString>(keys.cbegin(), keys.cend()));
            });
    connect(&platform, &CSimPlatform::sgnNewRoom, this, [&seen](const QString &room) { seen << "room " + room; });

    // Starting at -1 proves Play wrote the pause, because every expected value is 0 or more.
    int pause = -1;
    QVERIFY2(EventKinds::Play(&platform, scenario, scenario.Events().constFirst(), kStartMs, &pause, &error),
             qPrintable(error));
    QCOMPARE(pause, pauseMs);
    // A rename emits nothing: its last trace line is the member as the room now holds it.
    const QJsonObject fields = scenario.Events().constFirst().fields;
    // Among these rows, only renames carry a "member" key; the others use "members".
    const bool renames = fields.contains(QStringLiteral("member"));
    // Waits until enough signal lines have arrived, one fewer for renames since their last line is
    // added below. For "picture saved later" that means waiting for 2 lines while "saved" arrives
    // after about 10 ms.
    QTRY_VERIFY(seen.size() >= trace.size() - (renames ? 1 : 0));
    // The extra wait lets any unexpected late signal arrive, so the QCOMPARE catches extra lines
    // as well as missing ones.
    QTest::qWait(30);
    if (renames) {
        const QString id = fields.value(QStringLiteral("member")).toString();
        const QKaRoomMemInfo member = platform.roomInfo(fields.value(QStringLiteral("room")).toString()).Member(id);
        seen << QStringLiteral("%1 nick=%2 display=%3").arg(id, member.NickName(), member.DisplayName());
    }
    QCOMPARE(seen, trace);
}

void TstEventKinds::refusedPerKind_data()
{
    QTest::addColumn<QByteArray>("event");
    // "where" is matched as a substring of the error, so rows such as "events[0].members[0]:"
    // check only the location and leave the wording free.
    QTest::addColumn<QString>("where");

    QTest::newRow("unknown kind") << QByteArray(R"({"kind": "poke"})") << QStringLiteral("events[0].kind: unknown kind");
    QTest::newRow("raw without type")
        << QByteArray(R"({"kind": "raw", "room": "r1@chatroom", "from": "wxid_u1", "content": ""})")
        << QStringLiteral("events[0].type: missing");
    // An empty room makes the event one-to-one, which is why the empty sender is refused.
    QTest::newRow("one-to-one raw without sender")
        << QByteArray(R"({"kind": "raw", "room": "", "from": "", "type": 1, "content": "x"})")
        << QStringLiteral("events[0].from: must not be empty");
    // The delay is given as the string "1", and only a number is accepted.
    QTest::newRow("picture delay not a number") << QByteArray(R"({"kind": "image", "room": "r1@chatroom",
                                                   "from": "wxid_u1", "file": "plain.png", "saved_after_ms": "1"})")
                                                << QStringLiteral("events[0].saved_after_ms: must be a whole number");
    QTest::newRow("private without sender") << QByteArray(R"({"kind": "private", "from": "", "text": "x"})")
                                            << QStringLiteral("events[0].from: must not be empty");
    QTest::newRow("system without text") << QByteArray(R"({"kind": "system", "room": "r1@chatroom"})")
                                         << QStringLiteral("events[0].text: missing or not a string");
    QTest::newRow("joining member without id")
        << QByteArray(R"({"kind": "join", "room": "r1@chatroom", "members": [{"nickname": "X"}]})")
        << QStringLiteral("events[0].members[0]:");
    QTest::newRow("leave without list") << QByteArray(R"({"kind": "leave", "room": "r1@chatroom", "members": "u1"})")
                                        << QStringLiteral("events[0].members: missing or not an array of ids");
    QTest::newRow("member info with an empty id")
        << QByteArray(R"({"kind": "member_info", "room": "r1@chatroom", "members": ["wxid_u1", ""]})")
        << QStringLiteral("events[0].members[1]: must be a non-empty string");
    QTest::newRow("rename without a name")
        << QByteArray(R"({"kind": "rename", "room": "r1@chatroom", "member": "wxid_u1"})")
        << QStringLiteral("events[0].nickname: \"nickname\" or \"display\" is needed");
    // The reader tracks membership across events: after the leave in events[0], the rename in
    // events[1] is refused at index 1.
    QTest::newRow("rename after leaving")
        << QByteArray(R"({"kind": "leave", "room": "r1@chatroom", "members": ["wxid_u1"]},
                         {"kind": "rename", "room": "r1@chatroom", "member": "wxid_u1", "nickname": "X"})")
        << QStringLiteral("events[1].member: not a member of r1@chatroom");
    QTest::newRow("new room without id") << QByteArray(R"({"kind": "new_room", "room": {"name": "R"}})")
                                         << QStringLiteral("events[0].room:");
    // Events are checked in order, so a room created by a later event is unknown to an earlier
    // text event.
    QTest::newRow("text in a room created later")
        << QByteArray(R"({"kind": "text", "room": "r2@chatroom", "from": "wxid_admin", "text": "x"},
                         {"kind": "new_room", "room": {"id": "r2@chatroom", "owner": "wxid_admin"}})")
        << QStringLiteral("events[0].room: no room r2@chatroom");
}

void TstEventKinds::refusedPerKind()
{
    QFETCH(QByteArray, event);
    QFETCH(QString, where);
    CScenario scenario;
    QString error;
    // Loading must fail, and the message must name the expected field and reason.
    QVERIFY(!load(event, &scenario, &error));
    QVERIFY2(error.contains(where), qPrintable(error));
}

QTEST_MAIN(TstEventKinds)
#include "tst_eventkinds.moc"
