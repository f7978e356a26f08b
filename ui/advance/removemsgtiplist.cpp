/*
 * Hosts the popup's table of one member's violations. The widget builds its form, puts its own
 * CRemoveMsgTipListModel behind the table and styles it, and SetRecords hands records straight to
 * that model.
 */
#include "ui/advance/removemsgtiplist.h"
#include "ui_removemsgtiplist.h"

#include "ui/advance/removemsgtiplistmodel.h"

#include <QHeaderView>

CRemoveMsgTipList::CRemoveMsgTipList(QWidget *parent)
    : QWidget(parent), m_ui(new Ui::CRemoveMsgTipList), m_model(new CRemoveMsgTipListModel(this))
{
    m_ui->setupUi(this);
    QTableView *table = m_ui->removeTableView;
    // The model goes in before the column widths are set, since a header ignores widths for
    // sections it does not have yet.
    table->setModel(m_model);
    table->setMouseTracking(true);
    table->verticalHeader()->setDefaultSectionSize(30); // three rows fit the popup's 140 pixels
    QHeaderView *header = table->horizontalHeader();
    header->setFixedHeight(32);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStyleSheet(QStringLiteral(
        "QHeaderView::section{color:#222333;padding-left:12px;border:0px solid #E3E3E3;background-color:#F1F3F5;}"));
    table->setStyleSheet(QStringLiteral("QTableView{background:#FFFFFF;color:#333333;font-size:14px;}"
                                        "QTableView::item{padding-left:12px;border:none;}"
                                        "QTableView::item:selected{background:#E7F3FF;color:#333333;}"));
    // The three widths add up to 505 pixels.
    table->setColumnWidth(CRemoveMsgTipListModel::ColNumber, 50);
    table->setColumnWidth(CRemoveMsgTipListModel::ColTime, 160);
    table->setColumnWidth(CRemoveMsgTipListModel::ColContent, 295);
}

CRemoveMsgTipList::~CRemoveMsgTipList()
{
    // Only the form needs deleting here; the model has this widget as its QObject parent.
    delete m_ui;
}

void CRemoveMsgTipList::SetRecords(const QList<ViolationRecord> &records)
{
    m_model->SetRecords(records);
}

QTableView *CRemoveMsgTipList::TableView() const
{
    return m_ui->removeTableView;
}
