// Import and export of keyword lists through the keyword list widget, with real files.
#include "host/sim/actionjournal.h"
#include "host/sim/simaccess.h"
#include "ui/advance/keywordfile.h"
#include "ui/advance/keywordsettingwidget.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList tips()
{
    QStringList texts;
    const QList<QJsonObject> entries = CSimAccess::Journal()->entries(QStringLiteral("ShowTipMsg"));
    for (const QJsonObject &entry : entries)
        texts << entry.value(QStringLiteral("text")).toString();
    return texts;
}

// Keywords() returns one newline-joined string, and an empty string maps to an empty list instead
// of the one empty entry that split would give.
QStringList listOf(CKeywordSettingWidget &widget)
{
    const QString text = widget.Keywords();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

} // namespace

class TstKeywordFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void importsFollowTheSuffix_data();
    void importsFollowTheSuffix();
    void hostileFilesChangeNothing_data();
    void hostileFilesChangeNothing();
    void importWithinTheLimits();
    void importOfRepeatsOnlySaysNothing();
    void failedExportSaysSo();

private:
    // Returns the path, or an empty string if the open or a full write fails, which callers check
    // with QVERIFY.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }
    // One temporary directory serves the whole test object and is removed with it, so files from
    // earlier tests stay until then.
    QTemporaryDir m_dir;
};

// Runs before each test function: it checks the directory exists and empties the journal so tips()
// sees only that test.
void TstKeywordFile::init()
{
    QVERIFY(m_dir.isValid());
    CSimAccess::Journal()->clear();
}

void TstKeywordFile::roundTrip_data()
{
    // Only the file name varies, and its suffix picks JSON or plain text.
    QTest::addColumn<QString>("fileName");
    QTest::newRow("json") << "关键词.json";
    QTest::newRow("text") << "关键词.txt";
    // A name the link of the finished box must escape.
    QTest::newRow("quote in name") << "a'<b>&c.json";
}

void TstKeywordFile::roundTrip()
{
    QFETCH(QString, fileName);
    // Six keywords, each a case that quoting or encoding could alter: a space, double quotes, a
    // backslash and a character outside the BMP.
    const QStringList keywords{"广告", "加微信", "a b", "\"quoted\"", "back\\slash", QString::fromUtf8("\xF0\x9F\x98\x80")};
    CKeywordSettingWidget source;
    source.SetKeywords(CKeywordSettingWidget::NicknameKeywords, keywords.join('\n'));
    QSignalSpy done(&source, &CKeywordSettingWidget::sgnExportDone);
    const QString path = m_dir.filePath(fileName);
    QVERIFY(source.ExportTo(path));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toString(), QString("导出昵称关键词导出完成"));
    const QString text = done.first().at(1).toString();
    QVERIFY2(text.startsWith("导出昵称关键词已保存到 <a href='file:///"), qPrintable(text));
    // The raw name must not appear unescaped in the message, while the HTML-escaped path must.
    QVERIFY2(!text.contains("<b>") && !text.contains("a'<"), qPrintable(text));
    QVERIFY2(text.contains(path.toHtmlEscaped()), qPrintable(text));

    // The file holds the format its suffix names.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // IsJsonPath decides by suffix; JSON holds an array of strings, and text holds one keyword per
    // line with a trailing LF.
    if (CKeywordFile::IsJsonPath(path))
        QCOMPARE(QJsonDocument::fromJson(data).array(), QJsonArray::fromStringList(keywords));
    else
        QCOMPARE(QString::fromUtf8(data), keywords.join('\n') + '\n');

    CKeywordSettingWidget target;
    target.SetKeywords(CKeywordSettingWidget::NicknameKeywords, QString());
    // The import saves through sgnSaveTypeAndKeyWords, whose first argument carries the list type.
    QSignalSpy saved(&target, &CKeywordSettingWidget::sgnSaveTypeAndKeyWords);
    QVERIFY(target.ImportFrom(path));
    QCOMPARE(listOf(target), keywords);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(0).toInt(), int(CKeywordSettingWidget::NicknameKeywords));
    QCOMPARE(tips(), QStringList{"共导入6个踢人昵称关键词."});
}

void TstKeywordFile::importsFollowTheSuffix_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");
    // CR, LF and CRLF breaks, a blank line and padding spaces all reduce to four trimmed keywords.
    QTest::newRow("line ends") << "a.txt" << QByteArray("a\r\nb\rc\n\n  d  \r\n") << QStringList{"a", "b", "c", "d"};
    // A UTF-8 byte order mark is skipped in both formats.
    QTest::newRow("text with BOM") << "a.txt" << QByteArray("\xEF\xBB\xBF广告\n") << QStringList{"广告"};
    // JSON entries are trimmed too, and empty strings are dropped.
    QTest::newRow("json with BOM") << "a.json" << QByteArray("\xEF\xBB\xBF[\"x\", \" y \", \"\"]")
                                   << QStringList{"x", "y"};
    // The suffix match ignores case.
    QTest::newRow("upper-case suffix") << "a.JSON" << QByteArray("[\"x\"]") << QStringList{"x"};
    // JSON text in a .txt file is one line like any other.
    QTest::newRow("json text in txt") << "a.txt" << QByteArray("[\"x\"]") << QStringList{"[\"x\"]"};
    // A line break inside a JSON string splits it into two keywords.
    QTest::newRow("line break inside a string") << "a.json" << QByteArray("[\"p\\nq\"]") << QStringList{"p", "q"};
}

void TstKeywordFile::importsFollowTheSuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    const QString path = write(fileName, data);
    QVERIFY(!path.isEmpty());
    CKeywordSettingWidget widget;
    QVERIFY(widget.ImportFrom(path));
    QCOMPARE(listOf(widget), expected);
}

void TstKeywordFile::hostileFilesChangeNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("data");
    // Each row gives a file name, its contents and the one tip expected; an empty name means no
    // file is written.
    QTest::addColumn<QString>("tip");
    QByteArray big;
    // Adds 8-byte lines until the data is larger than kMaxFileBytes.
    while (big.size() <= CKeywordFile::kMaxFileBytes)
        big += "keyword\n";
    QTest::newRow("over 1 MiB") << "big.txt" << big << "文件“big.txt”超过1MB，未导入";
    // The explicit length of 16 keeps the bytes after the embedded zero bytes, where the C-string
    // constructor would stop.
    QTest::newRow("binary") << "pic.txt" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                            << "文件“pic.txt”不是UTF-8编码的文本，未导入";
    QTest::newRow("GBK text") << "gbk.txt" << QByteArray("\xB9\xE3\xB8\xE6\n") << "文件“gbk.txt”不是UTF-8编码的文本，未导入";
    // Ends partway through a multi-byte sequence.
    QTest::newRow("cut UTF-8") << "cut.txt" << QByteArray("ok\n\xE5\xB9") << "文件“cut.txt”不是UTF-8编码的文本，未导入";
    QTest::newRow("json object") << "o.json" << QByteArray("{\"a\": \"b\"}") << "文件“o.json”不是字符串数组格式的JSON，未导入";
    // Objects, numbers, nested arrays and unparsable text all get the same tip: every element has
    // to be a string inside one array.
    QTest::newRow("json number") << "n.json" << QByteArray("[\"a\", 1]") << "文件“n.json”不是字符串数组格式的JSON，未导入";
    QTest::newRow("json nested") << "d.json" << QByteArray("[[\"a\"]]") << "文件“d.json”不是字符串数组格式的JSON，未导入";
    QTest::newRow("json broken") << "b.json" << QByteArray("[\"a\",") << "文件“b.json”不是字符串数组格式的JSON，未导入";
    // No file is written for this row, and the tip names the path that was tried.
    QTest::newRow("missing") << QString() << QByteArray() << "无法读取文件“missing.txt”";
}

void TstKeywordFile::hostileFilesChangeNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, data);
    QFETCH(QString, tip);
    const QString path = fileName.isEmpty() ? m_dir.filePath("missing.txt") : write(fileName, data);
    QVERIFY(!path.isEmpty());
    CKeywordSettingWidget widget;
    // Starts from a known list, so the test can show that a failed import leaves it whole.
    widget.SetKeywords(CKeywordSettingWidget::MessageKeywords, "kept");
    QSignalSpy saved(&widget, &CKeywordSettingWidget::sgnSaveTypeAndKeyWords);
    // A failed import returns false, emits no save and leaves exactly one tip.
    QVERIFY(!widget.ImportFrom(path));
    QCOMPARE(listOf(widget), QStringList{"kept"});
    QCOMPARE(saved.count(), 0);
    QCOMPARE(tips(), QStringList{tip});
}

void TstKeywordFile::importWithinTheLimits()
{
    QStringList existing;
    // 497 existing keywords leave room for three under the 500 limit named in the tip.
    for (int i = 0; i < 497; ++i)
        existing << QString("k%1").arg(i);
    CKeywordSettingWidget widget;
    widget.SetKeywords(CKeywordSettingWidget::MessageKeywords, existing.join('\n'));
    // One repeat, one over 20 bytes, three new of which only the first three fit.
    const QString path = write("limits.txt", "k1\n一二三四五六七\nn1\nn1\nn2\nn3\nn4\n");
    QVERIFY(widget.ImportFrom(path));
    // k1 repeats an existing keyword and the second n1 repeats the file's own, the seven-character
    // line is 21 bytes, n1 to n3 fill places 498 to 500, and n4 is over the limit.
    QCOMPARE(listOf(widget), existing + QStringList({"n1", "n2", "n3"}));
    // Four skipped: 2 repeats + 1 too long + 1 over the limit.
    QCOMPARE(tips(), QStringList{"共导入3个踢人消息关键词.跳过4个：2个重复，1个超过20字节，1个超出500个上限"});
}

void TstKeywordFile::importOfRepeatsOnlySaysNothing()
{
    CKeywordSettingWidget widget;
    widget.SetKeywords(CKeywordSettingWidget::MessageKeywords, "a\nb");
    QSignalSpy saved(&widget, &CKeywordSettingWidget::sgnSaveTypeAndKeyWords);
    // Both file keywords already exist, in the other order.
    QVERIFY(widget.ImportFrom(write("same.json", "[\"b\", \"a\"]")));
    // The existing order is kept, and there is no save signal and no tip when nothing new arrives.
    QCOMPARE(listOf(widget), (QStringList{"a", "b"}));
    QCOMPARE(saved.count(), 0);
    QVERIFY(tips().isEmpty());
}

void TstKeywordFile::failedExportSaysSo()
{
    // The parent of the target is a file: nothing can be written there.
    const QString blocker = write("blocker", "x");
    CKeywordSettingWidget widget;
    widget.SetKeywords(CKeywordSettingWidget::MessageKeywords, "a");
    QSignalSpy done(&widget, &CKeywordSettingWidget::sgnExportDone);
    // The export returns false and emits no sgnExportDone, and the tip names only the file name,
    // not the directory.
    QVERIFY(!widget.ExportTo(blocker + "/out.json"));
    QCOMPARE(done.count(), 0);
    QCOMPARE(tips(), QStringList{"导出失败，无法写入文件“out.json”"});
}

QTEST_MAIN(TstKeywordFile)
#include "tst_keywordfile.moc"
