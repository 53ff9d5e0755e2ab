/*
 * Shows desktop notifications by sending an asynchronous Notify call to the freedesktop
 * notification service on the session bus. Supported and PresentNotification both check only
 * whether that bus is connected; CreateNotification returns a description with default values.
 */
#include "Notifications.h"

#include "platform/ini/Application.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

TNotificationCenter::TNotificationCenter(QObject *AOwner)
    : QObject(AOwner)
{
}

std::unique_ptr<TNotification> TNotificationCenter::CreateNotification() const
{
    return std::make_unique<TNotification>();
}

bool TNotificationCenter::Supported() const
{
    return QDBusConnection::sessionBus().isConnected();
}

void TNotificationCenter::PresentNotification(const TNotification &ANotification)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QStringList actions;
    // In the actions list, keys and labels alternate. "default" is the key for activating the
    // notification itself, and AlertAction is its label.
    if (ANotification.HasAction)
        actions << QStringLiteral("default") << ANotification.AlertAction;
    QVariantMap hints;
    if (ANotification.EnableSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // Arguments in Notify's order: app name, replaces-id 0 (a new notification), no icon, summary,
    // body, actions, hints, and expire timeout -1 (the server decides).
    call << Application::Title() << quint32(0) << QString() << ANotification.Title << ANotification.AlertBody
         << actions << hints << qint32(-1);
    // Never waits: a service that is missing or does not answer only makes
    // the pending call fail later, within CallTimeout.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeout), this);
    // The watcher is a child of this object and deletes itself when the call finishes. The reply
    // is never read.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}
