#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class CRecordQuery;
class CRecordsPane;
class QModelIndex;
class QWidget;

namespace Ui {
class CAdvanceModeWidget;
}

// What the operator does with the rows of the record table: the batch bar (ticks, batch
// removal, black and white lists) and the links of one row (invitation tree, black and white
// list, undoing a mistaken verdict). Every change goes through the manager; the rows are asked again afterwards. GUI thread.
class CRecordActions : public QObject
{
    Q_OBJECT
public:
    CRecordActions(Ui::CAdvanceModeWidget *ui, CRecordsPane *pane, CRecordQuery *query, QWidget *page);

    // No row ticked.
    void ResetTicks();
    // The manager's word after the host removed a batch's members of one room: the rows show
    // who left and who could not be removed, and a tip names the latter.
    void OnRemovalDone(const QString &roomId, const QStringList &removed, const QStringList &failed);
    // The manager undid what the plug-in did to the member in the room.
    void OnUndoDone(const QString &roomId, const QString &memberId);

private:
    void connectParts();
    void toggleBatchMode();
    // Batch removal is offered for all rooms, or for the shown room when the account owns it.
    void updateBatchOutButton();
    void showTickCount();
    void tickAll(bool ticked);
    void batchOut();
    void batchBlack();
    void batchWhite();
    void openInvitations(const QModelIndex &index);
    void toggleBlack(const QModelIndex &index);
    void toggleWhite(const QModelIndex &index);
    // Asks, then has the manager undo the plug-in's action on the row's member.
    void undo(const QModelIndex &index);
    // The manager's record cache follows the member's black and white state.
    void storeListStates(const QString &planName, const QString &wxid, const QString &roomId);

    // Ticked members of the rows shown, by room, without white-listed members and empty rooms.
    QHash<QString, QStringList> tickedMembers() const;
    // The ticked members shown, or none after a tip saying why.
    QHash<QString, QStringList> batchMembers(const QString &nothingTickedTip);
    // Removes (and blacklists) the members of the rooms where the account has the rights; names
    // the others in a tip.
    void kickMembers(QHash<QString, QStringList> members, bool addToBlack, const QString &refusalTip);
    void tip(const QString &text);

    Ui::CAdvanceModeWidget *m_ui;
    CRecordsPane *m_pane;
    CRecordQuery *m_query;
    QWidget *m_page;
};
