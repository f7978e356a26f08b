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
    return QStringLiteral("%1@chatroom").arg(20000 + room);
}

QString memberId(int room, int member)
{
    return QStringLiteral("wxid_r%1m%2").arg(room).arg(member);
}

// Fixed width and a mark that ordinary text never holds: no keyword is part of another.
QString keyword(int mode, int index)
{
    return QStringLiteral("禁词m%1k%2#").arg(mode).arg(index, 3, 10, QLatin1Char('0'));
}

QString plainText(std::mt19937 &rng)
{
    static const QString pool = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
        "而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把");
    std::uniform_int_distribution<int> length(4, 40);
    std::uniform_int_distribution<int> pick(0, pool.size() - 1);
    QString text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        text += pool.at(pick(rng));
    return text;
}

} // namespace

CBenchScenario::CBenchScenario(const Shape &shape)
    : m_shape(shape)
{
    build();
}

void CBenchScenario::build()
{
    std::mt19937 rng(m_shape.seed);
    QJsonArray rooms;
    QStringList roomIds;
    for (int r = 0; r < m_shape.rooms; ++r) {
        QJsonArray members{QJsonObject{{QStringLiteral("wxid"), kAccount}, {QStringLiteral("nickname"), "Admin"}}};
        for (int m = 0; m < m_shape.membersPerRoom; ++m)
            members.append(QJsonObject{{QStringLiteral("wxid"), memberId(r, m)},
                                       {QStringLiteral("nickname"), QStringLiteral("成员%1-%2").arg(r).arg(m)}});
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
        QJsonObject punishment{{QStringLiteral("open"), true},
                               {QStringLiteral("keyword_open"), true},
                               {QStringLiteral("keywords"), words.join(QLatin1Char('\n'))}};
        if (mode == kWarnOnlyMode)
            punishment.insert(QStringLiteral("warning"), QStringLiteral("@[昵称] 请注意：[原因]"));
        plan.insert(QLatin1String(kModeKeys[mode - 1]), punishment);
    }

    QJsonArray events;
    std::uniform_int_distribution<int> pickRoom(0, m_shape.rooms - 1);
    std::uniform_int_distribution<int> pickMember(0, m_shape.membersPerRoom - 1);
    std::uniform_int_distribution<int> perMille(0, 999);
    std::uniform_int_distribution<int> pickKeyword(0, m_shape.keywordsPerMode - 1);
    for (int i = 0; i < m_shape.messages; ++i) {
        const int room = pickRoom(rng);
        QString text = plainText(rng);
        if (perMille(rng) < m_shape.violationsPerMille) {
            const int mode = (m_violations % 2 == 0) ? kWarnOnlyMode : kRecordOnlyMode;
            text.insert(text.size() / 2, keyword(mode, pickKeyword(rng)));
            ++m_violations;
            if (mode == kWarnOnlyMode)
                ++m_notices;
        }
        events.append(QJsonObject{{QStringLiteral("at"), i},
                                  {QStringLiteral("kind"), QStringLiteral("text")},
                                  {QStringLiteral("room"), roomId(room)},
                                  {QStringLiteral("from"), memberId(room, pickMember(rng))},
                                  {QStringLiteral("text"), text}});
    }

    m_document = QJsonObject{{QStringLiteral("account"),
                              QJsonObject{{QStringLiteral("wxid"), kAccount}, {QStringLiteral("nickname"), "Admin"}}},
                             {QStringLiteral("rooms"), rooms},
                             {QStringLiteral("plans"), QJsonArray{plan}},
                             {QStringLiteral("events"), events}};
}

bool CBenchScenario::Write(const QString &path, QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(m_document).toJson(QJsonDocument::Compact)) < 0) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
