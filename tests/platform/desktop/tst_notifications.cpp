// Desktop notifications over a private session bus (the program re-runs
// itself under dbus-run-session) with a small notification service of the
// tests: what reaches the service, a service that never answers, and no bus
// at all.
#include "PrivateBus.h"
#include "TestSupport.h"

#include "platform/desktop/Notifications.h"
#include "platform/ini/Application.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;

// The tests' notification service, started and listening.
std::unique_ptr<QProcess> StartService(const QStringList &AArgs = {})
{
    // Forwarding the error channel sends the service's stderr to the test's own stderr, so
    // readLine below sees only the lines the service prints on stdout.
    auto service = std::make_unique<QProcess>();
    service->setProgram(TestSupport::BinDir() + S("/helper_notifyservice"));
    service->setArguments(AArgs);
    service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service->start();
    // The service prints "ready" only after it has registered both the object and the service
    // name, so a Notify sent afterwards can reach it; "no session bus", "cannot register", no
    // output within 30 s or a failed start all give nullptr.
    if (!service->waitForStarted() || !service->waitForReadyRead(30000)
        || service->readLine().trimmed() != QByteArray("ready"))
        return nullptr;
    return service;
}

QString NextLine(QProcess &AService)
{
    // A line may already be buffered from an earlier read, so canReadLine is checked first;
    // otherwise the call waits up to 30 s for more output and returns an empty string if none
    // comes.
    if (!AService.canReadLine() && !AService.waitForReadyRead(30000))
        return QString();
    return QString::fromUtf8(AService.readLine()).trimmed();
}

TNotification Sample()
{
    // Sound and action are both on; reachesTheService turns each off per row.
    TNotification n;
    n.Name = S("Base correcta");
    n.Title = S("Configurar Conexión a Base de datos");
    n.AlertBody = S("Conexión existora");
    n.AlertAction = S("Corvana Notification Action");
    n.HasAction = true;
    n.EnableSound = true;
    n.ChannelId = S("Corvana");
    return n;
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        // The expected lines below show this title both as app= and as summary=.
        Application::SetTitle(S("Configurar Conexión a Base de datos"));
    }

    void reachesTheService_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("action");
        QTest::addColumn<QString>("expected");
        // With both on, the action list the service receives is "default" followed by the
        // AlertAction text, and the sound name is message-new-instant; with both off, the list is
        // empty and the suppress-sound hint makes the service print sound=off.
        QTest::newRow("sound and action")
            << true << true
            << S("notify app=Configurar Conexión a Base de datos summary=Configurar Conexión a Base de datos "
                 "body=Conexión existora actions=default,Corvana Notification Action sound=message-new-instant "
                 "timeout=-1");
        QTest::newRow("silent, no action")
            << false << false
            << S("notify app=Configurar Conexión a Base de datos summary=Configurar Conexión a Base de datos "
                 "body=Conexión existora actions= sound=off timeout=-1");
    }
    void reachesTheService()
    {
        QFETCH(bool, sound);
        QFETCH(bool, action);
        auto service = StartService();
        QVERIFY(service);
        TNotificationCenter center;
        // The service started above owns the notification name on the bus.
        QVERIFY(center.Supported());
        TNotification n = Sample();
        n.EnableSound = sound;
        n.HasAction = action;
        center.PresentNotification(n);
        // Compared with the row's "expected" column.
        QTEST(NextLine(*service), "expected");
        // Killing the service frees the bus name for the next test.
        service->kill();
        service->waitForFinished();
    }

    // The call goes out and PresentNotification returns although the
    // service never answers.
    void serviceThatNeverAnswers()
    {
        auto service = StartService({S("--silent")});
        QVERIFY(service);
        TNotificationCenter center;
        center.PresentNotification(Sample());
        // The second call also reaching the service shows that the first call's missing reply did
        // not hold up the center.
        center.PresentNotification(Sample());
        QVERIFY(NextLine(*service).startsWith(S("notify ")));
        QVERIFY(NextLine(*service).startsWith(S("notify ")));
        service->kill();
        service->waitForFinished();
    }

    void noSessionBus()
    {
        QTemporaryDir runtimeDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no bus address, no display and an empty runtime folder, the child has no session
        // bus it could reach.
        env.remove(S("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(S("DISPLAY"));
        env.insert(S("XDG_RUNTIME_DIR"), runtimeDir.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(TestSupport::BinDir() + S("/helper_notifynobus"), {});
        QVERIFY(child.waitForFinished(120000)); // bounds a hang, not a speed
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Both lines appear only if PresentNotification returned normally and Supported reported
        // false.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), S("supported=0\ndone\n"));
    }
};

CORVANA_TEST_MAIN_PRIVATE_BUS(TestNotifications, QCoreApplication)

#include "tst_notifications.moc"
