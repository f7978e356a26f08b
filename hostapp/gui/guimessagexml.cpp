/*
 * Builds the XML text of three kinds of chat message from fixed templates filled in with
 * QString::arg. Each inserted value first goes through esc. Card, Link and MiniProgram share no
 * state, and each returns one string.
 */
#include "hostapp/gui/guimessagexml.h"

namespace {
// toHtmlEscaped turns <, >, & and the double quote into entities, so a value holding a quote
// cannot end the attribute it is placed in.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}
}

QString CGuiMessageXml::Card(const QString &userName, const QString &nickName, bool personal)
{
    // A personal card gets certflag "0" and an empty certinfo; any other card gets "24" and
    // repeats the escaped nickname as certinfo.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<msg bigheadimgurl=\"\" smallheadimgurl=\"\" username=\"%1\" "
                          "nickname=\"%2\" alias=\"\" imagestatus=\"3\" scene=\"17\" sex=\"0\" certflag=\"%3\" "
                          "certinfo=\"%4\" brandFlags=\"0\" />")
        .arg(esc(userName), esc(nickName), personal ? QStringLiteral("0") : QStringLiteral("24"),
             personal ? QString() : esc(nickName));
}

QString CGuiMessageXml::Link(const QString &title, const QString &description, const QString &url,
                             const QString &from)
{
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\">\n <title>%1</title><des>%2</des><type>5</type>\n"
                          " <url>%3</url>\n</appmsg><fromusername>%4</fromusername></msg>")
        .arg(esc(title), esc(description), esc(url), esc(from));
}

QString CGuiMessageXml::MiniProgram(const QString &title, const QString &appId, const QString &from)
{
    // Every "wx" in the id is removed, not only a leading one: "wx1a2b" gives "gh_1a2b@app", and
    // "wxaawx" gives "gh_aa@app". appId fills %2 in two places.
    const QString gh = QStringLiteral("gh_%1@app").arg(QString(appId).remove(QStringLiteral("wx")));
    return QStringLiteral("<msg><appmsg appid=\"\" sdkver=\"0\">\n <title>%1</title><type>33</type>\n"
                          " <url>https://mp.example.com/mp/waerrpage?appid=%2</url>\n"
                          " <weappinfo><username><![CDATA[%3]]></username>\n"
                          "  <appid><![CDATA[%2]]></appid><type>2</type>\n"
                          "  <pagepath><![CDATA[pages/index/index.html]]></pagepath></weappinfo>\n"
                          "</appmsg><fromusername>%4</fromusername></msg>")
        .arg(esc(title), esc(appId), esc(gh), esc(from));
}
