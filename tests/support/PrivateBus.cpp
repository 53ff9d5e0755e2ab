/*
 * Re-executes the test program under dbus-run-session with the same arguments, setting
 * CORVANA_PRIVATE_BUS first so that the child inherits it and returns at once instead of doing it
 * again.
 */
#include "PrivateBus.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace TestSupport {

void RerunOnPrivateBus(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("CORVANA_PRIVATE_BUS"))
        return;
    qputenv("CORVANA_PRIVATE_BUS", "1");
    std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // execvp returns only when it could not start the program; exit code 127 then ends this
    // process.
    execvp("dbus-run-session", args.data());
    std::perror("dbus-run-session (package dbus, see scripts/setup)");
    std::exit(127);
}

} // namespace TestSupport
