#include "advance/urlwhitelist.h"

#include <QUrl>

namespace {

QString trimmedPath(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded).toLower();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool hostMatches(const QString &host, const QString &allowed)
{
    return host == allowed || host.endsWith(QLatin1Char('.') + allowed);
}

// "/news" covers "/news" and "/news/a", not "/newsletter".
bool pathMatches(const QString &path, const QString &allowed)
{
    if (allowed.isEmpty())
        return true;
    return path == allowed || path.startsWith(allowed + QLatin1Char('/'));
}

} // namespace

UrlWhiteList::UrlWhiteList(const QString &text)
{
    // Lines written with CRLF or stray blanks still count.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        const QUrl url = QUrl::fromUserInput(entry);
        const QString host = url.isValid() ? url.host(QUrl::FullyDecoded).toLower() : QString();
        if (!host.isEmpty())
            m_entries.append(Entry{host, trimmedPath(url)});
    }
}

bool UrlWhiteList::Allows(const QUrl &link) const
{
    if (!link.isValid())
        return false;
    const QString host = link.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return false;
    const QString path = trimmedPath(link);
    for (const Entry &entry : m_entries) {
        if (hostMatches(host, entry.host) && pathMatches(path, entry.path))
            return true;
    }
    return false;
}
