#pragma once

#include <QString>
#include <QStringList>

// The entries of a pasted white list: split on white space (CR, LF, tabs, spaces), with
// invisible format and control characters removed and repeats dropped (first kept, in order).
struct WhiteListTidy
{
    QStringList entries;
    int duplicates = 0;

    static WhiteListTidy FromText(const QString &text);
    // Entries stored joined by `separator` (",", or "\n" for the URL list).
    static WhiteListTidy FromStored(const QString &stored, QChar separator);
    // One entry per line, ending with an empty line for the next entry.
    QString BoxText() const;
};
