#include "host/qkarecvmsg.h"

#include "host/qkautils.h"

#include <QJsonArray>
#include <QXmlStreamReader>

QString QKaRecvMsg::image() const
{
    const QString text = content.trimmed();
    if (text.isEmpty() || !QKaUtils::IsMsgXmlAcceptable(text))
        return QString();
    QXmlStreamReader reader(text);
    QString key;
    bool found = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return QString();
        case QXmlStreamReader::StartElement:
            if (++depth > QKaUtils::MaxMsgXmlDepth)
                return QString();
            if (!found && reader.name() == QLatin1String("img")) {
                found = true;
                key = reader.attributes().value(QLatin1String("cdnthumburl")).toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? QString() : key;
}

QJsonObject QKaRecvMsg::toJson() const
{
    QJsonObject obj{{QStringLiteral("room"), m_roomId},
                    {QStringLiteral("from"), m_userId},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("content"), content},
                    {QStringLiteral("time"), QString::number(timestamp)}};
    if (!m_atUserList.isEmpty())
        obj.insert(QStringLiteral("at_list"), QJsonArray::fromStringList(m_atUserList));
    return obj;
}
