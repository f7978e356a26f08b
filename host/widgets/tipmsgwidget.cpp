/*
 * Shows toast tips. A file-scope object registers Show as QKaBasic's tip presenter when the
 * library is loaded and clears the registration when it is unloaded. Show picks a visible window
 * and creates a tooltip-type label parented to it. The constructor styles the label, sizes and
 * centres it over that window, and starts a timer. The timer starts the opacity fade, and the end
 * of the fade closes the label, which deletes itself.
 */
#include "host/widgets/tipmsgwidget.h"

#include "host/qkabasic.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
void showTip(const QString &text, int type, QWidget *anchor)
{
    CTipMsgWidget::Show(text, type, anchor);
}

// Wherever the host's widgets are loaded, QKaBasic::ShowTipMsg shows its tips with them. A
// host may unload this library with the plug-in: the facade must not call into it then.
struct TipPresenterRegistration
{
    // Runs during static initialisation of the library and its destructor at unload, so the
    // presenter is set only while this code is present.
    TipPresenterRegistration() { QKaBasic::SetTipPresenter(&showTip); }
    ~TipPresenterRegistration() { QKaBasic::SetTipPresenter(nullptr); }
} g_tipPresenterRegistration;
}

CTipMsgWidget *CTipMsgWidget::Show(const QString &text, int type, QWidget *anchor)
{
    QWidget *window = anchor ? anchor->window() : QApplication::activeWindow();
    // An anchor's window, or the active window, is used only while visible; otherwise the
    // top-level windows are scanned.
    if (!window || !window->isVisible()) {
        window = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *candidate : windows) {
            // Skips tooltip and popup windows, which also skips other tips, since those are
            // tooltip windows too.
            if (candidate->isVisible() && !(candidate->windowType() == Qt::ToolTip || candidate->windowType() == Qt::Popup)) {
                window = candidate;
                break;
            }
        }
    }
    // Returns null and shows nothing when no window qualifies.
    if (!window)
        return nullptr;
    auto *tip = new CTipMsgWidget(text, type, window);
    tip->show();
    tip->raise();
    return tip;
}

CTipMsgWidget::CTipMsgWidget(const QString &text, int type, QWidget *window)
    : QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_timer(new QTimer(this))
    , m_fade(new QPropertyAnimation(this, "windowOpacity", this))
{
    setObjectName(QStringLiteral("QKaTipMsg"));
    // Pairs with the close at the end of the fade, so the tip is deleted after it fades out.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    setMaximumWidth(420);
    // type 2 marks a success, others are plain notes.
    const QString background = type == 2 ? QStringLiteral("rgba(35, 140, 80, 235)") : QStringLiteral("rgba(38, 38, 38, 230)");
    setStyleSheet(QStringLiteral("QLabel#QKaTipMsg { background: %1; color: #FFFFFF; border-radius: 4px;"
                                 " padding: 10px 20px; font-size: 14px;"
                                 " font-family: \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; }")
                      .arg(background));
    // One line while it fits; wrapped within the maximum width otherwise.
    const int oneLine = fontMetrics().horizontalAdvance(text) + 48;
    // The 48 px covers the 20 px padding on each side plus a little slack; text that is 380 px
    // wide needs 428 px, more than 420, so it wraps.
    setWordWrap(oneLine > maximumWidth());
    // Sizing comes before place, since place centres using size().
    adjustSize();
    place(window);

    m_timer->setSingleShot(true);
    // About 2.5 s at full opacity, then 0.5 s of fading, so the tip is gone about 3 s after it
    // appears.
    m_timer->start(kShowMs);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_timer, &QTimer::timeout, m_fade, [this] { m_fade->start(); });
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::close);
}

void CTipMsgWidget::place(QWidget *window)
{
    // The tip is its own top-level window, so the window's area is taken in global coordinates
    // before centring.
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect box(QPoint(0, 0), size());
    box.moveCenter(area.center());
    move(box.topLeft());
}
