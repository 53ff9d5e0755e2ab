#pragma once

#include <QObject>
#include <QString>

// The program's taskbar button progress. Every write is mirrored, fire and
// forget, as a com.canonical.Unity.LauncherEntry "Update" signal on the session
// bus (the docks and task managers of Linux desktops listen to it). Without a
// session bus nothing is sent and nothing waits.
// The progress states of a taskbar button.
enum class TTaskBarProgressState { None, Indeterminate, Normal, Error, Paused };

class TTaskbar : public QObject
{
    Q_OBJECT

public:
    explicit TTaskbar(QObject *AOwner = nullptr);
    // Clears the progress shown when it ever showed any, so that a closed
    // window leaves no stale bar on the dock.
    ~TTaskbar() override;

    TTaskBarProgressState ProgressState() const { return FProgressState; }
    void SetProgressState(TTaskBarProgressState AValue);
    int ProgressValue() const { return FProgressValue; }
    void SetProgressValue(int AValue);
    int ProgressMaxValue() const { return FProgressMaxValue; }
    void SetProgressMaxValue(int AValue);

    // "application://<desktop file>" naming this program in the signal.
    static QString AppUri();
    // The object path the signal is sent from.
    static QString ObjectPath();

private:
    void Publish();

    TTaskBarProgressState FProgressState = TTaskBarProgressState::None;
    int FProgressValue = 0;
    int FProgressMaxValue = 100;
    bool FPublished = false;
};
