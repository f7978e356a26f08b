/*
 * Builds a repeatable replay scenario from a Shape and writes it as one JSON file. The constructor
 * runs build(), which lays out rooms and their members, one plan with keyword lists for the five
 * punishment modes, and a stream of random text events, some of which carry a keyword; it also
 * counts the violations and notices a replay should produce. Every random draw comes from one
 * mt19937 seeded from the shape, so one seed gives the same events on one standard library. Write
 * then emits the head and the events in chunks.
 */
#include "bench/replay/benchscenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <random>

namespace {

const QString kAccount = QStringLiteral("wxid_admin");
// The server's mode keys, in mode order (1 = remove ... 5 = record only).
const char *const kModeKeys[] = {"only_move", "remove_and_notice", "notice_times_remove", "only_notice",
                                 "only_addlist"};
constexpr int kModes = 5;
constexpr int kWarnOnlyMode = 4;
constexpr int kRecordOnlyMode = 5;

QString roomId(int room)
{
    // Room 3 becomes "20003@chatroom"; Write uses the same function, so event rooms match the room
    // list.
    return QStringLiteral("%1@chatroom").arg(20000 + room);
}

QString memberId(int room, int member)
{
    return QStringLiteral("wxid_r%1m%2").arg(room).arg(member);
}

// Fixed width and a mark that ordinary text never holds: no keyword is part of another.
QString keyword(int mode, int index)
{
    // The index is zero-padded to three digits: mode 4, index 7 gives "禁词m4k007#".
    return QStringLiteral("禁词m%1k%2#").arg(mode).arg(index, 3, 10, QLatin1Char('0'));
}

QString plainText(std::mt19937 &rng)
{
    static const QString pool = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
        "而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把");
    // Texts are 4 to 40 characters drawn only from the pool, which holds no '#', so a keyword can
    // only appear where build() inserts one.
    std::uniform_int_distribution<int> length(4, 40);
    std::uniform_int_distribution<int> pick(0, pool.size() - 1);
    QString text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        text += pool.at(pick(rng));
    return text;
}

} // namespace

QString CBenchScenario::AdKeyword()
{
    return QStringLiteral("加微信");
}

CBenchScenario::CBenchScenario(const Shape &shape)
    : m_shape(shape)
{
    build();
}

void CBenchScenario::build()
{
    std::mt19937 rng(m_shape.seed);
    // With shared members, membersPerRoom is not used for ids; members are named "wxid_m<n>"
    // across all rooms.
    const bool shared = m_shape.members > 0;
    // Shared members: member m is in rooms m, m + step, m + 2 step, ... modulo the rooms.
    const int step = shared ? qMax(1, m_shape.rooms / qMax(1, m_shape.roomsPerMember)) : 0;
    std::vector<QStringList> roomMembers(size_t(m_shape.rooms));
    if (shared) {
        for (int m = 0; m < m_shape.members; ++m) {
            // With 200 rooms and 4 rooms per member, step is 50, so member 7 joins rooms 7, 57,
            // 107 and 157.
            for (int k = 0; k < m_shape.roomsPerMember; ++k)
                roomMembers[size_t((m + k * step) % m_shape.rooms)] << QStringLiteral("wxid_m%1").arg(m);
        }
    } else {
        for (int r = 0; r < m_shape.rooms; ++r) {
            for (int m = 0; m < m_shape.membersPerRoom; ++m)
                roomMembers[size_t(r)] << memberId(r, m);
        }
    }
    QJsonArray rooms;
    QStringList roomIds;
    for (int r = 0; r < m_shape.rooms; ++r) {
        // Each room lists the admin account first; it is also the room's owner.
        QJsonArray members{QJsonObject{{QStringLiteral("wxid"), kAccount}, {QStringLiteral("nickname"), "Admin"}}};
        for (const QString &member : roomMembers[size_t(r)])
            members.append(QJsonObject{{QStringLiteral("wxid"), member},
                                       {QStringLiteral("nickname"), QStringLiteral("成员%1").arg(member.mid(5))}});
        rooms.append(QJsonObject{{QStringLiteral("id"), roomId(r)},
                                 {QStringLiteral("name"), QStringLiteral("群%1").arg(r)},
                                 {QStringLiteral("owner"), kAccount},
                                 {QStringLiteral("members"), members}});
        roomIds << roomId(r);
    }

    QJsonObject plan{{QStringLiteral("name"), QStringLiteral("Bench")},
                     {QStringLiteral("room_wxids"), roomIds.join(QLatin1Char(','))}};
    for (int mode = 1; mode <= kModes; ++mode) {
        QStringList words;
        for (int k = 0; k < m_shape.keywordsPerMode; ++k)
            words << keyword(mode, k);
        // With pictures, the ad keyword is a record-only word, so text read from the ad poster
        // leaves a record and no notice.
        if (mode == kRecordOnlyMode && m_shape.pictures > 0)
            words << AdKeyword();
        QJsonObject punishment{{QStringLiteral("open"), true},
                               {QStringLiteral("keyword_open"), true},
                               {QStringLiteral("keywords"), words.join(QLatin1Char('\n'))}};
        // Only the warn-only mode has a warning text, which is why m_notices counts only warn-only
        // violations.
        if (mode == kWarnOnlyMode)
            punishment.insert(QStringLiteral("warning"), QStringLiteral("@[昵称] 请注意：[原因]"));
        plan.insert(QLatin1String(kModeKeys[mode - 1]), punishment);
    }
    if (m_shape.crossRoomCount > 0) {
        plan.insert(QStringLiteral("cross_room_count"), m_shape.crossRoomCount);
        plan.insert(QStringLiteral("cross_room_s"), m_shape.crossRoomS);
        plan.insert(QStringLiteral("cross_room_mode"), m_shape.crossRoomMode);
    }

    if (m_shape.pictures > 0 && m_shape.pictureText)
        plan.insert(QStringLiteral("ocr"), 1);
    // QR codes found in pictures are handled with the record-only mode.
    if (m_shape.qrCodes)
        plan.insert(QStringLiteral("qr_code_config"), kRecordOnlyMode);

    std::uniform_int_distribution<int> pickRoom(0, m_shape.rooms - 1);
    std::uniform_int_distribution<int> pickMember(0, m_shape.membersPerRoom - 1);
    // qMax keeps these ranges valid when members or roomsPerMember is 0, where they are built but
    // never drawn from.
    std::uniform_int_distribution<int> pickShared(0, qMax(0, m_shape.members - 1));
    std::uniform_int_distribution<int> pickRoomOf(0, qMax(0, m_shape.roomsPerMember - 1));
    std::uniform_int_distribution<int> perMille(0, 999);
    std::uniform_int_distribution<int> pickKeyword(0, m_shape.keywordsPerMode - 1);
    m_events.reserve(size_t(m_shape.messages));
    for (int i = 0; i < m_shape.messages; ++i) {
        Event event;
        if (shared) {
            const int member = pickShared(rng);
            // Uses the same formula as the membership, so the sender is always in the room: member
            // 7 with k = 2 and step 50 posts in room 107.
            event.room = (member + pickRoomOf(rng) * step) % m_shape.rooms;
            event.member = QStringLiteral("wxid_m%1").arg(member);
        } else {
            event.room = pickRoom(rng);
            event.member = memberId(event.room, pickMember(rng));
        }
        event.text = plainText(rng);
        // A violationsPerMille of 50 turns about 5 % of the messages into violations.
        if (perMille(rng) < m_shape.violationsPerMille) {
            // Violations alternate by their count so far: the 1st, 3rd, 5th are warn-only, so
            // notices are violations / 2 rounded up.
            const int mode = (m_violations % 2 == 0) ? kWarnOnlyMode : kRecordOnlyMode;
            event.text.insert(event.text.size() / 2, keyword(mode, pickKeyword(rng)));
            ++m_violations;
            if (mode == kWarnOnlyMode)
                ++m_notices;
        }
        m_events.push_back(event);
    }
    // Inserted after the messages are drawn, so the text messages are the same with or without.
    if (m_shape.pictures > 0) {
        std::vector<Event> mixed;
        mixed.reserve(m_events.size() + size_t(m_shape.pictures));
        // With 20000 messages and 100 pictures, every is 200: a picture precedes messages 0, 200,
        // 400 and so on, taking that message's room and sender, ads and benign posters alternating
        // from an ad. With more pictures than messages, every is 1 and one picture precedes each
        // message.
        const size_t every = qMax<size_t>(1, m_events.size() / size_t(m_shape.pictures));
        int pictures = 0;
        for (size_t i = 0; i < m_events.size(); ++i) {
            if (i % every == 0 && pictures < m_shape.pictures) {
                Event picture = m_events[i];
                picture.text.clear();
                picture.picture = QLatin1String(pictures % 2 == 0 ? AdPosterFile() : BenignPosterFile());
                mixed.push_back(picture);
                ++pictures;
            }
            mixed.push_back(m_events[i]);
        }
        m_events.swap(mixed);
    }

    m_head = QJsonObject{{QStringLiteral("account"),
                          QJsonObject{{QStringLiteral("wxid"), kAccount}, {QStringLiteral("nickname"), "Admin"}}},
                         {QStringLiteral("rooms"), rooms},
                         {QStringLiteral("plans"), QJsonArray{plan}}};
}

bool CBenchScenario::Write(const QString &path, QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray head = QJsonDocument(m_head).toJson(QJsonDocument::Compact);
    // A compact document ends in its brace with no newline, so removing one byte leaves the object
    // open for the events array.
    head.chop(1); // the closing brace: the events follow
    bool ok = file.write(head + ",\"events\":[") >= 0;
    QByteArray chunk;
    for (size_t i = 0; ok && i < m_events.size(); ++i) {
        const Event &e = m_events[i];
        if (i > 0)
            chunk += ',';
        // "at" is the event's position, pictures included, so consecutive events are one unit
        // apart.
        QJsonObject event{{QStringLiteral("at"), qint64(i)},
                          {QStringLiteral("room"), roomId(e.room)},
                          {QStringLiteral("from"), e.member}};
        if (e.picture.isEmpty()) {
            event.insert(QStringLiteral("kind"), QStringLiteral("text"));
            event.insert(QStringLiteral("text"), e.text);
        } else {
            event.insert(QStringLiteral("kind"), QStringLiteral("image"));
            event.insert(QStringLiteral("file"), e.picture);
        }
        chunk += QJsonDocument(event).toJson(QJsonDocument::Compact);
        // Writing once a chunk passes 1 MiB keeps memory bounded for a million events.
        if (chunk.size() > (1 << 20)) {
            ok = file.write(chunk) >= 0;
            chunk.clear();
        }
    }
    // The closing "]}" ends both the events array and the reopened head object.
    ok = ok && file.write(chunk + "]}") >= 0;
    if (!ok)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return ok;
}
