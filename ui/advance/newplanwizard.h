#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CPlanRuleCfg;
class QWidget;

// The new-plan wizard of the advanced page: add plan → rooms → rules. It records the plan it
// created when it starts, holds the rooms chosen in the first step, shows the rule editor as
// the second step, and on finishing stores the rules (the editor) and then the rooms. Only
// the plan it created, and only while that plan is still pending (its rules not yet saved),
// is ever deleted. Every way out clears it: finish, close, Back then close, another plan
// chosen, logout, and close after the rules were stored but the blacklist switch was not
// (the rooms are stored then). Rooms are only ever written for the step that chose them.
class CNewPlanWizard : public QObject
{
    Q_OBJECT
public:
    enum Step { NoStep, RoomStep, RuleStep, SavingRooms };

    explicit CNewPlanWizard(CPlanRuleCfg *editor, QObject *parent = nullptr);

    // The page added the plan (SgnAddPlanSucceed) and opens the room step for it.
    void Start(const QString &planName);
    bool IsActive() const { return m_step != NoStep; }
    Step CurrentStep() const { return m_step; }
    QString PlanName() const { return m_planName; }
    QStringList PendingRooms() const { return m_rooms; }
    // The plan the wizard created and may still delete.
    bool IsPendingPlan(const QString &planName) const;

public slots:
    // The room step's finish in new-plan mode: the rooms are held until the rules are saved.
    void OnRoomsChosen(const QStringList &rooms);
    // The room step's next: the rule editor opens over the page as the second step.
    void ShowRuleStep(QWidget *page);
    // The room step was closed (before or after Back): the pending plan is deleted.
    void OnRoomStepClosed();
    // A plan was chosen in the plan list; another plan than the pending one ends the wizard.
    void OnPlanChosen(const QString &planName);
    // Logout or page cleared: the wizard ends, nothing is deleted.
    void Clear();

signals:
    // Back: the page reopens the room step in new-plan mode with these rooms ticked.
    void SgnShowRoomStep(const QString &strPlanName, const QStringList &rooms);
    // Rules and rooms saved.
    void SgnFinished(const QString &strPlanName);
    // The plan was deleted (closed during the wizard).
    void SgnCancelled(const QString &strPlanName);
    // Rules saved, rooms refused by the server: the page offers the room assignment again
    // (edit mode) with these rooms ticked; the plan is kept.
    void SgnRoomsNotSaved(const QString &strPlanName, const QStringList &rooms);

private slots:
    void onEditorBack();
    void onEditorDeletePlan(const QString &planName);
    void onEditorSaved();
    void onEditorClosed(const QString &planName, bool rulesSaved);
    void onRoomsSaved();
    void onRoomsFailed(const QString &planName, const QString &message);

private:
    void deletePendingPlan();
    // The rules are stored: the rooms chosen in the first step go next, and the wizard ends
    // with their answer.
    void storeRooms();

    QPointer<CPlanRuleCfg> m_editor;
    QString m_planName;
    QStringList m_rooms;
    Step m_step = NoStep;
};
