#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class CPlanListModel;
class CSchemeEditNameDlg;
class QWidget;

namespace Ui {
class CAdvanceModeWidget;
}

// The plan column of the page's form and the plan title: the list of plans, the chosen plan,
// and adding, renaming and deleting plans through the manager, one request in flight each. The
// list changes only on the manager's success signals. GUI thread.
class CPlanColumn : public QObject
{
    Q_OBJECT
public:
    CPlanColumn(Ui::CAdvanceModeWidget *ui, QWidget *page);

    CPlanListModel *Model() const { return m_model; }
    QString CurrentPlan() const { return m_current; }

    // The manager's plans, the first one chosen.
    void ShowPlans();
    // Marks the plan in the list and chooses it.
    void Select(const QString &planName);
    // The plan becomes the current one (SgnPlanChosen).
    void Choose(const QString &planName);
    // Adds a plan with the first free name "方案N".
    void AddPlan();
    // The rename dialog's answer: sent unless refused or another rename is in flight.
    void Rename(int id, const QString &newName, const QString &oldName);
    // Nothing chosen, nothing in flight, no plans.
    void Clear();

    // The manager's answers.
    void OnPlanAdded(const QString &planName);
    void OnAddFailed();
    void OnRenamed(const QString &newName);
    void OnRenameFailed();
    void OnPlanDeleted(const QString &planName);

signals:
    void SgnPlanChosen(const QString &planName);
    void SgnPlanAdded(const QString &planName);
    void SgnPlanRenamed(const QString &oldName, const QString &newName);
    // Sent before another plan is chosen; `wasCurrent`: it was the plan shown.
    void SgnPlanDeleted(const QString &planName, bool wasCurrent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setNames(QStringList names);
    void setAdding(bool adding);
    void offerRename(const QString &planName);
    void openRenameDialog(const QString &planName);
    void askDelete(const QString &planName);

    Ui::CAdvanceModeWidget *m_ui;
    QWidget *m_page;
    CPlanListModel *m_model;
    CSchemeEditNameDlg *m_renameDlg = nullptr;
    QString m_current;
    QString m_renamingPlan; // the plan the rename dialog was opened for
    bool m_renameInFlight = false;
    bool m_adding = false;
};
