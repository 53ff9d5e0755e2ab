#pragma once

#include "platform/text/DateTime.h"

#include <QObject>
#include <QString>

#include <memory>

enum class TRepeatInterval { None, Second, Minute, Hour, Day, Week, Weekday, Month, Quarter, Year, Era };

// One desktop notification as the program describes it.
class TNotification
{
public:
    QString Name;
    QString Title;
    QString AlertBody;
    QString AlertAction;
    TDateTime FireDate = 0;
    bool EnableSound = true;
    bool HasAction = false;
    TRepeatInterval RepeatInterval = TRepeatInterval::None;
    QString ChannelId;
};

// The notification center: freedesktop notifications over the session bus
// (org.freedesktop.Notifications). A notification is sent without waiting
// for the answer, with an explicit timeout for the call; without a session
// bus or without a notification service nothing is shown and nothing waits.
class TNotificationCenter : public QObject
{
    Q_OBJECT

public:
    // Longest time the bus may take over one notification call.
    static constexpr int CallTimeout = 2000;

    explicit TNotificationCenter(QObject *AOwner = nullptr);

    std::unique_ptr<TNotification> CreateNotification() const;
    // Whether notifications can be sent: a session bus is connected.
    bool Supported() const;
    // Shows the notification now (its FireDate is not waited for).
    void PresentNotification(const TNotification &ANotification);
};
