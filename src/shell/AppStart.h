#pragma once

class QApplication;
class QString;

// Program-wide start steps shared by the configurator and the example
// programs: the title, the current format settings from the user's locale and
// Qt's own Spanish texts for the standard dialog buttons.
void InitApplication(QApplication &AApp, const QString &ATitle);
