#include "server/httpfront.h"

#include "server/httprequestparser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenId = 1;
constexpr uint64_t kWakeId = 2;
constexpr size_t kReadChunk = 64 * 1024;
// Reads per wake-up of one connection, so that one fast sender cannot hold the loop.
constexpr int kReadsPerWake = 4;
constexpr size_t kMaxDrainBytes = 4 * 1024 * 1024;
constexpr int kSweepMs = 100;

Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

} // namespace

struct CHttpFront::Connection {
    enum class State { Reading, Busy, Writing, Draining };

    uint64_t id = 0;
    int fd = -1;
    State state = State::Reading;
    CHttpRequestParser parser;
    bool requestOpen = false; // the deadline runs for a request, not for an idle connection
    bool peerClosed = false;
    bool closeAfterWrite = false;
    std::string out;
    size_t outPos = 0;
    size_t accounted = 0;
    size_t drained = 0;
    uint32_t watched = 0;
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
    Stop();
    if (m_listen >= 0)
        ::close(m_listen);
}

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
    return ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
}

bool CHttpFront::Start(std::string *error)
{
    if (m_listen < 0 || m_running) {
        *error = m_running ? "already serving" : "not bound";
        return false;
    }
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listenEvent{EPOLLIN, {}};
    listenEvent.data.u64 = kListenId;
    epoll_event wakeEvent{EPOLLIN, {}};
    wakeEvent.data.u64 = kWakeId;
    if (m_epoll < 0 || m_wake < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &listenEvent) != 0
        || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wakeEvent) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    m_stopping = false;
    m_workersStop = false;
    m_running = true;
    for (int i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { Work(); });
    m_loop = std::thread([this] { Loop(); });
    return true;
}

void CHttpFront::Stop()
{
    if (m_loop.joinable()) {
        m_stopping = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
        m_loop.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workersStop = true;
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    m_finished.clear();
    for (int *fd : {&m_epoll, &m_wake, &m_listen}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_running = false;
}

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
        Finished done{job.id, HttpResponse(), job.request.keepAlive};
        try {
            done.response = m_handler(job.request);
        } catch (...) {
            done.response = m_errorHandler(500, job.request);
            done.keepAlive = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished.push_back(std::move(done));
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
    }
}

void CHttpFront::Loop()
{
    epoll_event events[64];
    auto nextSweep = After(kSweepMs);
    while (!m_stopping) {
        const int n = ::epoll_wait(m_epoll, events, 64, kSweepMs);
        for (int i = 0; i < n; ++i) {
            const uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                Accept();
            } else if (id == kWakeId) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof(count));
                TakeFinished();
            } else {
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
    while (!m_connections.empty())
        Close(m_connections.begin()->first);
}

void CHttpFront::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        // Replies go out in one write; waiting for the client's delayed acknowledgement only adds latency.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto connection = std::make_unique<Connection>();
        connection->id = m_nextId++;
        connection->fd = fd;
        connection->deadline = After(m_limits.idleMs);
        connection->watched = EPOLLIN;
        epoll_event event{EPOLLIN, {}};
        event.data.u64 = connection->id;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        Connection &c = *connection;
        m_connections.emplace(c.id, std::move(connection));
        if (m_connections.size() > m_limits.maxConnections)
            ReplyError(c, 503);
    }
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

void CHttpFront::Account(Connection &c, size_t bytes)
{
    m_buffered = m_buffered - c.accounted + bytes;
    c.accounted = bytes;
}

void CHttpFront::Close(uint64_t id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Account(*it->second, 0);
    ::close(it->second->fd); // also leaves the epoll set
    m_connections.erase(it);
}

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
        const CHttpRequestParser::State state = c.parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        Account(c, c.parser.Buffered());
        if (!c.requestOpen && c.parser.Started()) {
            c.requestOpen = true;
            c.deadline = After(m_limits.requestMs);
        }
        if (state != CHttpRequestParser::State::Incomplete)
            break;
        if (m_buffered > m_limits.bufferBudget) {
            ReplyError(c, 503);
            return;
        }
        if (c.parser.TakeContinue()) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t sent = ::send(c.fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
        }
    }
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
    Job job{c.id, c.parser.Take()};
    job.request.keepAlive = job.request.keepAlive && !c.peerClosed;
    c.state = Connection::State::Busy;
    c.requestOpen = false;
    Watch(c, 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobReady.notify_one();
}

void CHttpFront::TakeFinished()
{
    std::vector<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished.swap(m_finished);
    }
    for (const Finished &done : finished) {
        const auto it = m_connections.find(done.id);
        if (it != m_connections.end())
            Queue(*it->second, done.response, done.keepAlive);
    }
}

void CHttpFront::ReplyError(Connection &c, int status)
{
    const HttpResponse response = m_errorHandler(status, c.parser.Partial());
    c.parser = CHttpRequestParser();
    c.requestOpen = false;
    Account(c, 0);
    Queue(c, response, false);
}

void CHttpFront::Queue(Connection &c, const HttpResponse &response, bool keepAlive)
{
    c.out = response.Serialize(keepAlive);
    c.outPos = 0;
    c.closeAfterWrite = !keepAlive;
    c.state = Connection::State::Writing;
    c.deadline = After(m_limits.writeMs);
    Flush(c);
}

void CHttpFront::Flush(Connection &c)
{
    while (c.outPos < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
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
    std::string().swap(c.out);
    c.outPos = 0;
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
    Account(c, c.parser.Buffered());
    // A pipelined request may already be here.
    c.parser.Feed(std::string_view());
    if (c.parser.Started()) {
        c.requestOpen = true;
        c.deadline = After(m_limits.requestMs);
    }
    AfterInput(c);
}

void CHttpFront::Sweep()
{
    const auto now = Clock::now();
    std::vector<uint64_t> expired;
    for (const auto &entry : m_connections) {
        if (entry.second->state != Connection::State::Busy && now >= entry.second->deadline)
            expired.push_back(entry.first);
    }
    for (const uint64_t id : expired) {
        Connection &c = *m_connections.at(id);
        if (c.state == Connection::State::Reading && c.requestOpen)
            ReplyError(c, 408);
        else
            Close(id);
    }
}
