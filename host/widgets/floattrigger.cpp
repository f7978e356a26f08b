/*
 * Decides when an anchored popup opens and closes by filtering events from the anchor, the popup
 * and, while needed, the whole application. It turns them into sgnOpen and sgnClose, which the
 * popup connects to its own show and hide. The popup must call popupShown and popupHidden from its
 * show and hide events. Those calls start and stop the timers and add or remove the
 * application-wide filter that catches clicks elsewhere.
 */
#include "floattrigger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

CFloatTrigger::CFloatTrigger(QWidget *popup, QObject *parent)
    : QObject(parent)
    , m_popup(popup)
{
    m_hideTimer.setSingleShot(true);
    // The 250 ms delay gives the pointer time to cross the gap between the anchor and the popup in
    // hover mode.
    m_hideTimer.setInterval(250);
    m_autoHideTimer.setSingleShot(true);
    m_autoHideTimer.setInterval(3000);
    // When the delay ends, the popup closes only if the pointer is in neither the anchor nor the
    // popup.
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (!m_inAnchor && !m_inPopup)
            emit sgnClose();
    });
    connect(&m_autoHideTimer, &QTimer::timeout, this, &CFloatTrigger::sgnClose);
    m_popup->installEventFilter(this);
}

void CFloatTrigger::setAnchor(QWidget *anchor, int mode)
{
    // The old anchor stops feeding events, so only one anchor drives the popup. m_anchor is a
    // QPointer, so an anchor that was deleted reads as null here.
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = anchor;
    m_mode = mode;
    m_inAnchor = false;
    if (m_anchor)
        m_anchor->installEventFilter(this);
}

QWidget *CFloatTrigger::anchor() const
{
    return m_anchor;
}

int CFloatTrigger::mode() const
{
    return m_mode;
}

void CFloatTrigger::setHideDelay(int ms)
{
    m_hideTimer.setInterval(ms);
}

void CFloatTrigger::setAutoHideMs(int ms)
{
    m_autoHideTimer.setInterval(ms);
}

void CFloatTrigger::popupShown()
{
    if (m_mode == TriggerAutoHide)
        m_autoHideTimer.start();
    // The m_watchingApp flag keeps the application filter from being installed twice when
    // popupShown repeats.
    if ((m_mode == TriggerAutoHide || m_mode == TriggerClick) && !m_watchingApp) {
        qApp->installEventFilter(this);
        m_watchingApp = true;
    }
}

void CFloatTrigger::popupHidden()
{
    m_autoHideTimer.stop();
    // Stopping both timers means a pending timeout can't emit sgnClose for a popup that is already
    // hidden.
    m_hideTimer.stop();
    m_inPopup = false;
    if (m_watchingApp) {
        qApp->removeEventFilter(this);
        m_watchingApp = false;
    }
}

void CFloatTrigger::leaveSoon()
{
    // Only hover mode closes on leaving. The other modes close by click, timer or owner.
    if (m_mode == TriggerHover)
        m_hideTimer.start();
}

bool CFloatTrigger::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_anchor) {
        if (type == QEvent::Enter) {
            m_inAnchor = true;
            if (m_mode == TriggerHover) {
                m_hideTimer.stop();
                emit sgnOpen();
            }
        } else if (type == QEvent::Leave) {
            m_inAnchor = false;
            leaveSoon();
        } else if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (m_mode == TriggerHover)
                emit sgnOpen();
            else if (m_mode == TriggerClick)
                emit m_popup->isVisible() ? sgnClose() : sgnOpen();
        } else if (type == QEvent::Hide || type == QEvent::Destroy) {
            m_inAnchor = false;
            // A hidden or destroyed anchor closes the popup in every mode except manual.
            if (m_mode != TriggerManual && m_popup->isVisible())
                emit sgnClose();
        }
        // The filter never consumes events, so the anchor and popup still get all their input.
        return false;
    }
    if (watched == m_popup) {
        // Entering the popup stops the auto-hide clock too. In auto-hide mode, leaving the popup
        // does not restart it; only the next popupShown does.
        if (type == QEvent::Enter) {
            m_inPopup = true;
            m_hideTimer.stop();
            m_autoHideTimer.stop();
        } else if (type == QEvent::Leave) {
            m_inPopup = false;
            leaveSoon();
        }
        return false;
    }
    // A press anywhere outside the popup (and, in click mode, outside its anchor) closes it.
    if (m_watchingApp && type == QEvent::MouseButtonPress && m_popup->isVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow()) {
            // The press is compared in global coordinates against the popup's frame and the
            // anchor's on-screen rect.
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            const bool inPopup = m_popup->frameGeometry().contains(global);
            // A press on the visible anchor is left to the anchor branch above. This way the
            // click-mode toggle isn't undone by a close from here.
            const bool inAnchor = m_anchor && m_anchor->isVisible()
                                  && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(global);
            if (!inPopup && !inAnchor)
                emit sgnClose();
        }
    }
    return false;
}
