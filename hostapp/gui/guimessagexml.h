#pragma once

#include <QString>

// The platform's XML of the messages the operator can post from the chat pane, in the forms
// real group traffic has: contact card (type 42), link share and mini program (type 49).
class CGuiMessageXml
{
public:
    // A personal card names a wxid and has certflag "0"; a public-account card a gh_ id.
    static QString Card(const QString &userName, const QString &nickName, bool personal);
    static QString Link(const QString &title, const QString &description, const QString &url, const QString &from);
    static QString MiniProgram(const QString &title, const QString &appId, const QString &from);
};
