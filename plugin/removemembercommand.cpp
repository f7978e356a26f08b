#include "plugin/removemembercommand.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
const QString kScheme = QStringLiteral("vr://");
const QString kHost = QStringLiteral("deleteroommember");
const QString kUid = QStringLiteral("uid");
const QString kRid = QStringLiteral("rid");
// The key is spelt this way by the senders of the command.
const QString kAddToBlack = QStringLiteral("addtobalck");
}

CRemoveMemberCommand CRemoveMemberCommand::Parse(const QString &text)
{
    CRemoveMemberCommand command;
    if (!text.startsWith(kScheme))
        return command;
    const QUrl url(text.section(QLatin1Char('\n'), 0, 0));
    if (url.host(QUrl::FullyDecoded) != kHost)
        return command;
    const QUrlQuery query(url);
    const QString memberId = query.queryItemValue(kUid, QUrl::FullyDecoded).trimmed();
    const QString roomId = query.queryItemValue(kRid, QUrl::FullyDecoded);
    // Without a member and a room there is nothing to order.
    if (memberId.isEmpty() || roomId.isEmpty())
        return command;
    command.m_null = false;
    command.m_memberId = memberId;
    command.m_roomId = roomId;
    command.m_addToBlack = query.queryItemValue(kAddToBlack, QUrl::FullyDecoded) == QLatin1String("1");
    return command;
}
