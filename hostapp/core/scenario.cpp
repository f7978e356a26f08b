/*
 * Reads a scenario JSON file and checks all of it before any run: the simulated world, the account
 * id, the plan bodies, the global setting and the event list. Load parses the file once into
 * m_root, then calls readPlans, readGlobalSetting and readEvents in that order. Each refills its
 * own member and stops at the first error with a path such as "plans[2].name". The order matters
 * because readGlobalSetting looks up "@name" among the plans already read, and readEvents checks
 * against the account id taken from the world.
 */
#include "hostapp/core/scenario.h"

#include "host/sim/simworld.h"
#include "hostapp/core/eventcheck.h"
#include "hostapp/core/eventkinds.h"
#include "hostapp/core/plancheck.h"
#include "server/accountstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
const QString kPlans = QStringLiteral("plans");
const QString kName = QStringLiteral("name");
const QString kGlobalSetting = QStringLiteral("global_setting");
const QString kAutoAddPlanId = QStringLiteral("AutoAddPlanID");
const QString kEvents = QStringLiteral("events");
const QString kKind = QStringLiteral("kind");
const QString kAt = QStringLiteral("at");
const QString kRooms = QStringLiteral("rooms");
// Room for the long benchmark scenarios: a million messages take about 130 MB.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

// The server's global setting with its defaults; the scenario's values replace them.
QJsonObject defaultGlobalSetting()
{
    // Every key the server knows is present here, so GlobalSetting() holds all of them even when
    // the scenario sets none.
    return {{QStringLiteral("is_insert_black"), 0},
            {QStringLiteral("url_white"), QString()},
            {QStringLiteral("app_white"), QString()},
            {kAutoAddPlanId, QString()},
            {QStringLiteral("publicwxid_list"), QString()}};
}
}

bool CScenario::Load(const QString &path, QString *error)
{
    // Set before any check so failAt can name the file and ResolveFile has a folder, even when
    // loading stops early.
    m_path = path;
    m_baseDir = QFileInfo(path).absolutePath();
    auto failAt = [this, error](const QString &where) {
        *error = QStringLiteral("%1: %2").arg(m_path, where);
        return false;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failAt(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return failAt(QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failAt(QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return failAt(QStringLiteral("not a JSON object"));
    m_root = doc.object();

    QString worldError;
    CSimWorld world;
    // The world is built from the same root object, and its account supplies the id that the
    // events are checked against.
    if (!CSimWorld::fromJson(m_root, &world, &worldError))
        return failAt(worldError);
    m_accountId = world.account.WxId();
    // The server keeps no account it could not name; say so before anything runs.
    if (!CAccountStore::IsValidWxid(m_accountId))
        return failAt(QStringLiteral("account.wxid: not an id the server keeps (too long, or spaces or control "
                                     "characters)"));

    QString where;
    // Short-circuit order: a plan error stops before the setting is read, and the setting needs
    // the plans' names.
    if (!readPlans(&where) || !readGlobalSetting(&where) || !readEvents(&where))
        return failAt(where);
    return true;
}

QString CScenario::ResolveFile(const QString &relative) const
{
    // A relative path is joined to the scenario's folder; QFileInfo keeps an absolute path as it
    // is.
    return QFileInfo(QDir(m_baseDir), relative).absoluteFilePath();
}

bool CScenario::readPlans(QString *error)
{
    m_plans.clear();
    // A file without "plans" simply seeds no plans.
    if (!m_root.contains(kPlans))
        return true;
    if (!m_root.value(kPlans).isArray()) {
        *error = QStringLiteral("plans: must be an array");
        return false;
    }
    const QJsonArray plans = m_root.value(kPlans).toArray();
    QSet<QString> names;
    for (int i = 0; i < plans.size(); ++i) {
        if (!plans.at(i).isObject()) {
            *error = QStringLiteral("plans[%1]: must be an object").arg(i);
            return false;
        }
        const QJsonObject plan = plans.at(i).toObject();
        QString field;
        QString why;
        if (!CPlanCheck::CheckPlan(plan, &field, &why)) {
            *error = QStringLiteral("plans[%1].%2: %3").arg(i).arg(field, why);
            return false;
        }
        // Names must be unique so that "@name" in the global setting picks exactly one plan; a
        // missing name reads as the empty string, so two such plans would also clash here.
        const QString name = plan.value(kName).toString();
        if (names.contains(name)) {
            *error = QStringLiteral("plans[%1].name: duplicate plan name %2").arg(i).arg(name);
            return false;
        }
        names.insert(name);
        m_plans.append(plan);
    }
    return true;
}

bool CScenario::readGlobalSetting(QString *error)
{
    // Defaults are restored on each call, then each key that passes CheckGlobalSetting overwrites
    // its default, so keys the scenario leaves out keep their defaults.
    m_globalSetting = defaultGlobalSetting();
    m_autoAddPlanName.clear();
    if (!m_root.contains(kGlobalSetting))
        return true;
    if (!m_root.value(kGlobalSetting).isObject()) {
        *error = QStringLiteral("global_setting: must be an object");
        return false;
    }
    const QJsonObject given = m_root.value(kGlobalSetting).toObject();
    QString field;
    QString why;
    if (!CPlanCheck::CheckGlobalSetting(given, &field, &why)) {
        *error = QStringLiteral("global_setting.%1: %2").arg(field, why);
        return false;
    }
    for (auto it = given.begin(); it != given.end(); ++it)
        m_globalSetting.insert(it.key(), it.value());
    // Checked after the merge, so it judges the value that will actually be sent, whichever source
    // supplied it.
    const QJsonValue autoAdd = m_globalSetting.value(kAutoAddPlanId);
    if (!autoAdd.isString()) {
        *error = QStringLiteral("global_setting.AutoAddPlanID: must be a string");
        return false;
    }
    // A leading '@' names a plan instead of an id: "@Night" sets m_autoAddPlanName to "Night",
    // which must match a plan read above; any other string is passed on as it stands.
    if (autoAdd.toString().startsWith(QLatin1Char('@'))) {
        m_autoAddPlanName = autoAdd.toString().mid(1);
        const bool known = std::any_of(m_plans.cbegin(), m_plans.cend(), [this](const QJsonObject &plan) {
            return plan.value(kName).toString() == m_autoAddPlanName;
        });
        if (!known) {
            *error = QStringLiteral("global_setting.AutoAddPlanID: no plan named %1").arg(m_autoAddPlanName);
            return false;
        }
    }
    return true;
}

bool CScenario::readEvents(QString *error)
{
    m_events.clear();
    // Unlike plans and the global setting, events are required.
    if (!m_root.value(kEvents).isArray()) {
        *error = QStringLiteral("events: missing or not an array");
        return false;
    }
    const QJsonArray events = m_root.value(kEvents).toArray();
    // One checker serves every event, built from the account, the rooms array (empty when absent)
    // and the folder for image files.
    CEventCheck check(m_accountId, m_root.value(kRooms).toArray(), m_baseDir);
    qint64 lastAt = 0;
    for (int i = 0; i < events.size(); ++i) {
        auto failField = [error, i](const QString &field, const QString &text) {
            *error = QStringLiteral("events[%1].%2: %3").arg(i).arg(field, text);
            return false;
        };
        if (!events.at(i).isObject())
            return failField(kKind, QStringLiteral("the event is not an object"));
        ScenarioEvent event;
        event.index = i;
        event.fields = events.at(i).toObject();
        const QJsonValue kind = event.fields.value(kKind);
        if (!kind.isString())
            return failField(kKind, QStringLiteral("missing or not a string"));
        event.kind = kind.toString();
        if (!EventKinds::Find(event.kind))
            return failField(kKind, QStringLiteral("unknown kind \"%1\"").arg(event.kind));
        // A missing time keeps the previous event's, so messages never go back in time by accident.
        event.at = lastAt;
        if (event.fields.contains(kAt)) {
            const QJsonValue at = event.fields.value(kAt);
            const double d = at.toDouble(-1);
            if (!at.isDouble() || d < 0 || d != std::floor(d) || d > 1e12)
                return failField(kAt, QStringLiteral("must be a whole number of milliseconds of at least 0"));
            event.at = static_cast<qint64>(d);
        }
        lastAt = event.at;
        QString field;
        QString text;
        // An event is appended only after its kind-specific check passes, so Events() holds
        // checked events only.
        if (!check.Check(event, &field, &text))
            return failField(field, text);
        m_events.append(event);
    }
    return true;
}
