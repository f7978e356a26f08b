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
    seen.reserve(qMin(text.size() / 4 + 1, 1 << 20));
    QString entry;
    const auto finish = [&] {
        if (entry.isEmpty())
            return;
        if (seen.contains(entry)) {
            ++tidy.duplicates;
        } else {
            seen.insert(entry);
            tidy.entries.append(entry);
        }
        entry.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace())
            finish();
        else if (!isInvisible(c))
            entry.append(c);
    }
    finish();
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
    return entries.isEmpty() ? QString() : entries.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
