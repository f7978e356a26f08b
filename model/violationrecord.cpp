/*
 * Derives display texts and the reason code of a violation record. The reason code falls back to a
 * phrase search in the reason text when none was set. The three text builders read optional keys
 * of the evidence object and skip keys that are missing or of the wrong type.
 */
#include "model/violationrecord.h"

#include <QStringList>

#include "model/violationreason.h"

int ViolationRecord::ReasonCode() const
{
    // 0 counts as set: a record with reason_code 0 stays Unknown even if its text holds a phrase,
    // and only negative values search the text.
    return reason_code >= 0 ? reason_code : ViolationReason::CodeFromText(violation_reason);
}

bool ViolationRecord::operator==(const ViolationRecord &other) const
{
    return record_id == other.record_id && state == other.state
        && is_white_member == other.is_white_member && is_black_member == other.is_black_member
        && plan_id == other.plan_id && is_kick == other.is_kick
        && kick_status == other.kick_status && reason_code == other.reason_code
        && is_count_violation_times == other.is_count_violation_times && wxid == other.wxid
        && nick_name == other.nick_name && room_id == other.room_id
        && plan_name == other.plan_name && violation_reason == other.violation_reason
        && timestamp == other.timestamp && violation_times == other.violation_times
        && warning == other.warning && is_relation_punish == other.is_relation_punish
        && invite_wxid == other.invite_wxid && invite_nickname == other.invite_nickname
        && invite_headimgurl == other.invite_headimgurl && evidence == other.evidence
        && is_trial == other.is_trial && would_punish == other.would_punish
        && warning_days == other.warning_days && is_report == other.is_report
        && is_mistaken == other.is_mistaken && is_black == other.is_black;
}

QString ViolationRecord::EvidenceText() const
{
    QStringList parts;
    const auto textOf = [this](const char *key) { return evidence.value(QLatin1String(key)).toString(); };
    // -1 marks a missing or non-integer value, so 0 is still shown: chars 0 gives "0字".
    const auto numberOf = [this](const char *key) { return evidence.value(QLatin1String(key)).toInt(-1); };
    if (!textOf("keyword").isEmpty())
        parts << QStringLiteral("关键词：%1").arg(textOf("keyword"));
    if (!textOf("host").isEmpty())
        parts << QStringLiteral("链接：%1").arg(textOf("host"));
    if (!textOf("appid").isEmpty())
        parts << QStringLiteral("小程序：%1").arg(textOf("appid"));
    if (!textOf("account").isEmpty())
        parts << QStringLiteral("名片：%1").arg(textOf("account"));
    // Both values are needed: count 5 with window_s 10 gives "10秒内5条", while either one alone
    // shows nothing.
    if (numberOf("count") >= 0 && numberOf("window_s") >= 0)
        parts << QStringLiteral("%1秒内%2条").arg(numberOf("window_s")).arg(numberOf("count"));
    if (numberOf("chars") >= 0)
        parts << QStringLiteral("%1字").arg(numberOf("chars"));
    if (numberOf("rows") >= 0)
        parts << QStringLiteral("%1行").arg(numberOf("rows"));
    if (!textOf("qr_text").isEmpty())
        parts << QStringLiteral("二维码：%1").arg(textOf("qr_text").section(QLatin1Char('\n'), 0, 0));
    if (numberOf("rooms") >= 0)
        parts << QStringLiteral("%1个群").arg(numberOf("rooms"));
    // Parts appear in a fixed order whatever the object's key order; "content" and "ocr_text" are
    // not shown here.
    return parts.join(QStringLiteral("，"));
}

QString ViolationRecord::NewcomerText() const
{
    const int seconds = evidence.value(QLatin1String("newcomer_s")).toInt(-1);
    // Whole minutes by integer division: 119 seconds show 1 minute, and anything under 60 shows 0.
    return seconds >= 0 ? QStringLiteral("入群%1分钟").arg(seconds / 60) : QString();
}

QString ViolationRecord::PictureText() const
{
    const QString text = evidence.value(QLatin1String("ocr_text")).toString().trimmed();
    // The whole text is trimmed first, so whitespace alone reads as none. Then only its first line
    // is kept and trimmed again: "  abc\ndef" gives "abc".
    return text.isEmpty() ? QString() : QStringLiteral("图中文字：%1").arg(text.section(QLatin1Char('\n'), 0, 0).trimmed());
}
