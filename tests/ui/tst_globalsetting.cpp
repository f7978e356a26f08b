// The global settings dialog against the manager and the real server.

#include "../advance/mgrfixture.h"

#include "modalanswer.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/switchstatebutton.h"
#include "ui/advance/whitelistboxtidier.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace MgrFixture;

namespace {

// Asks the server directly for its stored setting, bypassing the manager: the callback copies the
// reply into the local, and settle() runs events until the reply arrives. If no reply comes, a
// default GlobalSetting is returned, so comparisons then fail instead of hanging.
GlobalSetting serverSetting()
{
    GlobalSetting setting;
    http()->GetConfigInfo([&](int, const GlobalSetting &s) { setting = s; });
    settle();
    return setting;
}

// Looks up a list box by object name. The result is null when no child has that name, and callers
// dereference it directly, so a renamed box shows up as a crash in the test.
QPlainTextEdit *box(QWidget *page, const char *name)
{
    return page->findChild<QPlainTextEdit *>(name);
}

// Acts out a paste the way the page sees one: the text goes in at the cursor, then only the
// release of Ctrl+V is sent, because the page tidies on that key release. Focus comes first so the
// key event reaches the box.
void paste(QPlainTextEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->insertPlainText(text);
    QTest::keyRelease(edit, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// One environment serves the whole run: initTestCase sets it up once and init resets it before
// every test function and every data row, so no test sees another's stored setting, journal or
// tips.
class TstGlobalSetting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void loadShowsOneEntryPerLine();
    void tidyOnPasteAndReturn_data();
    void tidyOnPasteAndReturn();
    void longPasteTidiedInTheBackground_data();
    void longPasteTidiedInTheBackground();
    void pages_data();
    void pages();
    void saveClosesOnlyWhenConfirmed();
    void optionsSavedWithTheSetting();
    void failedSaveKeepsEdits();
    void storedFormsHaveNoCarriageReturn();
    void urlsThatAllowNothingAskFirst();
    void blacklistLinkOpensHostPlugin();

private:
    // Stores a setting through the manager and checks it arrived, so each test starts from a known
    // server state.
    void seed(const GlobalSetting &setting);
    CMgrEnv m_env;
};

void TstGlobalSetting::initTestCase()
{
    QString error;
    // A failed setup aborts the whole run and prints the fixture's error text.
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
}

void TstGlobalSetting::init()
{
    QString error;
    // Runs before each data row as well, so rows of one data-driven test are independent.
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

void TstGlobalSetting::seed(const GlobalSetting &setting)
{
    mgr()->SetGlobalSettingMsg(setting);
    QVERIFY(settle());
    QCOMPARE(mgr()->GetGlobalSetting(), setting);
    // Cleared after seeding so later journal checks see only calls made by the test itself.
    journal()->clear();
}

void TstGlobalSetting::loadShowsOneEntryPerLine()
{
    GlobalSetting setting;
    setting.app_white = "wx1,wx2";
    // CRLF and blank lines are stored on purpose: "a.com\n\nb.com\r\n" must load as
    // "a.com\nb.com\n".
    setting.url_white = "a.com\n\nb.com\r\n";
    setting.publicwxid_list = "gh_1";
    setting.is_insert_black = 1;
    seed(setting);
    CGlobalSettingPage page(nullptr, "方案1");
    QCOMPARE(page.title(), QStringLiteral("全局设置"));
    QCOMPARE(box(&page, "textEditApp")->toPlainText(), QStringLiteral("wx1\nwx2\n"));
    QCOMPARE(box(&page, "textEditUrl")->toPlainText(), QStringLiteral("a.com\nb.com\n"));
    QCOMPARE(box(&page, "textedit_public")->toPlainText(), QStringLiteral("gh_1\n"));
    // The cursor is left at the end, which is why later pastes append after the loaded entries.
    QVERIFY(box(&page, "textEditApp")->textCursor().atEnd());
    // is_insert_black = 1 loads as a checked switch.
    QVERIFY(page.findChild<CSwitchStateButton *>("tbtnSwitchState")->isChecked());
    QCOMPARE(box(&page, "textEditUrl")->placeholderText(), QStringLiteral("一行一个网址"));
    QCOMPARE(page.findChild<QLabel *>("labelTip")->text(),
             QStringLiteral("若群成员发送的链接在网址白名单中，不会被踢。添加时域名中无需包含\n“http://”或“https://”字样。需要踢出文字链接的请至关键词踢人设置中填写。"));
}

void TstGlobalSetting::tidyOnPasteAndReturn_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("tips");
    const QStringList none;
    // Three space-separated entries with one repeat: one is removed, and the tip carries the count
    // 1.
    QTest::newRow("duplicate url") << "textEditUrl" << "a.com b.com a.com" << int(Qt::Key_V) << "a.com\nb.com\n"
                                   << QStringList{"已为您剔除1个重复内容"};
    QTest::newRow("CR LF and blank lines") << "textEditApp" << "wx1\r\n\r\n  wx2\r\n" << int(Qt::Key_V) << "wx1\nwx2\n" << none;
    QTest::newRow("invisible characters") << "textedit_public" << QStringLiteral("\u200Bgh_1\uFEFF\tgh_2\u200B")
                                          << int(Qt::Key_V) << "gh_1\ngh_2\n" << none;
    // Return tidies like a paste; "wx1" three times leaves one entry and reports 2 removed.
    QTest::newRow("return tidies") << "textEditApp" << "wx1 wx1 wx1" << int(Qt::Key_Return) << "wx1\n"
                                   << QStringList{"已为您剔除2个重复内容"};
    // Any other key leaves the raw text alone and shows no tip.
    QTest::newRow("other keys do not") << "textEditUrl" << "a.com a.com" << int(Qt::Key_A) << "a.com a.com" << none;
}

void TstGlobalSetting::tidyOnPasteAndReturn()
{
    QFETCH(QString, boxName);
    QFETCH(QString, pasted);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(QStringList, tips);
    CGlobalSettingPage page(nullptr, "方案1");
    page.show();
    QPlainTextEdit *edit = box(&page, qPrintable(boxName));
    edit->setFocus();
    edit->insertPlainText(pasted);
    // Only the V release carries Ctrl; Return and A are sent bare.
    QTest::keyRelease(edit, Qt::Key(key), key == Qt::Key_V ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(edit->toPlainText(), expected);
    // Qualified because the local QStringList named tips hides the fixture function.
    QCOMPARE(MgrFixture::tips(), tips);
}

void TstGlobalSetting::longPasteTidiedInTheBackground_data()
{
    QTest::addColumn<bool>("typedMeanwhile");
    QTest::newRow("shown when ready") << false;
    QTest::newRow("typing meanwhile wins") << true;
}

// A paste too long to tidy on the spot is tidied off the page's thread; an edit made before
// the result arrives is kept and the result dropped.
void TstGlobalSetting::longPasteTidiedInTheBackground()
{
    QFETCH(bool, typedMeanwhile);
    QString pasted;
    QString expected;
    for (int i = 0; i < 3000; ++i) {
        pasted += QStringLiteral("site%1.example.com\r\n\u200B").arg(i % 2000); // 1000 repeats
        if (i < 2000)
            expected += QStringLiteral("site%1.example.com\n").arg(i);
    }
    // Guards the premise: below the inline limit the tidy would run on the spot and this test
    // would not exercise the background path.
    QVERIFY(pasted.size() > CWhiteListBoxTidier::kInlineLimit);
    CGlobalSettingPage page(nullptr, "方案1", CGlobalSettingPage::UrlPage);
    page.show();
    QPlainTextEdit *edit = box(&page, "textEditUrl");
    paste(edit, pasted);
    // Simulates an edit made while the background tidy is still running.
    if (typedMeanwhile)
        edit->insertPlainText(QStringLiteral("typed.com"));
    // Snapshot taken before waiting, so any change made by a late result is detected.
    const QString before = edit->toPlainText();
    // Waits at most ten seconds for the tidier to finish; a false return fails the test.
    QVERIFY(page.Tidier()->WaitForIdle(10000));
    if (typedMeanwhile) {
        QCOMPARE(edit->toPlainText(), before);
        QVERIFY(MgrFixture::tips().isEmpty());
        return;
    }
    QCOMPARE(edit->toPlainText(), expected);
    QCOMPARE(MgrFixture::tips(), QStringList{"已为您剔除1000个重复内容"});
    // The box stays an ordinary editor: typing and the next tidy work on the new text.
    edit->moveCursor(QTextCursor::End);
    // Appending an existing site and pressing Return must remove it again, leaving exactly the
    // expected list.
    edit->insertPlainText(QStringLiteral("site0.example.com"));
    QTest::keyRelease(edit, Qt::Key_Return);
    QVERIFY(page.Tidier()->WaitForIdle(10000));
    QCOMPARE(edit->toPlainText(), expected);
}

void TstGlobalSetting::pages_data()
{
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Page 0 shows all four sections; pages 1 to 3 each show one.
    QTest::newRow("all") << 0 << QStringList{"widget_black", "widget_url", "widget_app", "widget_public"} << QStringList{};
    QTest::newRow("links") << 1 << QStringList{"widget_url"} << QStringList{"widget_black", "widget_app", "widget_public"};
    QTest::newRow("mini programs") << 2 << QStringList{"widget_app"} << QStringList{"widget_black", "widget_url", "widget_public"};
    QTest::newRow("public accounts") << 3 << QStringList{"widget_public"} << QStringList{"widget_black", "widget_url", "widget_app"};
}

void TstGlobalSetting::pages()
{
    QFETCH(int, pageNumber);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // Never shown; used only as the height reference for the single-section pages.
    CGlobalSettingPage all(nullptr, "方案1", 0);
    CGlobalSettingPage page(nullptr, "方案1", pageNumber);
    page.show();
    for (const QString &name : qAsConst(shown))
        QVERIFY2(page.findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    for (const QString &name : qAsConst(hidden))
        QVERIFY2(!page.findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    if (pageNumber != 0)
        QVERIFY(page.sizeHint().height() < all.sizeHint().height() / 2);
}

void TstGlobalSetting::saveClosesOnlyWhenConfirmed()
{
    GlobalSetting setting;
    setting.app_white = "wx1,wx2";
    setting.url_white = "kept.com";
    setting.publicwxid_list = "gh_1";
    // A field the page never shows; it must survive the save unchanged.
    setting.AutoAddPlanID = "7";
    seed(setting);
    CGlobalSettingPage page(nullptr, "方案1", CGlobalSettingPage::AppPage);
    page.show();
    // Appended after the loaded "wx1\nwx2\n". Tidying drops the repeated wx1 and the CR, so the
    // store becomes the comma-joined "wx1,wx2,wx3".
    paste(box(&page, "textEditApp"), "wx3\r\nwx1\n");
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    // Saving is asynchronous: the dialog stays open and reports IsSaving until the server answers.
    QVERIFY(page.isVisible()); // not before the server answered
    QVERIFY(page.IsSaving());
    QVERIFY(settle());
    QVERIFY(!page.isVisible());
    QCOMPARE(page.result(), int(QDialog::Accepted));
    GlobalSetting expected = setting;
    expected.app_white = "wx1,wx2,wx3";
    // Both the server and the manager's copy must hold the new list.
    QCOMPARE(serverSetting(), expected);
    QCOMPARE(mgr()->GetGlobalSetting(), expected);
}

void TstGlobalSetting::optionsSavedWithTheSetting()
{
    seed(GlobalSetting());
    CGlobalSettingPage page(nullptr, "方案1");
    page.show();
    QVERIFY(!page.findChild<QCheckBox *>("cbQrWhite")->isChecked());
    // Each option box maps to one field: cbQrWhite to qr_white and cbExemptManagers to
    // exempt_managers.
    page.findChild<QCheckBox *>("cbQrWhite")->click();
    page.findChild<QCheckBox *>("cbExemptManagers")->click();
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    // Each serverSetting() call is a separate round trip to the server.
    QCOMPARE(serverSetting().qr_white, 1);
    QCOMPARE(serverSetting().exempt_managers, 1);
    QCOMPARE(mgr()->GetGlobalSetting().exempt_managers, 1);
    // A page showing one white list leaves the options as they are.
    CGlobalSettingPage urlPage(nullptr, "方案1", CGlobalSettingPage::UrlPage);
    urlPage.show();
    QTest::mouseClick(urlPage.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(serverSetting().exempt_managers, 1);
}

void TstGlobalSetting::failedSaveKeepsEdits()
{
    CGlobalSettingPage page(nullptr, "方案1");
    page.show();
    paste(box(&page, "textEditUrl"), "new.com");
    page.findChild<CSwitchStateButton *>("tbtnSwitchState")->click();
    // Makes the server fail. Mend is called before the checks so a failed check cannot leave it
    // broken for the retry.
    QVERIFY(m_env.Break());
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(m_env.Mend());
    QVERIFY(page.isVisible());
    QVERIFY(!page.IsSaving());
    auto *error = page.findChild<QLabel *>("labelSaveError");
    QVERIFY(error->isVisible());
    QVERIFY(error->text().startsWith(QStringLiteral("保存失败")));
    // The paste was tidied to "new.com\n" and stays in the box after the failure.
    QCOMPARE(box(&page, "textEditUrl")->toPlainText(), QStringLiteral("new.com\n"));
    QVERIFY(page.findChild<QPushButton *>("pbSave")->isEnabled());
    // The manager still holds the reset default, so a failed save changes nothing outside the
    // page.
    QCOMPARE(mgr()->GetGlobalSetting(), GlobalSetting());
    // Trying again once the server is back stores the same edits.
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(!page.isVisible());
    QCOMPARE(serverSetting().url_white, QStringLiteral("new.com"));
    // The switch clicked before the failure is also stored by the retry.
    QCOMPARE(serverSetting().is_insert_black, 1);
}

void TstGlobalSetting::storedFormsHaveNoCarriageReturn()
{
    CGlobalSettingPage page(nullptr, "方案1");
    page.show();
    // Typed without a tidying key: only the save tidies it.
    box(&page, "textEditUrl")->setPlainText("a.com\r\nb.com\r");
    box(&page, "textEditApp")->setPlainText("wx1\r\n wx1 \r\nwx2\r");
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    const GlobalSetting stored = serverSetting();
    // URLs are stored newline-joined with no trailing newline; app ids are comma-joined.
    QCOMPARE(stored.url_white, QStringLiteral("a.com\nb.com"));
    QCOMPARE(stored.app_white, QStringLiteral("wx1,wx2"));
    QVERIFY(!stored.url_white.contains('\r'));
    // The trimmed " wx1 " counts as a duplicate, so the save reports one removal.
    QCOMPARE(MgrFixture::tips(), QStringList{"已为您剔除1个重复内容"});
}

// A URL line that names no site allows nothing: the save asks first; "no" keeps the edits unsaved.
// A list that was stored so and not edited saves without asking.
void TstGlobalSetting::urlsThatAllowNothingAskFirst()
{
    GlobalSetting setting;
    setting.url_white = "kept.com";
    seed(setting);
    CGlobalSettingPage page(nullptr, "方案1", CGlobalSettingPage::UrlPage);
    page.show();
    // The first two lines name no site; example.com does.
    paste(box(&page, "textEditUrl"), "taobao\n<b>x</b>\nexample.com\n");
    QString asked;
    {
        // Answers the next modal question with this callback: it records the question's text and
        // clicks No. The block scope ends this answerer before the Yes answerer below is created.
        CModalAnswer no([&](QWidget *question) {
            asked = question->findChild<QLabel *>("labelText") ? question->findChild<QLabel *>("labelText")->text()
                                                                : QString();
            QTest::mouseClick(question->findChild<QPushButton *>("pbtnNo"), Qt::LeftButton);
        });
        QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
        QVERIFY(no.Seen());
    }
    // The question lists only the offending entries, joined with "、" and HTML-escaped, so markup
    // in an entry shows as text.
    QVERIFY2(asked.contains(QStringLiteral("taobao、&lt;b&gt;x&lt;/b&gt;")), qPrintable(asked));
    QVERIFY(!asked.contains("example.com"));
    QVERIFY(!page.IsSaving());
    QVERIFY(page.isVisible());
    // Answering No keeps the edited box and sends nothing to the server.
    QCOMPARE(box(&page, "textEditUrl")->toPlainText(), QStringLiteral("kept.com\ntaobao\n<b>x</b>\nexample.com\n"));
    QCOMPARE(serverSetting().url_white, QStringLiteral("kept.com"));

    CModalAnswer yes([](QWidget *question) {
        QTest::mouseClick(question->findChild<QPushButton *>("pbtnYes"), Qt::LeftButton);
    });
    QTest::mouseClick(page.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(yes.Seen());
    QVERIFY(settle());
    QVERIFY(!page.isVisible());
    QCOMPARE(serverSetting().url_white, QStringLiteral("kept.com\ntaobao\n<b>x</b>\nexample.com"));

    // A fresh page loads the just-stored list unedited, so Save must not ask. The answerer closes
    // any question that does appear so it cannot block the test, and Seen() being false proves
    // none was asked.
    CGlobalSettingPage again(nullptr, "方案1", CGlobalSettingPage::UrlPage);
    again.show();
    CModalAnswer none([](QWidget *question) { question->close(); }, 500);
    QTest::mouseClick(again.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(!none.Seen());
    QVERIFY(!again.isVisible());

    // A list stored in another form (CRLF, a trailing line) with a word in it: changing only the
    // switch asks nothing and stores the switch.
    setting.url_white = "taobao\r\nkept.com\n";
    seed(setting);
    CGlobalSettingPage all(nullptr, "方案1");
    all.show();
    all.findChild<CSwitchStateButton *>("tbtnSwitchState")->click();
    CModalAnswer stillNone([](QWidget *question) { question->close(); }, 500);
    QTest::mouseClick(all.findChild<QPushButton *>("pbSave"), Qt::LeftButton);
    QVERIFY(settle());
    QVERIFY(!stillNone.Seen());
    QVERIFY(!all.isVisible());
    QCOMPARE(serverSetting().is_insert_black, 1);
}

void TstGlobalSetting::blacklistLinkOpensHostPlugin()
{
    // Opens with an empty plan name.
    CGlobalSettingPage page(nullptr, QString());
    page.show();
    auto *link = page.findChild<QPushButton *>("pBBlack");
    QCOMPARE(link->text(), QStringLiteral("黑名单"));
    QTest::mouseClick(link, Qt::LeftButton);
    // The click must record exactly one PluginDoWork call, with the target and flag shown.
    QCOMPARE(journalTexts("PluginDoWork", "target"), QStringList{"KPBlackUserManager"});
    QCOMPARE(journalTexts("PluginDoWork", "flag"), QStringList{"true"});
}

// Creates the application object and runs every private slot. The .moc include is required because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TstGlobalSetting)
#include "tst_globalsetting.moc"
