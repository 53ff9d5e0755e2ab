#pragma once

#include "TestSupport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class TFDConnection;

namespace TestSupport {

// The demo database built by scripts/make-demo-db from the repository's
// SQLite schema and demo data, in a temporary settings folder, with a
// connection on it. Check Error() after construction: empty when built.
class DemoDatabase
{
public:
    DemoDatabase();
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;

    const QString &Error() const { return FError; }
    QString Path() const;
    TFDConnection *Connection() const { return FConnection.get(); }

    // Runs a statement with positional parameters (":p1", ":p2"... or any
    // names, filled in order of first occurrence); answers the rows changed.
    int Exec(const QString &ASql, const QVariantList &AParams = {}) const;
    // The rows of a query as texts, the fields of a row joined by "|".
    QStringList Rows(const QString &ASql, const QVariantList &AParams = {}) const;

private:
    TempSettingsDir FDir;
    QString FError;
    std::unique_ptr<TFDConnection> FConnection;
};

} // namespace TestSupport
