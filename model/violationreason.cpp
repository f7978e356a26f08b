/*
 * Keeps one table of reason kinds, each with its code, the phrase that reason texts carry and the
 * text shown for a server code. Every lookup is derived from it: text to code by phrase search,
 * code to display text, and code lists to joined texts. The phrases are converted to strings once
 * and shared by all callers.
 */
#include "model/violationreason.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using ViolationReason::Code;

struct ReasonEntry {
    Code code;
    const char *phrase; // carried inside reason texts
    const char *text;   // shown for a code from the server
};

// Order matters: the first contained phrase wins.
const ReasonEntry kReasons[] = {
    {ViolationReason::MsgKeyword, "消息包含违规词语", "消息包含违规词语"},
    {ViolationReason::NicknameKeyword, "昵称包含违规词语", "昵称包含违规词语"},
    {ViolationReason::QrCode, "发二维码", "发二维码"},
    {ViolationReason::ShareCard, "发名片", "发名片"},
    {ViolationReason::Video, "发小视频", "发小视频"},
    {ViolationReason::ShareUrl, "发链接", "发链接"},
    {ViolationReason::MiniProgram, "发小程序", "发小程序"},
    {ViolationReason::Flooding, "炸群", "炸群"},
    {ViolationReason::Consecutive, "连续发送消息", "连续发送消息"},
    {ViolationReason::ManualKick, "手动踢出", "手动踢出"},
    {ViolationReason::RelationPunish, "连带惩罚", "连带惩罚"},
    {ViolationReason::AdminReport, "被管理员", "被管理员举报"},
    {ViolationReason::FavNote, "发笔记", "发笔记"},
    {ViolationReason::CrossRoom, "跨群重复发送", "跨群重复发送"},
    {ViolationReason::File, "发文件", "发文件"},
};

// The phrases as texts, made once: reasons are looked up on the analysis threads.
const std::vector<std::pair<Code, QString>> &phrasesInOrder()
{
    // A function-local static is initialised once even when several threads make the first call,
    // so the analysis threads share it without locking.
    static const std::vector<std::pair<Code, QString>> phrases = [] {
        std::vector<std::pair<Code, QString>> out;
        for (const ReasonEntry &e : kReasons)
            out.emplace_back(e.code, QString::fromUtf8(e.phrase));
        return out;
    }();
    return phrases;
}

const QChar kCodeSeparator(QLatin1Char(','));
const QString kTextSeparator = QStringLiteral("、");

} // namespace

namespace ViolationReason {

int CodeFromText(const QString &text)
{
    if (text.isEmpty())
        return Unknown;
    for (const auto &entry : phrasesInOrder()) {
        // When a text holds several phrases, table order decides: the first entry wins, not the
        // phrase found earliest in the text.
        if (text.contains(entry.second, Qt::CaseSensitive))
            return entry.first;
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

QString Phrase(Code code)
{
    for (const auto &entry : phrasesInOrder()) {
        if (entry.first == code)
            return entry.second;
    }
    return QString();
}

QString AdminReportReason(const QString &adminName)
{
    // Built from the phrase rather than the display text, so CodeFromText finds AdminReport in the
    // result.
    return Phrase(AdminReport) + QLatin1Char('[') + adminName + QStringLiteral("]举报");
}

QString TextFromCodeList(const QString &codes)
{
    QStringList texts;
    const QStringList parts = codes.split(kCodeSeparator, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        // Parts are trimmed, so "3, 6" works. A part that is no number, or a code without text
        // such as 0, is skipped: "0,x,6" gives the text of 6 alone.
        const int code = part.trimmed().toInt(&ok);
        const QString text = ok ? TextFromCode(code) : QString();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(kTextSeparator);
}

QList<int> ServerCodes()
{
    QList<int> codes;
    for (const ReasonEntry &e : kReasons)
        codes << e.code;
    // Sorted so the result stays ascending whatever the table order.
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace ViolationReason
