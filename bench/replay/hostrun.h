#pragma once

#include <QByteArray>
#include <QStringList>

// One run of a child process with its output in memory, its wall-clock span, its CPU time and
// its peak resident memory (which QProcess does not give).
class CHostRun
{
public:
    // False with *error when the program could not be started.
    bool Run(const QString &program, const QStringList &arguments, QString *error);

    int ExitCode() const { return m_exitCode; }
    QByteArray StandardOutput() const { return m_stdout; }
    QByteArray StandardError() const { return m_stderr; }
    // Milliseconds since the epoch, taken just before the start and just after the exit.
    double StartedMs() const { return m_startedMs; }
    double ExitedMs() const { return m_exitedMs; }
    qint64 PeakKb() const { return m_peakKb; }
    // CPU time of the whole run, all threads.
    double UserCpuMs() const { return m_userCpuMs; }
    double SystemCpuMs() const { return m_systemCpuMs; }

private:
    int m_exitCode = -1;
    QByteArray m_stdout;
    QByteArray m_stderr;
    double m_startedMs = 0;
    double m_exitedMs = 0;
    qint64 m_peakKb = 0;
    double m_userCpuMs = 0;
    double m_systemCpuMs = 0;
};
