// A notification service for the tests: owns org.freedesktop.Notifications
// on the session bus and prints each Notify call as one line
//   notify app=<a> summary=<s> body=<b> actions=<a,b> sound=<name|off> timeout=<ms>
// after a first line "ready". With "--silent" it never answers a call.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class Notifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Notifications(bool ASilent) : FSilent(ASilent) {}

public slots:
    uint Notify(const QString &AApp, uint, const QString &, const QString &ASummary, const QString &ABody,
                const QStringList &AActions, const QVariantMap &AHints, int ATimeout, const QDBusMessage &AMessage)
    {
        const QString sound = AHints.value(QStringLiteral("suppress-sound")).toBool()
            ? QStringLiteral("off")
            : AHints.value(QStringLiteral("sound-name")).toString();
        // One line per notification: the body's line breaks written as \r and \n.
        QString body = ABody;
        body.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        const QString line = QStringLiteral("notify app=%1 summary=%2 body=%3 actions=%4 sound=%5 timeout=%6\n")
                                 .arg(AApp, ASummary, body, AActions.join(QLatin1Char(',')), sound)
                                 .arg(ATimeout);
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        if (FSilent)
            AMessage.setDelayedReply(true);
        return ++FLastId;
    }

private:
    bool FSilent;
    uint FLastId = 0;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::printf("no session bus\n");
        return 2;
    }
    Notifications service(app.arguments().contains(QStringLiteral("--silent")));
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::printf("cannot register\n");
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "helper_notifyservice.moc"
