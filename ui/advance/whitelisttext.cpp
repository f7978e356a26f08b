/*
 * Splits pasted or stored white-list text into entries on white space, strips format and control
 * characters from the entries that carry them, and drops repeats while counting them. FromStored
 * turns the stored separator into newlines and goes through FromText, and BoxText joins the kept
 * entries back, one per line.
 */
#include "ui/advance/whitelisttext.h"

#include <QSet>

namespace {

// Zero-width and other invisible characters that a copied list may carry.
bool isInvisible(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Format || category == QChar::Other_Control;
}

} // namespace

WhiteListTidy WhiteListTidy::FromText(const QString &text)
{
    WhiteListTidy tidy;
    QSet<QString> seen;
    // Guesses one entry per eight characters, capped at 2^20 so that a huge paste does not reserve
    // a huge table: 80 characters reserve 11 slots.
    seen.reserve(qMin(text.size() / 8 + 1, 1 << 20));
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    QString filtered;
    for (const QChar *p = begin; p < end;) {
        while (p < end && p->isSpace())
            ++p;
        const QChar *const start = p;
        bool invisible = false;
        while (p < end && !p->isSpace()) {
            // Latin-1 letters and digits are the common case: skip the category look-up.
            if (p->unicode() >= 0x80 || p->unicode() < 0x20 || p->unicode() == 0x7F)
                invisible = invisible || isInvisible(*p);
            ++p;
        }
        // The start and end pointers meet only when trailing white space ran to the end of the
        // text, so the loop ends here.
        if (p == start)
            break;
        QString entry;
        if (invisible) {
            filtered.clear();
            for (const QChar *q = start; q < p; ++q) {
                if (!isInvisible(*q))
                    filtered.append(*q);
            }
            // An entry made only of invisible characters, such as a lone zero-width space, is
            // dropped without counting as a duplicate.
            if (filtered.isEmpty())
                continue;
            entry = filtered;
        } else {
            entry = QString(start, int(p - start));
        }
        // Comparing the set's size before and after the insert tells a new entry from a repeat in
        // one look-up: "a a b" keeps a and b and counts 1 duplicate.
        const int known = seen.size();
        seen.insert(entry);
        if (seen.size() == known)
            ++tidy.duplicates;
        else
            tidy.entries.append(entry);
    }
    return tidy;
}

WhiteListTidy WhiteListTidy::FromStored(const QString &stored, QChar separator)
{
    QString text = stored;
    text.replace(separator, QLatin1Char('\n'));
    return FromText(text);
}

QString WhiteListTidy::BoxText() const
{
    // An empty list gives an empty string rather than a lone newline.
    return entries.isEmpty() ? QString() : entries.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
