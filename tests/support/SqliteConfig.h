#pragma once

#include "platform/data/FDConnection.h"
#include "platform/data/FDTable.h"

#include <QString>

namespace TestSupport {

// Creates the SQLite database file AFile with the system's schema
// (sql/sqlite/schema.sql), replacing any file of that name.
void CreateSqliteDatabase(const QString &AFile);

// A connection to a SQLite file and the table `config` on it, ordered by
// id_config, as the base data module binds them for the settings store.
class TSqliteConfig
{
public:
    explicit TSqliteConfig(const QString &AFile, int ATiempoEspera = 15);
    TFDConnection &Connection() { return FConnection; }
    TFDTable &Table() { return FTable; }

private:
    TFDConnection FConnection;
    TFDTable FTable;
};

} // namespace TestSupport
