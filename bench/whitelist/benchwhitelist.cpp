// Tidying a pasted white list: milliseconds for 100,000 lines (CR LF endings, blank lines,
// invisible characters, one line in ten repeated), for the split alone and for the settings
// page's whole tidy: how long the page's thread is held at most (the paste's key handler, or
// swapping the prepared text in), and how long until the tidy text is shown. Then what the same
// list costs elsewhere: the save's check that every new line names a site, and the analysis
// parsing the stored list (once per analysis thread when the list changes).

#include "advance/urlwhitelist.h"
#include "ui/advance/globalsettingpage.h"
#include "ui/advance/whitelistboxtidier.h"
#include "ui/advance/whitelisttext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Lines = 100000;
constexpr int Repeats = 5;
constexpr double GoalMs = 200.0;

QString pastedList()
{
    QString text;
    text.reserve(Lines * 24);
    for (int i = 0; i < Lines; ++i) {
        const int id = i % 10 == 9 ? i - 9 : i; // every tenth line repeats an earlier one
        text += QStringLiteral("www.site%1.example.com").arg(id);
        if (i % 50 == 0)
            text += QChar(0x200B);
        text += QStringLiteral("\r\n");
        if (i % 100 == 0)
            text += QStringLiteral("\r\n   \r\n");
    }
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString text = pastedList();

    std::vector<double> split;
    int entries = 0;
    int duplicates = 0;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        const WhiteListTidy tidy = WhiteListTidy::FromText(text);
        split.push_back(timer.nsecsElapsed() / 1e6);
        entries = tidy.entries.size();
        duplicates = tidy.duplicates;
    }

    std::vector<double> stall;
    std::vector<double> shown;
    for (int i = 0; i < Repeats; ++i) {
        CGlobalSettingPage dialog(nullptr, QStringLiteral("bench"), CGlobalSettingPage::UrlPage);
        dialog.show();
        auto *box = dialog.findChild<QPlainTextEdit *>(QStringLiteral("textEditUrl"));
        box->setPlainText(text);
        QCoreApplication::processEvents();
        bool done = false;
        QObject::connect(dialog.Tidier(), &CWhiteListBoxTidier::SgnTidied, [&done] { done = true; });
        QElapsedTimer total;
        total.start();
        QElapsedTimer step;
        step.start();
        QTest::keyRelease(box, Qt::Key_V, Qt::ControlModifier);
        double longest = step.nsecsElapsed() / 1e6;
        while (!done && total.elapsed() < 10000) {
            step.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
        }
        shown.push_back(total.nsecsElapsed() / 1e6);
        stall.push_back(longest);
        if (box->blockCount() != entries + 1)
            std::printf("unexpected line count %d\n", box->blockCount());
    }

    const QStringList tidied = WhiteListTidy::FromText(text).entries;
    const QString stored = tidied.join(QLatin1Char('\n'));
    std::vector<double> siteCheck;
    std::vector<double> parse;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        int sites = 0;
        for (const QString &line : tidied)
            sites += UrlWhiteList::NamesASite(line) ? 1 : 0;
        siteCheck.push_back(timer.nsecsElapsed() / 1e6);
        if (sites != entries)
            std::printf("unexpected site count %d\n", sites);
        timer.restart();
        const UrlWhiteList list(stored);
        parse.push_back(timer.nsecsElapsed() / 1e6);
        if (list.IsEmpty())
            std::printf("empty list\n");
    }

    const double splitMs = median(split);
    const double stallMs = median(stall);
    std::printf("lines: %d, entries kept: %d, repeats dropped: %d\n", Lines, entries, duplicates);
    std::printf("split only:           %7.1f ms (median of %d)\n", splitMs, Repeats);
    std::printf("page held at most:    %7.1f ms (median of %d), goal <= %.0f ms: %s\n", stallMs, Repeats, GoalMs,
                stallMs <= GoalMs ? "met" : "MISSED");
    std::printf("until tidy is shown:  %7.1f ms (median of %d)\n", median(shown), Repeats);
    std::printf("save's site check:    %7.1f ms (median of %d, every line new)\n", median(siteCheck), Repeats);
    std::printf("analysis list parse:  %7.1f ms (median of %d, once per thread and list)\n", median(parse), Repeats);
    return 0;
}
