/*
 * Converts one punishment's settings to and from JSON. The switches, keywords and nicknames come
 * from one shared helper, and the mode decides whether the warning texts are written or blanked.
 * Modes 2, 3 and 4 carry them; modes 1 and 5 get empty strings. Reading goes through FromJson,
 * which fills every field from the object, and ReadJsonText wraps it for stored text.
 */
#include "model/punishmentcfg.h"

#include <QJsonDocument>

namespace {

const QLatin1String kOpen("open");
const QLatin1String kKeywordOpen("keyword_open");
const QLatin1String kKeywords("keywords");
const QLatin1String kNicknameOpen("nickname_open");
const QLatin1String kNicknames("nicknames");
const QLatin1String kWarning("warning");
const QLatin1String kWarningTime("warning_time");
const QLatin1String kKickwords("kickwords");

// True for modes 2, 3 and 4 only; 0, 1, 5 and out-of-range values get blanked texts.
bool CarriesTexts(RemoveMemberType mode)
{
    return mode == RemoveAndNotice || mode == NoticeTimesRemove || mode == OnlyNotice;
}

QJsonObject SwitchesAndKeywords(const PunishmentCfg &p)
{
    QJsonObject obj;
    obj.insert(kOpen, p.open);
    obj.insert(kKeywordOpen, p.keyword_open);
    obj.insert(kKeywords, p.keywords);
    obj.insert(kNicknameOpen, p.nickname_open);
    obj.insert(kNicknames, p.nicknames);
    return obj;
}

} // namespace

bool PunishmentCfg::IsEmpty() const
{
    // warning_time 3 is the member default and 0 is what a blanked or missing value reads back as,
    // so both count as untouched.
    return !open && !keyword_open && !nickname_open && (warning_time == 3 || warning_time == 0)
        && keywords.isEmpty() && nicknames.isEmpty() && warning.isEmpty() && kickwords.isEmpty();
}

bool PunishmentCfg::HasKeywordRule() const
{
    return (keyword_open && !keywords.isEmpty()) || (nickname_open && !nicknames.isEmpty());
}

QJsonObject PunishmentCfg::ToServerJson(RemoveMemberType mode) const
{
    QJsonObject obj = SwitchesAndKeywords(*this);
    if (CarriesTexts(mode)) {
        obj.insert(kWarning, warning);
        obj.insert(kWarningTime, warning_time);
        obj.insert(kKickwords, kickwords);
    } else {
        // warning_time is blanked to an empty string rather than a number. FromJson reads that
        // back as 0, which IsEmpty still accepts.
        obj.insert(kWarning, QString());
        obj.insert(kWarningTime, QString());
        obj.insert(kKickwords, QString());
    }
    return obj;
}

QJsonObject PunishmentCfg::ToLocalJson(RemoveMemberType mode) const
{
    QJsonObject obj = SwitchesAndKeywords(*this);
    if (CarriesTexts(mode)) {
        obj.insert(kWarning, warning);
        obj.insert(kWarningTime, warning_time);
    } else {
        obj.insert(kWarning, QString());
        obj.insert(kWarningTime, QString());
    }
    return obj;
}

QString PunishmentCfg::ToLocalText(RemoveMemberType mode) const
{
    return QString::fromUtf8(QJsonDocument(ToLocalJson(mode)).toJson(QJsonDocument::Compact));
}

PunishmentCfg PunishmentCfg::FromJson(const QJsonObject &obj)
{
    // Every field is overwritten below, so the default warning_time of 3 never survives: a missing
    // key reads 0.
    PunishmentCfg p;
    p.open = obj.value(kOpen).toBool(false);
    p.keyword_open = obj.value(kKeywordOpen).toBool(false);
    p.nickname_open = obj.value(kNicknameOpen).toBool(false);
    // toInt gives 0 for strings and fractions as well as for a missing key.
    p.warning_time = obj.value(kWarningTime).toInt(0);
    p.keywords = obj.value(kKeywords).toString();
    p.nicknames = obj.value(kNicknames).toString();
    p.warning = obj.value(kWarning).toString();
    p.kickwords = obj.value(kKickwords).toString();
    return p;
}

bool PunishmentCfg::ReadJsonText(const QString &text)
{
    if (text.isEmpty())
        return true;
    // The value is replaced before the result is known, so on failure the caller is left with the
    // reset fields, not the previous ones.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    *this = FromJson(doc.object()); // a non-object document gives an empty object
    return doc.isObject();
}

bool PunishmentCfg::operator==(const PunishmentCfg &other) const
{
    return open == other.open && keyword_open == other.keyword_open
        && nickname_open == other.nickname_open && warning_time == other.warning_time
        && keywords == other.keywords && nicknames == other.nicknames
        && warning == other.warning && kickwords == other.kickwords;
}
