/*
 * Takes the screenshot series. Four host widgets are grabbed directly; then each Shot is brought
 * up by its open steps, found by name, grabbed and put away. Steps are simulated clicks, invokes
 * and mouse events, and settle spins a nested event loop after each one so the pages can react.
 * shoot relies on a polling timer because a modal dialog opened by a click blocks inside that
 * click. The timer keeps firing in the dialog's own loop, saves the picture and rejects the
 * dialog, which lets the click return. find searches the main window first, then every other
 * top-level window.
 */
#include "hostapp/gui/guiscreenshots.h"

#include "hostapp/gui/guichatpane.h"
#include "hostapp/gui/guimainwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace {
// The pause after each step and before each grab.
constexpr int kSettleMs = 250;
// Records stored while the scenario played are tinted as new for five seconds; the pictures show
// the table at rest.
constexpr int kFreshRowsMs = 5300;
// How long a target may take to appear, polled every 30 ms.
constexpr int kFindTimeoutMs = 3000;
constexpr int kPollMs = 30;

// A Click step carries no method and arg 0.
CGuiScreenshots::Step click(const QString &object)
{
    return {CGuiScreenshots::Step::Click, object, QString(), 0};
}

CGuiScreenshots::Step hover(const QString &view, int column)
{
    CGuiScreenshots::Step step{CGuiScreenshots::Step::Hover, view, QString(), 0};
    step.column = column;
    return step;
}

// A ClickArea step asks the view's delegate for AreaRectInView(area, index) to learn where to
// press.
CGuiScreenshots::Step clickArea(const QString &view, int area, int column)
{
    CGuiScreenshots::Step step{CGuiScreenshots::Step::ClickArea, view, QStringLiteral("AreaRectInView"), area};
    step.column = column;
    return step;
}

// Either the object name or the class name matches, so a Shot may name a page by its class.
bool matches(const QWidget *w, const QString &name)
{
    return w->objectName() == name || QLatin1String(w->metaObject()->className()) == name;
}

// Samples every third pixel in each direction and calls the image blank when all samples equal the
// top-left pixel; a 100 by 100 image gives 34 by 34 = 1156 samples.
bool isBlank(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}
}

CGuiScreenshots::CGuiScreenshots(CGuiMainWindow *window, const QString &dir)
    : m_window(window)
    , m_dir(dir)
{
}

// Later pages join this table as they come: open steps name the buttons the operator uses.
QList<CGuiScreenshots::Shot> CGuiScreenshots::PluginShots()
{
    QList<Shot> shots;
    shots.append({QStringLiteral("plan_list"), QStringLiteral("CAdvanceModeWidget"), {}, {}});
    const QString modes[] = {QStringLiteral("kick"), QStringLiteral("kick_notice"), QStringLiteral("warn_then_kick"),
                             QStringLiteral("warn_only"), QStringLiteral("record_only")};
    // i runs from 0 to 4 while the buttons are numbered from 1: "kick" opens modeButton1, and
    // "record_only" opens modeButton5.
    for (int i = 0; i < 5; ++i) {
        shots.append({QStringLiteral("rule_editor_%1").arg(modes[i]), QStringLiteral("CPlanRuleCfg"),
                      {click(QStringLiteral("pbtnRuleSet")), click(QStringLiteral("modeButton%1").arg(i + 1))},
                      {click(QStringLiteral("pbtnClose"))}});
    }
    shots.append({QStringLiteral("room_assignment"), QStringLiteral("CSetRoomWidget"), {click(QStringLiteral("pbtnAddRoom2"))}, {}});
    shots.append({QStringLiteral("statistics"), QStringLiteral("CStatsPage"), {click(QStringLiteral("pbtnStats"))},
                  {click(QStringLiteral("pbtnStatsBack"))}});
    // Record table parts by the delegate's areas: 3 the invitation link (actions column 5);
    // column 3 holds the violation count.
    const QString table = QStringLiteral("removeMemberRecordTable");
    shots.append({QStringLiteral("records"), QStringLiteral("CAdvanceModeWidget"), {click(QStringLiteral("pbtnAllRoom"))}, {}});
    // Hovers row 0 of column 3, the violation count.
    shots.append({QStringLiteral("record_detail_popup"), QStringLiteral("detailPopup"), {hover(table, 3)}, {}});
    // Presses delegate area 3 in the actions column, 5.
    shots.append({QStringLiteral("invite_dialog"), QStringLiteral("CDlgInviteRelation"), {clickArea(table, 3, 5)}, {}});
    shots.append({QStringLiteral("batch_kick_dialog"), QStringLiteral("CTipMsgDlg"),
                  {click(QStringLiteral("pbtnBatchOperate")), click(QStringLiteral("cboxSelectAll")), click(QStringLiteral("pBBatchOut"))},
                  {click(QStringLiteral("pbtnBatchOperate"))}});
    shots.append({QStringLiteral("global_settings"), QStringLiteral("CGlobalSettingPage"), {click(QStringLiteral("pBGlobalCfg"))}, {}});
    return shots;
}

int CGuiScreenshots::Run(QStringList *notes)
{
    // Creates the folder and its parents; if that fails, each picture then fails with a write
    // error.
    QDir().mkpath(m_dir);
    // Waits 5.3 s first, so rows tinted as new during the scenario are back at rest.
    settle(kFreshRowsMs);
    int written = 0;
    QString error;
    const QList<QPair<QString, QWidget *>> own{{QStringLiteral("main_window"), m_window},
                                               {QStringLiteral("chat_pane"), m_window->ChatPane()},
                                               {QStringLiteral("journal_pane"), m_window->JournalPane()},
                                               {QStringLiteral("main_page"), m_window->PluginPage()}};
    // A missing pane is noted as "not there"; a blank or unwritten one is noted with Save's error.
    for (const auto &entry : own) {
        if (entry.second && Save(entry.second, entry.first, &error))
            ++written;
        else
            notes->append(QStringLiteral("%1: %2").arg(entry.first, entry.second ? error : QStringLiteral("not there")));
    }
    // The host's own dialogs go through the same path as the plug-in's modal ones.
    const QList<Shot> hostShots{{QStringLiteral("new_room_dialog"), QStringLiteral("CGuiNewRoomDlg"), {click(QStringLiteral("pbtnNewRoom"))}, {}},
                                {QStringLiteral("add_member_dialog"), QStringLiteral("CGuiAddMemberDlg"), {click(QStringLiteral("pbtnAddMember"))}, {}}};
    // Host dialogs come before the plug-in's shots; a skipped shot only adds a note, and the
    // series goes on.
    for (const Shot &shot : hostShots + PluginShots()) {
        QString note;
        if (shoot(shot, &note))
            ++written;
        else
            notes->append(QStringLiteral("%1 skipped: %2").arg(shot.name, note));
    }
    return written;
}

bool CGuiScreenshots::Save(QWidget *widget, const QString &name, QString *error) const
{
    const QPixmap pixmap = widget->grab();
    // A single-coloured grab is refused rather than written.
    if (isBlank(pixmap.toImage())) {
        *error = QStringLiteral("the picture came out blank");
        return false;
    }
    const QString path = QDir(m_dir).filePath(name + QStringLiteral(".png"));
    if (!pixmap.save(path, "PNG")) {
        *error = QStringLiteral("could not write %1").arg(path);
        return false;
    }
    return true;
}

bool CGuiScreenshots::shoot(const Shot &shot, QString *note)
{
    // A modal dialog runs its own loop inside the click: the picture is taken from a timer
    // that runs in that loop, and the dialog is put away there too.
    bool done = false;
    bool saved = false;
    bool opened = false; // every open step has run (a modal one runs this timer from inside)
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the open steps have returned, the timer acts only while a modal widget is up, that
        // is, while a click is blocked inside a dialog's loop.
        if (!opened && !QApplication::activeModalWidget())
            return;
        QWidget *target = find(shot.target, true);
        // Gives up after 3 s without the target. waited restarts once the open steps return, so
        // the wait usually counts from then.
        if (!target) {
            if (waited.elapsed() > kFindTimeoutMs) {
                *note = QStringLiteral("no widget named %1 yet").arg(shot.target);
                done = true;
                poll.stop();
            }
            return;
        }
        // Stopped before settle, whose nested loop would otherwise let this timer fire again
        // re-entrantly.
        poll.stop();
        settle(kSettleMs);
        saved = Save(target, shot.name, note);
        // A dialog is rejected, which ends its modal loop so the click that opened it returns; a
        // failure in the close steps is ignored.
        if (auto *dialog = qobject_cast<QDialog *>(target)) {
            dialog->reject();
        } else if (!shot.close.isEmpty()) {
            QString closeNote;
            runSteps(shot.close, &closeNote);
        } else if (!shot.open.isEmpty()) {
            // An overlay that was opened for the picture would cover the next one.
            target->hide();
        }
        done = true;
    });
    // Started before the open steps, so it also runs inside any modal loop they start.
    poll.start();
    // A failed open step ends the shot with runSteps' note; the timer is stopped so it cannot fire
    // later.
    if (!runSteps(shot.open, note)) {
        poll.stop();
        return false;
    }
    opened = true;
    waited.restart();
    // Waits in a local loop, checked every 30 ms, until the poll is finished; when a modal dialog
    // already handled everything, done is set and the loop is skipped.
    QEventLoop loop;
    QTimer check;
    check.setInterval(kPollMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start();
    if (!done)
        loop.exec();
    return saved;
}

bool CGuiScreenshots::runSteps(const QList<Step> &steps, QString *note)
{
    for (const Step &step : steps) {
        // Steps also look at hidden widgets, while a shot's target must be visible.
        QWidget *widget = find(step.object, false);
        if (!widget) {
            *note = QStringLiteral("no widget named %1 yet").arg(step.object);
            return false;
        }
        if (step.kind == Step::Click) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (!button) {
                *note = QStringLiteral("%1 is not a button").arg(step.object);
                return false;
            }
            // click runs synchronously, so a modal dialog opened here keeps this call waiting
            // until the poll timer rejects it.
            button->click();
        } else if (step.kind == Step::Hover || step.kind == Step::ClickArea) {
            if (!runViewStep(step, widget, note))
                return false;
        } else if (!QMetaObject::invokeMethod(widget, step.method.toLatin1().constData(), Q_ARG(int, step.arg))) {
            *note = QStringLiteral("%1 has no %2(int)").arg(step.object, step.method);
            return false;
        }
        // Every successful step is followed by a 250 ms settle.
        settle(kSettleMs);
    }
    return true;
}

bool CGuiScreenshots::runViewStep(const Step &step, QWidget *widget, QString *note)
{
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    // A view with no rows has no cell to point at.
    if (!view || !view->model() || view->model()->rowCount() == 0) {
        *note = QStringLiteral("%1 is no item view with rows").arg(step.object);
        return false;
    }
    QWidget *viewport = view->viewport();
    QPoint pos;
    if (step.kind == Step::Hover) {
        // Hover always uses row 0.
        pos = view->visualRect(view->model()->index(0, step.column)).center();
    } else {
        // ClickArea tries the rows in order and stops at the first one whose delegate returns a
        // non-empty rectangle.
        for (int row = 0; row < view->model()->rowCount() && pos.isNull(); ++row) {
            QRect rect;
            const QModelIndex index = view->model()->index(row, step.column);
            if (QMetaObject::invokeMethod(view->itemDelegate(), step.method.toLatin1().constData(),
                                          Q_RETURN_ARG(QRect, rect), Q_ARG(int, step.arg), Q_ARG(QModelIndex, index))
                && !rect.isEmpty())
                pos = rect.center();
        }
        if (pos.isNull()) {
            *note = QStringLiteral("no row of %1 has area %2").arg(step.object).arg(step.arg);
            return false;
        }
    }
    const QPoint global = viewport->mapToGlobal(pos);
    // The real pointer too: pages hide their popups when it is elsewhere.
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, pos, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Press and release are delivered synchronously to the viewport, after the move.
    if (step.kind == Step::ClickArea) {
        QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    return true;
}

QWidget *CGuiScreenshots::find(const QString &name, bool visibleOnly) const
{
    // The main window comes first, so its tree wins when another window holds a widget with the
    // same name.
    QList<QWidget *> roots{m_window};
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (top != m_window)
            roots.append(top);
    }
    for (QWidget *root : qAsConst(roots)) {
        if (matches(root, name) && (!visibleOnly || root->isVisible()))
            return root;
        // findChildren searches all descendants, not only direct children; the first match in that
        // order is returned.
        const QList<QWidget *> children = root->findChildren<QWidget *>();
        for (QWidget *child : children) {
            if (matches(child, name) && (!visibleOnly || child->isVisible()))
                return child;
        }
    }
    return nullptr;
}

void CGuiScreenshots::settle(int ms)
{
    // Unlike a sleep, the nested loop keeps delivering timers, posted events and repaints during
    // the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
