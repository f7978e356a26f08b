// qka-host gui through the real window: the plug-in loaded as the host loads it, members
// posting in the chat pane, the plug-in's punishment seen in the journal, on the server and
// in the chat pane; the data folder across restarts; the pictures of --screenshots.
#include "guiwindowfixture.h"

#include "host/sim/actionjournal.h"
#include "host/sim/simplatform.h"
#include "hostapp/gui/guichatlog.h"
#include "hostapp/gui/guichatpane.h"
#include "hostapp/gui/guijournalmodel.h"
#include "hostapp/gui/guimainwindow.h"
#include "hostapp/gui/guimemberlistmodel.h"
#include "hostapp/gui/guiroomlistmodel.h"
#include "hostapp/gui/guisession.h"
#include "hostapp/gui/guitranscriptmodel.h"
#include "hostapp/core/pluginhost.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace GuiWindowFixture;

class TestHostGui : public QObject
{
    Q_OBJECT
private slots:
    void violationPunishedAndStateKept();
    void composerRefusesBadInput_data();
    void composerRefusesBadInput();
    void membersAndRoomsThroughTheWindow();
    void foreignFolderRefused();
    void screenshotsMode();
};

// A member posts a forbidden word in the chat pane: the plug-in posts its notice and
// removes them (journal), the server holds the record, the chat pane shows the notice and
// the member gone. A restart on the same folder keeps all of it; --fresh starts over.
void TestHostGui::violationPunishedAndStateKept()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    {
        Window w;
        QString error;
        QVERIFY2(w.start(data, scenario(), false, &error), qPrintable(error));
        QTRY_COMPARE(w.planCount(), 1);
        QVERIFY(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_zhang")) >= 0);

        w.postText(QStringLiteral("wxid_zhang"), QStringLiteral("想要资料的加微信 abc123"));
        QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), QStringLiteral("wxid_zhang")), 15000);
        const QList<QJsonObject> notices = w.session->Journal()->entries(QStringLiteral("SendRoomMsg"));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().value(QStringLiteral("text")).toString().contains(QStringLiteral("已被移出群聊")));
        QTRY_COMPARE_WITH_TIMEOUT(w.records().size(), 1, 15000);
        const QJsonObject record = w.records().first().toObject();
        QCOMPARE(record.value(QStringLiteral("violation_wxid")).toString(), QStringLiteral("wxid_zhang"));
        QCOMPARE(record.value(QStringLiteral("room_id")).toString(), kRoom);

        QTRY_COMPARE(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_zhang")), -1);
        QTRY_VERIFY(w.transcriptTexts().contains(QStringLiteral("你将“张三”移出了群聊")));
        const QStringList texts = w.transcriptTexts();
        QVERIFY(texts.contains(QStringLiteral("想要资料的加微信 abc123")));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) {
            return t.startsWith(QStringLiteral("@张三")) && t.contains(QStringLiteral("已被移出群聊"));
        }));
        QVERIFY(w.session->JournalModel()->rowCount() >= 2);
    }
    {
        Window w;
        QString error;
        QVERIFY2(w.start(data, QString(), false, &error), qPrintable(error));
        QTRY_COMPARE(w.planCount(), 1);
        QVERIFY(!w.session->IsNewSession());
        QCOMPARE(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_zhang")), -1);
        QVERIFY(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_li")) >= 0);
        QVERIFY(w.transcriptTexts().contains(QStringLiteral("你将“张三”移出了群聊")));
        QCOMPARE(w.records().size(), 1);
        QVERIFY(w.session->JournalModel()->index(0, 0).data(CGuiJournalModel::EarlierSessionRole).toBool());
        // The removed member is gone for the plug-in too: posting as them is refused.
        QVERIFY(!w.session->Platform()->receiveText(kRoom, QStringLiteral("wxid_zhang"), QStringLiteral("hi")));
    }
    {
        Window w;
        QString error;
        QVERIFY2(w.start(data, scenario(), true, &error), qPrintable(error));
        QVERIFY(w.session->IsNewSession());
        QTRY_COMPARE(w.planCount(), 1);
        QVERIFY(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_zhang")) >= 0);
        QVERIFY(w.transcriptTexts().isEmpty());
        QCOMPARE(w.records().size(), 0);
        for (int row = 0; row < w.session->JournalModel()->rowCount(); ++row)
            QVERIFY(!w.session->JournalModel()->index(row, 0).data(CGuiJournalModel::EarlierSessionRole).toBool());
    }
}

void TestHostGui::composerRefusesBadInput_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty text") << int(CGuiChatPane::PostText) << "textEditPost" << "   ";
    QTest::newRow("missing picture") << int(CGuiChatPane::PostPicture) << "lineEditPicture" << "/no/such/picture.png";
    QTest::newRow("card without id") << int(CGuiChatPane::PostCard) << "lineEditCardName" << "只有昵称";
    QTest::newRow("link without host") << int(CGuiChatPane::PostLink) << "lineEditLinkUrl" << "not a url";
    QTest::newRow("appid with markup") << int(CGuiChatPane::PostMiniProgram) << "lineEditMiniAppId" << "wx]]><x>";
}

// Bad input is refused with a reason under the composer, reaches neither the platform nor
// the plug-in, and what was typed stays.
void TestHostGui::composerRefusesBadInput()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QTemporaryDir tmp;
    Window w;
    QString error;
    QVERIFY2(w.start(tmp.filePath(QStringLiteral("data")), scenario(), false, &error), qPrintable(error));
    w.chat()->SelectRoom(kRoom);
    const int before = w.session->ChatLog()->Count(kRoom);
    child<QComboBox>(w.chat(), "comboKind")->setCurrentIndex(kind);
    QWidget *input = w.chat()->findChild<QWidget *>(field);
    QVERIFY(input);
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->setText(value);
    else
        qobject_cast<QPlainTextEdit *>(input)->setPlainText(value);
    QTest::mouseClick(child<QPushButton>(w.chat(), "pbtnSend"), Qt::LeftButton);
    QVERIFY(!child<QLabel>(w.chat(), "labelPostError")->text().isEmpty());
    QTest::qWait(100);
    QCOMPARE(w.session->ChatLog()->Count(kRoom), before);
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        QCOMPARE(edit->text(), value);
    else
        QCOMPARE(qobject_cast<QPlainTextEdit *>(input)->toPlainText(), value);
}

// The operator's platform actions: a room created, a member added through the dialog, a
// member leaving; the plug-in hears of each as a platform event.
void TestHostGui::membersAndRoomsThroughTheWindow()
{
    QTemporaryDir tmp;
    Window w;
    QString error;
    QVERIFY2(w.start(tmp.filePath(QStringLiteral("data")), scenario(), false, &error), qPrintable(error));

    const QString roomId = w.chat()->CreateRoom(QStringLiteral("新建的群"), 0, &error);
    QVERIFY2(!roomId.isEmpty(), qPrintable(error));
    QTRY_VERIFY(w.chat()->RoomModel()->RowOf(roomId) >= 0);
    QCOMPARE(w.session->Platform()->roomInfo(roomId).Owner(), QStringLiteral("wxid_admin"));

    w.chat()->SelectRoom(kRoom);
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->findChild<QLineEdit *>(QStringLiteral("lineEditNickName"))->setText(QStringLiteral("王五"));
        dlg->findChild<QLineEdit *>(QStringLiteral("lineEditWxId"))->setText(QStringLiteral("wxid_wang"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("pbtnOk")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(w.chat(), "pbtnAddMember"), Qt::LeftButton);
    QTRY_VERIFY(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_wang")) >= 0);
    QTRY_VERIFY(w.transcriptTexts().contains(QStringLiteral("“群管家”邀请“王五”加入了群聊")));

    auto *members = child<QListView>(w.chat(), "listMembers");
    members->setCurrentIndex(w.chat()->MemberModel()->index(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_li"))));
    QTest::mouseClick(child<QPushButton>(w.chat(), "pbtnRemoveMember"), Qt::LeftButton);
    QTRY_COMPARE(w.chat()->MemberModel()->RowOf(QStringLiteral("wxid_li")), -1);
    QTRY_VERIFY(w.transcriptTexts().contains(QStringLiteral("“李四”退出了群聊")));
    // A voluntary leave is nothing the plug-in did.
    QVERIFY(!removedInJournal(w.session->Journal(), QStringLiteral("wxid_li")));
}

// A folder that holds someone else's files is neither used nor emptied.
void TestHostGui::foreignFolderRefused()
{
    QTemporaryDir tmp;
    QFile stray(tmp.filePath(QStringLiteral("notes.txt")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("keep me");
    stray.close();
    for (bool fresh : {false, true}) {
        Window w;
        QString error;
        QVERIFY(!w.start(tmp.path(), scenario(), fresh, &error));
        QVERIFY2(error.contains(QStringLiteral("not a qka-host data folder")), qPrintable(error));
        QVERIFY(QFile::exists(stray.fileName()));
    }
}

// The command line's picture mode renders the window and the chat pane with the scenario's
// data and exits 0; pages the plug-in does not have yet are named on stderr.
void TestHostGui::screenshotsMode()
{
    QTemporaryDir tmp;
    QProcess process;
    process.setProgram(QDir(qEnvironmentVariable("QKA_BINARY_DIR")).filePath(QStringLiteral("hostapp/qka-host")));
    process.setArguments({QStringLiteral("gui"), scenario(), QStringLiteral("--screenshots"), tmp.path()});
    process.start();
    QVERIFY(process.waitForFinished(180000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
    // The two dialogs are modal: they are rendered and closed from inside their own loop.
    for (const QString &name : {QStringLiteral("main_window"), QStringLiteral("chat_pane"), QStringLiteral("journal_pane"),
                                QStringLiteral("new_room_dialog"), QStringLiteral("add_member_dialog")}) {
        const QImage image(QDir(tmp.path()).filePath(name + QStringLiteral(".png")));
        QVERIFY2(!image.isNull(), qPrintable(name + QLatin1Char('\n') + err));
        QVERIFY(image.width() >= 300 && image.height() >= 150);
    }
    const QImage main(QDir(tmp.path()).filePath(QStringLiteral("main_window.png")));
    QCOMPARE(main.size(), QSize(1850, 960));
}

QTEST_MAIN(TestHostGui)
#include "tst_hostgui.moc"
