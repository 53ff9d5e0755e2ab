#pragma once

class QApplication;

// Every window shows exactly the caption it was given. The program sets no
// application display name (Qt would append it to every title), and an empty
// caption stays empty: Qt's X11 platform names a window with an empty title
// after the program, so its _NET_WM_NAME is emptied again right after Qt
// writes it. Installed once on AApp, which owns the filter; other platforms
// are left as they are.
void InstalarTitulosExactos(QApplication &AApp);
