/*
 * Reads text in pictures on a thread pool of its own and judges it with a plan's message keywords.
 * Submit counts a picture as queued and in flight and starts a CTask; the task lowers its thread
 * to idle priority and calls run, which reads the file through m_reader within a CPU and wall
 * budget, judges the MatchText form of the result and, for an open punishment, blacklists and
 * moves out the sender. The task or its destructor undoes both counts, which is what Clear and
 * WaitUntilIdle wait on. The default reader pauses between steps while messages arrive closer than
 * kGiveWayGapMs apart.
 */
#include "advance/picturetextjudge.h"

#include "model/violationreason.h"

#include "host/qkabasic.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVector>

namespace {

// Poll interval of WaitUntilIdle, in microseconds between checks of the in-flight count.
constexpr unsigned long kIdleSleepUs = 200;

bool isCjk(uint c)
{
    // Ranges are whole code points, so supplementary ideographs above 0xFFFF match here as single
    // values from the UCS-4 text of MatchText.
    return (c >= 0x2E80 && c <= 0x2FFF)      // radicals
        || (c >= 0x3000 && c <= 0x31FF)      // punctuation, kana, bopomofo
        || (c >= 0x3400 && c <= 0x4DBF)      // extension A
        || (c >= 0x4E00 && c <= 0x9FFF)      // unified ideographs
        || (c >= 0xAC00 && c <= 0xD7AF)      // hangul
        || (c >= 0xF900 && c <= 0xFAFF)      // compatibility ideographs
        || (c >= 0xFE30 && c <= 0xFE4F)      // vertical forms
        || (c >= 0xFF00 && c <= 0xFFEF)      // full-width forms
        || (c >= 0x20000 && c <= 0x3134F);   // extensions B and later
}

bool isLineBreak(uint c)
{
    // 0x2028 and 0x2029 are the Unicode line and paragraph separators.
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// Cut without splitting a surrogate pair.
QString keptText(const QString &read)
{
    if (read.size() <= CPictureTextJudge::kMaxKeptText)
        return read;
    int length = CPictureTextJudge::kMaxKeptText;
    // With the limit of 512, a high surrogate at unit 512 would lose its low half past the cut, so
    // the pair is dropped whole and 511 units are kept.
    if (read.at(length - 1).isHighSurrogate())
        --length;
    return read.left(length);
}

} // namespace

// One picture on the pool. Counted in flight from Submit until its run ends, or until the pool
// drops it unrun.
class CPictureTextJudge::CTask : public QRunnable
{
public:
    CTask(CPictureTextJudge *judge, const Picture &picture)
        : m_judge(judge)
        , m_picture(picture)
    {
        // The pool deletes the task after it runs or when clear drops it, and that deletion is
        // what runs the destructor's accounting.
        setAutoDelete(true);
    }
    ~CTask() override
    {
        // m_ran marks a task that ran: run already did both decrements, so only a task dropped
        // unrun still owes them here.
        if (!m_ran) {
            --m_judge->m_queued;
            --m_judge->m_inFlight;
        }
    }

    void run() override
    {
        m_ran = true;
        // The picture leaves the queue as soon as its run starts, freeing a Submit slot while it
        // is still being read.
        --m_judge->m_queued;
        // Reading takes seconds of CPU: only what is left over (SCHED_IDLE on Linux).
        QThread *thread = QThread::currentThread();
        // Pool threads never expire, so the priority stays for later tasks and the check skips the
        // call once it is idle.
        if (thread->priority() != QThread::IdlePriority)
            thread->setPriority(QThread::IdlePriority);
        m_judge->run(m_picture);
        // In-flight falls only after run returns, so WaitUntilIdle still counts a picture until
        // its verdict has been acted on.
        --m_judge->m_inFlight;
    }

private:
    CPictureTextJudge *const m_judge;
    const Picture m_picture;
    bool m_ran = false;
};

CPictureTextJudge::CPictureTextJudge()
    : m_pool(new QThreadPool)
    , m_reader(defaultReader())
{
    // One reader by default: a second one would take the other core from message analysis.
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("QKA_OCR_THREADS", &ok);
    // A parseable QKA_OCR_THREADS is clamped to 1 through the ideal thread count: 8 on a four-core
    // machine gives 4, and 0 gives 1; unset or unparseable gives 1.
    m_pool->setMaxThreadCount(ok ? qBound(1, wanted, qMax(1, QThread::idealThreadCount())) : 1);
    // The reader keeps its models per thread: a thread that never expires loads them once.
    m_pool->setExpiryTimeout(-1);
}

CPictureTextJudge::~CPictureTextJudge()
{
    // Clear waits until nothing is in flight before the pool is deleted, so no task is left that
    // uses this judge.
    Clear();
    delete m_pool;
}

bool CPictureTextJudge::Submit(const Picture &picture)
{
    // fetch_add returns the count before this picture: with the limit of 64, a picture that sees
    // 64 undoes its increment and is skipped. Counting first keeps two concurrent Submits from
    // both passing a separate check.
    if (m_queued.fetch_add(1) >= kQueueLimit) {
        --m_queued;
        ++m_skipped;
        QKaBasic::LogInfo(QStringLiteral("CPictureTextJudge::Submit: %1 pictures wait to be read, skipped: %2")
                              .arg(kQueueLimit)
                              .arg(picture.file));
        return false;
    }
    // In-flight rises before start, so the task's own decrement can never come before the
    // increment.
    ++m_inFlight;
    m_pool->start(new CTask(this, picture));
    return true;
}

CPictureTextJudge::Reader CPictureTextJudge::defaultReader()
{
    // Both lambdas capture this, so the reader they make is tied to this judge; giveWay runs
    // between reading steps with the read's own timer.
    return [this](const QString &file, const Vision::ReadBudget &budget) {
        return Vision::CPictureTextReader::ReadFile(file, budget,
                                                    [this](const Vision::CReadTimer &timer) { giveWay(timer); });
    };
}

void CPictureTextJudge::NoteMessage()
{
    // Stored in milliseconds of the reader's monotonic clock, the same clock giveWay compares
    // against.
    m_lastMessageMs.store(Vision::CReadTimer::MonotonicNs() / 1000000, std::memory_order_relaxed);
}

void CPictureTextJudge::giveWay(const Vision::CReadTimer &timer) const
{
    // Sleeps only the rest of the gap and then rechecks: 3 ms after a message it sleeps 7 ms, and
    // a newer message starts the wait again. The loop stops once the read's timer has expired.
    while (!timer.HasExpired()) {
        const qint64 sinceMs
            = Vision::CReadTimer::MonotonicNs() / 1000000 - m_lastMessageMs.load(std::memory_order_relaxed);
        if (sinceMs >= kGiveWayGapMs)
            return;
        QThread::msleep(ulong(kGiveWayGapMs - sinceMs));
    }
}

bool CPictureTextJudge::WaitUntilIdle(int msecs) const
{
    QElapsedTimer waited;
    waited.start();
    while (m_inFlight.load() > 0) {
        // A negative msecs waits without limit, as Clear uses it.
        if (msecs >= 0 && waited.elapsed() >= msecs)
            return false;
        QThread::usleep(kIdleSleepUs);
    }
    return true;
}

void CPictureTextJudge::Clear()
{
    // clear removes tasks not yet started; their destructors undo both counts, so the wait covers
    // only pictures being read.
    m_pool->clear();
    WaitUntilIdle(-1);
}

void CPictureTextJudge::run(const Picture &picture)
{
    // A picture without a room or plan is dropped unread.
    if (!picture.room || !picture.plan)
        return;
    const Vision::PictureText read = m_reader(picture.file, Vision::ReadBudget{kBudgetCpuMs, kBudgetWallMs});
    switch (read.status) {
    case Vision::PictureText::Read:
    // A read cut off by its budget is still judged on the text read so far.
    case Vision::PictureText::OutOfTime:
        break;
    case Vision::PictureText::EngineMissing:
        // Once: every picture would say the same.
        if (!m_engineMissingLogged.exchange(true))
            QKaBasic::LogError(QStringLiteral("CPictureTextJudge: no text recogniser: %1").arg(read.error));
        return;
    case Vision::PictureText::Unreadable:
        QKaBasic::LogInfo(QStringLiteral("CPictureTextJudge: %1: %2").arg(picture.file, read.error));
        return;
    }
    const RuleVerdict verdict = Judge(*picture.room, picture.plan, read.text);
    // A verdict alone punishes no one: the sender is blacklisted and moved out only when the
    // plan's punishment for that mode is open.
    if (!verdict.IsNull() && picture.plan->Punishment(verdict.mode).open)
        picture.room->Add2BlackAndMoveout(picture.sender, verdict.reason, verdict.mode, false, verdict.detail,
                                          verdict.evidence);
}

RuleVerdict CPictureTextJudge::Judge(const CAdvanceChatRoom &room, const CAdvanceChatRoom::PlanPtr &plan,
                                     const QString &read)
{
    // Null before any matching when the plan has no open keyword rule or the read text is only
    // white space.
    if (!plan || !plan->HasOpenKeywordRule() || read.trimmed().isEmpty())
        return RuleVerdict();
    QString keyword;
    const int mode = room.IsMsgKeyWord(plan, MatchText(read), &keyword);
    // IsMsgKeyWord reports no match with a mode below 1.
    if (mode < 1)
        return RuleVerdict();
    // The evidence holds the matched keyword and the read text, cut to kMaxKeptText by keptText.
    return RuleVerdict{ViolationReason::Phrase(ViolationReason::MsgKeyword), mode, keyword,
                       QJsonObject{{QStringLiteral("keyword"), keyword}, {QStringLiteral("ocr_text"), keptText(read)}}};
}

QString CPictureTextJudge::MatchText(const QString &read)
{
    // Works on UCS-4 so that a surrogate pair is one value for isSpace and isCjk.
    const QVector<uint> chars = read.toUcs4();
    QVector<uint> out;
    out.reserve(chars.size());
    for (int i = 0; i < chars.size();) {
        if (!QChar::isSpace(chars.at(i))) {
            out.append(chars.at(i++));
            continue;
        }
        const int start = i;
        bool lineBreak = false;
        for (; i < chars.size() && QChar::isSpace(chars.at(i)); ++i)
            lineBreak = lineBreak || isLineBreak(chars.at(i));
        // Leading and trailing white space, and any between two CJK characters, goes.
        if (start == 0 || i == chars.size() || (isCjk(chars.at(start - 1)) && isCjk(chars.at(i))))
            continue;
        // A run holding any line break collapses to one space; a run without one is kept exactly
        // as read.
        if (lineBreak)
            out.append(' ');
        else
            out.append(chars.mid(start, i - start));
    }
    return QString::fromUcs4(out.constData(), out.size());
}
