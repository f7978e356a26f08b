#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QUrl;

// The URL white list of the global setting, one entry per line: a site ("example.com", also written
// ".example.com" or "*.example.com"), a site with a path ("example.com/news"), or a full URL whose
// query items must all be present too ("mp.weixin.qq.com/s?__biz=X"). A link is allowed when its
// host is the entry's host or one of its subdomains and its path lies under the entry's path. A
// site only mentioned elsewhere in a link ("bad.com/?to=example.com", "example.com.bad.net",
// "example.com@bad.com") is not.
class UrlWhiteList
{
public:
    explicit UrlWhiteList(const QString &text);

    bool Allows(const QUrl &link) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }

    // Whether a line of the list names a site ("example.com", an address). Other lines, a word
    // such as "taobao" or no URL at all, are left out of the list: they allow nothing.
    static bool NamesASite(const QString &line);

private:
    struct Entry
    {
        QString host;
        QString path; // lower case, without a trailing '/'; empty for the whole site
        QList<QPair<QString, QString>> query;
    };
    QList<Entry> m_entries;
};
