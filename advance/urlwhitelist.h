#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// The URL white list of the global setting, one entry per line: a host ("example.com"), a host with
// a path ("example.com/news") or a full URL. A link is allowed when its host is the entry's host or
// one of its subdomains and, for an entry with a path, its path lies under that path. A site that
// is only mentioned elsewhere in a link ("bad.com/?to=example.com", "example.com.bad.net") is not.
class UrlWhiteList
{
public:
    explicit UrlWhiteList(const QString &text);

    bool Allows(const QUrl &link) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }

private:
    struct Entry
    {
        QString host;
        QString path; // lower case, without a trailing '/'; empty for the whole site
    };
    QList<Entry> m_entries;
};
