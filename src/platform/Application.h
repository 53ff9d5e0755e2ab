#pragma once

#include <QString>

// What the platform's application object answers outside the widget layer:
// the title (caption of boxes and notifications), the running executable and
// the settings folder.
namespace Application {

QString Title();
void SetTitle(const QString &ATitle);

// Full path of the running executable (/proc/self/exe).
QString ExeName();
// The executable's folder, with a trailing "/".
QString ExeDir();
// "Beside the executable": CORVANA_CONFIG_DIR when set, else ExeDir(); always
// with a trailing "/". config.ini, cxsp.ini and the logos are looked up here.
QString SettingsDir();

} // namespace Application
