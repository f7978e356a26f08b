#pragma once

#include <QModelIndex>
#include <QWidget>

class CUserPlanItemDelegate;
class QAbstractItemModel;
class QListView;
class QSortFilterProxyModel;

namespace Ui {
class CUserPlanListView;
}

// The plan list of the advanced page: title and count, a search field behind the search
// button, and the list of plan names through a case-insensitive, locale-aware proxy.
class CUserPlanListView : public QWidget
{
    Q_OBJECT
public:
    explicit CUserPlanListView(QWidget *parent = nullptr);
    ~CUserPlanListView() override;

    // Shows `model` through the proxy; with `sort` the list is kept sorted ascending.
    void SetModel(QAbstractItemModel *model, bool sort);
    QAbstractItemModel *SourceModel() const;
    QSortFilterProxyModel *ProxyModel() const;
    QListView *ListView() const;
    CUserPlanItemDelegate *ItemDelegate() const;

    // Sort order: 1 ascending, 0 descending, -1 unsorted (then Sort does nothing).
    void SetSortOrder(int order);
    int SortOrder() const;
    void SetSortRole(int role);
    int SortRole() const;
    // The plan name of the current row (empty with none).
    QString CurrentPlanName() const;
    void Refresh();

signals:
    void sgnRowsChanged();
    void SgnEditItemPlanName(const QString &strPlanName);
    void SgnDelPlanItem(const QString &strPlanName);
    void SgnItemPlanClicked(const QString &strPlanName);

public slots:
    void SearchUser(const QString &strSearchText);
    void Sort();
    void MouseIndelet();
    void OnChangeToolTip(const QModelIndex &index, const QString &strToolTip);
    void OnSearchPlanBtnClicked();
    void OnSearchPlanTextEdited(const QString &strText);
    // Selects the row of `index`, of the source model or of the proxy.
    void OnSetSelectedIndexSlot(const QModelIndex &index);
    void OnItemClicked(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCount();
    QModelIndex toProxy(const QModelIndex &index) const;

    Ui::CUserPlanListView *m_ui;
    QSortFilterProxyModel *m_proxy;
    CUserPlanItemDelegate *m_delegate;
    QAbstractItemModel *m_source = nullptr;
    int m_sortOrder = -1;
    int m_sortRole = Qt::DisplayRole;
    bool m_pressOnMark = false; // the last press was the delete mark's: its release is no click
};
