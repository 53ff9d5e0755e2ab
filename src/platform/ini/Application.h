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
// "Beside the executable": CORVANA_CONFIG_DIR when set, else the folder fixed
// at build time (an installed program: /etc/corvana), else ExeDir(); always
// with a trailing "/". config.ini, cxsp.ini and the logos are looked up here.
QString SettingsDir();
// The crypt library's folder: the one fixed at build time, else ExeDir(). No
// environment variable moves it: a program run as administrator must not load
// code from a folder its caller picked.
QString LibraryDir();
// The folder of the shipped cxsp.ini fixed at build time; empty when none was
// (a development build keeps its copy in the settings folder).
QString ShippedDataDir();

} // namespace Application
