// Which links the URL white list of the global setting lets through.

#include "advance/urlwhitelist.h"

#include <QTest>
#include <QUrl>

// Runs table-driven checks of UrlWhiteList: Allows tests parsed links against one shared list, and
// NamesASite tests single lines.
class TstUrlWhiteList : public QObject
{
    Q_OBJECT

private slots:
    void allows_data();
    void allows();
    void namesASite_data();
    void namesASite();
};

void TstUrlWhiteList::allows_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");

    // Each line is trimmed and blank lines are skipped. The list holds a bare host in mixed case,
    // a host with a path, a full URL with a query, a leading-dot entry, a star entry and a host
    // with a path and query.
    const QString sites = QStringLiteral("Example.COM\r\n\n  news.test/Daily/ \nhttps://full.test/a?b=1\n"
                                         ".dot.test\n*.star.test\nmp.weixin.qq.com/s?__biz=AAA\n");
    QTest::newRow("host") << sites << "http://example.com/x" << true;
    QTest::newRow("host in other case") << sites << "HTTPS://EXAMPLE.com" << true;
    // A bare host entry also covers its subdomains, but only at a dot boundary, as the prefix and
    // suffix rows show.
    QTest::newRow("subdomain") << sites << "https://m.example.com/x" << true;
    // Only the link's host counts; naming the site in the query, path or user info does not.
    QTest::newRow("named in the query") << sites << "https://bad.com/?u=example.com" << false;
    QTest::newRow("named in the path") << sites << "https://bad.com/example.com" << false;
    QTest::newRow("host as a prefix") << sites << "https://example.com.bad.net/" << false;
    QTest::newRow("host as a suffix without dot") << sites << "https://badexample.com/" << false;
    QTest::newRow("in user info") << sites << "https://example.com@bad.com/" << false;
    // Path entries compare case-insensitively and by whole segments, and the entry's trailing
    // slash is not required in the link.
    QTest::newRow("path entry: the path") << sites << "https://news.test/daily" << true;
    QTest::newRow("path entry: under it") << sites << "https://news.test/DAILY/1.html" << true;
    QTest::newRow("path entry: a longer name") << sites << "https://news.test/dailymail" << false;
    QTest::newRow("path entry: elsewhere on the site") << sites << "https://news.test/other" << false;
    QTest::newRow("user info naming a listed site") << sites << "https://bad.com@example.com/" << false;
    QTest::newRow("host with a trailing dot") << sites << "https://example.com./x" << true;
    // Dot segments are resolved before the comparison: "/daily/../admin" is not under "/daily",
    // while "/x/../daily/1" is.
    QTest::newRow("path entry: back out of it") << sites << "https://news.test/daily/../admin" << false;
    QTest::newRow("path entry: back into it") << sites << "https://news.test/x/../daily/1" << true;
    QTest::newRow("path entry: encoded slash") << sites << "https://news.test/daily%2F..%2Fadmin" << false;
    // A full URL entry needs the link's path under its own path and its query pair present, though
    // other pairs may join it.
    QTest::newRow("full URL entry: its path and query") << sites << "https://full.test/a/b?c=2&b=1" << true;
    QTest::newRow("full URL entry: without its query") << sites << "https://full.test/a/b" << false;
    QTest::newRow("full URL entry: its root") << sites << "https://full.test/?b=1" << false;
    // The query entry needs that exact pair; extra parameters are allowed, a different value or no
    // query is refused.
    QTest::newRow("query entry: the account") << sites << "https://mp.weixin.qq.com/s?__biz=AAA&mid=1" << true;
    QTest::newRow("query entry: another account") << sites << "https://mp.weixin.qq.com/s?__biz=BBB" << false;
    QTest::newRow("query entry: no account") << sites << "https://mp.weixin.qq.com/s" << false;
    QTest::newRow("leading dot entry: subdomain") << sites << "https://a.dot.test/" << true;
    // A leading-dot entry also lets through the bare site itself.
    QTest::newRow("leading dot entry: the site") << sites << "https://dot.test/" << true;
    QTest::newRow("star entry: subdomain") << sites << "https://b.star.test/" << true;
    QTest::newRow("no host") << sites << "mailto:x" << false;
    // A single word is no site entry, so even a link whose host is that word is refused.
    QTest::newRow("a word is no site") << "taobao" << "http://taobao/x" << false;
    QTest::newRow("empty list") << "" << "https://example.com" << false;
    QTest::newRow("blank lines only") << "\n \r\n" << "https://example.com" << false;
}

void TstUrlWhiteList::allows()
{
    QFETCH(QString, list);
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    // A fresh list is built from each row's text, so rows share no state.
    QCOMPARE(UrlWhiteList(list).Allows(QUrl(link)), allowed);
}

// Both IPv4 and IPv6 literals count as sites; a bare word, a scheme alone or blank text do not.
void TstUrlWhiteList::namesASite_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("site");
    QTest::newRow("site") << "example.com" << true;
    QTest::newRow("site with path and query") << "https://mp.weixin.qq.com/s?__biz=A" << true;
    QTest::newRow("star entry") << "*.example.com" << true;
    QTest::newRow("IPv4 address") << "10.0.0.1" << true;
    QTest::newRow("IPv6 address") << "[::1]" << true;
    QTest::newRow("a word") << "taobao" << false;
    QTest::newRow("scheme only") << "http://" << false;
    QTest::newRow("blank") << "  " << false;
}

void TstUrlWhiteList::namesASite()
{
    QFETCH(QString, line);
    QFETCH(bool, site);
    QCOMPARE(UrlWhiteList::NamesASite(line), site);
}

QTEST_APPLESS_MAIN(TstUrlWhiteList)
#include "tst_urlwhitelist.moc"
