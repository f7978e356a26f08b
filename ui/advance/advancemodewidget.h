#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class CNewPlanWizard;
class CPlanColumn;
class CPlanListModel;
class CPlanRuleCfg;
class CRecordActions;
class CRecordDetailPopup;
class CRecordQuery;
class CRecordsPane;
class CRoomColumn;
class CSetRoomWidget;
class CStatsPage;

namespace Ui {
class CAdvanceModeWidget;
}

// The advanced-mode workbench: plans on the left, the selected plan's rooms in the middle, their
// violation records on the right with filters, search, paging and actions. It composes one part
// per column and per state machine of the record table, and owns the overlays (rule editor,
// room assignment, new-plan wizard). Everything it shows comes from the manager's signals; every
// change goes through the manager. GUI thread only.
class CAdvanceModeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CAdvanceModeWidget(QWidget *parent = nullptr);
    ~CAdvanceModeWidget() override;

    // Start of work: asks the manager for the global settings, then the plans.
    void LoadCfg();
    // End of work: the manager drops its plans and rooms; the page forgets everything it held.
    void Clear();
    // Selects the plan that holds the room, then the room.
    void LocateRoom(const QString &roomId);

    CPlanListModel *PlanListModel() const;
    QString CurrentPlanName() const;
    QString CurrentRoomId() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CAdvanceModeWidgetProbe;

    void connectParts();
    void connectManager();
    CPlanRuleCfg *ruleEditor();
    CSetRoomWidget *roomAssignment();

    void onCfgLoaded();
    void onPlanChosen(const QString &planName);
    void onPlanAdded(const QString &planName);
    void onPlanRenamed(const QString &oldName, const QString &newName);
    void onPlanDeleted(const QString &planName, bool wasCurrent);
    void onRoomsStored();
    void onRefresh();
    void onBatchKickRoomSucceed();
    void showDataPage(bool hasRecords);
    void openRoomAssignment(bool newPlan, const QStringList &ticked = QStringList());
    void onRoomsChosen(const QStringList &rooms);
    void openRuleEditor();
    void onRuleEditorClosed(bool showNoData);
    void onRulesSaved();
    void fitOverlays();
    void openStats();
    void closeStats();
    void openMemberRecords(int planId, const QString &roomId, const QString &memberId);

    Ui::CAdvanceModeWidget *m_ui;
    CPlanColumn *m_plans;
    CRoomColumn *m_rooms;
    CRecordQuery *m_query;
    CRecordsPane *m_records;
    CRecordActions *m_actions;
    CRecordDetailPopup *m_detail;
    CPlanRuleCfg *m_ruleCfg = nullptr;
    CSetRoomWidget *m_setRoom = nullptr;
    CNewPlanWizard *m_wizard = nullptr;
    CStatsPage *m_stats;
};
