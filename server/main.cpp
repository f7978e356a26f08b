// qka-server: the stand-in host server (serve HTTP, create accounts).

#include "server/qkaserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

// Printed to stdout for --help, and to stderr after a usage problem.
const char kUsage[] =
    "Usage:\n"
    "  qka-server serve --db FILE|URI [--key-file MASTERKEY] [--listen 127.0.0.1:PORT]\n"
    "      Serves the member-removal API on a loopback address (default 127.0.0.1:0; port 0 picks a\n"
    "      free port) and prints \"listening on http://ADDRESS:PORT\" once it accepts connections.\n"
    "      Stops on SIGINT or SIGTERM.\n"
    "  qka-server account add WXID --db FILE|URI [--key-file MASTERKEY]\n"
    "      Creates the account of a platform id (or renews the token and key of an existing one)\n"
    "      and prints {\"wxid\", \"token\", \"key\"} as one JSON line. The token is shown only once;\n"
    "      requests carry it as \"Authorization: Bearer TOKEN\". The key (64 hex characters) deciphers\n"
    "      the replies. With a SQLite file, keys are kept in FILE.keys.json, readable by its owner only.\n"
    "  qka-server --help\n"
    "      Shows this text.\n"
    "\n"
    "  --db takes a SQLite FILE (created when missing) or a PostgreSQL URI such as\n"
    "  postgresql://user@host/db or postgresql:///db?host=/run/postgresql (socket folder). With\n"
    "  PostgreSQL, reply keys are kept in the database enciphered with the master key in the\n"
    "  file MASTERKEY (64 hex characters, e.g. from \"openssl rand -hex 32\"; owner access only),\n"
    "  and several servers may serve one database at once.\n";

// Exit code 2 marks a usage error, while Fail returns 1 for a failure at run time.
int Usage(const char *problem)
{
    std::fprintf(stderr, "qka-server: %s\n\n%s", problem, kUsage);
    return 2;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "qka-server: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// Takes "--name VALUE" out of args; false when the option is given without a value.
bool TakeOption(QStringList *args, const QString &name, QString *value)
{
    // Only the first occurrence is taken. A repeated option stays in args and then fails as an
    // unexpected or extra argument.
    const int index = args->indexOf(name);
    if (index < 0)
        return true;
    if (index + 1 >= args->size())
        return false;
    *value = args->at(index + 1);
    // Removes both the name and its value, so whatever remains is positional.
    args->erase(args->begin() + index, args->begin() + index + 2);
    return true;
}

bool SplitListen(const QString &text, QString *host, int *port)
{
    // Splitting at the last colon lets an IPv6 address keep its own colons: "[::1]:8080" gives
    // host "::1" and port 8080. No colon, or an empty host as in ":80", fails. So does an empty or
    // non-numeric port.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    *host = text.left(colon);
    if (host->startsWith(QLatin1Char('[')) && host->endsWith(QLatin1Char(']')))
        *host = host->mid(1, host->size() - 2);
    bool ok = false;
    *port = text.mid(colon + 1).toInt(&ok);
    return ok && *port >= 0 && *port <= 65535;
}

int Serve(QStringList args)
{
    QString db;
    QString keyFile;
    QString listen = QStringLiteral("127.0.0.1:0");
    // Options may come in any order. Anything left after they are taken out is rejected just
    // below.
    if (!TakeOption(&args, QStringLiteral("--db"), &db) || !TakeOption(&args, QStringLiteral("--listen"), &listen)
        || !TakeOption(&args, QStringLiteral("--key-file"), &keyFile))
        return Usage("an option is missing its value");
    if (!args.isEmpty())
        return Usage("unexpected arguments");
    if (db.isEmpty())
        return Usage("serve needs --db FILE|URI");
    QString host;
    int port = 0;
    if (!SplitListen(listen, &host, &port))
        return Usage("--listen takes ADDRESS:PORT");

    // Signals are taken by sigwait below; the serving threads inherit the blocked mask.
    sigset_t stopSignals;
    // SIGINT and SIGTERM are blocked before the server starts any thread. Every thread then
    // inherits the mask, and the signals reach only the sigwait below, so Stop runs before exit.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket the client has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    CQkaServer server;
    QString error;
    if (!server.Open(db, &error, keyFile))
        return Fail(error);
    // Start returns the port actually bound, which is how a request for port 0 learns which port
    // it got.
    const int bound = server.Start(host, port, &error);
    if (bound < 0)
        return Fail(error);
    // An IPv6 host is bracketed so the printed URL can be parsed.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    std::printf("listening on http://%s:%d\n", shownHost.toUtf8().constData(), bound);
    // stdout may be fully buffered when piped, and a caller waiting for this line would otherwise
    // not see it.
    std::fflush(stdout);

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives.
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}

int AddAccount(QStringList args)
{
    QString db;
    QString keyFile;
    if (!TakeOption(&args, QStringLiteral("--db"), &db) || !TakeOption(&args, QStringLiteral("--key-file"), &keyFile))
        return Usage("an option is missing its value");
    if (db.isEmpty())
        return Usage("account add needs --db FILE|URI");
    // Once the options are removed, the only argument left must be the WXID.
    if (args.size() != 1)
        return Usage("account add takes one WXID");
    CQkaServer server;
    QString error;
    if (!server.Open(db, &error, keyFile))
        return Fail(error);
    AccountCredentials credentials;
    if (!server.CreateAccount(args.first(), &credentials, &error))
        return Fail(error);
    const QJsonObject line{{QStringLiteral("wxid"), credentials.wxid},
                           {QStringLiteral("token"), credentials.token},
                           {QStringLiteral("key"), credentials.key}};
    // The compact form keeps the whole object on one line.
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty())
        return Usage("no command given");
    // Help anywhere on the command line wins, even after a command.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("%s", kUsage);
        return 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("serve"))
        return Serve(args);
    // "account" alone, or with anything other than "add", falls through to "unknown command".
    if (command == QLatin1String("account") && !args.isEmpty() && args.first() == QLatin1String("add")) {
        args.removeFirst();
        return AddAccount(args);
    }
    return Usage("unknown command");
}
