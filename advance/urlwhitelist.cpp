#include "advance/urlwhitelist.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

QString hostOf(const QUrl &url)
{
    QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.endsWith(QLatin1Char('.'))) // "example.com." is the same site
        host.chop(1);
    return host;
}

// Decoded only where it cannot change the path's shape: "%2F" stays, "/a/../b" becomes "/b".
QString pathOf(const QUrl &url)
{
    QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::PrettyDecoded).toLower();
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

// A line of the list as a URL, without its "." or "*." prefix; invalid when it names no site.
QUrl entryUrl(const QString &line)
{
    QString text = line.trimmed();
    if (text.startsWith(QLatin1String("*.")))
        text.remove(0, 2);
    else if (text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    if (text.isEmpty())
        return QUrl();
    const QUrl url = QUrl::fromUserInput(text);
    const QString host = url.isValid() ? hostOf(url) : QString();
    // A dot for names and IPv4 addresses, a colon for IPv6 ones: a bare word is no site.
    if (!host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':')))
        return QUrl();
    return url;
}

} // namespace

UrlWhiteList::UrlWhiteList(const QString &text)
{
    // Lines written with CRLF or stray blanks still count.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QUrl url = entryUrl(line);
        if (url.isValid())
            m_entries.append(Entry{hostOf(url), pathOf(url), QUrlQuery(url).queryItems(QUrl::FullyDecoded)});
    }
}

bool UrlWhiteList::NamesASite(const QString &line)
{
    return entryUrl(line).isValid();
}

bool UrlWhiteList::Allows(const QUrl &link) const
{
    // A link with user information shows one site and opens another.
    if (!link.isValid() || !link.userInfo().isEmpty())
        return false;
    const QString host = hostOf(link);
    if (host.isEmpty())
        return false;
    const QString path = pathOf(link);
    const QList<QPair<QString, QString>> query = QUrlQuery(link).queryItems(QUrl::FullyDecoded);
    for (const Entry &entry : m_entries) {
        if (hostMatches(host, entry.host) && pathMatches(path, entry.path)
            && std::all_of(entry.query.cbegin(), entry.query.cend(),
                           [&query](const QPair<QString, QString> &item) { return query.contains(item); }))
            return true;
    }
    return false;
}
