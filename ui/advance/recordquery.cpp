/*
 * Turns the table's plan, rooms, filters and page into numbered questions sent as SgnRequest, and
 * takes back through OnReply only the answer whose serial matches the latest one. Every question
 * bumps m_serial, and so does dropPending, which makes any answer still on its way stale. Two
 * single-shot timers hold questions back: one waits for a pause in typing, the other gathers
 * stored violations into one live reload that waits while the busy callback holds. Members stored
 * before a question travel with it and are readable as StoredInAnswer only while SgnRecordsArrived
 * is emitted.
 */
#include "ui/advance/recordquery.h"

#include <QTimer>

CRecordQuery::CRecordQuery(QObject *parent)
    : QObject(parent)
    , m_typingTimer(new QTimer(this))
    , m_storedTimer(new QTimer(this))
{
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(SearchDebounceMs);
    // Each keystroke restarts this timer in TypeKeyword, so only the text standing after a pause
    // of SearchDebounceMs is asked for.
    connect(m_typingTimer, &QTimer::timeout, this, [this] { SetKeyword(m_typed); });
    m_storedTimer->setSingleShot(true);
    // A coarse timer may fire early, and two reloads would come closer than StoredReloadMs.
    m_storedTimer->setTimerType(Qt::PreciseTimer);
    m_storedTimer->setInterval(StoredReloadMs);
    connect(m_storedTimer, &QTimer::timeout, this, &CRecordQuery::onStoredDue);
}

void CRecordQuery::SetPlan(const QString &planId)
{
    m_planId = planId;
    m_roomId.clear();
    m_rooms.clear();
    // No question is asked here; the serial bump drops answers for the old plan.
    dropPending();
}

void CRecordQuery::ShowRoom(const QString &roomId)
{
    // A room already shown alone is not asked again; a room shown among all rooms still switches
    // to it alone.
    if (roomId.isEmpty() || (roomId == m_roomId && m_rooms == QStringList{roomId}))
        return;
    m_roomId = roomId;
    m_rooms = QStringList{roomId};
    askFromFirstPage();
}

void CRecordQuery::ShowAllRooms(const QStringList &rooms)
{
    m_roomId.clear();
    m_rooms = rooms;
    askFromFirstPage();
}

bool CRecordQuery::RemoveRoom(const QString &roomId)
{
    // The room leaves the all-rooms list in any case; when it was the single room shown, m_rooms
    // ends empty and ask sends nothing until another room is chosen.
    m_rooms.removeAll(roomId);
    if (roomId.isEmpty() || roomId != m_roomId)
        return false;
    m_roomId.clear();
    dropPending();
    return true;
}

void CRecordQuery::Clear()
{
    m_typingTimer->stop();
    m_planId.clear();
    m_roomId.clear();
    m_rooms.clear();
    m_page = 1;
    m_totalPages = 0;
    m_totalRecords = 0;
    dropPending();
}

void CRecordQuery::dropPending()
{
    ++m_serial;
    m_storedTimer->stop();
    m_stored.clear();
    m_storedAsked.clear();
}

void CRecordQuery::SetState(int state)
{
    setFilters(state, m_reason, QString());
}

void CRecordQuery::SetReason(int reason)
{
    setFilters(m_state, reason, QString());
}

void CRecordQuery::SetKeyword(const QString &keyword)
{
    setFilters(ViolationRecord::StateAny, 0, keyword);
}

void CRecordQuery::setFilters(int state, int reason, const QString &keyword)
{
    // A keyword still being typed is dropped by a filter chosen meanwhile.
    m_typingTimer->stop();
    m_state = state;
    m_reason = reason;
    m_keyword = keyword;
    emit SgnFiltersChanged();
    askFromFirstPage();
}

void CRecordQuery::TypeKeyword(const QString &keyword)
{
    m_typed = keyword;
    m_typingTimer->start();
}

void CRecordQuery::ResetFilters()
{
    m_state = ViolationRecord::StateAny;
    m_reason = 0;
    emit SgnFiltersChanged();
}

void CRecordQuery::PreviousPage()
{
    JumpTo(m_page - 1);
}

void CRecordQuery::NextPage()
{
    JumpTo(m_page + 1);
}

void CRecordQuery::JumpTo(int page)
{
    // Nothing is asked before the first answer (m_totalPages 0). With 3 pages: from page 2,
    // JumpTo(5) asks page 3; from page 3, JumpTo(4) is ignored.
    if (page < 1 || m_totalPages < 1 || (page > m_totalPages && m_page == m_totalPages))
        return;
    m_page = qMin(page, m_totalPages);
    ask();
}

void CRecordQuery::Reload()
{
    ask();
}

void CRecordQuery::OnRecordStored(const QString &roomId, const QString &memberId)
{
    if (m_planId.isEmpty() || !m_rooms.contains(roomId))
        return;
    const RowKey key(memberId, roomId);
    // Each member is kept once; an empty member id still schedules the reload but marks no row.
    if (!memberId.isEmpty() && !m_stored.contains(key))
        m_stored.append(key);
    // Trailing, never restarted: the first violation of a burst fixes when its reload comes.
    if (!m_storedTimer->isActive())
        m_storedTimer->start(StoredReloadMs);
}

bool CRecordQuery::ReloadPending() const
{
    return m_storedTimer->isActive();
}

void CRecordQuery::onStoredDue()
{
    // No callback means never busy; otherwise the reload is put off in BusyRecheckMs steps.
    if (m_busy && m_busy()) {
        m_storedTimer->start(BusyRecheckMs);
        return;
    }
    ask(true);
}

void CRecordQuery::askFromFirstPage()
{
    m_page = 1;
    ask();
}

void CRecordQuery::ask(bool live)
{
    // Without a plan or a room nothing is asked, and a pending stored reload keeps running.
    if (m_planId.isEmpty() || m_rooms.isEmpty())
        return;
    // Whatever was stored before this question is in its answer.
    m_storedTimer->stop();
    // Appended, not replaced: members of a question superseded before its answer move on to the
    // new one.
    m_storedAsked += m_stored;
    m_stored.clear();
    m_askLive = live;
    Request request;
    request.planId = m_planId;
    request.roomId = m_rooms.size() == 1 ? m_rooms.constFirst() : QString();
    request.page = m_page;
    request.keyword = m_keyword;
    request.searchType = m_keyword.isEmpty() ? int(ViolationRecord::SearchAny) : m_searchType;
    request.state = m_state;
    request.reason = m_reason;
    request.serial = ++m_serial;
    request.live = live;
    emit SgnRequest(request);
}

void CRecordQuery::OnReply(int serial, const QList<ViolationRecord> &records, int pageCount, int recordCount)
{
    Q_UNUSED(pageCount) // counted here from the records, with this page size
    if (serial != m_serial)
        return; // for a plan, room, page, filter or keyword no longer shown
    // Rounded up: 41 records make 3 pages of 20, 40 make 2, 0 make 0.
    const int pages = (recordCount + PageSize - 1) / PageSize;
    if (records.isEmpty() && recordCount > 0 && m_page > pages) {
        // A removal shrank the list under the page shown: the last page is asked for.
        m_page = qMax(1, pages);
        // The new question keeps the live flag and the members asked, and takes a new serial.
        ask(m_askLive);
        return;
    }
    m_totalRecords = recordCount;
    m_totalPages = pages;
    QList<ViolationRecord> shown;
    for (const ViolationRecord &record : records) {
        // Records of rooms no longer shown are dropped; `listed` still tells whether the server
        // sent any.
        if (m_rooms.contains(record.room_id))
            shown.append(record);
    }
    // Set only for the emit: slots connected directly read LastAnswerLive and StoredInAnswer while
    // it runs; both are reset just after.
    m_answerLive = m_askLive;
    m_storedInAnswer = m_storedAsked;
    m_storedAsked.clear();
    emit SgnRecordsArrived(m_planId, shown, !records.isEmpty());
    m_storedInAnswer.clear();
    m_answerLive = false;
}
