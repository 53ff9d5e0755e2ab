#pragma once

#include <exception>

class QApplication;
class QString;

// Program-wide start steps shared by the configurator and the example
// programs: the title, the current format settings from the user's locale and
// Qt's own Spanish texts for the standard dialog buttons.
void InitApplication(QApplication &AApp, const QString &ATitle);

// The application object's standard error box: the error's message with the
// error icon under the application's title, through the message service.
void ApplicationShowException(const std::exception &AError);

// Asks the main loop to end (it returns once the running handler has) and
// remembers that it was asked; ApplicationResetTerminated forgets it, for a
// new run in the same process.
void ApplicationTerminate();
bool ApplicationTerminated();
void ApplicationResetTerminated();
