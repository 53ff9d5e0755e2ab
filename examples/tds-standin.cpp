// A SQL Server stand-in on 127.0.0.1 that answers queries on a SQLite file
// (TestSupport::TTdsServer: what it speaks and what it keeps of SQL Server's
// behaviour is written in tests/support/TdsServer.h and TdsEngine.h).
// usage: tds-standin [--port N] [--usuario U] [--tls CERT KEY]
//                    [--script FILE]... DATABASE.sqlite
// Prints "port=N" as its first line and serves until SIGTERM or SIGINT.
// Any login and database name are accepted, unless --usuario U is given:
// then only U, with the password read from the first line of standard
// input. --script runs a T-SQL file (batches split at GO lines) on the
// database first; the database is created when missing.

#include "TdsServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int)
{
    Stop = 1;
}

int Usage()
{
    std::fputs("usage: tds-standin [--port N] [--usuario U] [--tls CERT KEY] [--script FILE]... DATABASE.sqlite\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    TestSupport::TTdsServer::TOptions options;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--port") && !args.isEmpty()) {
            bool ok = false;
            const uint port = args.takeFirst().toUInt(&ok);
            if (!ok || port > 65535)
                return Usage();
            options.Port = quint16(port);
        } else if (option == QLatin1String("--usuario") && !args.isEmpty()) {
            options.User = args.takeFirst();
        } else if (option == QLatin1String("--tls") && args.size() >= 2) {
            options.Certificate = args.takeFirst();
            options.Key = args.takeFirst();
        } else if (option == QLatin1String("--script") && !args.isEmpty()) {
            options.Scripts.append(args.takeFirst());
        } else {
            return Usage();
        }
    }
    if (args.size() != 1)
        return Usage();
    options.Database = QFileInfo(args.first()).absoluteFilePath();
    if (!options.User.isEmpty()) {
        std::string line;
        std::getline(std::cin, line);
        options.Password = QString::fromStdString(line);
    }
    struct sigaction action
    {
    };
    action.sa_handler = &OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    TestSupport::TTdsServer server(options);
    if (!server.StartError().isEmpty()) {
        std::fprintf(stderr, "tds-standin: %s\n", server.StartError().toLocal8Bit().constData());
        return 1;
    }
    std::printf("port=%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    while (!Stop)
        ::pause();
    return 0;
}
