// The host's keyword tag editor and message text editor, driven as the operator would.
#include "host/qkabasic.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "host/widgets/keywordedit.h"
#include "host/widgets/texteditmsg.h"
#include "typing.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class TstKeywordEdit : public QObject
{
    Q_OBJECT
private slots:
    // Each slot named *_data fills rows for the test slot of the same name, and QtTest runs that
    // test once per row.
    void truncateToBytes_data();
    void truncateToBytes();
    void typedKeywordsAreAddedWithinTheLimits();
    void ownerRefusesAKeyword();
    void removingTags();
    void textModeKeepsTheListWithinTheLimits();
    void overLongKeywordIsRefusedWithATip_data();
    void overLongKeywordIsRefusedWithATip();
    void clickAnywhereFocusesTheInput_data();
    void clickAnywhereFocusesTheInput();
    void hintIsReadWhole();
    void pendingInputIsNotLost();
    void variableButtonsInsertAtTheCursor();
    void pastedFormattingIsDropped();

private:
    // Gathers the text of every ShowTipMsg entry in the simulation journal; tests that check tips
    // clear the journal beforehand, so only their own tips are counted.
    static QStringList tips()
    {
        QStringList texts;
        const QList<QJsonObject> entries = CSimAccess::Journal()->entries(QStringLiteral("ShowTipMsg"));
        for (const QJsonObject &entry : entries)
            texts << entry.value(QStringLiteral("text")).toString();
        return texts;
    }
    // Every test reaches the editor's inner QLineEdit through this object name.
    static QLineEdit *input(CKeywordEdit &edit) { return edit.findChild<QLineEdit *>("keywordInput"); }
    // Types the text, then presses Return, the key on which the editor commits a keyword.
    static void type(CKeywordEdit &edit, const QString &text)
    {
        TypeText(input(edit), text);
        QTest::keyClick(input(edit), Qt::Key_Return);
    }
};

// Each row gives an input, a byte limit and the prefix expected back, where lengths are counted in
// UTF-8 bytes.
void TstKeywordEdit::truncateToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");
    QTest::newRow("ascii fits") << "abc" << 20 << "abc";
    QTest::newRow("ascii cut") << QString(25, 'a') << 20 << QString(20, 'a');
    // Three bytes per Chinese character: six fit into 20 bytes, never a part of the seventh.
    QTest::newRow("chinese") << "一二三四五六七八" << 20 << "一二三四五六";
    // Two ASCII bytes plus six characters of three bytes make exactly 20, so nothing is cut.
    QTest::newRow("mixed") << "ab一二三四五六" << 20 << "ab一二三四五六";
    // Three ASCII bytes plus 18 make 21, so the sixth Chinese character goes and 3 + 15 = 18 bytes
    // remain.
    QTest::newRow("mixed cut") << "abc一二三四五六" << 20 << "abc一二三四五";
    // A character outside the BMP is four bytes and two UTF-16 units; it is never split.
    QTest::newRow("emoji") << QString::fromUtf8("abcdefghijklmnopq\xF0\x9F\x98\x80") << 20
                           << QString::fromUtf8("abcdefghijklmnopq");
}

void TstKeywordEdit::truncateToBytes()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    // Besides the exact prefix, ByteLength must agree that the kept text fits, so the two static
    // helpers are checked against each other.
    QCOMPARE(CKeywordEdit::TruncateToBytes(text, maxBytes), kept);
    QVERIFY(CKeywordEdit::ByteLength(kept) <= maxBytes);
}

void TstKeywordEdit::typedKeywordsAreAddedWithinTheLimits()
{
    CKeywordEdit edit;
    edit.SetMaxCount(3);
    edit.SetMaxBytes(20);
    edit.show();
    // One sgnKeywordsChanged emission is expected per accepted keyword.
    QSignalSpy changed(&edit, &CKeywordEdit::sgnKeywordsChanged);
    type(edit, "广告");
    // The surrounding spaces are trimmed before the keyword is stored, as the expected list shows.
    type(edit, "  加微信  ");
    // Six characters of three bytes make 18 bytes, within the 20-byte limit.
    type(edit, "一二三四五六");
    QCOMPARE(edit.Keywords(), (QStringList{"广告", "加微信", "一二三四五六"}));
    QCOMPARE(changed.count(), 3);
    // Each keyword is shown as one child QFrame named keywordTag.
    QCOMPARE(edit.findChildren<QFrame *>("keywordTag").size(), 3);

    // Full: the input takes nothing more and says why.
    type(edit, "第四个");
    QCOMPARE(edit.Keywords().size(), 3);
    // At the count limit the input turns read-only and its placeholder states the limit of 3.
    QVERIFY(input(edit)->isReadOnly());
    QCOMPARE(input(edit)->placeholderText(), QString("已达上限3个"));
    // Removing one makes room again.
    edit.SetKeywords({"广告"});
    // SetKeywords replaces the whole list, so one keyword is left and the input becomes writable
    // again.
    QVERIFY(!input(edit)->isReadOnly());
}

void TstKeywordEdit::ownerRefusesAKeyword()
{
    CKeywordEdit edit;
    edit.show();
    // The connection is direct, so RefuseNewKeyword runs inside the emit and stops the keyword
    // before it is added.
    connect(&edit, &CKeywordEdit::sgnNewKeyword, &edit, [&edit](const QString &text) {
        if (text.startsWith("x"))
            edit.RefuseNewKeyword();
    });
    QSignalSpy changed(&edit, &CKeywordEdit::sgnKeywordsChanged);
    type(edit, "xbad");
    type(edit, "good");
    QCOMPARE(edit.Keywords(), QStringList{"good"});
    // Only the accepted keyword changed the list.
    QCOMPARE(changed.count(), 1);
    // The input is emptied once a keyword is accepted.
    QVERIFY(input(edit)->text().isEmpty());
    // A repeat never enters the list even when the owner lets it pass.
    type(edit, "good");
    QCOMPARE(edit.Keywords(), QStringList{"good"});
}

void TstKeywordEdit::removingTags()
{
    CKeywordEdit edit;
    edit.SetKeywords({"a", "b", "c"});
    edit.show();
    QSignalSpy changed(&edit, &CKeywordEdit::sgnKeywordsChanged);
    // Tags are found by object name and told apart by their "keyword" property, not by their
    // position.
    const QList<QFrame *> tags = edit.findChildren<QFrame *>("keywordTag");
    QFrame *tagB = nullptr;
    for (QFrame *tag : tags) {
        if (tag->property("keyword").toString() == "b")
            tagB = tag;
    }
    QVERIFY(tagB);
    // Removes the middle keyword so the test can show that the other two keep their order.
    QTest::mouseClick(tagB->findChild<QToolButton *>("keywordTagRemove"), Qt::LeftButton);
    QCOMPARE(edit.Keywords(), (QStringList{"a", "c"}));
    // Backspace in the empty input removes the last tag.
    input(edit)->setFocus();
    QTest::keyClick(input(edit), Qt::Key_Backspace);
    QCOMPARE(edit.Keywords(), QStringList{"a"});
    // One emission for each removal, the click and the Backspace.
    QCOMPARE(changed.count(), 2);
}

void TstKeywordEdit::textModeKeepsTheListWithinTheLimits()
{
    CKeywordEdit edit;
    edit.SetMaxCount(3);
    edit.SetKeywords({"a"});
    QSignalSpy type(&edit, &CKeywordEdit::sgnEditTypeChanged);
    // Switching to TextMode emits sgnEditTypeChanged once and shows the list one keyword per line.
    edit.SetEditType(CKeywordEdit::TextMode);
    QCOMPARE(type.count(), 1);
    auto *text = edit.findChild<QPlainTextEdit *>("keywordTextEdit");
    QCOMPARE(text->toPlainText(), QString("a"));
    // Clears the journal so only tips raised by the text set below are checked.
    CSimAccess::Journal()->clear();
    // Mixes CRLF, CR and LF breaks, padding spaces, a repeat, a blank line and a 24-byte line of
    // eight three-byte characters.
    text->setPlainText("a\r\n b \rb\n\n一二三四五六七八\nd\ne");
    // Repeats and blank lines dropped, the long line left out (never cut), at most three kept.
    QCOMPARE(edit.Keywords(), (QStringList{"a", "b", "d"}));
    QVERIFY(tips().isEmpty()); // not while typing
    // The long line is reported only on leaving text mode, and the text is then rewritten from the
    // kept list.
    edit.SetEditType(CKeywordEdit::TagMode);
    QCOMPARE(tips(), QStringList{"关键词最长20字节（汉字占3字节），“一二三四五六七八”未添加"});
    QCOMPARE(edit.findChildren<QFrame *>("keywordTag").size(), 3);
    // The rewritten text joins the cleaned list with LF only.
    QCOMPARE(text->toPlainText(), QString("a\nb\nd"));
}

void TstKeywordEdit::overLongKeywordIsRefusedWithATip_data()
{
    // Each row gives the typed text and whether it becomes a keyword under the 20-byte limit.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("added");
    // 6 × 3 = 18 bytes fit, while 7 × 3 = 21 do not.
    QTest::newRow("six Chinese characters fit") << "一二三四五六" << true;
    QTest::newRow("seven do not") << "一二三四五六七" << false;
    QTest::newRow("20 ascii fit") << QString(20, 'a') << true;
    QTest::newRow("21 ascii do not") << QString(21, 'a') << false;
    // Twenty-four characters are typed, but trimming leaves 20 bytes, so the limit applies to the
    // trimmed text.
    QTest::newRow("spaces around do not count") << "  " + QString(20, 'b') + "  " << true;
}

void TstKeywordEdit::overLongKeywordIsRefusedWithATip()
{
    QFETCH(QString, typed);
    QFETCH(bool, added);
    CKeywordEdit edit;
    edit.SetMaxBytes(20);
    edit.show();
    CSimAccess::Journal()->clear();
    QSignalSpy changed(&edit, &CKeywordEdit::sgnKeywordsChanged);
    // Typed without Return, so the input can be checked before the commit.
    TypeText(input(edit), typed);
    // Shown whole while typed: nothing is cut behind the operator's back.
    QCOMPARE(input(edit)->text(), typed);
    QTest::keyClick(input(edit), Qt::Key_Return);
    // The expected keyword is the trimmed text, which is how the editor stores it.
    const QString keyword = typed.trimmed();
    if (added) {
        QCOMPARE(edit.Keywords(), QStringList{keyword});
        QVERIFY(tips().isEmpty());
        QVERIFY(input(edit)->text().isEmpty());
        return;
    }
    QVERIFY(edit.Keywords().isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(tips(), QStringList{QStringLiteral("关键词最长20字节（汉字占3字节），“%1”未添加").arg(keyword)});
    // Left in the input to be shortened.
    QCOMPARE(input(edit)->text(), typed);
    // Deletes from the end until the trimmed text fits: for seven Chinese characters one Backspace
    // takes 21 bytes down to 18, and for 21 letters it takes 21 down to 20.
    QTest::keyClick(input(edit), Qt::Key_Backspace);
    while (CKeywordEdit::ByteLength(input(edit)->text().trimmed()) > 20)
        QTest::keyClick(input(edit), Qt::Key_Backspace);
    QTest::keyClick(input(edit), Qt::Key_Return);
    QCOMPARE(edit.Keywords().size(), 1);
    // The shortened text is accepted without a second tip.
    QCOMPARE(tips().size(), 1);
}

void TstKeywordEdit::clickAnywhereFocusesTheInput_data()
{
    // Each row names the spot inside the editor that is clicked.
    QTest::addColumn<QString>("where");
    QTest::newRow("below the tags") << "bottom";
    QTest::newRow("on a tag") << "tag";
    QTest::newRow("right of the input") << "right";
}

void TstKeywordEdit::clickAnywhereFocusesTheInput()
{
    QFETCH(QString, where);
    QWidget window;
    // A second QLineEdit holds the focus first, so the test can see the focus move.
    auto *other = new QLineEdit(&window);
    auto *edit = new CKeywordEdit(&window);
    edit->SetKeywords({"广告", "加微信"});
    edit->setGeometry(0, 40, 700, 200);
    window.resize(700, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    // QTRY_VERIFY polls, because focus changes arrive through the event loop.
    QTRY_VERIFY(other->hasFocus());
    QWidget *target = edit->findChild<QWidget *>("keywordTagPage");
    // The default spot is 5 pixels in from the tag page's bottom-right corner, below the tags.
    QPoint pos(target->width() - 5, target->height() - 5);
    if (where == "tag") {
        target = edit->findChild<QWidget *>("keywordTagText");
        pos = target->rect().center();
    } else if (where == "right") {
        // Same row as the input, near the page's right edge, and checked to lie outside the input.
        pos = QPoint(target->width() - 5, input(*edit)->geometry().center().y());
        QVERIFY(!input(*edit)->geometry().contains(pos));
    }
    // In every case the point, mapped into the tag page, must miss the input, so any focus change
    // comes from the editor itself.
    QVERIFY(!input(*edit)->geometry().contains(target->mapTo(edit->findChild<QWidget *>("keywordTagPage"), pos)));
    QTest::mouseClick(target, Qt::LeftButton, {}, pos);
    QTRY_VERIFY(input(*edit)->hasFocus());
    // A disabled box takes nothing.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    edit->setEnabled(false);
    QTest::mouseClick(target, Qt::LeftButton, {}, pos);
    // A plain QVERIFY right after the click: the focus has to stay where it was.
    QVERIFY(other->hasFocus());
}

void TstKeywordEdit::hintIsReadWhole()
{
    const QString hint = QStringLiteral("输入关键词后按回车添加，每个最长20字节（汉字占3字节）");
    CKeywordEdit edit;
    edit.SetPlaceholderText(hint);
    // A style sheet set later gives the input a bigger font: the input grows with it.
    edit.setStyleSheet(QStringLiteral("QLineEdit#keywordInput { font-size: 18px; border: none; padding: 2px 4px; }"));
    edit.resize(900, 160);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QLineEdit *line = input(edit);
    QCOMPARE(line->placeholderText(), hint);
    // The width the placeholder needs in the input's current font, which by now has the style
    // sheet's 18px size.
    const int needed = line->fontMetrics().horizontalAdvance(hint);
    // Allows 16 pixels beyond the text width; on failure the message prints both numbers.
    QVERIFY2(line->width() >= needed + 16, qPrintable(QStringLiteral("%1 < %2").arg(line->width()).arg(needed + 16)));
}

void TstKeywordEdit::pendingInputIsNotLost()
{
    CKeywordEdit edit;
    edit.show();
    TypeText(input(edit), "未回车");
    // CommitPendingInput adds typed text that is still waiting for Return.
    edit.CommitPendingInput();
    QCOMPARE(edit.Keywords(), QStringList{"未回车"});
    // Switching to text mode keeps what was typed too.
    TypeText(input(edit), "再一个");
    edit.SetEditType(CKeywordEdit::TextMode);
    QCOMPARE(edit.Keywords(), (QStringList{"未回车", "再一个"}));
}

void TstKeywordEdit::variableButtonsInsertAtTheCursor()
{
    CTextEditMsg edit;
    edit.show();
    QSignalSpy changed(&edit, &CTextEditMsg::textChanged);
    // setPlainText fires textChanged once and each button insert at least once more, hence the
    // count of at least 3.
    edit.setPlainText("请注意，违规将被踢出");
    QTextCursor cursor = edit.TextEdit()->textCursor();
    // Position 3 is after the third character, so the variable lands between the third and fourth
    // characters.
    cursor.setPosition(3);
    edit.TextEdit()->setTextCursor(cursor);
    QTest::mouseClick(edit.findChild<QPushButton *>("btnInsertNick"), Qt::LeftButton);
    QCOMPARE(edit.toPlainText(), QString("请注意[昵称]，违规将被踢出"));
    // Moving to the end makes the reason variable land after the last character.
    edit.TextEdit()->moveCursor(QTextCursor::End);
    QTest::mouseClick(edit.findChild<QPushButton *>("btnInsertReason"), Qt::LeftButton);
    QCOMPARE(edit.toPlainText(), QString("请注意[昵称]，违规将被踢出[原因]"));
    QVERIFY(changed.count() >= 3);
}

void TstKeywordEdit::pastedFormattingIsDropped()
{
    CTextEditMsg edit;
    // setMimeData gives the clipboard ownership of the QMimeData, so it is not deleted here.
    auto *mime = new QMimeData;
    // HTML with bold text and an image is offered beside plain text, and only the plain text may
    // arrive.
    mime->setHtml("<b>粗体</b><img src='x.png'>");
    mime->setText("粗体");
    QGuiApplication::clipboard()->setMimeData(mime);
    edit.TextEdit()->paste();
    QCOMPARE(edit.toPlainText(), QString("粗体"));
}

QTEST_MAIN(TstKeywordEdit)
#include "tst_keywordedit.moc"
