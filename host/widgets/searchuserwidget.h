#ifndef CSEARCHUSERWIDGET_H
#define CSEARCHUSERWIDGET_H

#include <QWidget>

class CFloatFrame;
class CSingleSelectFrame;
class QAction;
class QLineEdit;

// Member search: a type field (read-only; its list floats under it, and a clear mark empties
// it) beside a text field. Defaults: type field 130 px, text field 220 px, 350 × 32 in all;
// the type list floats at position 8 (below, left-aligned), trigger mode 1 (hover or click).
class CSearchUserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CSearchUserWidget(QWidget *parent = nullptr);

    void AddType(const QString &name, int type);
    void SetTypeFieldWidth(int width);
    void SetTextFieldWidth(int width);
    void SetTypePlaceholder(const QString &text);
    void SetTextPlaceholder(const QString &text);
    void SetTextFieldRadius(int radius);
    void SetTypeListFloat(int floatPosition, int triggerMode);

    // Shows `name` in the type field (the owner does it when a type was chosen).
    void SetTypeText(const QString &name);
    QString TypeText() const;
    // Empties the type field and the list's choice, without a signal.
    void ClearType();
    QString Text() const;
    void SetText(const QString &text);

    QLineEdit *TypeField() const;
    QLineEdit *TextField() const;
    CSingleSelectFrame *TypeList() const;
    CFloatFrame *TypeFloatFrame() const;

signals:
    void sgnSearchTextChanged(const QString &text);
    void sgnTypeClicked(int type, const QString &name);
    void sgnTypeCleared();

private:
    void updateTypeAction();
    void applyStyle();

    QLineEdit *m_type;
    QLineEdit *m_text;
    QAction *m_typeAction;
    CFloatFrame *m_float;
    CSingleSelectFrame *m_list;
    int m_radius = 1;
};

#endif // CSEARCHUSERWIDGET_H
