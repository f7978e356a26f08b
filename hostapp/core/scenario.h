#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One step of a replay, checked before anything runs.
struct ScenarioEvent
{
    int index = 0;       // position in "events"
    QString kind;
    qint64 at = 0;       // ms after the start; the message time stamp
    QJsonObject fields;  // the event object as written
};

// A scenario file: the platform's starting world, the server's plans and global setting,
// and the events to feed. Load() refuses a file that could not run as written.
class CScenario
{
public:
    // False with *error naming the file, the place (event index) and the field.
    bool Load(const QString &path, QString *error);

    QString FilePath() const { return m_path; }
    QString BaseDir() const { return m_baseDir; }
    // The whole document: the simulated platform reads its own keys from it.
    QJsonObject World() const { return m_root; }
    QString AccountId() const { return m_accountId; }
    // Plan bodies for "/member-remove/addPlan", in order.
    QList<QJsonObject> Plans() const { return m_plans; }
    // The global setting with every server key present; "AutoAddPlanID" may still name a plan
    // as "@name" (AutoAddPlanName()).
    QJsonObject GlobalSetting() const { return m_globalSetting; }
    // The plan named by "@name", empty when the setting holds an id or nothing.
    QString AutoAddPlanName() const { return m_autoAddPlanName; }
    QList<ScenarioEvent> Events() const { return m_events; }
    // An image event's file, resolved against the scenario's folder.
    QString ResolveFile(const QString &relative) const;

private:
    bool readPlans(QString *error);
    bool readGlobalSetting(QString *error);
    bool readEvents(QString *error);

    QString m_path;
    QString m_baseDir;
    QJsonObject m_root;
    QString m_accountId;
    QList<QJsonObject> m_plans;
    QJsonObject m_globalSetting;
    QString m_autoAddPlanName;
    QList<ScenarioEvent> m_events;
};
