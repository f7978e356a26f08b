#ifndef CFLOATTRIGGER_H
#define CFLOATTRIGGER_H

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// When a popup anchored to a widget opens and closes, shared by CFloatFrame and ArrowWidget.
// Trigger modes: 0 manual (the owner shows and hides it); 1 hover (entering the anchor opens
// it, leaving both anchor and popup closes it after a short delay; a click on the anchor opens
// it too); 2 manual with auto-hide (closes by itself after a few seconds or on a click
// elsewhere); 3 click (a click on the anchor toggles it).
class CFloatTrigger : public QObject
{
    Q_OBJECT
public:
    enum TriggerMode { TriggerManual = 0, TriggerHover = 1, TriggerAutoHide = 2, TriggerClick = 3 };

    CFloatTrigger(QWidget *popup, QObject *parent);

    void setAnchor(QWidget *anchor, int mode);
    QWidget *anchor() const;
    int mode() const;
    void setHideDelay(int ms);
    void setAutoHideMs(int ms);

    // The popup was shown: starts the auto-hide clock and watches for clicks elsewhere.
    void popupShown();
    void popupHidden();

signals:
    void sgnOpen();
    void sgnClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void leaveSoon();

    QWidget *m_popup;
    QPointer<QWidget> m_anchor;
    int m_mode = TriggerManual;
    bool m_inAnchor = false;
    bool m_inPopup = false;
    bool m_watchingApp = false;
    QTimer m_hideTimer;
    QTimer m_autoHideTimer;
};

#endif // CFLOATTRIGGER_H
