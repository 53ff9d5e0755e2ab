#pragma once

#include <QProcess>
#include <QString>

namespace TestSupport {

// A virtual X server of the test's own, on the first free display number,
// local connections only; stopped when the object goes. Check Error() after
// construction: empty when it runs.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    const QString &Error() const { return FError; }
    // ":<number>", for DISPLAY.
    const QString &Display() const { return FDisplay; }

private:
    QProcess FServer;
    QString FDisplay;
    QString FError;
};

} // namespace TestSupport
