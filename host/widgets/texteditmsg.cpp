/*
 * Combines a plain-text editor with a bar of two buttons below it; each button inserts its fixed
 * token at the editor's cursor. Text access and the placeholder are passed straight to the inner
 * QPlainTextEdit, and its textChanged is re-emitted as this widget's own.
 */
#include "host/widgets/texteditmsg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The tokens double as the button labels, so each label shows exactly the text it inserts.
const QString CTextEditMsg::kNickVariable = QStringLiteral("[昵称]");
const QString CTextEditMsg::kReasonVariable = QStringLiteral("[原因]");

CTextEditMsg::CTextEditMsg(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("textEditMsg"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("textEditMsgEdit"));
    layout->addWidget(m_edit, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("textEditMsgBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(8);
    m_nickButton = new QPushButton(QIcon(QStringLiteral(":/Res/var/var_editor_nick.png")), kNickVariable, bar);
    m_nickButton->setObjectName(QStringLiteral("btnInsertNick"));
    m_nickButton->setToolTip(QStringLiteral("插入群成员昵称"));
    m_reasonButton = new QPushButton(QIcon(QStringLiteral(":/Res/var/var_editor_reason.png")), kReasonVariable, bar);
    m_reasonButton->setObjectName(QStringLiteral("btnInsertReason"));
    m_reasonButton->setToolTip(QStringLiteral("插入违规原因"));
    for (QPushButton *button : {m_nickButton, m_reasonButton}) {
        button->setCursor(Qt::PointingHandCursor);
        // Without focus the buttons leave the editor's cursor where it was, so the insertion lands
        // there.
        button->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(button);
    }
    // The stretch keeps both buttons packed at the left.
    barLayout->addStretch(1);
    layout->addWidget(bar);

    connect(m_nickButton, &QPushButton::clicked, this, [this]() { InsertVariable(kNickVariable); });
    connect(m_reasonButton, &QPushButton::clicked, this, [this]() { InsertVariable(kReasonVariable); });
    // Signal-to-signal connection, so edits made through InsertVariable or setPlainText are
    // reported as well.
    connect(m_edit, &QPlainTextEdit::textChanged, this, &CTextEditMsg::textChanged);
}

QString CTextEditMsg::toPlainText() const
{
    return m_edit->toPlainText();
}

void CTextEditMsg::setPlainText(const QString &text)
{
    m_edit->setPlainText(text);
}

void CTextEditMsg::clear()
{
    m_edit->clear();
}

void CTextEditMsg::setPlaceholderText(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

void CTextEditMsg::InsertVariable(const QString &variable)
{
    m_edit->insertPlainText(variable);
    // Gives the focus back to the editor so typing continues right after the inserted token.
    m_edit->setFocus();
}
