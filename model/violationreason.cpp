#include "model/violationreason.h"

#include <QStringList>

namespace {

struct ReasonEntry {
    int code;
    const char *phrase; // searched inside reason texts
    const char *text;   // shown for a code from the server
};

// Order matters: the first contained phrase wins.
const ReasonEntry kReasons[] = {
    {1, "消息包含违规词语", "消息包含违规词语"},
    {2, "昵称包含违规词语", "昵称包含违规词语"},
    {3, "发二维码", "发二维码"},
    {4, "发名片", "发名片"},
    {5, "发小视频", "发小视频"},
    {6, "发链接", "发链接"},
    {7, "发小程序", "发小程序"},
    {8, "炸群", "炸群"},
    {9, "连续发送消息", "连续发送消息"},
    {10, "手动踢出", "手动踢出"},
    {11, "连带惩罚", "连带惩罚"},
    {12, "被管理员", "被管理员举报"},
    {13, "发笔记", "发笔记"},
};

const QChar kCodeSeparator(QLatin1Char(','));
const QString kTextSeparator = QStringLiteral("、");

} // namespace

namespace ViolationReason {

int CodeFromText(const QString &text)
{
    if (text.isEmpty())
        return Unknown;
    for (const ReasonEntry &e : kReasons) {
        if (text.contains(QString::fromUtf8(e.phrase), Qt::CaseSensitive))
            return e.code;
    }
    return Unknown;
}

QString TextFromCode(int code)
{
    for (const ReasonEntry &e : kReasons) {
        if (e.code == code)
            return QString::fromUtf8(e.text);
    }
    return QString();
}

QString TextFromCodeList(const QString &codes)
{
    QStringList texts;
    const QStringList parts = codes.split(kCodeSeparator, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        const QString text = ok ? TextFromCode(code) : QString();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(kTextSeparator);
}

} // namespace ViolationReason
