// A small taskbar service for the tests: listens on the session bus for
// com.canonical.Unity.LauncherEntry "Update" signals and prints each one as
//   <object path> <app uri> progress=<fraction> progress-visible=<true|false>
// after a first line "ready" once it listens.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

class Listener : public QObject
{
    Q_OBJECT

public slots:
    void Update(const QDBusMessage &AMessage)
    {
        if (AMessage.path() == ProbePath()) {
            if (!FReady) {
                FReady = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
            return;
        }
        const QList<QVariant> args = AMessage.arguments();
        const QString uri = args.value(0).toString();
        const QVariantMap props = qdbus_cast<QVariantMap>(args.value(1));
        const QString line = AMessage.path() + QLatin1Char(' ') + uri
                             + QLatin1String(" progress=") + QString::number(props.value(QStringLiteral("progress")).toDouble())
                             + QLatin1String(" progress-visible=")
                             + (props.value(QStringLiteral("progress-visible")).toBool() ? QLatin1String("true")
                                                                                          : QLatin1String("false"));
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

    // Sent to ourselves until it comes back: only then is the match rule in
    // force at the bus. A method call's round trip does not prove that, since
    // the rule may still wait in the connection's own queue.
    void Probe()
    {
        if (FReady)
            return;
        QDBusMessage probe = QDBusMessage::createSignal(
            ProbePath(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        probe << QStringLiteral("probe") << QVariantMap();
        QDBusConnection::sessionBus().send(probe);
        QTimer::singleShot(50, this, &Listener::Probe);
    }

public:
    static QString ProbePath() { return QStringLiteral("/com/corvana/tests/probe"); }

private:
    bool FReady = false;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::printf("no session bus\n");
        return 2;
    }
    Listener listener;
    if (!bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                     QStringLiteral("Update"), &listener, SLOT(Update(QDBusMessage)))) {
        std::printf("cannot listen\n");
        return 3;
    }
    listener.Probe();
    return app.exec();
}

#include "helper_launcherentry.moc"
