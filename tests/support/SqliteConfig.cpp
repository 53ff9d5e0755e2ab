/*
 * Prepares SQLite fixtures. CreateSqliteDatabase rebuilds a file from the source tree's schema
 * script, and TSqliteConfig binds a TFDConnection to such a file and a TFDTable to its config
 * table.
 */
#include "SqliteConfig.h"

#include "TestSupport.h"
#include "platform/settings/DBEngineSettings.h"
#include "platform/text/Exceptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace TestSupport {

void CreateSqliteDatabase(const QString &AFile)
{
    QFile::remove(AFile);
    QFile schema(SourceDir() + QStringLiteral("/sql/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read ") + schema.fileName());
    QString text = QString::fromUtf8(schema.readAll());
    // Removing "--" comments before the split keeps a ";" inside a comment from cutting a
    // statement.
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));

    // A fresh connection name avoids clashing with any connection the test opened. The inner scope
    // ends db and query before removeDatabase, as Qt requires.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(AFile);
        if (!db.open())
            throw Exception(db.lastError().text());
        QSqlQuery query(db);
        // Empty and blank pieces, such as what follows the last ";", are skipped.
        const QStringList statements = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &statement : statements) {
            if (statement.trimmed().isEmpty())
                continue;
            if (!query.exec(statement))
                throw Exception(query.lastError().text() + QStringLiteral(": ") + statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TSqliteConfig::TSqliteConfig(const QString &AFile, int ATiempoEspera)
{
    TDBEngineSettings settings;
    settings.Motor = TDBEngine::SQLite;
    settings.Base = AFile;
    settings.TiempoEspera = ATiempoEspera;
    // The engine settings are in place before the table is given the connection.
    FConnection.SetEngineSettings(settings);
    FTable.SetConnection(&FConnection);
    FTable.SetTableName(QStringLiteral("config"));
    FTable.SetIndexFieldNames(QStringLiteral("id_config"));
}

} // namespace TestSupport
