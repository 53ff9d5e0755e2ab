// A small taskbar service for the tests: listens on the session bus for
// com.canonical.Unity.LauncherEntry "Update" signals and prints each one as
//   <object path> <app uri> progress=<fraction> progress-visible=<true|false>
// after a first line "ready" once it listens.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <cstdio>

class Listener : public QObject
{
    Q_OBJECT

public slots:
    void Update(const QDBusMessage &AMessage)
    {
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
    // A round trip after the match rule: the bus has applied it before answering.
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "helper_launcherentry.moc"
