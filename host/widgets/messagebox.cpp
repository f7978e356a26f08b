/*
 * Builds a modal dialog that pairs a drawn round badge with wrapped message text and either one
 * confirm button or a confirm and a cancel pair. The answer starts as QMessageBox::No and is
 * changed only by the confirm button, so cancel, Esc and closing all leave No. The static helpers
 * build the box on the stack, run it with exec() and, for a question, return the answer once
 * exec() returns.
 */
#include "messagebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// A round badge: "?" in the accent colour, "!" in amber, "i" in the accent colour.
QPixmap badge(CMessageBox::Type type)
{
    // Drawn at twice the resolution and tagged with that ratio, so the pixmap is 44x44 pixels but
    // lays out as 22x22 and stays sharp on high-density screens.
    const qreal ratio = 2.0;
    QPixmap pixmap(int(22 * ratio), int(22 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(type == CMessageBox::Warning ? QColor(0xFA, 0xAD, 0x14) : QColor(0x0A, 0x5A, 0xE2));
    // A 20-pixel circle at (1,1) leaves a one-pixel transparent margin so antialiased edges are
    // not clipped.
    painter.drawEllipse(QRectF(1, 1, 20, 20));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    const QString glyph = type == CMessageBox::Question ? QStringLiteral("?")
                          : type == CMessageBox::Warning ? QStringLiteral("!")
                                                         : QStringLiteral("i");
    painter.drawText(QRectF(1, 1, 20, 20), Qt::AlignCenter, glyph);
    painter.end();
    return pixmap;
}

} // namespace

CMessageBox::CMessageBox(Type type, const QString &title, const QString &text, QWidget *parent)
    : CTDialog(parent)
    , m_type(type)
{
    setObjectName(QStringLiteral("CTDialog"));
    setTitle(title);
    setMinimumWidth(360);
    setMaximumWidth(480);

    QWidget *content = contentWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(24);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_icon = new QLabel(content);
    m_icon->setObjectName(QStringLiteral("labelIcon"));
    m_icon->setPixmap(badge(type));
    m_icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("labelText"));
    // AutoText renders the text as rich text when Qt judges it to look like markup, otherwise as
    // plain text.
    m_text->setTextFormat(Qt::AutoText);
    m_text->setWordWrap(true);
    m_text->setText(text);
    m_text->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    m_text->setMinimumWidth(260);
    // An empty text hides the label, leaving the badge and buttons only.
    m_text->setVisible(!text.isEmpty());
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_yes = new QPushButton(content);
    m_yes->setProperty("primary", true);
    m_yes->setMinimumWidth(76);
    if (type == Question) {
        m_yes->setObjectName(QStringLiteral("pbtnYes"));
        m_yes->setText(QStringLiteral("确定"));
        m_no = new QPushButton(QStringLiteral("取消"), content);
        m_no->setObjectName(QStringLiteral("pbtnNo"));
        m_no->setMinimumWidth(76);
        // Without auto-default, Enter keeps going to the confirm button even while cancel has
        // focus.
        m_no->setAutoDefault(false);
        buttons->addWidget(m_no);
        // reject() leaves m_answer at its initial No.
        connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        m_yes->setObjectName(QStringLiteral("pbtnOk"));
        m_yes->setText(QStringLiteral("确定"));
    }
    buttons->addWidget(m_yes);
    layout->addLayout(buttons);
    m_yes->setDefault(true);
    m_yes->setFocus();
    connect(m_yes, &QPushButton::clicked, this, [this] {
        // The answer is chosen by type: Yes for a question, Ok for a warning or information.
        m_answer = m_type == Question ? QMessageBox::Yes : QMessageBox::Ok;
        accept();
    });
    // Sizes the dialog to its content within the 360 to 480 pixel width limits set above.
    adjustSize();
}

CMessageBox::Type CMessageBox::type() const
{
    return m_type;
}

QString CMessageBox::text() const
{
    return m_text->text();
}

QMessageBox::StandardButton CMessageBox::answer() const
{
    return m_answer;
}

QMessageBox::StandardButton CMessageBox::question(QWidget *parent, const QString &title, const QString &text)
{
    CMessageBox box(Question, title, text, parent);
    box.exec();
    return box.answer();
}

void CMessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    CMessageBox box(Warning, title, text, parent);
    box.exec();
}

void CMessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    CMessageBox box(Information, title, text, parent);
    box.exec();
}
