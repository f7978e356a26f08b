// The record table's questions without widgets or server: what the scope and the filters ask,
// paging within the answer's pages, answers to older questions dropped, typing debounced and
// stored violations coalesced into one reload.
#include "ui/advance/recordquery.h"

#include "model/violationreason.h"

#include <QtTest>

namespace {

// The room ids only need to be distinct: "a" and "b" belong to the plan in most rows, while "c"
// and "gone" stand for rooms outside what is shown.
const QString kPlanId = QStringLiteral("7");
const QString kRoomA = QStringLiteral("a@chatroom");
const QString kRoomB = QStringLiteral("b@chatroom");

// Only the room and the member are set, which is enough for the room filtering and the RowKey
// comparisons below.
ViolationRecord recordIn(const QString &room, const QString &wxid = QStringLiteral("wxid_u1"))
{
    ViolationRecord r;
    r.room_id = room;
    r.wxid = wxid;
    return r;
}

} // namespace

// Every test drives a fresh CRecordQuery through its setters and replies. The checks read only the
// requests it emitted and the record batches it delivered.
class TstRecordQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scopeAndFiltersMakeTheRequest_data();
    void scopeAndFiltersMakeTheRequest();
    void filtersExcludeEachOther();
    void pagingStaysWithinTheAnswer();
    void onlyTheLatestAnswerIsTaken();
    void answersKeepTheirOrderWithinTheRoomsShown();
    void pagePastTheEndAsksForTheLastPage();
    void typingAsksOnceItPauses();
    void storedViolationsReloadOncePerBurst_data();
    void storedViolationsReloadOncePerBurst();
    void storedReloadWaitsForTheBusyPage();

private:
    // Answers the latest question with `count` records in all.
    void answer(int count, const QList<ViolationRecord> &records = {});

    // Every SgnRequest is appended to m_requests and every delivered batch to m_arrived, in the
    // order they were emitted.
    CRecordQuery *m_query = nullptr;
    QList<CRecordQuery::Request> m_requests;
    QList<QList<ViolationRecord>> m_arrived;
};

void TstRecordQuery::init()
{
    // A new query for each test keeps serials, pending timers and filters from carrying over.
    m_query = new CRecordQuery;
    m_requests.clear();
    m_arrived.clear();
    connect(m_query, &CRecordQuery::SgnRequest, this,
            [this](const CRecordQuery::Request &request) { m_requests << request; });
    connect(m_query, &CRecordQuery::SgnRecordsArrived, this,
            [this](const QString &, const QList<ViolationRecord> &records, bool) { m_arrived << records; });
}

void TstRecordQuery::cleanup()
{
    // Deleting the query also stops any pending debounce or reload before the next test.
    delete m_query;
    m_query = nullptr;
}

void TstRecordQuery::answer(int count, const QList<ViolationRecord> &records)
{
    // The reply always carries the latest request's serial, so it is the answer the query should
    // accept. The record list may hold fewer rows than count.
    QVERIFY(!m_requests.isEmpty());
    m_query->OnReply(m_requests.last().serial, records, 0, count);
}

// An empty roomAsked means all rooms were asked for. A plan with a single room is still asked by
// that room in all-rooms mode. A search type is sent only together with a keyword, so a type set
// alone gives 0.
void TstRecordQuery::scopeAndFiltersMakeTheRequest_data()
{
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<bool>("all"); // every room of the plan, or the first room alone
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("roomAsked");
    QTest::addColumn<int>("typeAsked"); // the search type goes with a keyword only

    const int kept = ViolationRecord::StateKept;
    const int removed = ViolationRecord::StateRemoved;
    QTest::newRow("one room") << QStringList{kRoomA} << false << 0 << 0 << QString() << 0 << kRoomA << 0;
    QTest::newRow("all rooms") << QStringList{kRoomA, kRoomB} << true << 0 << 0 << QString() << 0 << QString() << 0;
    QTest::newRow("all rooms of a plan with one")
        << QStringList{kRoomA} << true << 0 << 0 << QString() << 0 << kRoomA << 0;
    QTest::newRow("in the room") << QStringList{kRoomA} << false << kept << 0 << QString() << 0 << kRoomA << 0;
    QTest::newRow("left the room") << QStringList{kRoomA} << false << removed << 0 << QString() << 0 << kRoomA << 0;
    QTest::newRow("relation punishment") << QStringList{kRoomA, kRoomB} << true << 0
                                         << int(ViolationReason::RelationPunish) << QString() << 0 << QString() << 0;
    QTest::newRow("state and reason") << QStringList{kRoomA} << false << removed << int(ViolationReason::QrCode)
                                      << QString() << 0 << kRoomA << 0;
    QTest::newRow("keyword") << QStringList{kRoomA} << false << 0 << 0 << QStringLiteral("张") << 0 << kRoomA << 0;
    QTest::newRow("keyword in ids") << QStringList{kRoomA} << false << 0 << 0 << QStringLiteral("wxid") << 16 << kRoomA
                                    << 16;
    QTest::newRow("keyword in names") << QStringList{kRoomA, kRoomB} << true << 0 << 0 << QStringLiteral("张") << 32
                                      << QString() << 32;
    QTest::newRow("type without keyword") << QStringList{kRoomA} << false << 0 << 0 << QString() << 16 << kRoomA << 0;
}

void TstRecordQuery::scopeAndFiltersMakeTheRequest()
{
    QFETCH(QStringList, rooms);
    QFETCH(bool, all);
    QFETCH(int, state);
    QFETCH(int, reason);
    QFETCH(QString, keyword);
    QFETCH(int, searchType);
    QFETCH(QString, roomAsked);
    QFETCH(int, typeAsked);

    // Only choosing a room scope sends the first request. Every setter after that asks again, so
    // the last request carries all the filters.
    m_query->SetPlan(kPlanId);
    QVERIFY(m_requests.isEmpty()); // a plan alone asks nothing
    if (all)
        m_query->ShowAllRooms(rooms);
    else
        m_query->ShowRoom(rooms.first());
    m_query->SetSearchType(searchType);
    if (!keyword.isEmpty())
        m_query->SetKeyword(keyword);
    if (state)
        m_query->SetState(state);
    if (reason)
        m_query->SetReason(reason);

    const CRecordQuery::Request asked = m_requests.last();
    QCOMPARE(asked.planId, kPlanId);
    QCOMPARE(asked.roomId, roomAsked);
    // A change of scope or filter starts again at page 1, with the fixed page size.
    QCOMPARE(asked.page, 1);
    QCOMPARE(asked.pageSize, CRecordQuery::PageSize);
    QCOMPARE(asked.state, state);
    QCOMPARE(asked.reason, reason);
    QCOMPARE(asked.keyword, keyword);
    QCOMPARE(asked.searchType, typeAsked);
    // AllRooms reports the mode that was chosen, even when the plan's single room was asked for by
    // name.
    QCOMPARE(m_query->AllRooms(), all);
}

// Setting a state clears the keyword. A reason keeps the state, while a keyword clears both the
// state and the reason. ResetFilters sends nothing and keeps the keyword.
void TstRecordQuery::filtersExcludeEachOther()
{
    QSignalSpy changed(m_query, &CRecordQuery::SgnFiltersChanged);
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    m_query->SetKeyword(QStringLiteral("张"));
    m_query->SetState(ViolationRecord::StateKept);
    QVERIFY(m_query->Keyword().isEmpty());
    m_query->SetReason(ViolationReason::QrCode);
    QCOMPARE(m_query->State(), int(ViolationRecord::StateKept)); // a reason keeps the state
    m_query->SetKeyword(QStringLiteral("李"));
    QCOMPARE(m_query->State(), int(ViolationRecord::StateAny));
    QCOMPARE(m_query->Reason(), 0);
    QCOMPARE(m_requests.last().keyword, QStringLiteral("李"));
    // Refresh's reset keeps the keyword and asks nothing by itself.
    m_query->SetState(ViolationRecord::StateRemoved);
    m_query->SetKeyword(QStringLiteral("王"));
    const int asked = m_requests.size();
    m_query->ResetFilters();
    QCOMPARE(m_requests.size(), asked);
    QCOMPARE(m_query->Keyword(), QStringLiteral("王"));
    // Seven filter calls are made, the three keywords, two states, one reason and the reset, and
    // each of them emits once. SetPlan and ShowRoom emit none.
    QCOMPARE(changed.count(), 7); // the widgets follow every change
}

// Paging never leaves the pages that the last answer reported. These numbers hold only if PageSize
// is 20: 41 records give 3 pages, and 20 records fit on one page in
// pagePastTheEndAsksForTheLastPage.
void TstRecordQuery::pagingStaysWithinTheAnswer()
{
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    answer(41, {recordIn(kRoomA)});
    QCOMPARE(m_query->TotalPages(), 3);
    QCOMPARE(m_query->TotalRecords(), 41);
    m_requests.clear();
    // On page 1, both the previous page and a jump to page 0 are ignored and ask nothing.
    m_query->PreviousPage();
    m_query->JumpTo(0);
    QVERIFY(m_requests.isEmpty());
    m_query->NextPage();
    m_query->JumpTo(9); // past the last: the last
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.at(0).page, 2);
    QCOMPARE(m_requests.at(1).page, 3);
    // On the last page, further pages ask nothing.
    m_query->NextPage();
    m_query->JumpTo(4);
    QCOMPARE(m_requests.size(), 2);
    // A filter starts from the first page again.
    m_query->SetReason(ViolationReason::Video);
    QCOMPARE(m_requests.last().page, 1);
    QCOMPARE(m_query->Page(), 1);
}

void TstRecordQuery::onlyTheLatestAnswerIsTaken()
{
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    const int first = m_requests.last().serial;
    m_query->ShowRoom(kRoomB);
    // The room changed after the first question was sent, so a reply to the first serial is
    // dropped.
    m_query->OnReply(first, {recordIn(kRoomA)}, 1, 1);
    QVERIFY(m_arrived.isEmpty());
    const int second = m_requests.last().serial;
    QVERIFY(second != first);
    // Another plan drops the question on its way too, before any room is chosen.
    m_query->SetPlan(QStringLiteral("8"));
    m_query->OnReply(second, {recordIn(kRoomB)}, 1, 1);
    QVERIFY(m_arrived.isEmpty());
    // The dropped reply leaves the totals at zero.
    QCOMPARE(m_query->TotalRecords(), 0);
    m_query->ShowRoom(kRoomB);
    answer(1, {recordIn(kRoomB)});
    QCOMPARE(m_arrived.size(), 1);
    // The room shown leaving the plan drops its answer.
    m_query->Reload();
    QVERIFY(m_query->RemoveRoom(kRoomB));
    // The reply goes to the last request made, yet nothing new is delivered once the shown room
    // has left the plan.
    answer(1, {recordIn(kRoomB)});
    QCOMPARE(m_arrived.size(), 1);
}

void TstRecordQuery::answersKeepTheirOrderWithinTheRoomsShown()
{
    m_query->SetPlan(kPlanId);
    m_query->ShowAllRooms({kRoomB, kRoomA});
    // Four records come back, one of them from a room that is not shown.
    answer(4,
           {recordIn(kRoomB, QStringLiteral("wxid_u2")), recordIn(kRoomA), recordIn(QStringLiteral("gone@chatroom")),
            recordIn(kRoomB, QStringLiteral("wxid_u3"))});
    QCOMPARE(m_arrived.size(), 1);
    // The server's order (newest first) across rooms; a room no longer shown is left out.
    QStringList shown;
    for (const ViolationRecord &record : m_arrived.first())
        shown << record.room_id + QLatin1Char('/') + record.wxid;
    QCOMPARE(shown, (QStringList{kRoomB + "/wxid_u2", kRoomA + "/wxid_u1", kRoomB + "/wxid_u3"}));
}

void TstRecordQuery::pagePastTheEndAsksForTheLastPage()
{
    // In this scenario a page that no longer exists asks again for the new last page instead of
    // delivering its answer.
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    answer(21, {recordIn(kRoomA)});
    m_query->NextPage();
    QCOMPARE(m_requests.last().page, 2);
    // With 20 records in all, the list now has one page, so page 2 is gone. The query asks for
    // page 1, and the answer for page 2 is not delivered.
    answer(20); // a removal shrank the list meanwhile
    QVERIFY(m_arrived.size() == 1);
    QCOMPARE(m_requests.last().page, 1);
    QCOMPARE(m_query->Page(), 1);
}

// Keystrokes restart a debounce. Only the text standing once typing pauses is asked for, and
// asking with a keyword clears the state.
void TstRecordQuery::typingAsksOnceItPauses()
{
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    m_query->SetState(ViolationRecord::StateKept);
    m_requests.clear();
    for (const QString &text : {QStringLiteral("张"), QStringLiteral("张三"), QStringLiteral("张三丰")}) {
        m_query->TypeKeyword(text);
        // Three waits of a sixth each pass only half of SearchDebounceMs, so no request can have
        // left yet.
        QTest::qWait(CRecordQuery::SearchDebounceMs / 6);
    }
    QVERIFY(m_requests.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_requests.size(), 1, 2000);
    QCOMPARE(m_requests.first().keyword, QStringLiteral("张三丰"));
    QCOMPARE(m_requests.first().state, int(ViolationRecord::StateAny));
    // A filter chosen while typing wins: the pending keyword is not asked afterwards.
    m_query->TypeKeyword(QStringLiteral("李"));
    // The reason is asked for at once. Its request has no keyword, and the typed "李" is never
    // asked afterwards.
    m_query->SetReason(ViolationReason::QrCode);
    QTest::qWait(CRecordQuery::SearchDebounceMs * 2);
    QCOMPARE(m_requests.size(), 2);
    QVERIFY(m_requests.last().keyword.isEmpty());
}

// A stored violation reloads the current question only when its room is within what is shown. A
// burst of them is coalesced into a single reload after StoredReloadMs.
void TstRecordQuery::storedViolationsReloadOncePerBurst_data()
{
    QTest::addColumn<bool>("allRooms");
    QTest::addColumn<QString>("storedIn");
    QTest::addColumn<int>("reloads");
    QTest::newRow("the room shown") << false << kRoomA << 1;
    QTest::newRow("another room") << false << kRoomB << 0;
    QTest::newRow("a room among all shown") << true << kRoomB << 1;
    QTest::newRow("a room of another plan") << true << QStringLiteral("c@chatroom") << 0;
}

void TstRecordQuery::storedViolationsReloadOncePerBurst()
{
    QFETCH(bool, allRooms);
    QFETCH(QString, storedIn);
    QFETCH(int, reloads);

    m_query->SetPlan(kPlanId);
    if (allRooms)
        m_query->ShowAllRooms({kRoomA, kRoomB});
    else
        m_query->ShowRoom(kRoomA);
    answer(1, {recordIn(kRoomA)});
    m_requests.clear();
    // Processing events between the calls shows that the coalescing holds even when the event loop
    // runs.
    for (int i = 0; i < 20; ++i) {
        m_query->OnRecordStored(storedIn);
        QCoreApplication::processEvents();
    }
    QVERIFY(m_requests.isEmpty()); // not at once: the burst is coalesced
    QTest::qWait(CRecordQuery::StoredReloadMs + 300);
    QCOMPARE(m_requests.size(), reloads);
    if (reloads) {
        QCOMPARE(m_requests.first().page, 1); // the same question again
        // A question asked meanwhile already holds what was stored: no second one follows.
        m_query->OnRecordStored(storedIn);
        // Reload asks at once and cancels the pending stored reload, so one request is added
        // rather than two.
        m_query->Reload();
        QTest::qWait(CRecordQuery::StoredReloadMs + 200);
        QCOMPARE(m_requests.size(), reloads + 1);
    }
}

// A reload that comes due while the page is busy waits, then leaves once, marked live, and its
// answer names the members stored meanwhile.
void TstRecordQuery::storedReloadWaitsForTheBusyPage()
{
    // The busy predicate is read whenever a reload comes due. While it returns true, the reload
    // stays pending.
    bool busy = true;
    m_query->SetBusy([&busy] { return busy; });
    m_query->SetPlan(kPlanId);
    m_query->ShowRoom(kRoomA);
    answer(1, {recordIn(kRoomA)});
    QVERIFY(!m_requests.last().live);
    m_requests.clear();
    m_query->OnRecordStored(kRoomA, QStringLiteral("wxid_u2"));
    m_query->OnRecordStored(kRoomA, QStringLiteral("wxid_u3"));
    QVERIFY(m_query->ReloadPending());
    // No request appears within twice StoredReloadMs while the page is busy.
    QVERIFY(!QTest::qWaitFor([this] { return !m_requests.isEmpty(); }, 2 * CRecordQuery::StoredReloadMs));
    QVERIFY(m_query->ReloadPending());
    busy = false;
    QTRY_COMPARE(m_requests.size(), 1);
    QVERIFY(m_requests.first().live);
    QVERIFY(!m_query->ReloadPending());
    // StoredInAnswer lists the stored members that the answer contains. The order is the one in
    // which they were stored, "u2" then "u3", not the answer's order. After delivery the list is
    // empty.
    QList<CRecordQuery::RowKey> fresh;
    bool live = false;
    connect(m_query, &CRecordQuery::SgnRecordsArrived, this, [&] {
        fresh = m_query->StoredInAnswer();
        live = m_query->LastAnswerLive();
    });
    answer(3, {recordIn(kRoomA, QStringLiteral("wxid_u3")), recordIn(kRoomA, QStringLiteral("wxid_u2"))});
    QVERIFY(live);
    QCOMPARE(fresh,
             (QList<CRecordQuery::RowKey>{{QStringLiteral("wxid_u2"), kRoomA}, {QStringLiteral("wxid_u3"), kRoomA}}));
    QVERIFY(m_query->StoredInAnswer().isEmpty());
}

QTEST_GUILESS_MAIN(TstRecordQuery)
#include "tst_recordquery.moc"
