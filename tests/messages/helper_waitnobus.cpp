// Drives a wait window in a process without a session bus, then prints
// "bus=<connected>" and "done".

#include "messages/Xelta.Mensajes.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    CreateXeltaMsg();
    TfrmWait *frm = XeltaMsg->ShowWait(QStringLiteral("Sin bus"), QString(), pbstMarquee, pbsNormal, nullptr);
    frm->WaitProgress()->SetStyle(pbstNormal);
    frm->WaitProgress()->SetMax(10);
    frm->WaitProgress()->SetPosition(5);
    frm->WaitProgress()->SetState(pbsError);
    XeltaMsg->HideWait(frm);
    FreeXeltaMsg();
    std::printf("bus=%d\ndone\n", int(QDBusConnection::sessionBus().isConnected()));
    return 0;
}
