#pragma once

#include "DosMotores.h"
#include "TestSupport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class TFDConnection;

namespace TestSupport {

// Builds the demo database at APath with scripts/make-demo-db, the one way
// the tests and the demo programs make it. Answers why it failed; empty
// when built.
QString MakeDemoDatabase(const QString &APath);
// Copies the demo database, built once per program, to APath (replaced).
// Answers why it failed; empty when copied.
QString CopyDemoDatabase(const QString &APath);

// The demo database in a temporary settings folder, with a connection on
// it: on SQLite built by scripts/make-demo-db from the repository's SQLite
// schema and demo data; on SQL Server by its scripts, served by the
// stand-in (TBaseMotor). Check Error() after construction: empty when built.
class DemoDatabase
{
public:
    explicit DemoDatabase(TMotor AMotor = TMotor::SQLite);
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;

    const QString &Error() const { return FError; }
    // The SQLite file (on SQL Server, the one the stand-in serves).
    QString Path() const;
    TFDConnection *Connection() const { return FConnection.get(); }
    TBaseMotor &Base() const { return *FBase; }
    bool SqlServer() const { return FBase && FBase->SqlServer(); }

    // Runs a statement with positional parameters (":p1", ":p2"... or any
    // names, filled in order of first occurrence); answers the rows changed.
    int Exec(const QString &ASql, const QVariantList &AParams = {}) const;
    // The rows of a query as texts, the fields of a row joined by "|".
    QStringList Rows(const QString &ASql, const QVariantList &AParams = {}) const;

private:
    TempSettingsDir FDir;
    QString FError;
    std::unique_ptr<TBaseMotor> FBase;
    std::unique_ptr<TFDConnection> FConnection;
};

} // namespace TestSupport
