#pragma once

#include <QString>
#include <QStringList>

// Keyword list files: a JSON array of strings (suffix ".json") or UTF-8 text with one keyword
// per line (any other suffix). The format always follows the file's suffix.
class CKeywordFile
{
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // What an import did to a list: the new list, and the entries left out and why.
    struct Merge
    {
        QStringList keywords;
        int added = 0;
        int repeated = 0; // already in the list, or twice in the file
        int tooLong = 0;  // over the byte limit
        int overCount = 0; // past the list's maximum
        int Skipped() const { return repeated + tooLong + overCount; }
    };

    static bool IsJsonPath(const QString &path);
    // The entries of a file, trimmed, empty ones dropped. False with a tip for the operator
    // when the file is too large, unreadable, not UTF-8 text (a leading BOM is allowed), or
    // (JSON) not an array of strings.
    static bool Read(const QString &path, QStringList *entries, QString *error);
    // Written whole or not at all. False with the reason.
    static bool Write(const QString &path, const QStringList &keywords, QString *error);
    // Appends the entries not yet in the list, in file order, within the limits (bytes in UTF-8).
    static Merge MergeInto(const QStringList &existing, const QStringList &entries, int maxCount, int maxBytes);
    // "共导入N个TITLE." with what was skipped and why; empty when there is nothing to say
    // (nothing added and only repeats skipped).
    static QString ImportTip(const Merge &merge, const QString &title, int maxCount, int maxBytes);
};
