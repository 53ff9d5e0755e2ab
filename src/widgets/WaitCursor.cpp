/*
 * A TScope pushes the wait override cursor on construction, only when given a cursor object inside
 * a GUI application, and its destructor pops it only then.
 */
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor(QObject *AOwner)
    : QObject(AOwner)
{
}

TWaitCursor::TScope::TScope(const TWaitCursor *ACursor)
{
    if (ACursor && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FShown = true;
    }
}

TWaitCursor::TScope::~TScope()
{
    if (FShown)
        QGuiApplication::restoreOverrideCursor();
}
