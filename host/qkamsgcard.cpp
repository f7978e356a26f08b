/*
 * Reads a contact card from the attributes of the message's root <msg> element.
 */
#include "host/qkamsgcard.h"

#include "host/qkautils.h"

#include <QXmlStreamReader>

QKaMsgCard QKaMsgCard::fromXml(const QString &xml)
{
    // This order fixes each field's index in m_fields; a missing attribute appends an empty
    // string, keeping the count at FieldCount.
    static const char *const kAttributes[FieldCount] = {
        "nickname", "alias", "username", "certflag", "certinfo",
        "bigheadimgurl", "smallheadimgurl", "sex", "openimappid", "openimdesc"};

    QKaMsgCard card;
    bool rootSeen = false;
    const bool ok = QKaUtils::WalkMsgXml(xml.trimmed(), [&](QXmlStreamReader &reader, int depth) {
        if (depth > 1)
            return QKaUtils::XmlStep::Next;
        if (reader.name() != QLatin1String("msg"))
            return QKaUtils::XmlStep::Refuse;
        rootSeen = true;
        const QXmlStreamAttributes attrs = reader.attributes();
        for (const char *name : kAttributes)
            card.m_fields.append(attrs.value(QLatin1String(name)).toString());
        return QKaUtils::XmlStep::Next;
    });
    // Without a root named msg, or when the walk fails, a default card is returned.
    if (!ok || !rootSeen)
        return {};
    return card;
}
