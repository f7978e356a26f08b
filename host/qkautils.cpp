/*
 * Screens message XML and walks it element by element, refusing oversized or declaration-bearing
 * text before any parsing.
 */
#include "host/qkautils.h"

#include <QXmlStreamReader>

bool QKaUtils::IsMsgXmlAcceptable(const QString &xml)
{
    // The size test comes first, so a huge text is never scanned for declarations.
    if (xml.size() > MaxMsgXmlChars)
        return false;
    return !xml.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive)
        && !xml.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive);
}

bool QKaUtils::WalkMsgXml(const QString &xml, const XmlStartVisitor &onStart, const XmlEndVisitor &onEnd)
{
    if (!IsMsgXmlAcceptable(xml))
        return false;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            // Depth counts open elements: for <msg><img/></msg> msg is 1 and img is 2, and onEnd
            // sees img at 2 before depth drops back to 1.
            if (++depth > MaxMsgXmlDepth)
                return false;
            switch (onStart(reader, depth)) {
            case XmlStep::Refuse:
                return false;
            case XmlStep::Stop:
                return !reader.hasError();
            case XmlStep::Next:
                break;
            }
            // After readElementText the reader stands on the element's end, which the loop will
            // not see again, so depth drops here.
            if (reader.isEndElement())
                --depth;
            break;
        case QXmlStreamReader::EndElement:
            if (onEnd)
                onEnd(reader, depth);
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}
