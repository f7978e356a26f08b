#pragma once

#include "host/widgets/maskclosewidget.h"

#include <QString>
#include <QStringList>

class CFloatFrame;
class CPointSetRoomUnselectFrame;
class CSetRoomDelegate;
class CUserListWidget;

namespace Ui {
class CSetRoomWidget;
}

// The overlay where the operator chooses the rooms of a plan and whether new rooms join it:
// the first step of the new-plan wizard ("下一步") or the room dialog of an existing plan
// ("完成"). It stores nothing itself except the auto-add setting; the rooms go out with
// SgnSaveClicked.
class CSetRoomWidget : public CMaskCloseWidget
{
    Q_OBJECT
public:
    explicit CSetRoomWidget(QWidget *parent = nullptr);
    ~CSetRoomWidget() override;

    // Lists the rooms for the plan: those of other plans hidden, the plan's own badged.
    void Init(const QString &planName);
    void SetMode(bool newPlan);
    bool IsNewPlanMode() const { return m_newPlan; }
    // No ticks, rows or current row; hidden.
    void Clear();
    CUserListWidget *UserListWidget() const;
    QString PlanName() const { return m_planName; }
    // The new-plan wizard's auto-add choice waiting for the plan's rooms to be stored. Applied
    // only when exactly the rooms chosen with it are stored for that plan; dropped on every
    // other end: close, a refused question, the plan deleted, renamed or refused its rooms,
    // the overlay opened in edit mode or for another plan, the plans loaded anew.
    QString PendingAutoAddPlanId() const { return m_pendingAutoAddPlanId; }

signals:
    void SgnSaveClicked(QStringList roomList);
    void SgnNextSteps();
    void SgnDeletePlan();

private slots:
    void OnSelectUsers(const QStringList &userList, bool selected);
    void OnAutoAddClicked();

protected:
    void OnMaskClose() override;

private slots:
    void OnOkClicked();
    void OnCloseClicked();
    void OnPlanRoomsStored();
    void OnPlanDeleted(const QString &planName);

private:
    // Decides the auto-add change for this plan; false when the operator kept another plan.
    bool decideAutoAdd(QString *newAutoAddId);
    void storeAutoAdd(const QString &planId);
    void dropPendingAutoAdd();
    void showNoRoomHint();

    Ui::CSetRoomWidget *m_ui;
    CSetRoomDelegate *m_delegate;
    CFloatFrame *m_hint = nullptr;
    CPointSetRoomUnselectFrame *m_hintFrame = nullptr;
    QString m_planName;
    bool m_newPlan = false;
    bool m_autoAddAtInit = false;
    QString m_pendingAutoAddPlanId;
    QString m_pendingAutoAddPlanName;
    QStringList m_pendingAutoAddRooms; // sorted; the rooms the choice was made with
};
