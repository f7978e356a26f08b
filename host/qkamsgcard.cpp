#include "host/qkamsgcard.h"

#include "host/qkautils.h"

#include <QXmlStreamReader>

QKaMsgCard QKaMsgCard::fromXml(const QString &xml)
{
    const QString text = xml.trimmed();
    if (text.isEmpty() || !QKaUtils::IsMsgXmlAcceptable(text))
        return {};

    static const char *const kAttributes[FieldCount] = {
        "nickname", "alias", "username", "certflag", "certinfo",
        "bigheadimgurl", "smallheadimgurl", "sex", "openimappid", "openimdesc"};

    QKaMsgCard card;
    QXmlStreamReader reader(text);
    int depth = 0;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return {};
        case QXmlStreamReader::StartElement:
            if (++depth > QKaUtils::MaxMsgXmlDepth)
                return {};
            if (!rootSeen) {
                rootSeen = true;
                if (reader.name() != QLatin1String("msg"))
                    return {};
                const QXmlStreamAttributes attrs = reader.attributes();
                for (const char *name : kAttributes)
                    card.m_fields.append(attrs.value(QLatin1String(name)).toString());
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !rootSeen)
        return {};
    return card;
}
