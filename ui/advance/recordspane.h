#pragma once

#include "model/violationrecord.h"
#include "ui/advance/recordquery.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class CBgTipLabel;
class QTimer;
class CheckHeadView;
class CRemoveDailyDelegate;
class CRemoveDailyModel;
class QWidget;

namespace Ui {
class CAdvanceModeWidget;
}

// The record table of the page's form with its filters, navigator and relation rows: shows what
// the query's answers hold, turns the filter widgets and the navigator into the query's choices,
// and expands rows into the members punished with them. GUI thread.
class CRecordsPane : public QObject
{
    Q_OBJECT
public:
    // How long rows of members just stored stand out.
    static constexpr int kFreshMs = 5000;

    // Search types of the member search: where the server looks for its text.
    enum SearchType {
        SearchAll = ViolationRecord::SearchAny,
        SearchById = ViolationRecord::SearchById,
        SearchByName = ViolationRecord::SearchByName
    };

    CRecordsPane(Ui::CAdvanceModeWidget *ui, CRecordQuery *query, QWidget *page);

    CRemoveDailyModel *Model() const { return m_model; }
    CRemoveDailyDelegate *Delegate() const { return m_delegate; }
    CheckHeadView *Header() const { return m_header; }
    // The plan the rows shown were read for: rows stay until the next answer, and what is asked
    // about them is asked of that plan, not of the plan chosen since.
    QString RowsPlanId() const { return m_rowsPlanId; }

    // No rows; with `showEmpty`, the empty-table label says so.
    void ClearRows(bool showEmpty = false);
    // No row stands out any longer.
    void ForgetFresh();
    void ShowEmptyLabel(bool show);
    // The columns follow the table's width.
    void FitColumns();
    // The manager's answer for a row's relation list.
    void OnRelationReply(int serial, const QList<ViolationRecord> &records, const QString &wxid, const QString &roomId);

signals:
    // An answer replaced the rows; `listed`: it held records.
    void SgnRowsShown(bool listed);
    // The rows are gone (replaced or cleared): ticks on them are void.
    void SgnRowsCleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using RowKey = QPair<QString, QString>; // member id, room id

    void setupTable();
    void setupFilters();
    void connectParts();
    void showRecords(const QString &planId, const QList<ViolationRecord> &records, bool listed);
    // The rows of members just stored stand out for kFreshMs.
    void markFresh(const QList<RowKey> &keys);
    void expireFresh();
    // What the rows answer: plan, rooms, filters and page.
    QString listKey(const QString &planId) const;
    void showNavigator();
    void showFilters();
    void chooseSearchType(int type, const QString &name);
    void expand(const QString &wxid, const QString &roomId);
    void onDrop(bool expanded, const QModelIndex &index);

    Ui::CAdvanceModeWidget *m_ui;
    CRecordQuery *m_query;
    CRemoveDailyModel *m_model;
    CheckHeadView *m_header = nullptr;
    CRemoveDailyDelegate *m_delegate = nullptr;
    CBgTipLabel *m_emptyLabel = nullptr;
    QString m_rowsPlanId;
    QString m_shownList; // listKey of the rows shown
    QList<RowKey> m_expandedBeforeReload;
    QHash<RowKey, int> m_relationSerials;
    int m_relationCounter = 0;
    QTimer *m_freshTimer;
};
