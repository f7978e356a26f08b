/*
 * Validates rule keys from a request body and merges them into a plan's stored rules object,
 * driven by four key tables: punishment objects, rule ints with fallbacks, range-checked options
 * and the "continue_msg" object. Defaults builds the punishment objects, rule ints and
 * "continue_msg" from these tables but writes no option key. Touches and Apply walk the same
 * tables, so a key added to a table is both detected and validated. Apply works on a copy and
 * writes back only when every carried key passes, and SplitRooms normalizes the comma-joined room
 * list that plans store.
 */
#include "server/planrules.h"

#include "server/bodyreader.h"

#include <QJsonValue>

namespace {

// Each of these keys maps to a whole object: DefaultPunishment builds it, and NormalizePunishment
// rebuilds it from a body.
const char *const kPunishmentKeys[] = {"only_move", "remove_and_notice", "notice_times_remove", "only_notice",
                                       "only_addlist"};

struct IntRule {
    const char *key;
    int fallback;
};

// Defaults writes each fallback; Apply accepts any integer for these keys, with no range check.
const IntRule kIntRules[] = {
    {"qr_code_config", 0},     {"share_card_config", 0},  {"video_config", 0},
    {"share_url_config", 0},   {"app_config", 0},         {"file_config", 0},
    {"favnote_config", 0},     {"remove_msg_config", 0},  {"raw_msg_config", 10},
    {"remove_char_config", 0}, {"remove_char_num", 100},  {"continue_config", 0},
};

// Plan options beyond the rules: kept only once a client sets them, so plans of older
// clients list exactly as before; absent means 0.
struct OptionRule {
    const char *key;
    int min;
    int max;
    // With the default -1, below every min of 0, nothing is refused; for join_wave_count {0,
    // 10000, 1}, 0 and 2 through 10000 pass while 1 fails.
    int refused = -1; // a value inside the range that means nothing
};

// Apply rejects a value outside [min, max] or equal to refused, naming the key in the error.
const OptionRule kOptionRules[] = {
    {"trial", 0, 1},           // verdicts are only recorded, nothing is done in the rooms
    {"warning_days", 0, 3650}, // warn-N-times counts the last N days only; 0: forever
    // Newcomers, join waves and the strictest rule.
    {"newcomer_hours", 0, 720},      // probation after a join
    {"newcomer_mode", 0, 5},         // the newcomers' punishment mode
    {"join_wave_count", 0, 10000, 1}, // 0 or at least 2: one join is no wave
    {"join_wave_s", 0, 86400},
    {"strictest", 0, 1},
    // The same content in several rooms: 0 off, else at least two rooms.
    {"cross_room_count", 0, 500, 1},
    {"cross_room_s", 0, 86400},
    {"cross_room_mode", 0, 5},
    {"ocr", 0, 1}, // the message keywords also judge the text in pictures
};

const QString kContinueMsg = QStringLiteral("continue_msg");
const QString kSendSec = QStringLiteral("sendSec");
const QString kMsgCount = QStringLiteral("msgCount");

// Switches take a bool or a number that CBodyReader::ToInt reads (nonzero becomes true); text keys
// must be JSON strings.
const char *const kSwitchKeys[] = {"open", "keyword_open", "nickname_open"};
const char *const kTextKeys[] = {"keywords", "nicknames", "warning", "kickwords"};
const QString kWarningTime = QStringLiteral("warning_time");

// Modes 1 and 5 carry no notice texts; their "warning_time" travels as empty text.
bool HasNotice(const QString &key)
{
    return key != QLatin1String("only_move") && key != QLatin1String("only_addlist");
}

QJsonObject DefaultPunishment(const QString &key)
{
    QJsonObject out{{QStringLiteral("open"), false},        {QStringLiteral("keyword_open"), false},
                    {QStringLiteral("keywords"), QString()}, {QStringLiteral("nickname_open"), false},
                    {QStringLiteral("nicknames"), QString()}, {QStringLiteral("warning"), QString()},
                    {QStringLiteral("kickwords"), QString()}};
    out.insert(kWarningTime, HasNotice(key) ? QJsonValue(3) : QJsonValue(QString()));
    return out;
}

// Keeps the known keys of a punishment object, checking their types.
bool NormalizePunishment(const QString &key, const QJsonObject &given, QJsonObject *out)
{
    // Starting from the defaults means a key missing from the given object is reset, not kept from
    // the stored rules: sending {"open": true} alone also clears "keywords".
    QJsonObject result = DefaultPunishment(key);
    for (const char *name : kSwitchKeys) {
        const QString k = QString::fromLatin1(name);
        if (!given.contains(k))
            continue;
        const QJsonValue v = given.value(k);
        int number = 0;
        // A bool is stored as is, the number 2 becomes true, and a value ToInt rejects fails the
        // whole object.
        if (v.isBool())
            result.insert(k, v);
        else if (CBodyReader::ToInt(v, &number))
            result.insert(k, number != 0);
        else
            return false;
    }
    for (const char *name : kTextKeys) {
        const QString k = QString::fromLatin1(name);
        if (!given.contains(k))
            continue;
        if (!given.value(k).isString())
            return false;
        result.insert(k, given.value(k));
    }
    if (given.contains(kWarningTime)) {
        const QJsonValue v = given.value(kWarningTime);
        int number = 0;
        // Accepts text or a value ToInt reads, but stores the value as given, so a number stays a
        // number.
        if (!v.isString() && !CBodyReader::ToInt(v, &number))
            return false;
        result.insert(kWarningTime, v);
    }
    *out = result;
    return true;
}

bool NormalizeContinue(const QJsonObject &given, QJsonObject *out)
{
    // Starts empty rather than from the defaults, so {"sendSec": 5} is stored without "msgCount",
    // and keys other than these two are dropped.
    QJsonObject result;
    for (const QString &k : {kSendSec, kMsgCount}) {
        if (!given.contains(k))
            continue;
        int number = 0;
        if (!CBodyReader::ToInt(given.value(k), &number))
            return false;
        result.insert(k, number);
    }
    *out = result;
    return true;
}

} // namespace

// Option keys are left out, so a new plan lists none of them until a client sets one.
QJsonObject CPlanRules::Defaults()
{
    QJsonObject rules;
    for (const char *name : kPunishmentKeys) {
        const QString key = QString::fromLatin1(name);
        rules.insert(key, DefaultPunishment(key));
    }
    for (const IntRule &rule : kIntRules)
        rules.insert(QString::fromLatin1(rule.key), rule.fallback);
    rules.insert(kContinueMsg, QJsonObject{{kSendSec, 10}, {kMsgCount, 10}});
    return rules;
}

// Checks key presence only, not the values, and returns on the first key found.
bool CPlanRules::Touches(const QJsonObject &body)
{
    for (const char *name : kPunishmentKeys) {
        if (body.contains(QString::fromLatin1(name)))
            return true;
    }
    for (const IntRule &rule : kIntRules) {
        if (body.contains(QString::fromLatin1(rule.key)))
            return true;
    }
    for (const OptionRule &option : kOptionRules) {
        if (body.contains(QString::fromLatin1(option.key)))
            return true;
    }
    return body.contains(kContinueMsg);
}

bool CPlanRules::Apply(const QJsonObject &body, QJsonObject *rules, QString *error)
{
    // Working on a copy keeps *rules unchanged when any key below fails.
    QJsonObject result = *rules;
    for (const char *name : kPunishmentKeys) {
        const QString key = QString::fromLatin1(name);
        if (!body.contains(key))
            continue;
        QJsonObject punishment;
        // A non-object value gets the same error as a mistyped field inside the object.
        if (!body.value(key).isObject() || !NormalizePunishment(key, body.value(key).toObject(), &punishment)) {
            *error = QStringLiteral("字段类型错误：%1").arg(key);
            return false;
        }
        result.insert(key, punishment);
    }
    for (const IntRule &rule : kIntRules) {
        const QString key = QString::fromLatin1(rule.key);
        if (!body.contains(key))
            continue;
        int number = 0;
        if (!CBodyReader::ToInt(body.value(key), &number)) {
            *error = QStringLiteral("字段类型错误：%1").arg(key);
            return false;
        }
        result.insert(key, number);
    }
    for (const OptionRule &option : kOptionRules) {
        const QString key = QString::fromLatin1(option.key);
        if (!body.contains(key))
            continue;
        int number = 0;
        // For example, "warning_days": 4000 fails against its max of 3650, while 0 passes.
        if (!CBodyReader::ToInt(body.value(key), &number) || number < option.min || number > option.max
            || number == option.refused) {
            *error = QStringLiteral("字段类型错误：%1").arg(key);
            return false;
        }
        result.insert(key, number);
    }
    if (body.contains(kContinueMsg)) {
        QJsonObject cont;
        if (!body.value(kContinueMsg).isObject() || !NormalizeContinue(body.value(kContinueMsg).toObject(), &cont)) {
            *error = QStringLiteral("字段类型错误：%1").arg(kContinueMsg);
            return false;
        }
        result.insert(kContinueMsg, cont);
    }
    *rules = result;
    return true;
}

QStringList CPlanRules::SplitRooms(const QString &joined)
{
    QStringList rooms;
    // For " a, b,,a " the split drops the empty part, trimming gives "a", "b", "a", and the
    // duplicate check keeps ["a", "b"].
    const QStringList parts = joined.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString room = part.trimmed();
        if (!room.isEmpty() && !rooms.contains(room))
            rooms.append(room);
    }
    return rooms;
}
