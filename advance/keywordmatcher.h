#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Finds which forbidden word of a plan a text contains. Built once from the keyword texts
// of the modes that take part, in their priority order; a match is the first mode of that
// order with a keyword the text contains (case-sensitive), and within the mode the first
// such keyword of its list. One pass over the text whatever the number of keywords.
// Immutable once built, so one matcher may be used from any number of threads.
class CKeywordMatcher
{
public:
    // The keyword text of one mode, one keyword per line.
    struct ModeKeywords
    {
        int mode = 0;
        QString text;
    };
    struct Match
    {
        int mode = 0; // 0: nothing found
        QString keyword;
        bool operator==(const Match &other) const { return mode == other.mode && keyword == other.keyword; }
        bool operator!=(const Match &other) const { return !(*this == other); }
    };

    CKeywordMatcher() = default;
    // The modes in priority order; modes with no keyword never match.
    explicit CKeywordMatcher(const QList<ModeKeywords> &modes);

    Match Find(const QString &text) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }
    // Distinct keywords taking part.
    int KeywordCount() const { return m_entries.size(); }
    // False when the fast scanner could not be prepared and matching falls back to a loop.
    bool IsAccelerated() const { return bool(m_scanner); }

    // A keyword text split on runs of line feeds and carriage returns, empty parts dropped.
    static QStringList SplitKeywords(const QString &text);
    // The plain reference: split every text and test each keyword in turn.
    static Match FindByLoop(const QList<ModeKeywords> &modes, const QString &text);

private:
    struct Entry
    {
        int mode = 0;
        QString keyword;
    };
    class Scanner;

    Match findByEntries(const QString &text) const;

    QVector<Entry> m_entries; // in priority order; position = rank
    std::shared_ptr<const Scanner> m_scanner;
};
