#pragma once

#include <QStringList>
#include <QWidget>

class CUserListView;

namespace Ui {
class CUserListWidget;
}

// A searchable list of the account's rooms (or of given contacts) with check boxes for
// multi-selection, rooms that can be hidden, and pre-selection by id.
class CUserListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CUserListWidget(QWidget *parent = nullptr);
    ~CUserListWidget() override;

    CUserListView *ListView() const;

    // Every room the logged-in account is in.
    void LoadRooms();
    void SetUsers(const QStringList &ids);
    QStringList Users() const;
    void SetCheckable(bool checkable);
    void SetSearchPlaceholder(const QString &text);

    void SelectUsers(const QStringList &ids, bool selected = true);
    QStringList SelectedUsers() const;
    void SetFilteredRooms(const QStringList &roomIds, bool hide);
    // No ticks, no rows, no current row, no filter.
    void ClearAll();

signals:
    void sgnSelectUsers(const QStringList &ids, bool selected);
    void sgnRowCountChanged(int count);

private:
    Ui::CUserListWidget *m_ui;
};
