/*
 * Checks the shape of a plan, and of the global setting, before either is sent, returning the
 * first offending field and a reason. CheckPlan goes through fixed key lists in this order: name,
 * room list, punishment objects, rule numbers, the continue_msg object, 0/1 flags, bounded ranges,
 * warning days and finally the cross-room group. Keys not in these lists are never looked at, and
 * most listed keys are checked only when present. A value counts as a whole number only when it is
 * a JSON number that holds an exact int.
 */
#include "hostapp/core/plancheck.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

const char *const kPunishmentKeys[] = {"only_move", "remove_and_notice", "notice_times_remove", "only_notice",
                                       "only_addlist"};
const char *const kRuleKeys[] = {"qr_code_config",  "share_card_config", "video_config",      "share_url_config",
                                 "app_config",      "file_config",       "favnote_config",    "remove_msg_config",
                                 "raw_msg_config",  "remove_char_config", "remove_char_num",  "continue_config"};
const char *const kSwitchKeys[] = {"open", "keyword_open", "nickname_open"};
const char *const kTextKeys[] = {"keywords", "nicknames", "warning", "kickwords"};
const char *const kContinueKeys[] = {"sendSec", "msgCount"};
const char *const kFlagKeys[] = {"trial", "strictest", "ocr"};
const char *const kSettingTexts[] = {"url_white", "app_white", "publicwxid_list", "AutoAddPlanID"};
const char *const kSettingFlags[] = {"is_insert_black", "qr_white", "exempt_managers"};
const QString kName = QStringLiteral("name");
const QString kRooms = QStringLiteral("room_wxids");
const QString kWarningTime = QStringLiteral("warning_time");
const QString kContinueMsg = QStringLiteral("continue_msg");
const QString kWarningDays = QStringLiteral("warning_days");
// Newcomer and join-wave options: whole numbers within the server's bounds.
struct RangeKey
{
    const char *key;
    int min;
    int max;
};
const RangeKey kRangeKeys[]
    = {{"newcomer_hours", 0, 720}, {"newcomer_mode", 0, 5}, {"join_wave_count", 0, 10000}, {"join_wave_s", 0, 86400}};
const QString kJoinWaveCount = QStringLiteral("join_wave_count");
const QString kCrossRoomCount = QStringLiteral("cross_room_count");
const QString kCrossRoomS = QStringLiteral("cross_room_s");
const QString kCrossRoomMode = QStringLiteral("cross_room_mode");
// The server's bound on a plan name.
constexpr int kMaxNameLength = 100;

bool isInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // JSON numbers are doubles here, so 3 and 3.0 pass while 3.5, 3e10 and the string "3" fail.
    return std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
        && d <= std::numeric_limits<int>::max();
}

bool isFlag(const QJsonValue &v)
{
    // Only 0 and 1 pass. The JSON booleans true and false fail, because isDouble is false for
    // them.
    return isInt(v) && (v.toInt() == 0 || v.toInt() == 1);
}

bool fail(QString *field, QString *error, const QString &f, const QString &e)
{
    *field = f;
    *error = e;
    // Always false, so a caller can write return fail(...).
    return false;
}

// The same content across rooms: off (count 0 or absent), or at least two rooms, a window of at
// least a second and a mode.
bool checkCrossRoom(const QJsonObject &plan, QString *field, QString *error)
{
    // Every one of these keys that is present must be a whole number of at least 0 before any
    // value is read below.
    for (const QString &k : {kCrossRoomCount, kCrossRoomS, kCrossRoomMode}) {
        if (plan.contains(k) && (!isInt(plan.value(k)) || plan.value(k).toInt() < 0))
            return fail(field, error, k, QStringLiteral("must be a whole number of at least 0"));
    }
    // An absent count reads as 0, which means the check is off.
    const int count = plan.value(kCrossRoomCount).toInt(0);
    if (count == 1)
        return fail(field, error, kCrossRoomCount, QStringLiteral("must be 0 or at least 2"));
    // A mode above 5 fails even while the count is 0. A mode of 0 fails only once the count is on.
    if (plan.value(kCrossRoomMode).toInt(0) > 5)
        return fail(field, error, kCrossRoomMode, QStringLiteral("must be a mode from 1 to 5"));
    if (count == 0)
        return true;
    // For example, count 3 with cross_room_s 0 fails on cross_room_s, while count 3, cross_room_s
    // 60 and mode 2 passes.
    if (plan.value(kCrossRoomS).toInt(0) < 1)
        return fail(field, error, kCrossRoomS, QStringLiteral("must be at least 1 when cross_room_count is set"));
    if (plan.value(kCrossRoomMode).toInt(0) < 1)
        return fail(field, error, kCrossRoomMode, QStringLiteral("must be a mode from 1 to 5"));
    return true;
}

bool checkPunishment(const QString &key, const QJsonObject &p, QString *field, QString *error)
{
    for (const char *name : kSwitchKeys) {
        const QString k = QString::fromLatin1(name);
        // A switch may be a JSON boolean or a whole number. The reported field is nested, such as
        // "only_notice.open".
        if (p.contains(k) && !p.value(k).isBool() && !isInt(p.value(k)))
            return fail(field, error, key + QLatin1Char('.') + k, QStringLiteral("must be true, false or a whole number"));
    }
    for (const char *name : kTextKeys) {
        const QString k = QString::fromLatin1(name);
        if (p.contains(k) && !p.value(k).isString())
            return fail(field, error, key + QLatin1Char('.') + k, QStringLiteral("must be a string"));
    }
    // warning_time may be either a string or a whole number.
    if (p.contains(kWarningTime) && !p.value(kWarningTime).isString() && !isInt(p.value(kWarningTime)))
        return fail(field, error, key + QLatin1Char('.') + kWarningTime, QStringLiteral("must be a whole number"));
    return true;
}

} // namespace

bool CPlanCheck::CheckPlan(const QJsonObject &plan, QString *field, QString *error)
{
    const QJsonValue name = plan.value(kName);
    // Because of trimmed(), a name of spaces only fails as empty. The length limit is applied to
    // the untrimmed name, so 101 characters fails.
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return fail(field, error, kName, QStringLiteral("missing or empty"));
    if (name.toString().size() > kMaxNameLength)
        return fail(field, error, kName, QStringLiteral("longer than %1 characters").arg(kMaxNameLength));
    // room_wxids is a single string, not an array.
    if (plan.contains(kRooms) && !plan.value(kRooms).isString())
        return fail(field, error, kRooms, QStringLiteral("must be a string"));
    for (const char *key : kPunishmentKeys) {
        const QString k = QString::fromLatin1(key);
        if (!plan.contains(k))
            continue;
        if (!plan.value(k).isObject())
            return fail(field, error, k, QStringLiteral("must be an object"));
        // The first bad key inside a punishment object stops the whole check, with its field
        // already set by checkPunishment.
        if (!checkPunishment(k, plan.value(k).toObject(), field, error))
            return false;
    }
    for (const char *key : kRuleKeys) {
        const QString k = QString::fromLatin1(key);
        if (plan.contains(k) && !isInt(plan.value(k)))
            return fail(field, error, k, QStringLiteral("must be a whole number"));
    }
    if (plan.contains(kContinueMsg)) {
        if (!plan.value(kContinueMsg).isObject())
            return fail(field, error, kContinueMsg, QStringLiteral("must be an object"));
        const QJsonObject cont = plan.value(kContinueMsg).toObject();
        for (const char *key : kContinueKeys) {
            const QString k = QString::fromLatin1(key);
            if (cont.contains(k) && !isInt(cont.value(k)))
                return fail(field, error, kContinueMsg + QLatin1Char('.') + k, QStringLiteral("must be a whole number"));
        }
    }
    for (const char *key : kFlagKeys) {
        const QString k = QString::fromLatin1(key);
        if (plan.contains(k) && !isFlag(plan.value(k)))
            return fail(field, error, k, QStringLiteral("must be 0 or 1"));
    }
    for (const RangeKey &range : kRangeKeys) {
        const QString k = QString::fromLatin1(range.key);
        if (!plan.contains(k))
            continue;
        const QJsonValue v = plan.value(k);
        // Within its range, join_wave_count 1 is also rejected, with the message "must be a whole
        // number from 0 to 10000, not 1".
        if (!isInt(v) || v.toInt() < range.min || v.toInt() > range.max || (k == kJoinWaveCount && v.toInt() == 1))
            return fail(field, error, k,
                        QStringLiteral("must be a whole number from %1 to %2%3")
                            .arg(range.min)
                            .arg(range.max)
                            .arg(k == kJoinWaveCount ? QStringLiteral(", not 1") : QString()));
    }
    // warning_days has a lower bound of 0 here and no upper bound.
    if (plan.contains(kWarningDays) && (!isInt(plan.value(kWarningDays)) || plan.value(kWarningDays).toInt() < 0))
        return fail(field, error, kWarningDays, QStringLiteral("must be a whole number of at least 0"));
    // The cross-room group comes last, so a failure in any earlier field is reported first.
    return checkCrossRoom(plan, field, error);
}

bool CPlanCheck::CheckGlobalSetting(const QJsonObject &setting, QString *field, QString *error)
{
    for (const char *key : kSettingTexts) {
        const QString k = QString::fromLatin1(key);
        // AutoAddPlanID must be a string, and CHostServer::Seed inserts the plan id as a string.
        if (setting.contains(k) && !setting.value(k).isString())
            return fail(field, error, k, QStringLiteral("must be a string"));
    }
    for (const char *key : kSettingFlags) {
        const QString k = QString::fromLatin1(key);
        // Each global flag that is present must be exactly 0 or 1.
        if (setting.contains(k) && !isFlag(setting.value(k)))
            return fail(field, error, k, QStringLiteral("must be 0 or 1"));
    }
    return true;
}
