/*
 * Reads an app message in one streaming pass, using element depth to tell the outer <appmsg>'s own
 * fields from the same tag names nested deeper. The start callback fills the record; the end
 * callback notes when weappinfo and appmsg close. A failed walk discards everything read.
 */
#include "host/qkamsgapp.h"

#include "host/qkautils.h"

#include <QXmlStreamReader>

QKaMsgApp QKaMsgApp::fromXml(const QString &xml)
{
    using QKaUtils::XmlStep;

    QKaMsgApp app;
    int appmsgDepth = -1; // depth of the outer <appmsg> once open; -2 once closed
    bool inWeApp = false; // a <weappinfo> child of that <appmsg> is open
    bool typeSeen = false;
    const auto onStart = [&](QXmlStreamReader &reader, int depth) {
        const QString name = reader.name().toString();
        // The root is depth 1, so with <msg><appmsg> appmsgDepth becomes 2: its fields are read at
        // depth 3, while a <type> inside <refermsg> at depth 4 is skipped.
        if (appmsgDepth == -1 && name == QLatin1String("appmsg") && depth <= 2) {
            appmsgDepth = depth;
            app.m_valid = true;
        }
        // Children of the message root (outside appmsg).
        if (depth == 2 && name == QLatin1String("fromusername")) {
            app.m_fromUserName = reader.readElementText();
            return XmlStep::Next;
        }
        if (appmsgDepth > 0 && depth == appmsgDepth + 1) {
            QString *target = nullptr;
            // Only the first direct <type> is taken; text that is not an integer, e.g. "abc",
            // gives -1.
            if (name == QLatin1String("type") && !typeSeen) {
                typeSeen = true;
                bool ok = false;
                const int type = reader.readElementText().trimmed().toInt(&ok);
                app.m_type = ok ? type : -1;
                return XmlStep::Next;
            }
            if (name == QLatin1String("title"))
                target = &app.m_title;
            else if (name == QLatin1String("des"))
                target = &app.m_des;
            else if (name == QLatin1String("url"))
                target = &app.m_url;
            else if (name == QLatin1String("sourceusername"))
                target = &app.m_sourceUserName;
            if (target) {
                *target = reader.readElementText();
                return XmlStep::Next;
            }
            // Any other direct child clears inWeApp, so only children of a weappinfo that is the
            // latest direct child are read.
            inWeApp = name == QLatin1String("weappinfo");
        }
        if (inWeApp && depth == appmsgDepth + 2) {
            // An appid or username is kept once non-empty; a later one replaces it only while it
            // is still empty.
            if (name == QLatin1String("appid") && app.m_appId.isEmpty())
                app.m_appId = reader.readElementText().trimmed();
            else if (name == QLatin1String("username") && app.m_weAppUserName.isEmpty())
                app.m_weAppUserName = reader.readElementText().trimmed();
        }
        return XmlStep::Next;
    };
    const auto onEnd = [&](QXmlStreamReader &, int depth) {
        if (depth == appmsgDepth + 1)
            inWeApp = false;
        if (depth <= appmsgDepth)
            appmsgDepth = -2; // closed: later <appmsg> elements are not the message's
    };
    if (!QKaUtils::WalkMsgXml(xml.trimmed(), onStart, onEnd))
        return {};
    return app;
}
