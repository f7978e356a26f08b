#pragma once

#include <QJsonObject>
#include <QString>

class CSimPlatform;
class QKaRecvMsg;

// One line of a room's transcript in the chat pane: what someone posted, what the account
// (the plug-in) sent, or a grey notice of the platform (joins, removals).
struct GuiChatEntry
{
    enum Kind { Text, Picture, Card, Link, MiniProgram, File, Other, System };

    Kind kind = Text;
    QString roomId;
    QString senderId;
    QString senderName;
    // Text, or the card's/app message's title.
    QString text;
    // Second line of a card/link/mini program (account, address, appid).
    QString detail;
    // A picture's local file.
    QString file;
    qint64 time = 0;
    // Sent by the logged-in account.
    bool own = false;

    QJsonObject toJson() const;
    static GuiChatEntry fromJson(const QJsonObject &obj);
    // A received room message as the chat pane shows it.
    static GuiChatEntry fromMessage(const QKaRecvMsg &msg, const CSimPlatform &platform);
    static GuiChatEntry notice(const QString &roomId, const QString &text, qint64 time);
};
