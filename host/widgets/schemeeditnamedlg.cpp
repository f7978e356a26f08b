/*
 * Edits a plan name in a single field, with an error line under it and cancel and confirm buttons.
 * Init loads the id and current name; SetExistingNames and SetRefuseTexts must be called before
 * confirming for the checks and messages to apply. Confirming validates the trimmed text and emits
 * sgnNameChanged without closing, and any user edit clears the error shown.
 */
#include "schemeeditnamedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

CSchemeEditNameDlg::CSchemeEditNameDlg(QWidget *parent)
    : CTDialog(parent)
    , m_emptyText(QStringLiteral("方案名称不能为空。"))
    , m_unchangedText(QStringLiteral("方案名称未修改。"))
    , m_existingText(QStringLiteral("方案名称已存在。"))
{
    setTitle(QStringLiteral("修改方案名"));
    setFixedWidth(400);
    QWidget *content = contentWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("方案名称"), content);
    label->setObjectName(QStringLiteral("labelName"));
    label->setStyleSheet(QStringLiteral("color: #666666;"));
    m_edit = new QLineEdit(content);
    m_edit->setObjectName(QStringLiteral("lineEditName"));
    m_edit->setFixedHeight(34);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #E5E5E5; border-radius: 2px; padding: 0 8px; }"
                                         "QLineEdit:focus { border-color: #0A5AE2; }"));
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("labelError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #F5222D; font-size: 12px;"));
    m_error->setFixedHeight(18);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    layout->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), content);
    m_cancel->setObjectName(QStringLiteral("pbtnCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setMinimumWidth(76);
    m_ok = new QPushButton(QStringLiteral("确定"), content);
    m_ok->setObjectName(QStringLiteral("pbtnOk"));
    m_ok->setProperty("primary", true);
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(76);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &CSchemeEditNameDlg::OnOkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only for user edits, so the setText in Init does not clear the error; Init
    // clears it itself.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_error->clear(); });
}

void CSchemeEditNameDlg::Init(int maxLength, int id, const QString &name)
{
    m_id = id;
    m_oldName = name;
    // The limit is set before the text, so a longer name is cut by setText and then differs from
    // OldName().
    m_edit->setMaxLength(maxLength);
    m_edit->setText(name);
    m_edit->selectAll();
    m_edit->setFocus();
    // Clears any error left from an earlier use of the same dialog.
    m_error->clear();
}

void CSchemeEditNameDlg::SetExistingNames(const QStringList &names)
{
    m_existing = names;
}

void CSchemeEditNameDlg::SetRefuseTexts(const QString &empty, const QString &unchanged, const QString &existing)
{
    m_emptyText = empty;
    m_unchangedText = unchanged;
    m_existingText = existing;
}

QString CSchemeEditNameDlg::Name() const
{
    return m_edit->text().trimmed();
}

QString CSchemeEditNameDlg::OldName() const
{
    return m_oldName;
}

int CSchemeEditNameDlg::Id() const
{
    return m_id;
}

QString CSchemeEditNameDlg::ErrorText() const
{
    return m_error->text();
}

void CSchemeEditNameDlg::OnOkClicked()
{
    // The checks run in order and stop at the first hit; a name that is unchanged and also in the
    // existing list gets the unchanged text. Matches are exact and case-sensitive on the trimmed
    // text, so " A " against an old name "A" counts as unchanged.
    const QString name = Name();
    if (name.isEmpty())
        return showError(m_emptyText);
    if (name == m_oldName)
        return showError(m_unchangedText);
    if (m_existing.contains(name))
        return showError(m_existingText);
    m_error->clear();
    // The dialog stays open; the owner accepts it after the rename succeeds.
    emit sgnNameChanged(m_id, name, m_oldName);
}

void CSchemeEditNameDlg::showError(const QString &text)
{
    m_error->setText(text);
    // Focus returns to the field so the operator can correct the name at once.
    m_edit->setFocus();
}
