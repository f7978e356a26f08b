#pragma once

#include <QString>
#include <QWidget>

class CPlanListModel;
class QStandardItemModel;

namespace Ui {
class CAdvanceModeWidget;
}

// The advanced-mode page: plans on the left, the selected plan's rooms beside them. Everything
// it shows comes from the advanced manager's signals; it keeps no data of its own.
class CAdvanceModeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CAdvanceModeWidget(QWidget *parent = nullptr);
    ~CAdvanceModeWidget() override;

    // Start of work: asks the manager for the global settings, then the plans.
    void LoadCfg();
    // End of work: the manager drops its plans and rooms, the page empties its views.
    void Clear();
    // Selects the plan that holds the room, then the room.
    void LocateRoom(const QString &roomId);

    CPlanListModel *PlanListModel() const { return m_planListModel; }
    QString CurrentPlanName() const { return m_currentPlanName; }
    QString CurrentRoomId() const { return m_currentRoomId; }

public slots:
    void OnGetCfgFinished();
    void OnInitPlansFinished();
    void OnPlanItemClicked(const QString &strPlanName);
    void OnCurrentRoomChanged(const QString &roomId);

private:
    void connectManager();
    void selectPlan(const QString &planName);
    void selectRoom(const QString &roomId);

    Ui::CAdvanceModeWidget *ui;
    CPlanListModel *m_planListModel = nullptr;
    QStandardItemModel *m_roomModel = nullptr;
    QString m_currentPlanName;
    QString m_currentRoomId;
};
