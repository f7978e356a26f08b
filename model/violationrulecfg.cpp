/*
 * Serializes a violation rule set to and from JSON and compares two rule sets. A single table of
 * twelve key and member-pointer pairs drives ToJson, FromJson and operator==, so an int field
 * added to the table is covered by all three. The consecutive-message thresholds sendSec and
 * msgCount are handled separately under "continue_msg". On output they are a nested object; on
 * input they may be an object or its JSON text. IsDefault and UsesMode read the members directly
 * and do not use the table.
 */
#include "model/violationrulecfg.h"

#include <QJsonDocument>

namespace {

const QLatin1String kQrCode("qr_code_config");
const QLatin1String kShareCard("share_card_config");
const QLatin1String kVideo("video_config");
const QLatin1String kShareUrl("share_url_config");
const QLatin1String kApp("app_config");
const QLatin1String kFile("file_config");
const QLatin1String kFavnote("favnote_config");
const QLatin1String kRemoveMsg("remove_msg_config");
const QLatin1String kRawMsg("raw_msg_config");
const QLatin1String kRemoveChar("remove_char_config");
const QLatin1String kRemoveCharNum("remove_char_num");
const QLatin1String kContinue("continue_config");
const QLatin1String kContinueMsg("continue_msg");
const QLatin1String kSendSec("sendSec");
const QLatin1String kMsgCount("msgCount");

// The twelve plain ints, in wire order.
struct IntField {
    QLatin1String key;
    qint32 ViolationRuleCfg::*member;
};

// sendSec and msgCount are not in this table because they are nested under "continue_msg" rather
// than stored at the top level.
const IntField kIntFields[] = {
    {kQrCode, &ViolationRuleCfg::qr_code_config},
    {kShareCard, &ViolationRuleCfg::share_card_config},
    {kVideo, &ViolationRuleCfg::video_config},
    {kShareUrl, &ViolationRuleCfg::share_url_config},
    {kApp, &ViolationRuleCfg::app_config},
    {kFile, &ViolationRuleCfg::file_config},
    {kFavnote, &ViolationRuleCfg::favnote_config},
    {kRemoveMsg, &ViolationRuleCfg::remove_msg_config},
    {kRawMsg, &ViolationRuleCfg::raw_msg_config},
    {kRemoveChar, &ViolationRuleCfg::remove_char_config},
    {kRemoveCharNum, &ViolationRuleCfg::remove_char_num},
    {kContinue, &ViolationRuleCfg::continue_config},
};

// A threshold counts as untouched when it holds its default or 0, because FromJson reads a missing
// key as 0. For example, raw_msg_config of 10 or 0 passes, and 11 does not.
bool DefaultOrZero(qint32 value, qint32 def)
{
    return value == def || value == 0;
}

} // namespace

// The ten mode fields must be exactly 0, while the four thresholds go through DefaultOrZero. So a
// freshly built or Reset rule is default, and so is one read from an empty JSON object.
bool ViolationRuleCfg::IsDefault() const
{
    return qr_code_config == 0 && share_card_config == 0 && video_config == 0
        && share_url_config == 0 && app_config == 0 && file_config == 0 && favnote_config == 0
        && remove_msg_config == 0 && remove_char_config == 0 && continue_config == 0
        && DefaultOrZero(raw_msg_config, kDefaultRawMsg)
        && DefaultOrZero(remove_char_num, kDefaultCharNum)
        && DefaultOrZero(sendSec, kDefaultSendSec) && DefaultOrZero(msgCount, kDefaultMsgCount);
}

// Only the ten mode fields are checked; raw_msg_config and remove_char_num are thresholds and are
// left out. A mode of 0 is true for any rule that has some kind switched off.
bool ViolationRuleCfg::UsesMode(int mode) const
{
    return qr_code_config == mode || share_card_config == mode || video_config == mode
        || share_url_config == mode || app_config == mode || file_config == mode
        || favnote_config == mode || remove_msg_config == mode || remove_char_config == mode
        || continue_config == mode;
}

QJsonObject ViolationRuleCfg::ToJson() const
{
    QJsonObject obj;
    // this->*f.member reads the member that the table entry points at, so each of the twelve ints
    // is written under its own key.
    for (const IntField &f : kIntFields)
        obj.insert(f.key, this->*f.member);
    // "continue_msg" is always written, as {} when both thresholds are 0.
    obj.insert(kContinueMsg, ContinueMsgJson());
    return obj;
}

ViolationRuleCfg ViolationRuleCfg::FromJson(const QJsonObject &obj)
{
    ViolationRuleCfg rule;
    // A missing key overwrites the struct default with 0, so an object without raw_msg_config
    // gives 0, not 10.
    for (const IntField &f : kIntFields)
        rule.*f.member = obj.value(f.key).toInt(0);
    const QJsonValue cont = obj.value(kContinueMsg);
    // A string is parsed as JSON text and the success flag of that parse is discarded. Anything
    // else, including a missing key, goes through toObject, which gives an empty object and so
    // sets sendSec and msgCount to 0.
    if (cont.isString())
        rule.ReadContinueMsgText(cont.toString());
    else
        rule.ReadContinueMsg(cont.toObject());
    return rule;
}

QJsonObject ViolationRuleCfg::ContinueMsgJson() const
{
    QJsonObject obj;
    // Only both being zero means the rule is off. If just one is zero, both keys are still
    // written: sendSec 0 and msgCount 5 gives {"sendSec":0,"msgCount":5}.
    if (sendSec == 0 && msgCount == 0)
        return obj;
    obj.insert(kSendSec, sendSec);
    obj.insert(kMsgCount, msgCount);
    return obj;
}

QString ViolationRuleCfg::ContinueMsgText() const
{
    // This uses the same zero test as ContinueMsgJson, so an off rule gives an empty string rather
    // than "{}". Otherwise the result is compact text, e.g. {"msgCount":10,"sendSec":10} for the
    // defaults.
    if (sendSec == 0 && msgCount == 0)
        return QString();
    return QString::fromUtf8(QJsonDocument(ContinueMsgJson()).toJson(QJsonDocument::Compact));
}

void ViolationRuleCfg::ReadContinueMsg(const QJsonObject &obj)
{
    sendSec = obj.value(kSendSec).toInt(0);
    msgCount = obj.value(kMsgCount).toInt(0);
}

bool ViolationRuleCfg::ReadContinueMsgText(const QString &text)
{
    // Empty or malformed text gives a null document whose object() is empty, and a JSON array
    // likewise yields an empty object. In all these cases ReadContinueMsg sets both thresholds to
    // 0.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    ReadContinueMsg(doc.object());
    // Empty text counts as success because ContinueMsgText writes it for a rule whose thresholds
    // are both 0.
    return text.isEmpty() || doc.isObject();
}

bool ViolationRuleCfg::operator==(const ViolationRuleCfg &other) const
{
    // The twelve table fields and then the two thresholds are compared, which together are all
    // fourteen members of the struct.
    for (const IntField &f : kIntFields) {
        if (this->*f.member != other.*f.member)
            return false;
    }
    return sendSec == other.sendSec && msgCount == other.msgCount;
}
