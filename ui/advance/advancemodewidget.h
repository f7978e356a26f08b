#pragma once

#include "model/violationrecord.h"

#include <QModelIndex>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ArrowWidget;
class CBgTipLabel;
class CheckHeadView;
class CDlgInviteRelation;
class CNewPlanWizard;
class CPlanListModel;
class CPlanRuleCfg;
class CRemoveDailyDelegate;
class CRemoveDailyModel;
class CRemoveMsgTipList;
class CRoomListItemDelegate;
class CSchemeEditNameDlg;
class CSetRoomWidget;
class CUserListModel;
class QSortFilterProxyModel;
class QTimer;
class QToolButton;

namespace Ui {
class CAdvanceModeWidget;
}

// The advanced-mode workbench: plans on the left, the selected plan's rooms in the middle, their
// violation records on the right with filters, search, paging and actions. Everything it shows
// comes from the manager's signals; every change goes through the manager. GUI thread only.
class CAdvanceModeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    // Search types of the member search.
    enum SearchType { SearchAll = 0, SearchById = 16, SearchByName = 32 };

    explicit CAdvanceModeWidget(QWidget *parent = nullptr);
    ~CAdvanceModeWidget() override;

    // Start of work: asks the manager for the global settings, then the plans.
    void LoadCfg();
    // End of work: the manager drops its plans and rooms; the page forgets everything it held.
    void Clear();
    // Selects the plan that holds the room, then the room.
    void LocateRoom(const QString &roomId);

    CPlanListModel *PlanListModel() const { return m_planListModel; }
    CRemoveDailyModel *RecordModel() const { return m_recordModel; }
    CRemoveDailyDelegate *RecordDelegate() const { return m_recordDelegate; }
    CPlanRuleCfg *RuleEditor() const { return m_ruleCfg; }
    CSetRoomWidget *RoomAssignment() const { return m_setRoom; }
    CNewPlanWizard *Wizard() const { return m_wizard; }
    ArrowWidget *DetailPopup() const { return m_detailPopup; }
    CRemoveMsgTipList *DetailList() const { return m_detailList; }
    QString CurrentPlanName() const { return m_currentPlanName; }
    QString CurrentRoomId() const { return m_currentRoomId; }
    QStringList SelectedRooms() const { return m_selectedRooms; }
    int CurrentPage() const { return m_currentPage; }
    int TotalPages() const { return m_totalPages; }
    int TotalRecords() const { return m_totalRecords; }

public slots:
    void OnGetCfgFinished();
    void OnInitPlansFinished();
    void OnAddPlanClicked();
    void OnAddPlanSucceed(const QString &strPlanName);
    void OnDeletePlanSucceed(const QString &strPlanName);
    void OnModifyPlanNameSucceed(const QString &strNewPlanName);
    void OnDeleteRoomFromPlanSucceed(const QString &strRoomId);
    void OnModifyPlanRoomsSucceed(const QStringList &rooms);
    void OnGetRecordListSucceed(int serial, const QList<ViolationRecord> &lists, int pagenum, int recordnum);
    void OnGetViolationRecordDetailListSucceed(int serial, const QList<ViolationRecord> &lists);
    void OnGetRelationPunishListSucceed(int serial, const QList<ViolationRecord> &lists, const QString &wxid,
                                        const QString &roomId);
    void OnBatchKickRoomSucceed();
    void OnSaveViolationRuleCfgSucceed();

    void OnpBGlobalCfgClicked();
    void OnEditItemPlanName(const QString &strPlanName);
    void OnDelPlanItem(const QString &strPlanName);
    void OnPlanItemClicked(const QString &strPlanName);
    void OnAddRoomToPlan();
    void OnRuleSetBtnClicked();
    void OnSetSchemeRuleClicked();
    void OnEditSchemeNameClicked();
    void OnQueryRoomClicked();
    void OnSearchRoomTextEdited(const QString &text);
    void OnAllRoomClicked();
    void OnAllRoomToggled(bool checked);
    void OncBInGroupChanged(int index);
    void OnComboBoxReasonChanged(int index);
    void OnRefreshClicked();
    void OnPbBatchOperateClicked();
    void OnPbBatchOutClicked();
    void OnPbBatchAddBlackClicked();
    void OnPbBatchAddWhiteClicked();
    void OnCboxSelectAllClicked(bool state);
    void OnPrevPage();
    void OnNextPage();
    void OnJump(int page);
    void SearchUser(const QString &text);
    void OnSearchTypeClicked(int type, const QString &name);
    void OnSearchTypeCleared();
    void OnCurrentRoomChanged(const QString &roomId);
    void OnListRoomClicked(const QModelIndex &index);
    void OnRoomCountChanged(int count);
    void OnPlanRoomDeleted(const QStringList &rooms);
    void OnRoomListDelItem(const QModelIndex &index);
    void OnKickedMemberClicked(const QModelIndex &index);
    void OnAddBlackMemberClicked(const QModelIndex &index);
    void OnAddWhiteMemberClicked(const QModelIndex &index);
    void OnSelectedChanged();
    void OnMoveToViolationTimes(const QModelIndex &index, const QPoint &pointPos);
    void OnDropClicked(bool state, const QModelIndex &index);
    void OnDropItemByID(const QString &wxid, const QString &roomId, int childCount);
    void RefreshPageWidget(int value);
    void OnNameChanged(int id, const QString &newName, const QString &oldName);
    void OnShowNoDataCfgPage(bool bShowNodata);
    void OnSetRoomListFinished(const QStringList &rooms);
    void OnShowRoomBtnClicked();
    void OnHideRoomBtnClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using RowKey = QPair<QString, QString>; // member id, room id

    void setupForm();
    void setupRecordTable();
    void setupSearch();
    void connectForm();
    void connectManager();
    CPlanRuleCfg *ruleEditor();
    CSetRoomWidget *roomAssignment();
    CSchemeEditNameDlg *renameDialog();

    void selectPlan(const QString &planName);
    void selectRoom(const QString &roomId);
    void setPlanNames(QStringList names);
    void queryRecords();
    void clearRecords();
    void applyPageInfo();
    void showDataPage(bool hasRecords);
    void showEmptyLabel(bool show);
    void resetBatchTicks();
    // Batch kick is offered for all rooms, or for the shown room when the account owns it.
    void updateBatchOutButton();
    void openRoomAssignment(bool newPlan, const QStringList &ticked = QStringList());
    void requestRelations(const QString &wxid, const QString &roomId);
    void requestDetail();
    // Member, room and plan of a count cell: what its detail list is asked for.
    QString detailKeyOf(const QModelIndex &index) const;
    void hideDetailPopup();
    void placeRoomToggles();
    void fitOverlays();
    // Ticked members of the rows shown, by room, without white-listed members and empty rooms.
    QHash<QString, QStringList> tickedMembers() const;
    // The members in rooms the account owns or manages; names the others in a tip.
    QHash<QString, QStringList> withRights(QHash<QString, QStringList> members, const QString &refusalTip);
    void openRenameDialog(const QString &planName);
    void onRenameFailed();
    void onAddPlanFailed();
    // The ticked members shown, or none after a tip saying why.
    QHash<QString, QStringList> batchMembers(const QString &nothingTickedTip);
    // Removes (and blacklists) the members of the rooms where the account has the rights.
    void kickMembers(const QHash<QString, QStringList> &ticked, bool addToBlack, const QString &refusalTip);
    // Rooms among `rooms` the account neither owns nor manages.
    QStringList roomsWithoutRights(const QStringList &rooms) const;
    void tip(const QString &text);

    Ui::CAdvanceModeWidget *m_ui;
    CPlanListModel *m_planListModel;
    CRemoveDailyModel *m_recordModel;
    CRemoveDailyDelegate *m_recordDelegate = nullptr;
    CRoomListItemDelegate *m_roomDelegate = nullptr;
    CheckHeadView *m_headView = nullptr;
    QSortFilterProxyModel *m_proxy;
    CPlanRuleCfg *m_ruleCfg = nullptr;
    CSetRoomWidget *m_setRoom = nullptr;
    CNewPlanWizard *m_wizard = nullptr;

    QString m_currentPlanName;
    QString m_currentRoomId;
    QStringList m_selectedRooms;
    int m_totalPages = 0;
    int m_currentPage = 1;
    int m_totalRecords = 0;
    bool m_pageOutOfRange = false;
    QList<RowKey> m_expandedBeforeReload;
    int m_searchType = SearchAll;

    CBgTipLabel *m_emptyLabel = nullptr;
    ArrowWidget *m_detailPopup = nullptr;
    CRemoveMsgTipList *m_detailList = nullptr;
    QToolButton *m_showRoomBtn = nullptr;
    QToolButton *m_hideRoomBtn = nullptr;
    CSchemeEditNameDlg *m_renameDlg = nullptr;
    QString m_renamingPlan; // the plan the rename dialog was opened for
    bool m_renameInFlight = false;

    // Replies are matched to the query that is shown: older serials are dropped.
    int m_recordSerial = 0;
    // Rows stay on screen until the next answer: actions on them use the plan they were read for,
    // not the plan chosen since.
    QString m_queryPlanId;
    QString m_rowsPlanId;
    int m_detailSerial = 0;
    QHash<RowKey, int> m_relationSerials;
    int m_relationCounter = 0;
    QTimer *m_searchTimer;
    QString m_pendingSearch;

    // Detail popup: one request per 500 ms; the cell under the pointer when the pause ends.
    QTimer *m_detailTimer;
    bool m_detailBusy = false;
    bool m_detailAwaited = false; // the request for m_detailKey has not been answered
    QPersistentModelIndex m_hoverIndex;
    QPoint m_hoverPoint;
    QString m_detailKey; // member, room and plan of the popup's list
    QPoint m_detailAnchor;
    bool m_addingPlan = false;
};
