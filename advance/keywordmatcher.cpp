#include "advance/keywordmatcher.h"

#include <QAtomicInteger>
#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

#include <hs.h>

#include <climits>
#include <vector>

namespace {

// Each thread keeps one scratch area, grown to fit every database it has scanned with.
struct ThreadScratch
{
    hs_scratch_t *scratch = nullptr;
    quint64 serial = 0; // database the scratch was last checked against
    ~ThreadScratch() { hs_free_scratch(scratch); }
};

thread_local ThreadScratch t_scratch;

QAtomicInteger<quint64> g_nextSerial(1);

struct ScanContext
{
    const unsigned *byteLengths;
    unsigned best;
};

int onMatch(unsigned int id, unsigned long long, unsigned long long to, unsigned int, void *data)
{
    auto *ctx = static_cast<ScanContext *>(data);
    if (id >= ctx->best)
        return 0;
    // The text is scanned as UTF-16 bytes: a match that starts inside a character is no match.
    if ((to - ctx->byteLengths[id]) & 1u)
        return 0;
    ctx->best = id;
    return id == 0 ? 1 : 0; // nothing can beat the first keyword
}

} // namespace

// The keywords compiled as byte literals of their UTF-16 form; match ids are ranks.
class CKeywordMatcher::Scanner
{
public:
    static std::shared_ptr<const Scanner> Create(const QVector<Entry> &entries)
    {
        if (entries.isEmpty() || hs_valid_platform() != HS_SUCCESS)
            return nullptr;
        std::vector<const char *> patterns;
        std::vector<size_t> lengths;
        std::vector<unsigned> flags(size_t(entries.size()), 0u);
        std::vector<unsigned> ids;
        auto scanner = std::make_shared<Scanner>();
        for (int i = 0; i < entries.size(); ++i) {
            const QString &keyword = entries.at(i).keyword;
            patterns.push_back(reinterpret_cast<const char *>(keyword.constData()));
            lengths.push_back(size_t(keyword.size()) * sizeof(QChar));
            ids.push_back(unsigned(i));
            scanner->m_byteLengths.push_back(unsigned(lengths.back()));
        }
        hs_compile_error_t *error = nullptr;
        if (hs_compile_lit_multi(patterns.data(), flags.data(), ids.data(), lengths.data(), unsigned(patterns.size()),
                                 HS_MODE_BLOCK, nullptr, &scanner->m_db, &error) != HS_SUCCESS) {
            qWarning("CKeywordMatcher: keyword scanner not built (%s), using the plain loop",
                     error && error->message ? error->message : "unknown error");
            hs_free_compile_error(error);
            return nullptr;
        }
        return scanner;
    }

    Scanner() = default;
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;
    ~Scanner() { hs_free_database(m_db); }

    // Rank of the best keyword found, -1 for none, -2 when the scan itself failed.
    int Scan(const QString &text) const
    {
        ThreadScratch &local = t_scratch;
        if (local.serial != m_serial) {
            if (hs_alloc_scratch(m_db, &local.scratch) != HS_SUCCESS)
                return -2;
            local.serial = m_serial;
        }
        ScanContext ctx{m_byteLengths.data(), unsigned(m_byteLengths.size())};
        const hs_error_t rc = hs_scan(m_db, reinterpret_cast<const char *>(text.constData()),
                                      unsigned(text.size()) * unsigned(sizeof(QChar)), 0, local.scratch, onMatch, &ctx);
        if (rc != HS_SUCCESS && rc != HS_SCAN_TERMINATED)
            return -2;
        return ctx.best < m_byteLengths.size() ? int(ctx.best) : -1;
    }

private:
    hs_database_t *m_db = nullptr;
    std::vector<unsigned> m_byteLengths;
    const quint64 m_serial = g_nextSerial.fetchAndAddRelaxed(1);
};

CKeywordMatcher::CKeywordMatcher(const QList<ModeKeywords> &modes)
{
    // A keyword listed again (in the same or a later mode) can never win: keep its first place.
    QHash<QString, int> seen;
    for (const ModeKeywords &mode : modes) {
        if (mode.mode == 0)
            continue;
        const QStringList keywords = SplitKeywords(mode.text);
        for (const QString &keyword : keywords) {
            if (seen.contains(keyword))
                continue;
            seen.insert(keyword, m_entries.size());
            m_entries.append(Entry{mode.mode, keyword});
        }
    }
    m_scanner = Scanner::Create(m_entries);
}

CKeywordMatcher::Match CKeywordMatcher::Find(const QString &text) const
{
    if (m_entries.isEmpty() || text.isEmpty())
        return Match();
    // The scanner takes the length in bytes as an unsigned int.
    if (m_scanner && text.size() <= int(UINT_MAX / sizeof(QChar) / 2)) {
        const int rank = m_scanner->Scan(text);
        if (rank >= 0)
            return Match{m_entries.at(rank).mode, m_entries.at(rank).keyword};
        if (rank == -1)
            return Match();
        // A failed scan (no memory for the scratch) must not let a word through.
    }
    return findByEntries(text);
}

CKeywordMatcher::Match CKeywordMatcher::findByEntries(const QString &text) const
{
    for (const Entry &entry : m_entries) {
        if (text.contains(entry.keyword, Qt::CaseSensitive))
            return Match{entry.mode, entry.keyword};
    }
    return Match();
}

QStringList CKeywordMatcher::SplitKeywords(const QString &text)
{
    static const QRegularExpression kLineBreaks(QStringLiteral("(\n|\r)+"));
    return text.split(kLineBreaks, Qt::SkipEmptyParts);
}

CKeywordMatcher::Match CKeywordMatcher::FindByLoop(const QList<ModeKeywords> &modes, const QString &text)
{
    for (const ModeKeywords &mode : modes) {
        if (mode.mode == 0)
            continue;
        const QStringList keywords = SplitKeywords(mode.text);
        for (const QString &keyword : keywords) {
            if (text.contains(keyword, Qt::CaseSensitive))
                return Match{mode.mode, keyword};
        }
    }
    return Match();
}
