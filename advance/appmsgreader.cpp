/*
 * Pulls the few fields the checks use out of app-message XML by streaming it through
 * QKaUtils::WalkMsgXml with per-element callbacks. ReadShare uses the start and end callbacks to
 * track whether the walk is inside <weappinfo>, and stops as soon as the type it has read is
 * complete. FirstType stops at the first <type>, wherever it sits.
 */
#include "advance/appmsgreader.h"

#include "host/qkautils.h"

#include <QXmlStreamReader>

namespace AppMsgReader {

namespace {

int typeNumber(QXmlStreamReader &reader)
{
    bool ok = false;
    const int type = reader.readElementText(QXmlStreamReader::SkipChildElements).toInt(&ok);
    // A <type> whose text is not a number reads as 0, which matches none of the AppType values.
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
    bool inWeApp = false;
    bool appIdSeen = false;
    // What was read before a fault still counts: the walk's verdict is not needed.
    QKaUtils::WalkMsgXml(
        xml,
        [&](QXmlStreamReader &reader, int) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("weappinfo")) {
                // This flag is set at the start of weappinfo and cleared by the end callback, so
                // the checks below can tell nested elements from the message's own.
                inWeApp = true;
            } else if (name == QLatin1String("type")) {
                if (!inWeApp)
                    info.type = typeNumber(reader);
            } else if (name == QLatin1String("url")) {
                // Each <url>, inside weappinfo or not, replaces the one before it.
                info.url = reader.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == QLatin1String("appid") && inWeApp && !appIdSeen) {
                info.appId = reader.readElementText(QXmlStreamReader::SkipChildElements);
                appIdSeen = true;
            }
            // The order of elements does not matter. For example, with a url read first, reading
            // type 5 stops the walk at once. Type 33 waits for the first appid inside weappinfo,
            // and a url alone never stops it.
            const bool done = (IsLinkShare(info.type) && !info.url.isEmpty())
                || (IsMiniProgram(info.type) && !info.appId.isEmpty());
            return done ? QKaUtils::XmlStep::Stop : QKaUtils::XmlStep::Next;
        },
        [&](QXmlStreamReader &reader, int) {
            if (reader.name() == QLatin1String("weappinfo"))
                inWeApp = false;
        });
    return info;
}

int FirstType(const QString &xml)
{
    // The result stays -1 when no <type> is met. Unlike ReadShare, this does not skip a <type>
    // inside weappinfo.
    int type = -1;
    QKaUtils::WalkMsgXml(xml, [&](QXmlStreamReader &reader, int) {
        if (reader.name() != QLatin1String("type"))
            return QKaUtils::XmlStep::Next;
        type = typeNumber(reader);
        return QKaUtils::XmlStep::Stop;
    });
    return type;
}

} // namespace AppMsgReader
