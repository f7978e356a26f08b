#include "host/qkamsgapp.h"

#include "host/qkautils.h"

#include <QStringList>
#include <QXmlStreamReader>

QKaMsgApp QKaMsgApp::fromXml(const QString &xml)
{
    const QString text = xml.trimmed();
    if (text.isEmpty() || !QKaUtils::IsMsgXmlAcceptable(text))
        return {};

    QKaMsgApp app;
    QXmlStreamReader reader(text);
    QStringList path; // names of the open elements
    int appmsgDepth = -1; // depth of the outer <appmsg>, once open
    bool typeSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return {};
        if (token == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
            if (path.size() < appmsgDepth)
                appmsgDepth = -2; // closed: later <appmsg> elements are not the message's
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        if (path.size() >= QKaUtils::MaxMsgXmlDepth)
            return {};
        if (appmsgDepth == -1 && name == QLatin1String("appmsg") && path.size() <= 1) {
            appmsgDepth = path.size() + 1;
            app.m_valid = true;
        }
        // Children of the message root (outside appmsg).
        if (path.size() == 1 && name == QLatin1String("fromusername")) {
            app.m_fromUserName = reader.readElementText();
            continue;
        }
        if (appmsgDepth > 0 && path.size() == appmsgDepth) {
            QString *target = nullptr;
            if (name == QLatin1String("type") && !typeSeen) {
                typeSeen = true;
                bool ok = false;
                const int type = reader.readElementText().trimmed().toInt(&ok);
                app.m_type = ok ? type : -1;
                continue;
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
                continue;
            }
        }
        if (appmsgDepth > 0 && path.size() == appmsgDepth + 1 && path.last() == QLatin1String("weappinfo")) {
            if (name == QLatin1String("appid") && app.m_appId.isEmpty()) {
                app.m_appId = reader.readElementText().trimmed();
                continue;
            }
            if (name == QLatin1String("username") && app.m_weAppUserName.isEmpty()) {
                app.m_weAppUserName = reader.readElementText().trimmed();
                continue;
            }
        }
        path.append(name);
    }
    if (reader.hasError())
        return {};
    return app;
}
