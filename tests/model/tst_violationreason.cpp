/*
 * Tests ViolationReason's mapping between numeric reason codes and their display phrases.
 * CodeFromText finds a phrase anywhere in a longer text, checking table entries in order.
 * TextFromCode maps a code back to a phrase, and ServerCodes lists the valid codes.
 * TextFromCodeList turns a comma-separated list of codes into joined phrases.
 */
#include "model/violationreason.h"

#include <QtTest>

class TstViolationReason : public QObject
{
    Q_OBJECT

private slots:
    void codeFromText_data();
    void codeFromText();
    void textFromCode_data();
    void textFromCode();
    void everyTextMapsBack();
    void serverCodesAreTheFilterChoices();
    void textFromCodeList_data();
    void textFromCodeList();
};

// A phrase matches anywhere inside the text, so outcome sentences that wrap it in brackets keep
// its code. Text with no known phrase, including the blacklisted text and the empty string, gives
// 0. Code 12 also matches its shorter phrase on its own.
void TstViolationReason::codeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    QTest::newRow("1") << "消息包含违规词语" << 1;
    QTest::newRow("2") << "昵称包含违规词语" << 2;
    QTest::newRow("3") << "发二维码" << 3;
    QTest::newRow("4") << "发名片" << 4;
    QTest::newRow("5") << "发小视频" << 5;
    QTest::newRow("6") << "发链接" << 6;
    QTest::newRow("7") << "发小程序" << 7;
    QTest::newRow("8") << "炸群" << 8;
    QTest::newRow("9") << "连续发送消息" << 9;
    QTest::newRow("10") << "手动踢出" << 10;
    QTest::newRow("11") << "连带惩罚" << 11;
    QTest::newRow("12 short phrase") << "被管理员" << 12;
    QTest::newRow("12 display text") << "被管理员举报" << 12;
    QTest::newRow("13") << "发笔记" << 13;

    QTest::newRow("15") << "发文件" << 15;
    QTest::newRow("outcome of a file") << "因【发文件】被移出群聊" << 15;
    QTest::newRow("blacklisted has no code") << "是黑名单用户" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unrelated") << "hello" << 0;

    // Outcome texts carry their reason's code.
    QTest::newRow("outcome removed") << "因【发二维码】被移出群聊" << 3;
    QTest::newRow("outcome failed") << "因【炸群-字数超过100】移出群聊失败(非群主群)" << 8;
    QTest::newRow("outcome warned") << "因【连续发送消息】被警告" << 9;
    // Table order decides, not position in the text.
    QTest::newRow("two phrases") << "炸群后又发二维码" << 3;
    QTest::newRow("nickname before admin") << "被管理员发现昵称包含违规词语" << 2;
    // "发小程序" must not be mistaken for a shorter entry and vice versa.
    QTest::newRow("mini program") << "因【发小程序】被警告" << 7;
}

void TstViolationReason::codeFromText()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(ViolationReason::CodeFromText(text), code);
}

// Codes outside 1 to 15 give an empty string, and 12 gives its longer display text rather than the
// short phrase.
void TstViolationReason::textFromCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "消息包含违规词语";
    QTest::newRow("7") << 7 << "发小程序";
    QTest::newRow("12") << 12 << "被管理员举报";
    QTest::newRow("13") << 13 << "发笔记";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("14") << 14 << "跨群重复发送";
    QTest::newRow("15") << 15 << "发文件";
    QTest::newRow("16") << 16 << "";
    QTest::newRow("-1") << -1 << "";
}

void TstViolationReason::textFromCode()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(ViolationReason::TextFromCode(code), text);
}

void TstViolationReason::everyTextMapsBack()
{
    // Each code with a non-empty text must map back to itself; an empty text would map to 0.
    for (int code = 1; code <= 15; ++code) {
        const QString text = ViolationReason::TextFromCode(code);
        QCOMPARE(ViolationReason::CodeFromText(text), text.isEmpty() ? 0 : code);
    }
    QVERIFY(!ViolationReason::TextFromCode(ViolationReason::File).isEmpty());
}

// A reason filter offers each code the server knows once, ascending, each with a text of its own.
void TstViolationReason::serverCodesAreTheFilterChoices()
{
    // Besides the exact list, each code's text must lead back to that same code, so no two codes
    // share a phrase that the table order would hide.
    const QList<int> codes = ViolationReason::ServerCodes();
    const QList<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    QCOMPARE(codes, expected);
    for (int i = 0; i < codes.size(); ++i) {
        QCOMPARE(ViolationReason::CodeFromText(ViolationReason::TextFromCode(codes.at(i))), codes.at(i));
    }
}

// Parts are trimmed of spaces, and empty, non-numeric, unknown and zero parts are skipped.
// Survivors are joined with 、 in input order, so "15,3" keeps file before QR code.
void TstViolationReason::textFromCodeList_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("text");
    QTest::newRow("two") << "3,6" << "发二维码、发链接";
    QTest::newRow("one") << "12" << "被管理员举报";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("empty parts and unknown codes") << ",3,,x,99,0,6," << "发二维码、发链接";
    QTest::newRow("spaces") << "1, 2" << "消息包含违规词语、昵称包含违规词语";
    QTest::newRow("file") << "15,3" << "发文件、发二维码";
}

void TstViolationReason::textFromCodeList()
{
    QFETCH(QString, codes);
    QFETCH(QString, text);
    QCOMPARE(ViolationReason::TextFromCodeList(codes), text);
}

QTEST_GUILESS_MAIN(TstViolationReason)
#include "tst_violationreason.moc"
