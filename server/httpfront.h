#pragma once

#include "server/httpmessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The HTTP transport of the server: one event loop reads and bounds every request completely
// (whole-request deadline, header and body caps, a budget for all buffered bytes) before a small
// pool of workers runs the handler, so slow or idle connections never hold a worker. One address
// holds at most maxPerAddress connections; at maxConnections (or out of descriptors) the connection
// idle the longest is given up for the new one. Replies waiting for a slow reader count against
// replyBudget, and so do the handlers running, each at the size of the largest recent reply: beyond
// it no handler starts until replies are taken or given up (one always may when nothing is pending).
class CHttpFront
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &request)>;
    // The reply to a request the transport refuses (408, 413, 431, ...); the request is what was read of it.
    using ErrorHandler = std::function<HttpResponse(int status, const HttpRequest &partial)>;

    struct Limits {
        int requestMs = 10000; // from the first byte of a request to its last
        int idleMs = 5000;     // a kept-alive connection without a new request
        int writeMs = 10000;   // for the client to take the response
        int lingerMs = 2000;   // reading what a refused client still sends, so that it sees the reply
        // A write waiting for the database's group commit holds its worker, so more workers let
        // more writes share a sync; but on a server open to anyone they also compete with the
        // front for the cores while hostile clients keep it busy.
        int workers = 4;
        size_t maxConnections = 1000;
        size_t maxPerAddress = 128;             // connections from one client address
        size_t bufferBudget = 48 * 1024 * 1024; // request bytes held for all connections together
        size_t replyBudget = 32 * 1024 * 1024;  // reply bytes not yet taken by their clients
    };

    CHttpFront(Handler handler, ErrorHandler errorHandler);
    CHttpFront(Handler handler, ErrorHandler errorHandler, const Limits &limits);
    ~CHttpFront();
    CHttpFront(const CHttpFront &) = delete;
    CHttpFront &operator=(const CHttpFront &) = delete;

    // Listens on the IPv4 or IPv6 address (port 0: a free one); the bound port, or -1 with the error.
    int Bind(const std::string &address, int port, std::string *error);
    // Serves on background threads until Stop; open connections never delay Stop.
    bool Start(std::string *error);
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    struct Connection;
    struct Job {
        uint64_t id;
        HttpRequest request;
    };
    struct Finished {
        uint64_t id;
        HttpResponse response;
        bool keepAlive;
    };

    void Loop();
    void Work();
    void Accept();
    void Refuse(int fd);
    bool GiveUpIdle();
    void PauseAccept(bool paused);
    void SetIdle(Connection &c, bool idle);
    void OnEvent(Connection &c, uint32_t events);
    void OnReadable(Connection &c);
    void AfterInput(Connection &c);
    void Dispatch(Connection &c);
    void Submit(Connection &c);
    bool CanStart() const;
    void StartWaiting();
    void TakeFinished();
    void ReplyError(Connection &c, int status);
    void Queue(Connection &c, HttpResponse response, bool keepAlive);
    void Flush(Connection &c);
    void ReleaseReply(Connection &c);
    void Watch(Connection &c, uint32_t events);
    void Account(Connection &c, size_t bytes);
    void Close(uint64_t id);
    void Sweep();

    Handler m_handler;
    ErrorHandler m_errorHandler;
    Limits m_limits;
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_loop;
    std::vector<std::thread> m_workers;

    // Owned by the loop thread.
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    uint64_t m_nextId = 16;
    size_t m_buffered = 0;
    size_t m_replyBytes = 0;
    int m_inFlight = 0;            // requests handed to the workers and not yet answered
    size_t m_largestReply[2] = {}; // the largest reply of this and of the previous few seconds
    std::chrono::steady_clock::time_point m_largestSince;
    size_t m_releasedSinceTrim = 0;
    bool m_acceptPaused = false;
    std::string m_refusal; // the 503 sent to connections beyond the limits, made once
    std::unordered_map<std::string, size_t> m_perAddress;
    std::list<uint64_t> m_idle;      // connections without a request, longest idle first
    std::deque<uint64_t> m_waiting;  // complete requests held back by the reply budget

    std::mutex m_mutex; // guards the two queues and m_workersStop
    std::condition_variable m_jobReady;
    std::deque<Job> m_jobs;
    std::vector<Finished> m_finished;
    bool m_workersStop = false;
};
