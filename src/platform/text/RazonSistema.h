#pragma once

#include <QString>

// Why a system call failed, in Spanish whatever the locale: our own words for
// the errors a user meets with files and connections, the system's text for
// any other.
QString RazonSistema(int AErrno);
