#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Which punishment mode applies to each violation kind (the *_config fields, 0 = off)
// and the thresholds of the flooding and consecutive-message rules.
struct ViolationRuleCfg
{
    static constexpr int kDefaultRawMsg = 10;
    static constexpr int kDefaultCharNum = 100;
    static constexpr int kDefaultSendSec = 10;
    static constexpr int kDefaultMsgCount = 10;

    qint32 qr_code_config = 0;
    qint32 share_card_config = 0;
    qint32 video_config = 0;
    qint32 share_url_config = 0;
    qint32 app_config = 0;
    qint32 file_config = 0;
    qint32 favnote_config = 0;
    qint32 remove_msg_config = 0;
    qint32 raw_msg_config = kDefaultRawMsg;
    qint32 remove_char_config = 0;
    qint32 remove_char_num = kDefaultCharNum;
    qint32 continue_config = 0;
    qint32 sendSec = kDefaultSendSec;
    qint32 msgCount = kDefaultMsgCount;

    void Reset() { *this = ViolationRuleCfg(); }
    // Every kind off and every threshold at its default or 0.
    bool IsDefault() const;
    // Some violation kind uses the given mode.
    bool UsesMode(int mode) const;

    // The twelve rule ints and "continue_msg".
    QJsonObject ToJson() const;
    // Missing or non-integer ints read 0; "continue_msg" may be an object or its JSON text.
    static ViolationRuleCfg FromJson(const QJsonObject &obj);

    // {"sendSec","msgCount"}, or {} when both are 0.
    QJsonObject ContinueMsgJson() const;
    // Column text of the consecutive-message object: empty when both are 0.
    QString ContinueMsgText() const;
    // Reads sendSec/msgCount from the object; missing keys give 0, not the defaults.
    void ReadContinueMsg(const QJsonObject &obj);
    // Empty or non-object text gives 0 and 0; returns false for text that is no JSON object.
    bool ReadContinueMsgText(const QString &text);

    bool operator==(const ViolationRuleCfg &other) const;
    bool operator!=(const ViolationRuleCfg &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ViolationRuleCfg)
