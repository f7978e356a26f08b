#pragma once

#include <QString>

// An app message (type 49) as read from the message XML. Only the direct children of
// <appmsg> count: the <type> of a quoted message inside <refermsg> is not the outer type.
class QKaMsgApp
{
public:
    // Malformed, hostile or oversized XML gives a null record.
    static QKaMsgApp fromXml(const QString &xml);

    bool IsNull() const { return !m_valid; }
    // The appmsg type (5 link, 6 file, 24 favourites note, 33/36 mini program...); -1 when absent.
    int Type() const { return m_type; }
    QString Title() const { return m_title; }
    QString Des() const { return m_des; }
    QString Url() const { return m_url; }
    // The mini program's appid (inside <weappinfo>).
    QString AppId() const { return m_appId; }
    QString WeAppUserName() const { return m_weAppUserName; }
    QString SourceUserName() const { return m_sourceUserName; }
    QString FromUserName() const { return m_fromUserName; }
    bool IsFavNote() const { return m_type == 24; }
    bool IsMiniProgram() const { return m_type == 33 || m_type == 36; }
    bool IsLinkShare() const { return m_type == 4 || m_type == 5; }

private:
    bool m_valid = false;
    int m_type = -1;
    QString m_title;
    QString m_des;
    QString m_url;
    QString m_appId;
    QString m_weAppUserName;
    QString m_sourceUserName;
    QString m_fromUserName;
};
