#ifndef CMESSAGEBOX_H
#define CMESSAGEBOX_H

#include "tdialog.h"

#include <QMessageBox>

class QLabel;
class QPushButton;

// The host's message box. A question offers Yes ("确定") and No ("取消"); only Yes proceeds.
// Enter presses the default button (Yes, or OK), Esc and the title's close button answer No.
// The text may be rich text (callers' "<p>…</p>" texts): names put into it must be escaped
// with QString::toHtmlEscaped(). The title is plain text.
class CMessageBox : public CTDialog
{
    Q_OBJECT
public:
    enum Type { Question, Warning, Information };

    CMessageBox(Type type, const QString &title, const QString &text, QWidget *parent = nullptr);

    Type type() const;
    QString text() const;
    // The button pressed: QMessageBox::Yes (question), QMessageBox::Ok (warning, information)
    // or QMessageBox::No (No, Esc, close).
    QMessageBox::StandardButton answer() const;

    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);

private:
    Type m_type;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
    QMessageBox::StandardButton m_answer = QMessageBox::No;
};

#endif // CMESSAGEBOX_H
