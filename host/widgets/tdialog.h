#ifndef CTDIALOG_H
#define CTDIALOG_H

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

// The host's dialog frame: a title bar (title and close button) above a content area, in the
// host's look. Subclasses set their form up in contentWidget():  m_ui->setupUi(contentWidget()).
// The bar can be dragged to move the dialog; Esc and the close button reject. While a dialog
// with a parent is shown modally, a dimming mask covers the parent's window, so the dialog
// stands out from the page under it.
class CTDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CTDialog(QWidget *parent = nullptr, bool hasTitleFrame = true);
    ~CTDialog() override;

    void setTitle(const QString &title);
    QString title() const;
    void setTitleFrameVisible(bool visible);
    bool isTitleFrameVisible() const;

    // Where the dialog's own widgets go; it has no layout until the subclass gives it one.
    QWidget *contentWidget() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_mask; // child of the parent's window while shown
    QPoint m_dragOffset;
    bool m_dragging = false;
};

#endif // CTDIALOG_H
