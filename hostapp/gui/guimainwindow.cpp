/*
 * Builds the main window from its designer form around a session. The plug-in's own page sits on
 * the left; the chat pane and the journal table are stacked on the right, and the status bar shows
 * the account, the server and the data folder. The journal table follows the session's journal
 * model and updates its count on inserts and resets. The destructor detaches the plug-in page, so
 * tearing the window down leaves the page to the plug-in.
 */
#include "hostapp/gui/guimainwindow.h"
#include "ui_guimainwindow.h"

#include "host/sim/simplatform.h"
#include "hostapp/gui/guichatpane.h"
#include "hostapp/gui/guijournalmodel.h"
#include "hostapp/gui/guisession.h"

#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>

namespace {
// Starting splitter sizes in pixels; the stretch factors set later decide how space beyond them is
// shared.
constexpr int kPluginWidth = 1210;
constexpr int kSideWidth = 640;
constexpr int kChatHeight = 590;
constexpr int kJournalHeight = 250;
constexpr int kNoteMs = 8000;

// Rules are matched by object name, so renaming a widget in the designer form drops its styling.
const char *const kWindowStyle = R"(
QMainWindow, #centralWidget { background: #FFFFFF; }
#labelPluginTitle { background: #FFFFFF; color: #1A1A1A; font-size: 15px; font-weight: bold; padding: 10px 16px;
                    border-bottom: 1px solid #E5E5E5; }
#widgetJournal { background: #FFFFFF; }
#labelJournalTitle { font-size: 15px; font-weight: bold; color: #1A1A1A; }
#labelJournalCount { color: #999999; font-size: 12px; }
#tableJournal { border: none; border-top: 1px solid #E5E5E5; font-size: 12px; gridline-color: #F0F0F0;
                alternate-background-color: #FAFAFA; }
QHeaderView::section { background: #F7F8FA; border: none; border-bottom: 1px solid #E5E5E5; padding: 4px 8px;
                       color: #666666; font-size: 12px; }
QSplitter::handle { background: #E5E5E5; }
QStatusBar { background: #F7F8FA; border-top: 1px solid #E5E5E5; color: #666666; font-size: 12px; }
QStatusBar QLabel { color: #666666; padding: 0 10px; font-size: 12px; }
)";
}

CGuiMainWindow::CGuiMainWindow(CGuiSession *session, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(new Ui::CGuiMainWindow)
    , m_session(session)
{
    m_ui->setupUi(this);
    // Both sheets are set on the window, so the chat pane's rules reach its widgets from there.
    setStyleSheet(QString::fromUtf8(kWindowStyle) + CGuiChatPane::StyleSheet());
    QFont font = this->font();
    // Families are tried in order, so CJK text gets a font that can show it.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("sans-serif")});
    setFont(font);
    const QKaUserInfo account = session->Platform()->account();
    // The title falls back to the account id when the nickname is empty.
    setWindowTitle(QStringLiteral("qka-host — 自动踢人 — %1").arg(account.NickName().isEmpty() ? account.WxId() : account.NickName()));
    m_ui->labelPluginTitle->setText(QStringLiteral("插件页面 · 自动踢人"));

    m_pluginPage = session->PluginPage();
    // The session may supply no page; the plug-in area then stays empty.
    if (m_pluginPage) {
        m_pluginPage->setMinimumSize(640, 480);
        m_ui->layoutPluginArea->addWidget(m_pluginPage, 1);
        m_pluginPage->show();
    }

    m_chatPane = new CGuiChatPane(session->Platform(), session->ChatLog(), m_ui->widgetChatArea);
    m_ui->layoutChatArea->addWidget(m_chatPane);

    QTableView *table = m_ui->tableJournal;
    table->setModel(session->JournalModel());
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(24);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setColumnWidth(CGuiJournalModel::ColumnTime, 72);
    table->setColumnWidth(CGuiJournalModel::ColumnOp, 150);
    table->setTextElideMode(Qt::ElideRight);
    // Each insertion scrolls to the newest entry and updates the count; a reset, as from Load,
    // only updates the count.
    connect(session->JournalModel(), &QAbstractItemModel::rowsInserted, this, [this, table] {
        table->scrollToBottom();
        refreshJournalCount();
    });
    connect(session->JournalModel(), &QAbstractItemModel::modelReset, this, &CGuiMainWindow::refreshJournalCount);
    // Covers rows loaded before the window existed, which sent no signal this window could
    // receive.
    refreshJournalCount();
    table->scrollToBottom();

    // The two main panes share extra width equally; on the side, the chat gets three parts of
    // extra height for each part the journal gets.
    m_ui->splitterMain->setStretchFactor(0, 1);
    m_ui->splitterMain->setStretchFactor(1, 1);
    m_ui->splitterMain->setSizes({kPluginWidth, kSideWidth});
    m_ui->splitterSide->setStretchFactor(0, 3);
    m_ui->splitterSide->setStretchFactor(1, 1);
    m_ui->splitterSide->setSizes({kChatHeight, kJournalHeight});

    m_statusAccount = new QLabel(QStringLiteral("账号：%1（%2）").arg(account.NickName(), account.WxId()), this);
    m_statusServer = new QLabel(QStringLiteral("服务器：%1").arg(session->ServerDescription()), this);
    m_statusData = new QLabel(QStringLiteral("数据目录：%1").arg(session->DataPath()), this);
    // Plain text, so names or paths containing markup characters are shown as they are.
    for (QLabel *label : {m_statusAccount, m_statusServer, m_statusData})
        label->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(m_statusAccount);
    statusBar()->addPermanentWidget(m_statusServer);
    // Stretch 1 lets the data path label take the rest of the bar's width.
    statusBar()->addPermanentWidget(m_statusData, 1);
    connect(session, &CGuiSession::SgnNote, this, &CGuiMainWindow::ShowNote);
    resize(1850, 960);
}

CGuiMainWindow::~CGuiMainWindow()
{
    if (m_pluginPage) {
        m_pluginPage->hide();
        // Unparented before m_ui is deleted and the base destructor runs, so Qt's deletion of
        // child widgets skips the page; it is hidden first so it never shows as a window of its
        // own.
        m_pluginPage->setParent(nullptr);
    }
    delete m_ui;
}

QWidget *CGuiMainWindow::JournalPane() const
{
    return m_ui->widgetJournal;
}

void CGuiMainWindow::ShowNote(const QString &text)
{
    // The note clears after 8 seconds, or sooner when another note replaces it.
    statusBar()->showMessage(text, kNoteMs);
}

void CGuiMainWindow::refreshJournalCount()
{
    m_ui->labelJournalCount->setText(QStringLiteral("%1 条").arg(m_session->JournalModel()->rowCount()));
}
