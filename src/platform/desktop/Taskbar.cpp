#include "Taskbar.h"

#include "platform/ini/Application.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

TTaskbar::TTaskbar(QObject *AOwner)
    : QObject(AOwner)
{
}

TTaskbar::~TTaskbar()
{
    if (FPublished && FProgressState != TTaskBarProgressState::None) {
        FProgressState = TTaskBarProgressState::None;
        Publish();
    }
}

void TTaskbar::SetProgressState(TTaskBarProgressState AValue)
{
    FProgressState = AValue;
    Publish();
}

void TTaskbar::SetProgressValue(int AValue)
{
    FProgressValue = AValue;
    Publish();
}

void TTaskbar::SetProgressMaxValue(int AValue)
{
    FProgressMaxValue = AValue;
    Publish();
}

QString TTaskbar::AppUri()
{
    // QGuiApplication's desktopFileName when the program set one; read as a
    // property so that this unit stays free of the GUI module.
    QString desktop;
    if (QCoreApplication *app = QCoreApplication::instance())
        desktop = app->property("desktopFileName").toString();
    if (desktop.isEmpty())
        desktop = QFileInfo(Application::ExeName()).fileName();
    if (!desktop.endsWith(QLatin1String(".desktop")))
        desktop += QLatin1String(".desktop");
    return QLatin1String("application://") + desktop;
}

QString TTaskbar::ObjectPath()
{
    return QLatin1String("/com/canonical/unity/launcherentry/")
           + QString::number(QCoreApplication::applicationPid());
}

void TTaskbar::Publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The signal knows no indeterminate, error or paused look: any state
    // other than None shows the bar with the current fraction.
    const double fraction = FProgressMaxValue > 0
        ? std::clamp(double(FProgressValue) / FProgressMaxValue, 0.0, 1.0)
        : 0.0;
    QVariantMap props;
    props.insert(QStringLiteral("progress"), fraction);
    props.insert(QStringLiteral("progress-visible"), FProgressState != TTaskBarProgressState::None);
    QDBusMessage message = QDBusMessage::createSignal(
        ObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    message << AppUri() << props;
    if (bus.send(message))
        FPublished = true;
}
