#pragma once

#include "model/violationrecord.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

// What the record table asks for: the plan and rooms shown, the filters, the page, and the serial
// that tells the answer to the latest question from older ones. Knows no widget and no manager:
// questions leave as SgnRequest, the manager's answers come back through OnReply. GUI thread.
class CRecordQuery : public QObject
{
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    static constexpr int SearchDebounceMs = 300;
    // Stored violations reload the rows at most this often.
    static constexpr int StoredReloadMs = 1000;
    // While the page is busy a due reload looks again this often.
    static constexpr int BusyRecheckMs = 200;

    using RowKey = QPair<QString, QString>; // member id, room id

    struct Request
    {
        QString planId;
        QString roomId; // empty: every room of the plan
        int page = 1;
        int pageSize = PageSize;
        QString keyword;
        int searchType = ViolationRecord::SearchAny; // which of the member's keys the keyword searches
        int state = ViolationRecord::StateAny;
        int reason = 0; // a ViolationReason code; 0: any
        int serial = 0;
        // Asked because violations were stored: the same list again, its ticks and place kept.
        bool live = false;
    };

    explicit CRecordQuery(QObject *parent = nullptr);

    // Another plan: nothing shown until a room is chosen; answers on their way are dropped.
    void SetPlan(const QString &planId);
    // One room, from page 1, unless it is the only room shown already.
    void ShowRoom(const QString &roomId);
    // Every room of the plan (the answer is grouped by these), from page 1.
    void ShowAllRooms(const QStringList &rooms);
    // The room left the plan; true when it was the room shown (its answer is dropped).
    bool RemoveRoom(const QString &roomId);
    // No plan, no rooms, page 1; answers on their way dropped, nothing pending. Filters stay.
    void Clear();

    // Each filter starts again from page 1. A state or reason clears the keyword, a keyword resets
    // state and reason.
    void SetState(int state);
    void SetReason(int reason);
    void SetKeyword(const QString &keyword);
    // The keyword as it is typed: asked for once typing paused for SearchDebounceMs.
    void TypeKeyword(const QString &keyword);
    // State and reason back to any, without asking; the keyword stays.
    void ResetFilters();
    // Which keys the keyword searches (a ViolationRecord::SearchField); asked with the next keyword.
    void SetSearchType(int type) { m_searchType = type; }

    // Pages before the first are ignored; a page past the last asks for the last.
    void PreviousPage();
    void NextPage();
    void JumpTo(int page);

    // The same question again; nothing without a plan and a room.
    void Reload();
    // A violation was stored: when its room is shown, the rows are asked again, at most once per
    // StoredReloadMs however many arrive, and never while `busy` (SetBusy) holds: then once
    // it no longer does.
    void OnRecordStored(const QString &roomId, const QString &memberId = QString());
    // What holds a due reload back (an open question, a popup); none by default.
    void SetBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    // The answer being delivered (SgnRecordsArrived) was asked because violations were stored.
    bool LastAnswerLive() const { return m_answerLive; }
    // A reload for stored violations is due (waiting for its time or for the page).
    bool ReloadPending() const;
    // Members stored since the rows shown before this answer were asked for (valid while
    // SgnRecordsArrived is delivered).
    QList<RowKey> StoredInAnswer() const { return m_storedInAnswer; }
    // The manager's answer; only the one to the latest question is taken.
    void OnReply(int serial, const QList<ViolationRecord> &records, int pageCount, int recordCount);

    QString RoomId() const { return m_roomId; }
    QStringList Rooms() const { return m_rooms; }
    bool AllRooms() const { return m_roomId.isEmpty(); }
    int State() const { return m_state; }
    int Reason() const { return m_reason; }
    QString Keyword() const { return m_keyword; }
    int SearchType() const { return m_searchType; }
    int Page() const { return m_page; }
    int TotalPages() const { return m_totalPages; }
    int TotalRecords() const { return m_totalRecords; }

signals:
    // A question leaves: the rows shown are about to be replaced.
    void SgnRequest(const CRecordQuery::Request &request);
    // The answer to the latest question: its records of the rooms shown, in the answer's order
    // (newest first); `listed`: it held records.
    void SgnRecordsArrived(const QString &planId, const QList<ViolationRecord> &records, bool listed);
    // The filters were set (one chosen may clear others): widgets showing them follow.
    void SgnFiltersChanged();

private:
    void ask(bool live = false);
    void onStoredDue();
    void setFilters(int state, int reason, const QString &keyword);
    void askFromFirstPage();
    void dropPending();

    QString m_planId;
    QString m_roomId;
    QStringList m_rooms;
    int m_state = ViolationRecord::StateAny;
    int m_reason = 0;
    QString m_keyword;
    int m_searchType = ViolationRecord::SearchAny;
    QString m_typed;
    int m_page = 1;
    int m_totalPages = 0;
    int m_totalRecords = 0;
    int m_serial = 0;
    bool m_askLive = false;
    bool m_answerLive = false;
    QList<RowKey> m_stored; // stored since the last question
    QList<RowKey> m_storedAsked; // stored before a question not answered yet
    QList<RowKey> m_storedInAnswer; // of the answer being delivered
    std::function<bool()> m_busy;
    QTimer *m_typingTimer;
    QTimer *m_storedTimer;
};
