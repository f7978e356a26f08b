/*
 * Finds the picture key in a received message's XML and turns the message into a JSON object.
 */
#include "host/qkarecvmsg.h"

#include "host/qkautils.h"

#include <QJsonArray>
#include <QXmlStreamReader>

QString QKaRecvMsg::image() const
{
    QString key;
    bool found = false;
    // Only the first <img> is kept, but the walk still runs to the end, so XML that is refused or
    // turns malformed after the <img> yields an empty key.
    const bool ok = QKaUtils::WalkMsgXml(content.trimmed(), [&](QXmlStreamReader &reader, int) {
        if (!found && reader.name() == QLatin1String("img")) {
            found = true;
            key = reader.attributes().value(QLatin1String("cdnthumburl")).toString();
        }
        return QKaUtils::XmlStep::Next;
    });
    return ok ? key : QString();
}

QJsonObject QKaRecvMsg::toJson() const
{
    // "time" is text so every digit of the qint64 survives; a JSON number is a double.
    QJsonObject obj{{QStringLiteral("room"), m_roomId},
                    {QStringLiteral("from"), m_userId},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("content"), content},
                    {QStringLiteral("time"), QString::number(timestamp)}};
    if (!m_atUserList.isEmpty())
        obj.insert(QStringLiteral("at_list"), QJsonArray::fromStringList(m_atUserList));
    return obj;
}
