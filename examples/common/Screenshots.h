#pragma once

#include <QString>

class QWidget;

// Screenshots of the windows for review, taken under an X server with no
// window manager: each is saved as <name>.png in one output folder.
class TScreenshots
{
public:
    // AStripHeight: the title strip drawn above the windows (see Save).
    TScreenshots(const QString &AOutDir, int AStripHeight);

    // Creates the output folder; false (said on standard error) when it cannot.
    bool MakeOutDir() const;
    // Saves the window's contents under a plain title strip with its
    // caption, since no window manager draws a title bar; ATitleStrip false
    // saves the contents alone. A file that cannot be written is said on
    // standard error and counted.
    void Save(QWidget *AWindow, const QString &AName, bool ATitleStrip = true);
    int Failures() const { return FFailures; }

    // Waits (two seconds at the most) until the window is on the screen,
    // then lets it paint.
    static void Settle(QWidget *AWindow);

private:
    QString FOutDir;
    int FStripHeight;
    int FFailures = 0;
};
