#pragma once

#include <QObject>
#include <QString>

class CPlanColumn;
class CRoomListItemDelegate;
class QModelIndex;
class QToolButton;
class QWidget;

namespace Ui {
class CAdvanceModeWidget;
}

// The room column of the page's form: the current plan's rooms, the room or "all rooms" chosen,
// the room search, removing a room from the plan, and the buttons that fold the column away.
// GUI thread.
class CRoomColumn : public QObject
{
    Q_OBJECT
public:
    CRoomColumn(Ui::CAdvanceModeWidget *ui, const CPlanColumn *plans, QWidget *page);

    // Lists the plan's rooms and chooses the first; SgnNoRooms when it has none.
    void ShowPlan(const QString &planName);
    // Chooses the room, or the first room when it is not listed.
    void SelectRoom(const QString &roomId);
    void ChooseAllRooms();
    bool AllRoomsChosen() const;
    // Places the fold buttons at the column's edge.
    void PlaceToggles();
    void Clear();

    // The manager removed the room from the plan: the next room is chosen.
    void OnRoomDeleted(const QString &roomId);

signals:
    void SgnRoomChosen(const QString &roomId);
    void SgnAllRoomsChosen();
    void SgnRoomRemoved(const QString &roomId);
    void SgnNoRooms();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupList();
    void setupToggles();
    void onRoomClicked(const QModelIndex &index);
    void onCurrentRoomChanged(const QString &roomId);
    void askDelete(const QModelIndex &index);
    void toggleSearch();
    void setColumnShown(bool shown);

    Ui::CAdvanceModeWidget *m_ui;
    const CPlanColumn *m_plans;
    QWidget *m_page;
    CRoomListItemDelegate *m_delegate = nullptr;
    QToolButton *m_showBtn = nullptr;
    QToolButton *m_hideBtn = nullptr;
};
