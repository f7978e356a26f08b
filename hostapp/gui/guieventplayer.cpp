#include "hostapp/gui/guieventplayer.h"

#include "host/qkachatroominfo.h"
#include "host/sim/simplatform.h"
#include "hostapp/core/activitymonitor.h"

#include <QDateTime>
#include <QJsonArray>

namespace {
constexpr int kPollMs = 10;

QStringList idList(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue &v : value.toArray())
        ids.append(v.toString());
    return ids;
}
}

CGuiEventPlayer::CGuiEventPlayer(const CScenario &scenario, CSimPlatform *platform, CActivityMonitor *activity,
                                 int settleMs, QObject *parent)
    : QObject(parent)
    , m_scenario(scenario)
    , m_platform(platform)
    , m_activity(activity)
    , m_settleMs(settleMs)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CGuiEventPlayer::tick);
}

void CGuiEventPlayer::Start()
{
    m_events = m_scenario.Events();
    m_next = 0;
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_waitUntilMs = 0;
    m_timer.start();
}

void CGuiEventPlayer::tick()
{
    if (QDateTime::currentMSecsSinceEpoch() < m_waitUntilMs || !m_activity->IsQuiet(m_settleMs))
        return;
    if (m_next >= m_events.size()) {
        m_timer.stop();
        emit SgnFinished();
        return;
    }
    const ScenarioEvent event = m_events.at(m_next++);
    m_activity->Mark();
    QString error;
    if (!feed(event, &error))
        emit SgnSkipped(QStringLiteral("%1: events[%2] (%3) skipped: %4")
                            .arg(m_scenario.FilePath())
                            .arg(event.index)
                            .arg(event.kind, error));
}

bool CGuiEventPlayer::feed(const ScenarioEvent &event, QString *error)
{
    const QJsonObject &f = event.fields;
    const qint64 stamp = m_startMs + event.at;
    const QString room = f.value(QStringLiteral("room")).toString();
    const QString from = f.value(QStringLiteral("from")).toString();
    const QString text = f.value(QStringLiteral("text")).toString();
    const QString &kind = event.kind;
    if (kind == QLatin1String("text"))
        return m_platform->receiveText(room, from, text, idList(f.value(QStringLiteral("at_list"))), stamp, error);
    if (kind == QLatin1String("raw"))
        return m_platform->receiveRaw(room, from, f.value(QStringLiteral("type")).toInt(),
                                      f.value(QStringLiteral("content")).toString(), stamp, error);
    if (kind == QLatin1String("image")) {
        const QString file = m_scenario.ResolveFile(f.value(QStringLiteral("file")).toString());
        return !m_platform->receiveImage(room, from, file, f.value(QStringLiteral("saved_after_ms")).toInt(), stamp, error)
                    .isEmpty();
    }
    if (kind == QLatin1String("private"))
        return m_platform->receivePrivate(from, text, stamp, error);
    if (kind == QLatin1String("system"))
        return m_platform->receiveSystem(room, text, stamp, error);
    if (kind == QLatin1String("join")) {
        QList<QKaRoomMemInfo> members;
        for (const QJsonValue &v : f.value(QStringLiteral("members")).toArray())
            members.append(QKaRoomMemInfo::fromJson(v.toObject()));
        return m_platform->join(room, members, error);
    }
    if (kind == QLatin1String("leave"))
        return m_platform->leave(room, idList(f.value(QStringLiteral("members"))), error);
    if (kind == QLatin1String("member_info"))
        return m_platform->memberInfo(room, idList(f.value(QStringLiteral("members"))), error);
    if (kind == QLatin1String("rename")) {
        const QString nick = f.contains(QStringLiteral("nickname")) ? f.value(QStringLiteral("nickname")).toString() : QString();
        const QString display = f.contains(QStringLiteral("display")) ? f.value(QStringLiteral("display")).toString() : QString();
        return m_platform->rename(room, f.value(QStringLiteral("member")).toString(), nick, display, error);
    }
    if (kind == QLatin1String("new_room"))
        return m_platform->addRoom(QKaChatRoomInfo::fromJson(f.value(QStringLiteral("room")).toObject()), error);
    if (kind == QLatin1String("wait"))
        m_waitUntilMs = QDateTime::currentMSecsSinceEpoch() + f.value(QStringLiteral("ms")).toInt();
    return true;
}
