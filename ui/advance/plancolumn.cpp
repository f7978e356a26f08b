/*
 * Keeps the plan list model in step with the manager's plans and drives the plan title and its
 * edit button. Adding, renaming (through a dialog created on first use) and deleting (after a
 * question) only send requests to the manager. The On* handlers, called with the manager's
 * answers, change the model and emit this column's signals. m_adding and m_renameInFlight block a
 * second add or rename until its answer arrives. Select marks a row and then Choose sets
 * m_current, so the list mark and the title agree.
 */
#include "ui/advance/plancolumn.h"
#include "ui_advancemodewidget.h"

#include "advance/advancechatroommgr.h"
#include "model/planviolationcfg.h"
#include "ui/advance/planlistmodel.h"
#include "ui/advance/userplanlistview.h"

#include "host/qkabasic.h"
#include "host/widgets/messagebox.h"
#include "host/widgets/schemeeditnamedlg.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>

#include <algorithm>

CPlanColumn::CPlanColumn(Ui::CAdvanceModeWidget *ui, QWidget *page)
    : QObject(page)
    , m_ui(ui)
    , m_page(page)
    , m_model(new CPlanListModel(this))
{
    // The model is parented to this object; the event filter lets the column react to the mouse
    // leaving the list.
    m_ui->userPlanListWidget->SetModel(m_model, true);
    // The no-plan page shows until ShowPlans or OnPlanAdded finds a plan.
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
    m_ui->pbtnEditSchemeName->hide();
    m_ui->userPlanListWidget->installEventFilter(this);

    connect(m_ui->pBAddplan, &QPushButton::clicked, this, &CPlanColumn::AddPlan);
    connect(m_ui->bPBeginUse, &QPushButton::clicked, this, &CPlanColumn::AddPlan);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnEditItemPlanName, this, &CPlanColumn::offerRename);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnDelPlanItem, this, &CPlanColumn::askDelete);
    connect(m_ui->userPlanListWidget, &CUserPlanListView::SgnItemPlanClicked, this, &CPlanColumn::Choose);
    // The title's edit button stays hidden until Choose shows it, and it renames the current plan.
    connect(m_ui->pbtnEditSchemeName, &QPushButton::clicked, this, [this] {
        if (!m_current.isEmpty())
            openRenameDialog(m_current);
    });
}

void CPlanColumn::setNames(QStringList names)
{
    // The order the plan list shows (its proxy compares locale-aware), so "the first plan" is
    // the top row.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    m_model->setStringList(names);
}

void CPlanColumn::setAdding(bool adding)
{
    m_adding = adding;
    // Both add buttons are disabled together, so neither can start a second add.
    m_ui->pBAddplan->setEnabled(!adding);
    m_ui->bPBeginUse->setEnabled(!adding);
}

void CPlanColumn::ShowPlans()
{
    // Hash keys come in no fixed order; setNames sorts them, and the first sorted name is chosen.
    setNames(CAdvanceChatRoomMgr::Instance()->GetAllPlans().keys());
    const QStringList names = m_model->stringList();
    if (names.isEmpty()) {
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
        return;
    }
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
    Select(names.constFirst());
}

void CPlanColumn::Select(const QString &planName)
{
    const int row = m_model->RowOf(planName);
    // A name the model lacks is ignored: nothing is marked and m_current is unchanged.
    if (row < 0)
        return;
    m_ui->userPlanListWidget->OnSetSelectedIndexSlot(m_model->index(row));
    Choose(planName);
}

void CPlanColumn::Choose(const QString &planName)
{
    if (planName.isEmpty())
        return;
    m_current = planName;
    m_ui->labelSchemeName->setText(planName);
    m_ui->pbtnEditSchemeName->setVisible(true);
    // Emitted on every call, even when the plan was already current.
    emit SgnPlanChosen(planName);
}

void CPlanColumn::Clear()
{
    m_renameInFlight = false;
    setAdding(false);
    m_model->setStringList(QStringList());
    m_current.clear();
    m_renamingPlan.clear();
    m_ui->labelSchemeName->clear();
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
}

void CPlanColumn::AddPlan()
{
    if (m_adding)
        return; // the reply of the previous add is still awaited
    const QStringList names = m_model->stringList();
    QString name;
    // With k names listed, at most k of the k+1 candidates can be taken, so one is always free.
    // For example, {方案1, 方案2} gives 方案3, and {方案2, X} gives 方案1.
    for (int n = 1; n <= names.size() + 1; ++n) {
        const QString candidate = QStringLiteral("方案%1").arg(n);
        if (!names.contains(candidate)) {
            name = candidate;
            break;
        }
    }
    if (name.isEmpty()) {
        QKaBasic::ShowTipMsg(QStringLiteral("方案名称已存在。"), 1, m_page);
        return;
    }
    // Stays set until the manager's answer reaches OnPlanAdded or OnAddFailed.
    setAdding(true);
    CAdvanceChatRoomMgr::Instance()->InsertPlan(name);
}

void CPlanColumn::OnAddFailed()
{
    setAdding(false);
}

void CPlanColumn::OnPlanAdded(const QString &planName)
{
    setAdding(false);
    QStringList names = m_model->stringList();
    // A name the list already has is not added twice.
    if (!names.contains(planName))
        names.append(planName);
    // Sorted again, so the new plan sits in its sorted row before it is selected.
    setNames(names);
    m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->adModepage);
    Select(planName);
    emit SgnPlanAdded(planName);
}

void CPlanColumn::offerRename(const QString &planName)
{
    QMenu menu(m_page);
    QAction *rename = menu.addAction(QStringLiteral("修改方案名"));
    // Any result other than the rename action, including dismissing the menu, does nothing.
    if (menu.exec(QCursor::pos()) != rename || planName.isEmpty())
        return;
    openRenameDialog(planName);
}

void CPlanColumn::openRenameDialog(const QString &planName)
{
    // Created once and reused; sgnNameChanged is connected only at creation, so Rename is never
    // called twice per answer.
    if (!m_renameDlg) {
        m_renameDlg = new CSchemeEditNameDlg(m_page);
        m_renameDlg->setObjectName(QStringLiteral("renameDialog"));
        m_renameDlg->SetRefuseTexts(QStringLiteral("方案名称不能为空。"), QStringLiteral("方案名称未修改。"),
                                    QStringLiteral("方案名称已存在。"));
        connect(m_renameDlg, &CSchemeEditNameDlg::sgnNameChanged, this, &CPlanColumn::Rename);
    }
    // Remembered so that OnRenamed can fall back to it and close the dialog only for this plan.
    m_renamingPlan = planName;
    // The names are passed on each opening because the list may have changed since the last one.
    m_renameDlg->SetExistingNames(m_model->stringList());
    m_renameDlg->Init(10, 0, planName);
    m_renameDlg->exec();
}

void CPlanColumn::Rename(int id, const QString &newName, const QString &oldName)
{
    Q_UNUSED(id)
    if (newName.trimmed().isEmpty() || newName == oldName || m_model->stringList().contains(newName))
        return;
    if (m_renameInFlight)
        return; // a second OK before the answer
    m_renameInFlight = true;
    // m_renameInFlight stays set until OnRenamed or OnRenameFailed.
    CAdvanceChatRoomMgr::Instance()->UpdatePlanName(oldName, newName);
}

void CPlanColumn::OnRenameFailed()
{
    // The manager showed why; the dialog stays open with the name for another try.
    m_renameInFlight = false;
}

void CPlanColumn::OnRenamed(const QString &newName)
{
    // The reply names only the new name: the plan it belongs to is the one the manager no
    // longer lists under its old name.
    const QHash<QString, CPlanViolationCfg> plans = CAdvanceChatRoomMgr::Instance()->GetAllPlans();
    QStringList names = m_model->stringList();
    QString oldName;
    // Example: the list holds {A, B} and the manager now holds {A, C}. B is the first listed name
    // the manager lacks, so B is the old name and becomes C.
    for (const QString &name : qAsConst(names)) {
        if (!plans.contains(name)) {
            oldName = name;
            break;
        }
    }
    if (oldName.isEmpty())
        oldName = m_renamingPlan;
    const int row = names.indexOf(oldName);
    if (row >= 0)
        names[row] = newName;
    else if (!names.contains(newName))
        names.append(newName);
    m_model->setStringList(names);
    if (m_current == oldName) {
        m_current = newName;
        m_ui->labelSchemeName->setText(newName);
    }
    // The new list has no current row: the plan shown stays marked.
    const int currentRow = m_model->RowOf(m_current);
    if (currentRow >= 0)
        m_ui->userPlanListWidget->OnSetSelectedIndexSlot(m_model->index(currentRow));
    emit SgnPlanRenamed(oldName, newName);
    // The dialog closes only when it was opened for the plan that was renamed.
    if (m_renameDlg && m_renamingPlan == oldName)
        m_renameDlg->accept();
    m_renamingPlan.clear();
    m_renameInFlight = false;
    m_ui->userPlanListWidget->Refresh();
}

void CPlanColumn::askDelete(const QString &planName)
{
    const QString text
        = QStringLiteral("<p>您正在删除方案【%1】，删除成功后该方案违规记录会被同步清空，请谨慎操作。</p>")
              .arg(planName.toHtmlEscaped());
    if (CMessageBox::question(m_page, QStringLiteral("确定要删除吗？"), text) != QMessageBox::Yes)
        return;
    // The list is left as it is until the manager's answer reaches OnPlanDeleted.
    CAdvanceChatRoomMgr::Instance()->DeletePlanByPlanName(planName);
}

void CPlanColumn::OnPlanDeleted(const QString &planName)
{
    QStringList names = m_model->stringList();
    names.removeAll(planName);
    m_model->setStringList(names);
    const bool wasCurrent = planName == m_current;
    // Cleared before the signal, so SgnPlanDeleted listeners see CurrentPlan empty when the shown
    // plan went.
    if (wasCurrent)
        m_current.clear();
    emit SgnPlanDeleted(planName, wasCurrent);
    if (names.isEmpty()) {
        m_ui->stackedWidgetAdvance->setCurrentWidget(m_ui->noPlanPage);
        return;
    }
    // The top plan is chosen again even when the deleted plan was not current, so SgnPlanChosen
    // follows each deletion that leaves plans.
    Select(names.constFirst());
}

bool CPlanColumn::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the list calls its MouseIndelet; the event is still passed on unfiltered.
    if (watched == m_ui->userPlanListWidget && event->type() == QEvent::Leave)
        m_ui->userPlanListWidget->MouseIndelet();
    return QObject::eventFilter(watched, event);
}
