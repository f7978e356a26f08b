#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

// A qka-server process on a loopback port with a fresh database (QKA_BENCH_SERVER overrides the
// executable, e.g. to measure an older build).
class CBenchServer
{
public:
    CBenchServer();
    ~CBenchServer();

    // A fresh SQLite database of its own.
    bool Start();
    // An existing database: a SQLite file or a PostgreSQL URI (which needs the master key file).
    bool Start(const QString &db, const QString &keyFile = QString());
    int Port() const { return m_port; }
    qint64 Pid() const { return m_process.processId(); }
    // Resident and peak resident memory of the process, in KiB (0 when unknown).
    qint64 RssKb() const;
    qint64 PeakRssKb() const;

    struct Account {
        QString token;
        QByteArray key;
    };
    Account AddAccount(const QString &wxid);

private:
    qint64 StatusField(const char *name) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A blocking HTTP/1.1 client on one connection, reconnecting when the server closes it.
class CBenchClient
{
public:
    CBenchClient(int port, bool keepAlive) : m_port(port), m_keepAlive(keepAlive) {}
    ~CBenchClient();
    CBenchClient(const CBenchClient &) = delete;
    CBenchClient &operator=(const CBenchClient &) = delete;

    // Sends one request and reads the reply; false on a transport failure or time-out.
    bool Request(const std::string &method, const std::string &target, const std::string &token,
                 const std::string &body, int timeoutMs, int *status, std::string *replyBody);

private:
    bool Exchange(const std::string &method, const std::string &target, const std::string &token,
                  const std::string &body, std::chrono::steady_clock::time_point deadline, int *status,
                  std::string *replyBody, bool *answered);
    void Close();

    int m_port;
    bool m_keepAlive;
    int m_fd = -1;
    std::string m_buffer;
};

namespace BenchKit {
// A connected non-blocking or blocking TCP socket to the loopback port, or -1; from another
// loopback address when `from` is given (the server limits connections per address).
int Connect(int port, bool nonBlocking, const char *from = nullptr);
// Percentile (0..100) of the samples, sorted in place.
double Percentile(std::vector<double> &samples, double percent);
// The deciphered data object of a sealed reply (empty when it does not decipher).
QJsonObject SealedData(const QByteArray &key, const std::string &body);
// The deciphered "errcode" of a sealed reply, or -1.
int SealedErrcode(const QByteArray &key, const std::string &body);
} // namespace BenchKit
