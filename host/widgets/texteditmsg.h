#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// Editor of a text the host sends to a room, with buttons that insert the variables the host
// replaces when sending: "[昵称]" (the member's name) and "[原因]" (the reason). Plain text
// only: pasted formatting is dropped.
class CTextEditMsg : public QWidget
{
    Q_OBJECT
public:
    static const QString kNickVariable;
    static const QString kReasonVariable;

    explicit CTextEditMsg(QWidget *parent = nullptr);

    QString toPlainText() const;
    void setPlainText(const QString &text);
    void clear();
    void setPlaceholderText(const QString &text);
    // Inserts the text at the cursor and gives the editor the focus.
    void InsertVariable(const QString &variable);
    QPlainTextEdit *TextEdit() const { return m_edit; }

signals:
    void textChanged();

private:
    QPlainTextEdit *m_edit = nullptr;
    QPushButton *m_nickButton = nullptr;
    QPushButton *m_reasonButton = nullptr;
};
