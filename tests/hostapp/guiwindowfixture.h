/*
 * Starts the GUI host in-process and drives it the way an operator would. Window::start builds a
 * CGuiSession from GuiOptions, starts it, and only then creates the main window on that session
 * and waits for it to be exposed. stop() destroys the window before stopping and freeing the
 * session. The posting helpers choose the room, sender and post kind in the chat pane, fill its
 * fields and click send. Results are read back from the chat log, from the session's records and
 * plans, and from the plug-in page's plan list. removedInJournal inspects the platform's action
 * journal.
 */
#pragma once

// qka-host gui in-process, as the command line starts it: the session (data folder, simulated
// platform, server, the plug-in loaded through its interface) and the main window on screen.
// The plug-in's page is reached only as the host sees it: widgets by object name.
#include "host/sim/actionjournal.h"
#include "hostapp/gui/guichatlog.h"
#include "hostapp/gui/guichatpane.h"
#include "hostapp/gui/guimainwindow.h"
#include "hostapp/gui/guisession.h"
#include "hostapp/core/pluginhost.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace GuiWindowFixture {

// The room that every posting helper selects and that transcriptTexts reads.
const QString kRoom = QStringLiteral("30001@chatroom");

inline QString scenarioPath(const QString &name)
{
    // Resolved against QKA_SOURCE_DIR; if that variable is unset, QDir of an empty string means
    // the current directory.
    return QDir(qEnvironmentVariable("QKA_SOURCE_DIR")).filePath(QStringLiteral("tests/hostapp/scenarios/") + name);
}

inline QString scenario()
{
    return scenarioPath(QStringLiteral("gui_basic.json"));
}

// Returns null instead of failing the test, but first logs the widget's class and object name, so
// a renamed widget shows up by name in the test output.
template <typename T> T *child(QObject *root, const char *name)
{
    T *w = root->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return w;
}

struct Window
{
    std::unique_ptr<CGuiSession> session;
    std::unique_ptr<CGuiMainWindow> window;

    // Returns false with the session's own error if Start fails, and then no window exists.
    // Otherwise the result is whether the window was exposed before QTest's timeout.
    bool start(const QString &dataDir, const QString &scenarioPath, bool fresh, QString *error)
    {
        GuiOptions options;
        options.dataDir = dataDir;
        options.scenarioPath = scenarioPath;
        options.fresh = fresh;
        // The plug-in is loaded from the same default path the host itself uses.
        options.pluginPath = CPluginHost::DefaultPluginPath();
        session = std::make_unique<CGuiSession>(options);
        if (!session->Start(error))
            return false;
        // The window gets a raw pointer to the session, so the session must outlive it; stop()
        // keeps that order.
        window = std::make_unique<CGuiMainWindow>(session.get());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // The window goes first because it points at the session. A second call finds both members
    // null and does nothing.
    void stop()
    {
        window.reset();
        if (session)
            session->Stop();
        session.reset();
    }

    // Tearing down here means a QVERIFY that returns early from a test still closes the window and
    // stops the session.
    ~Window() { stop(); }

    // Both accessors dereference window, so they are valid only after start() has succeeded.
    CGuiChatPane *chat() const { return window->ChatPane(); }
    QWidget *page() const { return window->PluginPage(); }

    QStringList transcriptTexts() const
    {
        QStringList texts;
        // Only entries for kRoom are returned, in the order the chat log gives them.
        for (const GuiChatEntry &e : session->ChatLog()->Entries(kRoom))
            texts.append(e.text);
        return texts;
    }

    QJsonArray records() const
    {
        QJsonArray records;
        QString error;
        // If this fails, the method warns and returns whatever was filled, so callers that compare
        // sizes see the failure as a count mismatch.
        if (!session->Records(&records, &error))
            qWarning("records: %s", qPrintable(error));
        return records;
    }

    QJsonArray plans() const
    {
        QJsonArray plans;
        QString error;
        if (!session->Plans(&plans, &error))
            qWarning("plans: %s", qPrintable(error));
        return plans;
    }

    int planCount() const
    {
        auto *plans = page()->findChild<QAbstractItemView *>(QStringLiteral("planListView"));
        // -1 tells a missing view or model apart from an empty list, which is 0.
        return plans && plans->model() ? plans->model()->rowCount() : -1;
    }

    // Posts as that member through the composer, as the operator does.
    void postText(const QString &from, const QString &text)
    {
        chat()->SelectRoom(kRoom);
        // A QVERIFY inside a void helper returns only from the helper: the failure is recorded,
        // nothing is posted, and the calling test carries on.
        QVERIFY(chat()->SelectSender(from));
        // The combo index is taken straight from the CGuiChatPane enum value, so the combo's item
        // order must match that enum.
        child<QComboBox>(chat(), "comboKind")->setCurrentIndex(CGuiChatPane::PostText);
        child<QPlainTextEdit>(chat(), "textEditPost")->setPlainText(text);
        QTest::mouseClick(child<QPushButton>(chat(), "pbtnSend"), Qt::LeftButton);
    }

    void postPicture(const QString &from, const QString &file)
    {
        chat()->SelectRoom(kRoom);
        QVERIFY(chat()->SelectSender(from));
        child<QComboBox>(chat(), "comboKind")->setCurrentIndex(CGuiChatPane::PostPicture);
        child<QLineEdit>(chat(), "lineEditPicture")->setText(file);
        QTest::mouseClick(child<QPushButton>(chat(), "pbtnSend"), Qt::LeftButton);
    }

    void postLink(const QString &from, const QString &title, const QString &url)
    {
        chat()->SelectRoom(kRoom);
        QVERIFY(chat()->SelectSender(from));
        child<QComboBox>(chat(), "comboKind")->setCurrentIndex(CGuiChatPane::PostLink);
        child<QLineEdit>(chat(), "lineEditLinkTitle")->setText(title);
        child<QLineEdit>(chat(), "lineEditLinkUrl")->setText(url);
        QTest::mouseClick(child<QPushButton>(chat(), "pbtnSend"), Qt::LeftButton);
    }
};

// The plug-in removed the member (alone, in a batch or from every room).
inline bool removedInJournal(CActionJournal *journal, const QString &member)
{
    // Three operations count as a removal. DelRoomMember and DelRoomMemberList count only with
    // "ok" true; DelAllRoomMember counts on a matching member alone. For example,
    // {"op":"DelRoomMemberList","ok":true,"members":["a","b"]} matches "b".
    for (const QJsonObject &e : journal->entries()) {
        const QString op = e.value(QStringLiteral("op")).toString();
        if ((op == QLatin1String("DelRoomMember") && e.value(QStringLiteral("member")).toString() == member
             && e.value(QStringLiteral("ok")).toBool())
            || (op == QLatin1String("DelAllRoomMember") && e.value(QStringLiteral("member")).toString() == member)
            || (op == QLatin1String("DelRoomMemberList") && e.value(QStringLiteral("ok")).toBool()
                && e.value(QStringLiteral("members")).toArray().contains(member)))
            return true;
    }
    // An empty journal, or one with only failed removals, gives false.
    return false;
}

} // namespace GuiWindowFixture
