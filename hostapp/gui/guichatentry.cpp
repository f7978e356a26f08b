/*
 * Converts chat-pane transcript lines to and from JSON for the log file, and builds them from
 * received room messages or from notices the host writes. fromMessage maps each platform message
 * type to a Kind plus display text and a second-line detail. It also resolves the sender's
 * nickname and whether the logged-in account sent the message. toJson and fromJson round-trip
 * every field, with the time kept as a decimal string.
 */
#include "hostapp/gui/guichatentry.h"

#include "host/qkarecvmsg.h"
#include "host/sim/simplatform.h"

namespace {
// Keys of one entry's JSON object. toJson and fromJson must use the same keys, or saved logs lose
// fields on reload.
const QString kKind = QStringLiteral("kind");
const QString kRoom = QStringLiteral("room");
const QString kSender = QStringLiteral("sender");
const QString kSenderName = QStringLiteral("sender_name");
const QString kText = QStringLiteral("text");
const QString kDetail = QStringLiteral("detail");
const QString kFile = QStringLiteral("file");
const QString kTime = QStringLiteral("time");
const QString kOwn = QStringLiteral("own");
}

QJsonObject GuiChatEntry::toJson() const
{
    // Time is written as a string because JSON numbers are doubles, which hold integers exactly
    // only up to 2^53; a decimal string keeps all 64 bits of a qint64.
    return {{kKind, static_cast<int>(kind)}, {kRoom, roomId},   {kSender, senderId},
            {kSenderName, senderName},       {kText, text},     {kDetail, detail},
            {kFile, file},                   {kTime, QString::number(time)}, {kOwn, own}};
}

GuiChatEntry GuiChatEntry::fromJson(const QJsonObject &obj)
{
    GuiChatEntry e;
    // A missing kind reads as Other. Out-of-range values also fall back to Other: 7 gives System,
    // while 9 or -1 give Other.
    const int kind = obj.value(kKind).toInt(Other);
    e.kind = kind >= Text && kind <= System ? static_cast<Kind>(kind) : Other;
    e.roomId = obj.value(kRoom).toString();
    e.senderId = obj.value(kSender).toString();
    e.senderName = obj.value(kSenderName).toString();
    e.text = obj.value(kText).toString();
    e.detail = obj.value(kDetail).toString();
    e.file = obj.value(kFile).toString();
    // A missing or non-numeric time parses as 0.
    e.time = obj.value(kTime).toString().toLongLong();
    e.own = obj.value(kOwn).toBool();
    return e;
}

GuiChatEntry GuiChatEntry::fromMessage(const QKaRecvMsg &msg, const CSimPlatform &platform)
{
    GuiChatEntry e;
    e.roomId = msg.SendRoomId();
    e.senderId = msg.SendUserId();
    e.senderName = platform.nickName(e.senderId, e.roomId);
    e.time = msg.timestamp;
    // An empty sender is never counted as the account's own, even when loginUserId is also empty.
    e.own = !e.senderId.isEmpty() && e.senderId == platform.loginUserId();
    switch (msg.type) {
    // Text keeps the default kind Text set by the member initialiser.
    case QKaRecvMsg::Text:
        e.text = msg.content;
        break;
    case QKaRecvMsg::Image: {
        e.kind = Picture;
        const QString key = msg.image();
        // Prefers a picture already stored locally; otherwise falls back to the file name the
        // image store would use for that key.
        e.file = platform.images().localFile(key);
        if (e.file.isEmpty())
            e.file = platform.images().fileNameFor(key);
        e.text = QStringLiteral("[图片]");
        break;
    }
    case QKaRecvMsg::Card:
    case QKaRecvMsg::WorkCard: {
        e.kind = Card;
        const QKaMsgCard card = msg.parseMsgCard();
        // A card with no nickname shows a fixed label; the detail tells personal cards from the
        // other kind.
        e.text = card.NickName().isEmpty() ? QStringLiteral("[名片]") : card.NickName();
        e.detail = card.IsPersonalCard() ? QStringLiteral("个人名片") : QStringLiteral("公众号名片");
        break;
    }
    case QKaRecvMsg::App: {
        const QKaMsgApp app = msg.parseMsgApp();
        // The tests run in order, so the first match decides the kind. Type 6 is shown as File,
        // with its description as the detail.
        e.text = app.Title();
        if (app.IsMiniProgram()) {
            e.kind = MiniProgram;
            e.detail = QStringLiteral("小程序 · %1").arg(app.AppId());
        } else if (app.IsLinkShare()) {
            e.kind = Link;
            e.detail = app.Url();
        } else if (app.Type() == 6) {
            e.kind = File;
            e.detail = app.Des();
        } else {
            e.kind = Other;
            e.detail = app.IsFavNote() ? QStringLiteral("笔记") : QStringLiteral("应用消息");
        }
        break;
    }
    case QKaRecvMsg::Video:
    case QKaRecvMsg::ShortVideo:
        e.kind = Other;
        e.text = QStringLiteral("[视频]");
        break;
    case QKaRecvMsg::SysNotice:
    case QKaRecvMsg::SysXml:
        e.kind = System;
        // Only SysNotice carries readable content; SysXml shows a fixed label instead.
        e.text = msg.type == QKaRecvMsg::SysNotice ? msg.content : QStringLiteral("[系统消息]");
        break;
    default:
        e.kind = Other;
        // Unknown types show their number in the label, so type 99 gives a label ending in 99.
        e.text = QStringLiteral("[消息类型 %1]").arg(msg.type);
        break;
    }
    return e;
}

// A notice has an empty sender and own false.
GuiChatEntry GuiChatEntry::notice(const QString &roomId, const QString &text, qint64 time)
{
    GuiChatEntry e;
    e.kind = System;
    e.roomId = roomId;
    e.text = text;
    e.time = time;
    return e;
}
