#include "advance/appmsgreader.h"

#include "host/qkautils.h"

#include <QXmlStreamReader>

namespace AppMsgReader {

namespace {

int typeNumber(QXmlStreamReader &reader)
{
    bool ok = false;
    const int type = reader.readElementText(QXmlStreamReader::SkipChildElements).toInt(&ok);
    return ok ? type : 0;
}

} // namespace

bool IsLinkShare(int type)
{
    return type == VideoLinkApp || type == LinkApp;
}

bool IsMiniProgram(int type)
{
    return type == MiniProgramApp || type == MiniProgramShareApp;
}

ShareInfo ReadShare(const QString &xml)
{
    ShareInfo info;
    if (!QKaUtils::IsMsgXmlAcceptable(xml))
        return info;
    QXmlStreamReader reader(xml);
    bool inWeApp = false;
    bool appIdSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("weappinfo")) {
                inWeApp = true;
            } else if (name == QLatin1String("type")) {
                if (!inWeApp)
                    info.type = typeNumber(reader);
            } else if (name == QLatin1String("url")) {
                info.url = reader.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == QLatin1String("appid") && inWeApp && !appIdSeen) {
                info.appId = reader.readElementText(QXmlStreamReader::SkipChildElements);
                appIdSeen = true;
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("weappinfo")) {
            inWeApp = false;
        }
        if ((IsLinkShare(info.type) && !info.url.isEmpty()) || (IsMiniProgram(info.type) && !info.appId.isEmpty()))
            break;
    }
    return info;
}

int FirstType(const QString &xml)
{
    if (!QKaUtils::IsMsgXmlAcceptable(xml))
        return -1;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("type"))
            return typeNumber(reader);
    }
    return -1;
}

} // namespace AppMsgReader
