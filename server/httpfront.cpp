/*
 * Runs an HTTP/1.x server on one epoll loop thread plus a pool of worker threads. The loop accepts
 * connections, reads each request through its connection's CHttpRequestParser, and enforces
 * deadlines, the per-address and connection caps and the buffered-byte budget. A complete request
 * goes to m_waiting, and moves into m_jobs under m_mutex when CanStart allows it under the reply
 * budget. Workers run the handler, push a Finished entry and write the eventfd, which wakes the
 * loop to queue the reply and send it with sendmsg. Bind must succeed before Start, and Stop joins
 * the loop first, then the workers, before closing descriptors.
 */
#include "server/httpfront.h"

#include "server/httprequestparser.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// epoll data tags for the listening socket and the eventfd; connection ids start at m_nextId = 16,
// so they never collide with these two.
constexpr uint64_t kListenId = 1;
constexpr uint64_t kWakeId = 2;
// Size of the stack buffer OnReadable reads into; each recv takes at most this many bytes.
constexpr size_t kReadChunk = 64 * 1024;
// Reads per wake-up of one connection, so that one fast sender cannot hold the loop.
constexpr int kReadsPerWake = 4;
// Cap on bytes read and discarded after a closing reply; past it the connection is closed instead
// of drained further.
constexpr size_t kMaxDrainBytes = 4 * 1024 * 1024;
// Both the epoll_wait timeout and the interval between Sweep runs, so deadlines are checked at
// about this granularity even with no traffic.
constexpr int kSweepMs = 100;
// Freed reply memory worth handing back to the system (glibc keeps it in the workers' arenas).
constexpr size_t kTrimBytes = 8 * 1024 * 1024;
// How long a large reply keeps counting as the likely size of the next one.
constexpr int kReplySizeMemoryMs = 5000;

// Deadline helper on the monotonic clock, so wall-clock changes never move a deadline.
Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// The client's address as bytes; an IPv4 address mapped into IPv6 counts as the IPv4 one.
std::string AddressKey(const sockaddr_storage &peer)
{
    // The result keys m_perAddress; an IPv4 peer gives a 4-byte key.
    if (peer.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(peer);
        return std::string(reinterpret_cast<const char *>(&v4.sin_addr), sizeof(v4.sin_addr));
    }
    if (peer.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(peer);
        const char *bytes = reinterpret_cast<const char *>(&v6.sin6_addr);
        // Bytes 12 to 15 of a mapped address hold the IPv4 address, so a peer seen as
        // ::ffff:a.b.c.d shares its count with a.b.c.d.
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) ? std::string(bytes + 12, 4) : std::string(bytes, 16);
    }
    return std::string();
}

} // namespace

// Per-connection state, owned by m_connections and touched only on the loop thread. The usual path
// is Reading, then Waiting while the reply budget holds a complete request, Busy while a worker
// runs it, Writing, then Reading again. A closing reply leads to Draining instead, and ReplyError
// goes straight from Reading to Writing.
struct CHttpFront::Connection {
    enum class State { Reading, Waiting, Busy, Writing, Draining };

    uint64_t id = 0;
    int fd = -1;
    State state = State::Reading;
    CHttpRequestParser parser;
    std::string address;
    bool requestOpen = false; // the deadline runs for a request, not for an idle connection
    bool idle = false;        // listed in m_idle
    // Valid only while idle is true; it lets SetIdle erase from m_idle in constant time.
    std::list<uint64_t>::iterator idleAt;
    // Set when recv returned 0; an incomplete request is then dropped, and a completed one is
    // served without keep-alive.
    bool peerClosed = false;
    bool closeAfterWrite = false;
    std::string head;
    std::string body;
    // Bytes already sent, counted across head first and then body.
    size_t outPos = 0;
    // Request bytes this connection currently counts in m_buffered, so Account can replace its
    // share.
    size_t accounted = 0;
    // Reply bytes counted in m_replyBytes; zero when no reply is held.
    size_t replyAccounted = 0;
    // Bytes discarded while Draining, compared with kMaxDrainBytes.
    size_t drained = 0;
    // Event mask last given to epoll, so Watch skips redundant epoll_ctl calls.
    uint32_t watched = 0;
    // When Sweep acts: it closes the connection, or answers 408 to an open request.
    Clock::time_point deadline;
};

CHttpFront::CHttpFront(Handler handler, ErrorHandler errorHandler)
    : CHttpFront(std::move(handler), std::move(errorHandler), Limits())
{
}

CHttpFront::CHttpFront(Handler handler, ErrorHandler errorHandler, const Limits &limits)
    : m_handler(std::move(handler))
    , m_errorHandler(std::move(errorHandler))
    , m_limits(limits)
{
}

CHttpFront::~CHttpFront()
{
    // Stop also closes the socket made by Bind, even when Start was never called.
    Stop();
    if (m_listen >= 0)
        ::close(m_listen);
}

// The literal decides the family: IPv4 is tried first, then IPv6. Port 0 lets the kernel pick, and
// getsockname reads back the port chosen.
int CHttpFront::Bind(const std::string &address, int port, std::string *error)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof(sockaddr_in6);
    } else {
        *error = "not an address: " + address;
        return -1;
    }
    // Nonblocking, so Accept can loop until EAGAIN. On any failure in the chain, errno names the
    // first call that failed and the socket is closed.
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0
        || ::bind(fd, reinterpret_cast<sockaddr *>(&storage), size) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size) != 0) {
        *error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    m_listen = fd;
    // Converted to host order from the getsockname result, so port 0 returns the port the kernel
    // assigned.
    return ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
}

bool CHttpFront::Start(std::string *error)
{
    if (m_listen < 0 || m_running) {
        *error = m_running ? "already serving" : "not bound";
        return false;
    }
    // Workers and Stop write to this eventfd to wake epoll_wait.
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listenEvent{EPOLLIN, {}};
    listenEvent.data.u64 = kListenId;
    epoll_event wakeEvent{EPOLLIN, {}};
    wakeEvent.data.u64 = kWakeId;
    // On failure, descriptors already made stay in m_epoll and m_wake; Stop closes them later.
    if (m_epoll < 0 || m_wake < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &listenEvent) != 0
        || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wakeEvent) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Stay clear of the descriptor limit: accept would fail and the loop spin on the pending connection.
    rlimit files{};
    // Keeps 64 descriptors spare. With a soft limit of 1024, maxConnections becomes at most 960; a
    // limit of 64 or less leaves 1.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        m_limits.maxConnections = std::min<size_t>(m_limits.maxConnections, files.rlim_cur > 64 ? files.rlim_cur - 64 : 1);
    // Flags are reset before any thread starts, so a Start after Stop begins clean.
    m_stopping = false;
    m_workersStop = false;
    m_acceptPaused = false;
    m_largestSince = Clock::now();
    m_running = true;
    for (int i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { Work(); });
    m_loop = std::thread([this] { Loop(); });
    return true;
}

// Sets m_stopping and writes the eventfd so epoll_wait returns at once; the loop closes every
// connection before join returns.
void CHttpFront::Stop()
{
    if (m_loop.joinable()) {
        m_stopping = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
        m_loop.join();
    }
    {
        // Workers stop only after the loop has exited, so no Submit can race with this clear.
        // Queued jobs are dropped unanswered; the loop has already closed their connections.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workersStop = true;
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    // Workers' leftover replies are discarded, and m_inFlight is reset so CanStart starts from
    // zero after a later Start.
    m_finished.clear();
    m_waiting.clear();
    m_inFlight = 0;
    for (int *fd : {&m_epoll, &m_wake, &m_listen}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_running = false;
}

// Each worker takes one job at a time under m_mutex and runs the handler outside the lock.
// m_workersStop wins over jobs still queued.
void CHttpFront::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_workersStop || !m_jobs.empty(); });
            if (m_workersStop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // keepAlive starts from the request, which Submit already cleared if the peer half-closed.
        Finished done{job.id, HttpResponse(), job.request.keepAlive};
        try {
            done.response = m_handler(job.request);
        } catch (...) {
            done.response = m_errorHandler(500, job.request);
            done.keepAlive = false;
        }
        // A large reply leaves several times its size freed in this worker's arena, which glibc
        // keeps; with several workers that adds up to several such peaks held at once.
        if (done.response.body.size() >= kTrimBytes / 8)
            ::malloc_trim(0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished.push_back(std::move(done));
        }
        // Wakes the loop, which reads the eventfd and calls TakeFinished; several writes before
        // one read merge into a single wake-up.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
    }
}

void CHttpFront::Loop()
{
    epoll_event events[64];
    auto nextSweep = After(kSweepMs);
    while (!m_stopping) {
        // The timeout bounds the wait so Sweep still runs when idle; n is -1 on EINTR, and the
        // loop just checks again.
        const int n = ::epoll_wait(m_epoll, events, 64, kSweepMs);
        for (int i = 0; i < n; ++i) {
            const uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                Accept();
            } else if (id == kWakeId) {
                uint64_t count = 0;
                // Reading resets the eventfd counter; otherwise the level-triggered eventfd would
                // stay ready and spin the loop.
                [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof(count));
                TakeFinished();
            } else {
                // An id closed earlier in this batch is no longer found, so its stale event is
                // skipped.
                const auto it = m_connections.find(id);
                if (it != m_connections.end())
                    OnEvent(*it->second, events[i].events);
            }
        }
        if (Clock::now() >= nextSweep) {
            Sweep();
            nextSweep = After(kSweepMs);
        }
    }
    // On stop, waiting requests are forgotten and each connection is closed, which releases its
    // reply bytes and address count.
    m_waiting.clear();
    while (!m_connections.empty())
        Close(m_connections.begin()->first);
}

// Accepts until accept4 fails, usually with EAGAIN, because the level-triggered listening socket
// would otherwise report the rest of the backlog again.
void CHttpFront::Accept()
{
    for (;;) {
        sockaddr_storage peer{};
        socklen_t size = sizeof(peer);
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr *>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Retried at once: an interrupted call or a connection that aborted before being
            // taken.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the longest idle connection makes room; without one, accepting
                // waits for a connection to close (a listening socket left ready would spin the loop).
                if (GiveUpIdle())
                    continue;
                // Accepting resumes when Close or Sweep calls PauseAccept(false).
                PauseAccept(true);
            }
            return;
        }
        std::string address = AddressKey(peer);
        const auto counted = m_perAddress.find(address);
        // The per-address cap is checked first. At the connection cap, the connection idle longest
        // is closed to make room, and the new one is refused only when none is idle.
        if ((counted != m_perAddress.end() && counted->second >= m_limits.maxPerAddress)
            || (m_connections.size() >= m_limits.maxConnections && !GiveUpIdle())) {
            Refuse(fd);
            continue;
        }
        const int one = 1;
        // Replies go out in one write; waiting for the client's delayed acknowledgement only adds latency.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto connection = std::make_unique<Connection>();
        connection->id = m_nextId++;
        connection->fd = fd;
        // A fresh connection runs on the idle deadline until its first byte opens a request.
        connection->deadline = After(m_limits.idleMs);
        connection->watched = EPOLLIN;
        epoll_event event{EPOLLIN, {}};
        event.data.u64 = connection->id;
        // m_perAddress counts the connection only after epoll accepts it, so this failure leaves
        // no count behind.
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        ++m_perAddress[address];
        connection->address = std::move(address);
        Connection &c = *connection;
        m_connections.emplace(c.id, std::move(connection));
        // New connections join the back of m_idle, so they are the last to be given up.
        SetIdle(c, true);
    }
}

// MSG_DONTWAIT means a full send buffer simply drops the 503 before the close.
void CHttpFront::Refuse(int fd)
{
    // Answered and closed at once, without lingering: under a flood, lingering refusals would hold
    // the descriptors the limits are there to keep free. Made once, so logged once.
    if (m_refusal.empty())
        m_refusal = m_errorHandler(503, HttpRequest()).Serialize(false);
    [[maybe_unused]] const ssize_t n = ::send(fd, m_refusal.data(), m_refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

// m_idle is appended in SetIdle, so its front is the connection idle longest.
bool CHttpFront::GiveUpIdle()
{
    if (m_idle.empty())
        return false;
    Close(m_idle.front());
    return true;
}

// An event mask of 0 keeps the listening socket registered but silent; a call that changes nothing
// skips epoll_ctl.
void CHttpFront::PauseAccept(bool paused)
{
    if (m_acceptPaused == paused)
        return;
    epoll_event event{paused ? 0u : static_cast<uint32_t>(EPOLLIN), {}};
    event.data.u64 = kListenId;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listen, &event);
    m_acceptPaused = paused;
}

void CHttpFront::SetIdle(Connection &c, bool idle)
{
    if (c.idle == idle)
        return;
    if (idle)
        c.idleAt = m_idle.insert(m_idle.end(), c.id);
    else
        m_idle.erase(c.idleAt);
    c.idle = idle;
}

void CHttpFront::Watch(Connection &c, uint32_t events)
{
    if (c.watched == events)
        return;
    epoll_event event{events, {}};
    event.data.u64 = c.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &event);
    c.watched = events;
}

// Replaces this connection's share of m_buffered: with accounted 1000 and bytes 300, m_buffered
// drops by 700. The subtraction cannot wrap while m_buffered includes c.accounted.
void CHttpFront::Account(Connection &c, size_t bytes)
{
    m_buffered = m_buffered - c.accounted + bytes;
    c.accounted = bytes;
}

// Does nothing for an unknown id. Otherwise it undoes each piece of shared accounting: buffered
// bytes, the idle list, the address count and the reply bytes.
void CHttpFront::Close(uint64_t id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    Account(c, 0);
    SetIdle(c, false);
    const auto counted = m_perAddress.find(c.address);
    if (counted != m_perAddress.end() && --counted->second == 0)
        m_perAddress.erase(counted);
    ::close(c.fd); // also leaves the epoll set
    const bool heldReply = c.replyAccounted > 0;
    ReleaseReply(c);
    m_connections.erase(it);
    // A freed descriptor may let a paused accept succeed again.
    PauseAccept(false);
    // Freed reply bytes may let a waiting request start.
    if (heldReply)
        StartWaiting();
}

// Errors and hangups close at once. While Writing only EPOLLOUT is watched, so that event goes to
// Flush; otherwise input goes to OnReadable.
void CHttpFront::OnEvent(Connection &c, uint32_t events)
{
    if (events & (EPOLLERR | EPOLLHUP)) {
        Close(c.id);
        return;
    }
    if (c.state == Connection::State::Writing && (events & EPOLLOUT)) {
        Flush(c);
        return;
    }
    if (events & EPOLLIN)
        OnReadable(c);
}

// Reads at most kReadsPerWake chunks (256 KiB) per event; epoll is level-triggered, so data left
// in the socket wakes the loop again.
void CHttpFront::OnReadable(Connection &c)
{
    char buffer[kReadChunk];
    for (int i = 0; i < kReadsPerWake; ++i) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
        if (n == 0) {
            c.peerClosed = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            Close(c.id);
            return;
        }
        if (c.state == Connection::State::Draining) {
            c.drained += static_cast<size_t>(n);
            if (c.drained > kMaxDrainBytes) {
                Close(c.id);
                return;
            }
            continue;
        }
        // The loop stops once a request is complete or failed; bytes after a complete request stay
        // in the parser, to be parsed as pipelined input after the reply.
        const CHttpRequestParser::State state = c.parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        // The parser's buffered bytes count against bufferBudget, which all connections share.
        Account(c, c.parser.Buffered());
        // The first byte swaps the idle deadline for the whole-request deadline and takes the
        // connection off the give-up list.
        if (!c.requestOpen && c.parser.Started()) {
            c.requestOpen = true;
            c.deadline = After(m_limits.requestMs);
            SetIdle(c, false);
        }
        if (state != CHttpRequestParser::State::Incomplete)
            break;
        // Over the shared budget, the connection that just grew gets the 503.
        if (m_buffered > m_limits.bufferBudget) {
            ReplyError(c, 503);
            return;
        }
        // The interim 100 goes out as soon as headers asking for it are parsed, before the body is
        // read.
        if (c.parser.TakeContinue()) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t sent = ::send(c.fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
        }
    }
    // While Draining, input is only counted; the connection closes when the peer finishes, or at
    // kMaxDrainBytes, or when lingerMs runs out in Sweep.
    if (c.state == Connection::State::Draining) {
        if (c.peerClosed)
            Close(c.id);
        return;
    }
    if (c.parser.CurrentState() == CHttpRequestParser::State::Incomplete && c.parser.Started()) {
        // Acknowledge a partial request at once: a client under Nagle's rule (Qt sends the body of a
        // POST in a second write) holds the rest back until then, and Linux would delay the ACK by 40 ms.
        // The kernel clears the flag again after use, hence every time.
        const int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
    }
    AfterInput(c);
}

// Shared by OnReadable and Flush. A complete request goes to Dispatch, and a failed one gets its
// error status in a closing reply. An incomplete one waits for more input, or closes if the peer
// has half-closed.
void CHttpFront::AfterInput(Connection &c)
{
    switch (c.parser.CurrentState()) {
    case CHttpRequestParser::State::Complete:
        Dispatch(c);
        break;
    case CHttpRequestParser::State::Failed:
        ReplyError(c, c.parser.ErrorStatus());
        break;
    case CHttpRequestParser::State::Incomplete:
        if (c.peerClosed)
            Close(c.id);
        else
            Watch(c, EPOLLIN);
        break;
    }
}

void CHttpFront::Dispatch(Connection &c)
{
    c.requestOpen = false;
    // With nothing watched while the request waits or runs, further pipelined bytes stay in the
    // kernel, which bounds this connection's buffered input.
    Watch(c, 0);
    // Replies nobody takes must not pile up: the request waits, read and complete, until some are gone.
    c.state = Connection::State::Waiting;
    m_waiting.push_back(c.id);
    StartWaiting();
}

// Gates a new handler on the worker count and the reply budget, charging each running handler and
// the new one at the larger of the two recent maxima. Example: replyBudget 32 MiB, m_replyBytes 10
// MiB, one in flight and a recent 8 MiB reply give 10 + 2×8 = 26 MiB, which fits; a third handler
// would need 34 MiB and waits.
bool CHttpFront::CanStart() const
{
    if (m_inFlight >= m_limits.workers)
        return false;
    // With nothing pending, one request may always start, so a reply larger than the whole budget
    // cannot block forever.
    if (m_inFlight == 0 && m_replyBytes == 0)
        return true;
    const size_t likely = std::max(m_largestReply[0], m_largestReply[1]);
    return m_replyBytes + static_cast<size_t>(m_inFlight + 1) * likely <= m_limits.replyBudget;
}

void CHttpFront::Submit(Connection &c)
{
    // Take resets the parser for the next request but keeps unparsed pipelined bytes in it.
    Job job{c.id, c.parser.Take()};
    job.request.keepAlive = job.request.keepAlive && !c.peerClosed;
    c.state = Connection::State::Busy;
    ++m_inFlight;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobReady.notify_one();
}

// Entries are popped even when stale (closed, or no longer Waiting), so dead ids never block the
// head of the queue.
void CHttpFront::StartWaiting()
{
    while (!m_waiting.empty() && CanStart()) {
        const auto it = m_connections.find(m_waiting.front());
        m_waiting.pop_front();
        if (it != m_connections.end() && it->second->state == Connection::State::Waiting)
            Submit(*it->second);
    }
}

void CHttpFront::TakeFinished()
{
    std::vector<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping keeps the lock short; replies are queued without holding it.
        finished.swap(m_finished);
    }
    for (Finished &done : finished) {
        // m_inFlight drops even when the connection closed meanwhile, so its slot is freed either
        // way.
        --m_inFlight;
        const auto it = m_connections.find(done.id);
        if (it != m_connections.end())
            Queue(*it->second, std::move(done.response), done.keepAlive);
    }
    StartWaiting();
}

void CHttpFront::ReplyError(Connection &c, int status)
{
    // Builds the reply from the partial request, then discards the parser with all its buffered
    // input; an error reply always closes the connection.
    HttpResponse response = m_errorHandler(status, c.parser.Partial());
    c.parser = CHttpRequestParser();
    c.requestOpen = false;
    SetIdle(c, false);
    Account(c, 0);
    Queue(c, std::move(response), false);
}

// Charges the whole reply to m_replyBytes and to the current maximum in m_largestReply[0],
// switches to the write deadline and tries to send at once.
void CHttpFront::Queue(Connection &c, HttpResponse response, bool keepAlive)
{
    c.head = response.Head(keepAlive);
    c.body = std::move(response.body);
    c.outPos = 0;
    c.replyAccounted = c.head.size() + c.body.size();
    m_replyBytes += c.replyAccounted;
    m_largestReply[0] = std::max(m_largestReply[0], c.replyAccounted);
    c.closeAfterWrite = !keepAlive;
    c.state = Connection::State::Writing;
    c.deadline = After(m_limits.writeMs);
    Flush(c);
}

// Swapping with empty strings frees the buffers instead of keeping their capacity; the freed
// amount is tallied for the trim in Sweep.
void CHttpFront::ReleaseReply(Connection &c)
{
    m_replyBytes -= c.replyAccounted;
    m_releasedSinceTrim += c.replyAccounted;
    c.replyAccounted = 0;
    std::string().swap(c.head);
    std::string().swap(c.body);
    c.outPos = 0;
}

// Sends head and body with one sendmsg of up to two iovecs, resuming from outPos after a partial
// write. With a 100-byte head and outPos 150, only the body from byte 50 on goes out.
void CHttpFront::Flush(Connection &c)
{
    const size_t total = c.head.size() + c.body.size();
    while (c.outPos < total) {
        iovec parts[2];
        int count = 0;
        if (c.outPos < c.head.size())
            parts[count++] = {c.head.data() + c.outPos, c.head.size() - c.outPos};
        const size_t bodyAt = c.outPos > c.head.size() ? c.outPos - c.head.size() : 0;
        if (bodyAt < c.body.size())
            parts[count++] = {c.body.data() + bodyAt, c.body.size() - bodyAt};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and that error
        // closes the connection, as does a return of 0.
        const ssize_t n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(c, EPOLLOUT);
            return;
        } else {
            Close(c.id);
            return;
        }
    }
    ReleaseReply(c);
    StartWaiting();
    if (c.closeAfterWrite) {
        // Half-close, then read what the client still sends for a while, so that it reads the reply
        // instead of a reset.
        ::shutdown(c.fd, SHUT_WR);
        c.state = Connection::State::Draining;
        c.deadline = After(m_limits.lingerMs);
        Watch(c, EPOLLIN);
        return;
    }
    c.state = Connection::State::Reading;
    c.deadline = After(m_limits.idleMs);
    // Refreshes this connection's share, since Take moved the last request out of the parser.
    Account(c, c.parser.Buffered());
    // A pipelined request may already be here.
    c.parser.Feed(std::string_view());
    if (c.parser.Started()) {
        c.requestOpen = true;
        c.deadline = After(m_limits.requestMs);
    } else {
        SetIdle(c, true);
    }
    AfterInput(c);
}

// Busy and Waiting connections are exempt, since their deadline does not run while a handler still
// owes them a reply.
void CHttpFront::Sweep()
{
    const auto now = Clock::now();
    // Ids are collected first, because Close and ReplyError change m_connections.
    std::vector<uint64_t> expired;
    for (const auto &entry : m_connections) {
        const Connection::State state = entry.second->state;
        if (state != Connection::State::Busy && state != Connection::State::Waiting && now >= entry.second->deadline)
            expired.push_back(entry.first);
    }
    for (const uint64_t id : expired) {
        Connection &c = *m_connections.at(id);
        // An expired open request gets a 408; any other expiry (idle, write or linger) simply
        // closes.
        if (c.state == Connection::State::Reading && c.requestOpen)
            ReplyError(c, 408);
        else
            Close(id);
    }
    // Every kReplySizeMemoryMs the window shifts: the current maximum becomes the previous one and
    // a new window starts at zero. A large reply therefore weighs on CanStart for between 5 and 10
    // seconds.
    if (now - m_largestSince >= std::chrono::milliseconds(kReplySizeMemoryMs)) {
        m_largestReply[1] = m_largestReply[0];
        m_largestReply[0] = 0;
        m_largestSince = now;
        StartWaiting();
    }
    // Trims only after 8 MiB has been freed and while less than 8 MiB of replies is still held.
    if (m_releasedSinceTrim >= kTrimBytes && m_replyBytes < kTrimBytes) {
        ::malloc_trim(0);
        m_releasedSinceTrim = 0;
    }
    // Retries accepting on every sweep, in case descriptors were freed outside this server.
    PauseAccept(false);
}
