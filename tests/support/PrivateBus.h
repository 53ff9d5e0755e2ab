#pragma once

#include <QTest>

// Tests that talk to the session bus (notifications, taskbar progress) run
// under a private bus of their own so that they neither reach nor disturb the
// desktop's.
namespace TestSupport {

// Runs the program again under dbus-run-session, once (the child sees
// CORVANA_PRIVATE_BUS set and goes on); returns only in that child. When
// dbus-run-session cannot be started it says so and ends the program (127).
void RerunOnPrivateBus(int argc, char *argv[]);

} // namespace TestSupport

// QTEST_MAIN for such a test: AppClass is QApplication or QCoreApplication.
#define CORVANA_TEST_MAIN_PRIVATE_BUS(TestClass, AppClass)                                                   \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TestSupport::RerunOnPrivateBus(argc, argv);                                                          \
        AppClass app(argc, argv);                                                                            \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
