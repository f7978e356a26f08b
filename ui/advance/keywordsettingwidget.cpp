/*
 * Edits one keyword list through a keyword edit and keeps a copy of its list in m_keywords,
 * together with the keywords removed since the last load. Imports read a file with CKeywordFile,
 * merge it into the list, push the result into the edit and emit it for saving. Exports write the
 * list and emit a rich-text message with a file link. updateExport keeps the export button, the
 * count label and sgnExportEnabled in step after every change. The folder last used for import or
 * export is kept as a property of the application object, so every instance of this widget starts
 * its dialogs there.
 */
#include "ui/advance/keywordsettingwidget.h"

#include "ui_keywordsettingwidget.h"

#include "advance/advancechatroommgr.h"
#include "host/qkabasic.h"
#include "ui/advance/keywordfile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Application-wide property name under which the last import or export folder is kept.
const char kExportPathProperty[] = "export_path";
// JSON is listed first, so it is the dialogs' initial filter.
const QString kFilters = QStringLiteral("json文件(*.json);;文本文件 (*.txt)");
} // namespace

CKeywordSettingWidget::CKeywordSettingWidget(QWidget *parent) : QWidget(parent), m_ui(new Ui::CKeywordSettingWidget)
{
    m_ui->setupUi(this);
    m_ui->frameKeyArea->setFrameShape(QFrame::NoFrame);
    // Stays disabled until updateExport finds at least one keyword.
    m_ui->btn_export->setEnabled(false);
    m_ui->keywordEdit->SetMaxCount(CAdvanceChatRoomMgr::GetMaxKeywordCount());
    m_ui->keywordEdit->SetMaxBytes(CAdvanceChatRoomMgr::GetMaxKeywordBytes());
    // The limit is in bytes of UTF-8, where a Chinese character takes three.
    m_ui->keywordEdit->SetPlaceholderText(QStringLiteral("输入关键词后按回车添加，每个最长%1字节（汉字占3字节）")
                                              .arg(CAdvanceChatRoomMgr::GetMaxKeywordBytes()));
    m_ui->pBChangeType->setFlat(true);
    m_ui->pBChangeType->setCursor(Qt::PointingHandCursor);
    m_ui->pBChangeType->setProperty("linkButton", true);
    m_ui->labelCount->setProperty("hint", true);
    connect(m_ui->btn_import, &QPushButton::clicked, this, &CKeywordSettingWidget::onImport);
    connect(m_ui->btn_export, &QPushButton::clicked, this, &CKeywordSettingWidget::onExport);
    connect(m_ui->pBChangeType, &QPushButton::clicked, this, &CKeywordSettingWidget::OnChangeTypeClicked);
    connect(m_ui->keywordEdit, &CKeywordEdit::sgnKeywordsChanged, this, &CKeywordSettingWidget::onKeywordsChanged);
    connect(m_ui->keywordEdit, &CKeywordEdit::sgnNewKeyword, this, &CKeywordSettingWidget::onNewKeyword);
    connect(m_ui->keywordEdit, &CKeywordEdit::sgnEditTypeChanged, this, &CKeywordSettingWidget::OnEditTypeChanged);
    // Sets the count label, for example "已添加0/N" with N the manager's maximum, before any list is
    // loaded.
    updateExport();
}

CKeywordSettingWidget::~CKeywordSettingWidget()
{
    delete m_ui;
}

void CKeywordSettingWidget::SetType(int type)
{
    // Any value other than NicknameKeywords falls back to message keywords; for example, 5 gives
    // MessageKeywords.
    m_type = type == NicknameKeywords ? NicknameKeywords : MessageKeywords;
}

void CKeywordSettingWidget::SetKeywords(int type, const QString &text)
{
    SetType(type);
    // Loading starts a new removal history, so keywords removed from an earlier list are not
    // reported with this one.
    m_deleted.clear();
    if (text.isEmpty())
        QKaBasic::LogDebug(QStringLiteral("current strKeyword is null."));
    // This split only drops empty lines. Rejoining and passing the result through SplitLines
    // applies the edit's own line rules, so CR line ends give separate keywords.
    QStringList keywords = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Lists stored with CR line ends (readers split on CR and LF alike) load the same way.
    keywords = CKeywordEdit::SplitLines(keywords.join(QLatin1Char('\n')));
    setList(keywords);
}

QString CKeywordSettingWidget::Keywords()
{
    // Must run before the join so that text still in the input is part of the result.
    m_ui->keywordEdit->CommitPendingInput();
    return m_keywords.join(QLatin1Char('\n'));
}

void CKeywordSettingWidget::SetImportExportVisible(bool visible)
{
    m_ui->btn_import->setVisible(visible);
    m_ui->btn_export->setVisible(visible);
}

bool CKeywordSettingWidget::CanExport() const
{
    return !m_keywords.isEmpty();
}

QString CKeywordSettingWidget::ExportTitle() const
{
    return m_type == MessageKeywords ? QStringLiteral("导出消息关键词") : QStringLiteral("导出昵称关键词");
}

QString CKeywordSettingWidget::ImportTitle() const
{
    return m_type == MessageKeywords ? QStringLiteral("踢人消息关键词") : QStringLiteral("踢人昵称关键词");
}

void CKeywordSettingWidget::onExport()
{
    m_ui->keywordEdit->CommitPendingInput();
    // Proposes a .json file named after the list's kind, placed in the remembered or Documents
    // folder.
    const QString proposed = m_type == MessageKeywords ? QStringLiteral("踢人消息关键词.json")
                                                       : QStringLiteral("踢人昵称关键词.json");
    QFileDialog dialog(this, ExportTitle(), QDir(startFolder()).filePath(proposed), kFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets .json, which makes Write choose JSON.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    // Cancelling, or accepting with no file, changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first().trimmed();
    if (path.isEmpty())
        return;
    ExportTo(path);
}

bool CKeywordSettingWidget::ExportTo(const QString &path)
{
    QString error;
    // On failure the detailed error goes only to the log; the operator sees the file name, and the
    // folder is not remembered.
    if (!CKeywordFile::Write(path, m_keywords, &error)) {
        QKaBasic::LogError(QStringLiteral("CKeywordSettingWidget::ExportTo:%1").arg(error));
        QKaBasic::ShowTipMsg(QStringLiteral("导出失败，无法写入文件“%1”").arg(QFileInfo(path).fileName()), 1, this);
        return false;
    }
    rememberFolder(path);
    const QString title = ExportTitle();
    // Built from the absolute path and fully encoded, so spaces and non-ASCII characters survive
    // in the href.
    const QString link = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString text = QStringLiteral("%1已保存到 <a href='%2'>%3</a>")
                             .arg(title, link.toHtmlEscaped(), QDir::toNativeSeparators(path).toHtmlEscaped());
    emit sgnExportDone(QStringLiteral("%1导出完成").arg(title), text);
    return true;
}

void CKeywordSettingWidget::onImport()
{
    QFileDialog dialog(this, ImportTitle(), startFolder(), kFilters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first().trimmed();
    if (!path.isEmpty())
        ImportFrom(path);
}

bool CKeywordSettingWidget::ImportFrom(const QString &path)
{
    QStringList entries;
    QString error;
    // Read's error text is already written for the operator and is shown unchanged. The list stays
    // as it was, and the folder is not remembered.
    if (!CKeywordFile::Read(path, &entries, &error)) {
        QKaBasic::ShowTipMsg(error, 1, this);
        return false;
    }
    rememberFolder(path);
    // Committing first puts any typed keyword into the existing list, so a copy of it in the file
    // counts as a repeat.
    m_ui->keywordEdit->CommitPendingInput();
    const int maxCount = CAdvanceChatRoomMgr::GetMaxKeywordCount();
    const int maxBytes = CAdvanceChatRoomMgr::GetMaxKeywordBytes();
    const CKeywordFile::Merge merge = CKeywordFile::MergeInto(m_keywords, entries, maxCount, maxBytes);
    // The list is only replaced and emitted for saving when something was added. An import made
    // only of repeats changes and saves nothing.
    if (merge.added > 0) {
        setList(merge.keywords);
        emit sgnSaveTypeAndKeyWords(m_type, m_keywords.join(QLatin1Char('\n')));
    }
    // The tip is shown even when nothing was added, for example when every entry was too long.
    const QString tip = CKeywordFile::ImportTip(merge, ImportTitle(), maxCount, maxBytes);
    if (!tip.isEmpty())
        QKaBasic::ShowTipMsg(tip, 1, this);
    return true;
}

void CKeywordSettingWidget::onKeywordsChanged()
{
    const QStringList now = m_ui->keywordEdit->Keywords();
    // Records each keyword present before but missing now, once. Example: old [a, b, c], now [a,
    // c] appends b.
    const QSet<QString> kept(now.cbegin(), now.cend());
    for (const QString &old : qAsConst(m_keywords)) {
        if (!kept.contains(old) && !m_deleted.contains(old))
            m_deleted.append(old);
    }
    m_keywords = now;
    updateExport();
}

void CKeywordSettingWidget::onNewKeyword(const QString &strText)
{
    // A keyword not yet in the list is left to the edit. A duplicate is refused by the edit, and
    // the operator gets a tip naming it.
    if (!m_keywords.contains(strText))
        return;
    m_ui->keywordEdit->RefuseNewKeyword();
    const QString tip = m_type == MessageKeywords ? QStringLiteral("消息关键字“%1”已存在").arg(strText)
                                                  : QStringLiteral("昵称关键字“%1”已存在").arg(strText);
    QKaBasic::ShowTipMsg(tip, 1, this);
}

void CKeywordSettingWidget::OnChangeTypeClicked()
{
    const int next = m_ui->keywordEdit->EditType() == CKeywordEdit::TagMode ? CKeywordEdit::TextMode
                                                                            : CKeywordEdit::TagMode;
    // The button text is updated directly after switching instead of waiting for the edit's
    // signal.
    m_ui->keywordEdit->SetEditType(next);
    OnEditTypeChanged(next);
}

void CKeywordSettingWidget::OnEditTypeChanged(int nType)
{
    // The label offers the mode the edit is not in.
    m_ui->pBChangeType->setText(nType == CKeywordEdit::TextMode ? QStringLiteral("切换到标签模式")
                                                                : QStringLiteral("切换到文本模式"));
}

void CKeywordSettingWidget::setList(const QStringList &keywords)
{
    m_ui->keywordEdit->SetKeywords(keywords);
    // Read back from the edit rather than copied from the argument, so m_keywords holds exactly
    // what the edit kept.
    m_keywords = m_ui->keywordEdit->Keywords();
    updateExport();
}

void CKeywordSettingWidget::updateExport()
{
    const bool enabled = !m_keywords.isEmpty();
    m_ui->btn_export->setEnabled(enabled);
    m_ui->labelCount->setText(
        QStringLiteral("已添加%1/%2个").arg(m_keywords.size()).arg(CAdvanceChatRoomMgr::GetMaxKeywordCount()));
    // Emitted on every update, even when the value did not change; CKickerRuleCfg uses it to set
    // its own export buttons.
    emit sgnExportEnabled(enabled);
}

QString CKeywordSettingWidget::startFolder()
{
    // Without an application object, or with nothing stored yet, dialogs open in the Documents
    // folder.
    const QString stored = qApp ? qApp->property(kExportPathProperty).toString() : QString();
    return stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : stored;
}

void CKeywordSettingWidget::rememberFolder(const QString &path)
{
    // Stores the file's folder, not the file itself.
    if (qApp)
        qApp->setProperty(kExportPathProperty, QFileInfo(path).absolutePath());
}
