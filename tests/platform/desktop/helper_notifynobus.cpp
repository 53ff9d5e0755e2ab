// Presents a notification in a process without a session bus, then prints
// "supported=<0|1>" and "done".

#include "platform/desktop/Notifications.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TNotificationCenter center;
    auto notification = center.CreateNotification();
    notification->Title = QStringLiteral("Sin bus");
    notification->AlertBody = QStringLiteral("Nada que mostrar");
    center.PresentNotification(*notification);
    std::printf("supported=%d\ndone\n", int(center.Supported()));
    return 0;
}
