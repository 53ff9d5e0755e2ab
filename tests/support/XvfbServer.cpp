/*
 * Starts a private Xvfb server when constructed, waits for the display number the server chooses,
 * and keeps either ":<number>" in FDisplay or a reason in FError. The destructor stops the
 * process.
 */
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace TestSupport {

XvfbServer::XvfbServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        FError = QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
        return;
    }
    // -displayfd: the server takes a free number itself and writes it to
    // that descriptor, so tests running at once never race for one.
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is read, and only for the number, so error output is discarded.
    FServer.setStandardErrorFile(QProcess::nullDevice());
    FServer.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x768x24")});
    if (!FServer.waitForStarted(10000)) {
        FError = QStringLiteral("Xvfb did not start: ") + FServer.errorString();
        return;
    }
    // Waits up to 20 s in all for a whole line, stopping early if the server exits; qMax keeps
    // each wait at least 1 ms.
    const QDeadlineTimer deadline(20000);
    while (!FServer.canReadLine() && !deadline.hasExpired() && FServer.state() == QProcess::Running)
        FServer.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray number = FServer.readLine().trimmed();
    bool ok = false;
    // An empty or partial line, left by a timeout or an early exit, fails this check.
    number.toUInt(&ok);
    if (!ok) {
        FError = QStringLiteral("Xvfb gave no display number");
        return;
    }
    FDisplay = QLatin1Char(':') + QString::fromLatin1(number);
}

XvfbServer::~XvfbServer()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    // Asks the server to end, then kills it if it has not finished within 10 s.
    FServer.terminate();
    if (!FServer.waitForFinished(10000)) {
        FServer.kill();
        FServer.waitForFinished(5000);
    }
}

} // namespace TestSupport
