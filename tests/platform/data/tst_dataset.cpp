// Queries, tables, memory tables, transactions and the SQLite dialect, on
// real SQLite files reached through config.ini as the program reaches them.
#include "TestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDMemTable.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"
#include "platform/data/SqlDialect.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Truncate replaces any earlier content, so a test can rewrite config.ini between Load calls.
void WriteFile(const QString &APath, const QByteArray &AContent)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AContent);
}

// A settings folder whose config.ini selects SQLite on "data/test.sqlite",
// given relative to the folder, with one table of people.
class TSqliteFixture
{
public:
    // Builds the folder, the config.ini and the database, then creates and fills the table through
    // TFDConnection. The local connection and query close when the constructor returns.
    // TiempoEspera=1 keeps the lock test in writeTransactionHoldsTheWriteLock short.
    TSqliteFixture()
    {
        QDir(FDir.Path()).mkpath(QStringLiteral("data"));
        WriteFile(FDir.FilePath(QStringLiteral("config.ini")),
                  "[DB]\r\nServidor=ignored\r\n[Conexion]\r\nMotor=SQLite\r\nBase=data/test.sqlite\r\nTiempoEspera=1\r\n");
        // The file must exist, even empty, because opening a missing SQLite file is an error and
        // does not create it.
        WriteFile(DatabaseFile(), QByteArray());
        TFDConnection connection;
        TFDQuery query;
        query.SetConnection(&connection);
        // Nombre is declared nocase, which the ordering and Locate tests depend on; Activo
        // defaults to 0.
        query.ExecSQL(QStringLiteral(
            "create table Personas (id integer primary key autoincrement, Nombre text collate nocase not null, "
            "Ciudad text, Edad integer, Activo boolean default 0, Foto blob)"));
        // Rows get ids 1 to 4: Ana/Puebla/30/1, Luis/Leon/41/0, ana/Leon/25/1, and Beto with
        // Ciudad, Edad and Activo all Null.
        query.ExecSQL(QStringLiteral("insert into Personas (Nombre, Ciudad, Edad, Activo) values "
                                     "('Ana', 'Puebla', 30, 1), ('Luis', 'Leon', 41, 0), ('ana', 'Leon', 25, 1), "
                                     "('Beto', null, null, null)"));
    }
    QString DatabaseFile() const { return FDir.FilePath(QStringLiteral("data/test.sqlite")); }
    QString Dir() const { return FDir.Path(); }

private:
    TestSupport::TempSettingsDir FDir;
};

// Moves to First and reads each row until Eof, so the dataset is left at Eof; an empty dataset
// gives an empty list. Callers must not rely on the current row being kept.
QStringList Column(TDataSet &ADataSet, const QString &AField)
{
    QStringList values;
    ADataSet.First();
    while (!ADataSet.Eof()) {
        values << ADataSet.FieldByName(AField)->AsString();
        ADataSet.Next();
    }
    return values;
}

using TestSupport::MessageOf;

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void engineSettingsFromConfigIni();
    void missingSqliteFileIsAnErrorAndIsNotCreated();
    void queryParametersByNameAndPosition();
    void queryFieldsNullsAndNavigation();
    void fieldNotFoundAndParameterNotFound();
    void databaseErrorsCarryTheDriverText();
    void tableOrderLocateAndReopenSeesOtherConnections();
    void tableEditAppendPostCancelDelete();
    void failedPostKeepsEditStateUntilReopen();
    void queryWritesBackToItsTable();
    void transactions();
    void writeTransactionHoldsTheWriteLock();
    void closingTheConnectionClosesItsDatasets();
    void masterDetail();
    void memTableTypedFields_data();
    void memTableTypedFields();
    void memTableLifecycleAndAutoInc();
    void memTableIsAnItemModel();
    void sqliteRewrite_data();
    void sqliteRewrite();
    void rewrittenStatementsRunOnSqlite();
    void parameterExtraction();
    void mainTable_data();
    void mainTable();
};

void TestDataSet::engineSettingsFromConfigIni()
{
    TestSupport::TempSettingsDir dir;
    // Defaults without the file and without the section.
    TDBEngineSettings defaults = TDBEngineSettings::Load();
    QCOMPARE(defaults.Motor, TDBEngine::SqlServer);
    QCOMPARE(defaults.DriverODBC, QStringLiteral("FreeTDS"));
    QCOMPARE(defaults.TiempoEspera, 15);
    QCOMPARE(defaults.VersionTDS, QStringLiteral("7.4"));

    // Motor is matched without letter case, and a relative Base is resolved against the settings
    // folder.
    WriteFile(dir.FilePath(QStringLiteral("config.ini")),
              "[Conexion]\r\nMotor=sqlite\r\nDriverODBC=Otro\r\nTiempoEspera=3\r\nVersionTDS=7.3\r\nBase=sub/x.db\r\n");
    const TDBEngineSettings s = TDBEngineSettings::Load();
    QCOMPARE(s.Motor, TDBEngine::SQLite);
    QCOMPARE(s.DriverODBC, QStringLiteral("Otro"));
    QCOMPARE(s.TiempoEspera, 3);
    QCOMPARE(s.VersionTDS, QStringLiteral("7.3"));
    QCOMPARE(s.Base, QDir(dir.Path()).absoluteFilePath(QStringLiteral("sub/x.db")));

    // 0 would be "no limit" for ODBC: the default stands.
    WriteFile(dir.FilePath(QStringLiteral("config.ini")), "[Conexion]\r\nTiempoEspera=0\r\n");
    QCOMPARE(TDBEngineSettings::Load().TiempoEspera, 15);

    WriteFile(dir.FilePath(QStringLiteral("config.ini")), "[Conexion]\r\nMotor=Oracle\r\n");
    // An unknown engine name raises EDatabaseError, and the message names the engine.
    QVERIFY(MessageOf<EDatabaseError>([] { TDBEngineSettings::Load(); }).contains(QStringLiteral("Oracle")));
}

void TestDataSet::missingSqliteFileIsAnErrorAndIsNotCreated()
{
    TestSupport::TempSettingsDir dir;
    WriteFile(dir.FilePath(QStringLiteral("config.ini")), "[Conexion]\r\nMotor=SQLite\r\nBase=nada.sqlite\r\n");
    TFDConnection connection;
    // The error names the file, the connection stays closed and the file is not created.
    const QString message = MessageOf<EFDDBEngineException>([&] { connection.Open(); });
    QVERIFY2(message.contains(QStringLiteral("nada.sqlite")), qPrintable(message));
    QVERIFY(!connection.Connected());
    QVERIFY(!QFile::exists(dir.FilePath(QStringLiteral("nada.sqlite"))));
}

void TestDataSet::queryParametersByNameAndPosition()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    // Names are case-blind and listed once, in order of first occurrence; a
    // name used twice binds the same value twice.
    query.SetSQL(QStringLiteral("select Nombre from Personas where (Ciudad = :ciudad or Nombre = :CIUDAD) "
                                "and Edad >= :edad order by id"));
    // :ciudad and :CIUDAD are one parameter, named as first written. With Leon and Edad >= 30,
    // only Luis (41) passes; ana (25) fails the age test.
    QCOMPARE(query.Params().Count(), 2);
    QCOMPARE(query.Params()[0].Name(), QStringLiteral("ciudad"));
    QCOMPARE(query.Params()[1].Name(), QStringLiteral("edad"));

    // ParamByName ignores letter case, and Params() can also be set by index.
    query.ParamByName(QStringLiteral("Ciudad")).SetAsString(QStringLiteral("Leon"));
    query.Params()[1].SetAsInteger(30);
    query.Open();
    QCOMPARE(Column(query, QStringLiteral("Nombre")), QStringList{QStringLiteral("Luis")});

    // Changing the SQL keeps the values of the names kept.
    query.SetSQL(QStringLiteral("select count(*) as n from Personas where Ciudad = :ciudad"));
    // Under the new SQL, ciudad keeps Leon, so the count is Luis plus ana, 2.
    QCOMPARE(query.Params().Count(), 1);
    query.Open();
    QCOMPARE(query.FieldByName(QStringLiteral("n"))->AsInteger(), 2);

    // Values travel as parameters: quotes and SQL in them are data.
    query.SetSQL(QStringLiteral("insert into Personas (Nombre) values (:n)"));
    query.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("O'Brien'); drop table Personas; --"));
    // ExecSQL returns the affected row count, which RowsAffected also reports.
    QCOMPARE(query.ExecSQL(), 1);
    QCOMPARE(query.RowsAffected(), 1);
    // Open with SQL text replaces the statement and opens it in one call; the doubled quote is
    // SQL's own escape inside the literal.
    query.Open(QStringLiteral("select Nombre from Personas where Nombre like 'O''Brien%'"));
    QCOMPARE(query.FieldByName(QStringLiteral("Nombre"))->AsString(),
             QStringLiteral("O'Brien'); drop table Personas; --"));

    // A Null parameter is SQL Null.
    query.SetSQL(QStringLiteral("select count(*) as n from Personas where Ciudad is :c"));
    query.ParamByName(QStringLiteral("c")).Clear();
    query.Open();
    QCOMPARE(query.FieldByName(QStringLiteral("n"))->AsInteger(), 2);
}

void TestDataSet::queryFieldsNullsAndNavigation()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    query.Open(QStringLiteral("select * from Personas order by id"));
    // RecordCount is 4, and on open the first row is both current and Bof, with RecNo counting
    // from 1.
    QCOMPARE(query.RecordCount(), 4);
    QVERIFY(query.Bof());
    QVERIFY(!query.Eof());
    QCOMPARE(query.RecNo(), 1);

    TField *nombre = query.FieldByName(QStringLiteral("NOMBRE")); // letter case ignored
    TField *edad = query.FieldByName(QStringLiteral("Edad"));
    TField *activo = query.FieldByName(QStringLiteral("Activo"));
    // Lookup ignores letter case, but FieldName keeps the case the statement gave.
    QCOMPARE(nombre->FieldName(), QStringLiteral("Nombre"));
    QCOMPARE(activo->DataType(), TFieldType::ftBoolean);
    QCOMPARE(edad->AsInteger(), 30);
    // A column declared boolean becomes ftBoolean, and true reads as the text True.
    QCOMPARE(activo->AsString(), QStringLiteral("True"));

    // Last sets Eof at once. On Beto's row a Null field reads as an empty text, 0 and false, and
    // Value() is an invalid QVariant.
    query.Last();
    QVERIFY(query.Eof());
    QCOMPARE(nombre->AsString(), QStringLiteral("Beto"));
    QVERIFY(edad->IsNull());
    QCOMPARE(edad->AsString(), QString());
    QCOMPARE(edad->AsInteger(), 0);
    QCOMPARE(activo->AsBoolean(), false);
    QVERIFY(!query.FieldByName(QStringLiteral("Ciudad"))->Value().isValid());

    // Next on the last row sets Eof without moving; Prior moves back.
    query.Next();
    QVERIFY(query.Eof());
    // RecNo stays 4 because Next at the end moves nowhere; Prior then lands on row 3, ana.
    QCOMPARE(query.RecNo(), 4);
    query.Prior();
    QCOMPARE(nombre->AsString(), QStringLiteral("ana"));

    // A text that is no number cannot be read as one.
    query.First();
    // Only checks that an EConvertError is raised with a message that does not start with '<'.
    QVERIFY(!MessageOf<EConvertError>([&] { nombre->AsInteger(); }).startsWith(QLatin1Char('<')));

    // A client-side order over the statement's own.
    query.Close();
    // The client-side order puts Activo Null first (Beto), then 0 (Luis), then 1 with Nombre
    // compared without case. Ana and ana tie and keep their id order.
    query.SetIndexFieldNames(QStringLiteral("Activo;Nombre"));
    query.Open(QStringLiteral("select * from Personas order by id"));
    QCOMPARE(Column(query, QStringLiteral("Nombre")),
             (QStringList{QStringLiteral("Beto"), QStringLiteral("Luis"), QStringLiteral("Ana"), QStringLiteral("ana")}));
    // Cleared so later opens use only the statement's order.
    query.SetIndexFieldNames(QString());

    // An empty result: Eof and Bof at once, fields read Null.
    query.Open(QStringLiteral("select * from Personas where id < 0"));
    // An empty result is Eof, Bof and IsEmpty at the same time.
    QVERIFY(query.Eof() && query.Bof() && query.IsEmpty());
    QVERIFY(query.FieldByName(QStringLiteral("Nombre"))->IsNull());

    // Fields survive a reopen of the same statement.
    TField *before = query.FieldByName(QStringLiteral("Nombre"));
    query.Close();
    // Reading a field of a closed dataset raises EDatabaseError; reopening the same statement
    // gives back the same TField object.
    QVERIFY(!MessageOf<EDatabaseError>([&] { before->AsString(); }).startsWith(QLatin1Char('<')));
    query.Open();
    QCOMPARE(query.FieldByName(QStringLiteral("Nombre")), before);
}

void TestDataSet::fieldNotFoundAndParameterNotFound()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    query.Open(QStringLiteral("select Nombre from Personas"));
    QCOMPARE(MessageOf<EDatabaseError>([&] { query.FieldByName(QStringLiteral("Valor")); }),
             QStringLiteral("Field 'Valor' not found"));
    // FindField returns nullptr where FieldByName raises.
    QVERIFY(query.FindField(QStringLiteral("Valor")) == nullptr);
    // Once the dataset has an object name, error messages begin with it and a colon.
    query.setObjectName(QStringLiteral("fdqPersonas"));
    QCOMPARE(MessageOf<EDatabaseError>([&] { query.FieldByName(QStringLiteral("Valor")); }),
             QStringLiteral("fdqPersonas: Field 'Valor' not found"));
    QCOMPARE(MessageOf<EDatabaseError>([&] { query.ParamByName(QStringLiteral("x")); }),
             QStringLiteral("fdqPersonas: Parameter 'x' not found"));
    // The class the exception display shows.
    try {
        query.FieldByName(QStringLiteral("Valor"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        // ClassName gives the exception's class name as text.
        QCOMPARE(e.ClassName(), QStringLiteral("EDatabaseError"));
    }
}

void TestDataSet::databaseErrorsCarryTheDriverText()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    try {
        query.Open(QStringLiteral("select * from NoExiste"));
        QFAIL("no exception");
    } catch (const EFDDBEngineException &e) {
        // The message carries the SQLite driver's own text, and a failed Open leaves the dataset
        // inactive.
        QVERIFY2(e.Message().contains(QStringLiteral("no such table: NoExiste")), qPrintable(e.Message()));
        QCOMPARE(e.ClassName(), QStringLiteral("EFDDBEngineException"));
    }
    QVERIFY(!query.Active());
}

void TestDataSet::tableOrderLocateAndReopenSeesOtherConnections()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDTable table;
    table.SetConnection(&connection);
    table.SetTableName(QStringLiteral("Personas"));
    table.SetIndexFieldNames(QStringLiteral("Ciudad;Nombre"));
    // Order: Beto (Ciudad Null) first, then Leon with ana before Luis since Nombre is nocase, then
    // Puebla's Ana.
    table.Open();
    // Null first; Nombre compares without letter case, as declared.
    QCOMPARE(Column(table, QStringLiteral("Nombre")),
             (QStringList{QStringLiteral("Beto"), QStringLiteral("ana"), QStringLiteral("Luis"), QStringLiteral("Ana")}));

    // Exact match on several fields: letter case counts, Null matches Null only.
    QVERIFY(table.Locate(QStringLiteral("Nombre;Ciudad"), {QStringLiteral("ana"), QStringLiteral("Leon")}));
    QCOMPARE(table.FieldByName(QStringLiteral("Edad"))->AsInteger(), 25);
    QVERIFY(table.Locate(QStringLiteral("Nombre;Ciudad"), {QStringLiteral("Ana"), QStringLiteral("Puebla")}));
    QCOMPARE(table.FieldByName(QStringLiteral("Edad"))->AsInteger(), 30);
    const int here = table.RecNo();
    // A failed Locate leaves the current row where it was, and a prefix such as An matches
    // nothing.
    QVERIFY(!table.Locate(QStringLiteral("Nombre;Ciudad"), {QStringLiteral("ANA"), QStringLiteral("Puebla")}));
    QVERIFY(!table.Locate(QStringLiteral("Nombre"), QVariant(QStringLiteral("An"))));
    QCOMPARE(table.RecNo(), here);
    // Two invalid QVariants match only Beto's row, where both columns are Null.
    QVERIFY(table.Locate(QStringLiteral("Ciudad;Edad"), {QVariant(), QVariant()}));
    QCOMPARE(table.FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("Beto"));
    // An int and a qint64 both match an integer column.
    QVERIFY(table.Locate(QStringLiteral("Edad"), QVariant(41))); // whole numbers of any width
    QVERIFY(table.Locate(QStringLiteral("Edad"), QVariant(qint64(41))));

    // Another program changes the table: a close and open sees it.
    {
        TFDConnection other;
        TFDQuery q;
        q.SetConnection(&other);
        q.ExecSQL(QStringLiteral("update Personas set Edad = 99 where Nombre = 'Luis'"));
        q.ExecSQL(QStringLiteral("insert into Personas (Nombre, Ciudad) values ('Zoe', 'Aguascalientes')"));
    }
    // The open table still shows 41, since it holds the rows it read when it was opened.
    QVERIFY(table.Locate(QStringLiteral("Nombre"), QVariant(QStringLiteral("Luis"))));
    QCOMPARE(table.FieldByName(QStringLiteral("Edad"))->AsInteger(), 41);
    table.Close();
    table.Open();
    QVERIFY(table.Locate(QStringLiteral("Nombre"), QVariant(QStringLiteral("Luis"))));
    QCOMPARE(table.FieldByName(QStringLiteral("Edad"))->AsInteger(), 99);
    // After reopening: 5 rows, and Zoe (Aguascalientes) sorts second, after the Null city and
    // before Leon.
    QCOMPARE(table.RecordCount(), 5);
    QCOMPARE(Column(table, QStringLiteral("Nombre")).at(1), QStringLiteral("Zoe"));
}

void TestDataSet::tableEditAppendPostCancelDelete()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDTable table;
    table.SetConnection(&connection);
    table.SetTableName(QStringLiteral("Personas"));
    table.SetIndexFieldNames(QStringLiteral("id"));
    table.SetKeyFields(QStringLiteral("id"));
    table.Open();

    TFDConnection other;
    TFDQuery check;
    check.SetConnection(&other);
    // Reads through a second connection, so it shows only what has really reached the database
    // file.
    const auto stored = [&](const QString &ASql) {
        check.Open(ASql);
        return check.Fields(0)->AsString();
    };

    // Edit + post writes the row at once; only the changed column is sent.
    QVERIFY(table.Locate(QStringLiteral("Nombre"), QVariant(QStringLiteral("Luis"))));
    table.Edit();
    QCOMPARE(table.State(), TDataSetState::dsEdit);
    table.FieldByName(QStringLiteral("Ciudad"))->SetAsString(QStringLiteral("Morelia"));
    table.Post();
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    QCOMPARE(stored(QStringLiteral("select Ciudad from Personas where Nombre = 'Luis'")), QStringLiteral("Morelia"));

    // Cancel restores the row and writes nothing.
    table.Edit();
    table.FieldByName(QStringLiteral("Ciudad"))->SetAsString(QStringLiteral("Tijuana"));
    table.Cancel();
    QCOMPARE(table.FieldByName(QStringLiteral("Ciudad"))->AsString(), QStringLiteral("Morelia"));
    QCOMPARE(stored(QStringLiteral("select Ciudad from Personas where Nombre = 'Luis'")), QStringLiteral("Morelia"));

    // Writing outside edit state is refused.
    QVERIFY(MessageOf<EDatabaseError>([&] { table.FieldByName(QStringLiteral("Ciudad"))->SetAsString(QStringLiteral("x")); })
                .contains(QStringLiteral("not in edit or insert mode")));

    // Append: OnNewRecord fills defaults; the generated key comes back.
    int newRecords = 0;
    // OnNewRecord runs inside Append, before the caller sets any field, so its values act as
    // defaults.
    table.SetOnNewRecord([&](TDataSet *ADataSet) {
        ++newRecords;
        ADataSet->FieldByName(QStringLiteral("Ciudad"))->SetAsString(QStringLiteral("Colima"));
    });
    table.Append();
    QCOMPARE(newRecords, 1);
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    QVERIFY(table.FieldByName(QStringLiteral("id"))->IsNull());
    table.FieldByName(QStringLiteral("Nombre"))->SetAsString(QStringLiteral("Carmen"));
    table.Post();
    // After Post the autoincrement id is read back into the field: 4 fixture rows plus Carmen make
    // it 5, the table's max(id).
    const qint64 id = table.FieldByName(QStringLiteral("id"))->AsLargeInt();
    QCOMPARE(stored(QStringLiteral("select max(id) from Personas")), QString::number(id));
    QCOMPARE(stored(QStringLiteral("select Ciudad from Personas where Nombre = 'Carmen'")), QStringLiteral("Colima"));
    QCOMPARE(table.RecordCount(), 5);

    // A cancelled append writes nothing and leaves the row count as it was.
    table.Append();
    table.FieldByName(QStringLiteral("Nombre"))->SetAsString(QStringLiteral("Fantasma"));
    // A pending append already counts as a model row (6); Cancel removes it (5).
    QCOMPARE(table.rowCount(), 6);
    table.Cancel();
    QCOMPARE(table.rowCount(), 5);
    QCOMPARE(stored(QStringLiteral("select count(*) from Personas where Nombre = 'Fantasma'")), QStringLiteral("0"));

    // Moving while editing posts first.
    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("Edad"))->SetAsInteger(31);
    // Next from dsEdit posts first: row 1 (Ana, by id order) now holds 31.
    table.Next();
    QCOMPARE(stored(QStringLiteral("select Edad from Personas where Nombre = 'Ana'")), QStringLiteral("31"));

    // Delete removes the row in the database.
    QVERIFY(table.Locate(QStringLiteral("Nombre"), QVariant(QStringLiteral("Carmen"))));
    table.Delete();
    QCOMPARE(table.RecordCount(), 4);
    QCOMPARE(stored(QStringLiteral("select count(*) from Personas where Nombre = 'Carmen'")), QStringLiteral("0"));

    // A row deleted meanwhile by someone else: the update says so.
    table.First();
    // The row is deleted through the other connection while the table still shows it.
    check.ExecSQL(QStringLiteral("delete from Personas where Nombre = 'Ana'"));
    table.Edit();
    table.FieldByName(QStringLiteral("Edad"))->SetAsInteger(1);
    // Post finds no row to update and raises an error saying the row is no longer there; Cancel is
    // needed to leave dsEdit.
    QVERIFY(MessageOf<EDatabaseError>([&] { table.Post(); }).contains(QStringLiteral("no longer")));
    table.Cancel();

    // Edit on an empty table appends.
    check.ExecSQL(QStringLiteral("delete from Personas"));
    table.Close();
    table.Open();
    // Edit on an empty dataset switches to dsInsert, as Append would.
    table.Edit();
    QCOMPARE(table.State(), TDataSetState::dsInsert);
    table.Cancel();
}

void TestDataSet::failedPostKeepsEditStateUntilReopen()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDTable table;
    table.SetConnection(&connection);
    table.SetTableName(QStringLiteral("Personas"));
    table.SetIndexFieldNames(QStringLiteral("id"));
    table.Open();
    table.Edit();
    // Clearing Nombre breaks its NOT NULL constraint, so Post fails in the database.
    table.FieldByName(QStringLiteral("Nombre"))->Clear(); // NOT NULL
    QVERIFY(MessageOf<EFDDBEngineException>([&] { table.Post(); }).contains(QStringLiteral("NOT NULL")));
    // After the failed Post the dataset stays in dsEdit with the cleared value; only Close and
    // Open throw it away and reload Ana.
    QCOMPARE(table.State(), TDataSetState::dsEdit);
    QVERIFY(table.FieldByName(QStringLiteral("Nombre"))->IsNull());
    table.Close();
    table.Open();
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    QCOMPARE(table.FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("Ana"));
}

void TestDataSet::queryWritesBackToItsTable()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    // The table and its key come from the statement and the table's primary key.
    query.Open(QStringLiteral("select p.id, p.Nombre, p.Edad from Personas p with (nolock) where Ciudad = :c order by id"));
    // The table name is taken from the statement, past the alias and the hint.
    QCOMPARE(query.UpdateTableName(), QStringLiteral("Personas"));
    query.Close();
    // The parameter is set while the query is closed, and the next Open uses it: Leon gives Luis
    // and ana, Luis first by id.
    query.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("Leon"));
    query.Open();
    QCOMPARE(query.RecordCount(), 2);
    // Edit changes the current row, Luis, so the check below expects 50 for him.
    query.Edit();
    query.FieldByName(QStringLiteral("Edad"))->SetAsInteger(50);
    query.Post();
    query.Append();
    query.FieldByName(QStringLiteral("Nombre"))->SetAsString(QStringLiteral("Nuevo"));
    query.Post();
    // Append sends only Nombre; Ciudad stays Null, and the new id is filled in after Post.
    QVERIFY(!query.FieldByName(QStringLiteral("id"))->IsNull());

    TFDQuery check;
    check.SetConnection(&connection);
    check.Open(QStringLiteral("select Edad from Personas where Nombre = 'Luis'"));
    QCOMPARE(check.Fields(0)->AsInteger(), 50);
    check.Open(QStringLiteral("select count(*) from Personas where Nombre = 'Nuevo' and Ciudad is null"));
    QCOMPARE(check.Fields(0)->AsInteger(), 1);

    // A join has no single table to write to.
    query.Open(QStringLiteral("select a.Nombre from Personas a join Personas b on a.id = b.id"));
    QCOMPARE(query.UpdateTableName(), QString());
    // Edit and field changes are still allowed; only Post fails, and its message names
    // UpdateTableName.
    query.Edit();
    query.Fields(0)->SetAsString(QStringLiteral("x"));
    QVERIFY(MessageOf<EDatabaseError>([&] { query.Post(); }).contains(QStringLiteral("UpdateTableName")));
}

void TestDataSet::transactions()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    // Counts through a new connection, so only committed rows are counted.
    const auto count = [&] {
        TFDConnection other;
        TFDQuery q;
        q.SetConnection(&other);
        q.Open(QStringLiteral("select count(*) from Personas"));
        return q.Fields(0)->AsInteger();
    };

    connection.StartTransaction();
    QVERIFY(connection.InTransaction());
    // Starting a second transaction while one is open raises EDatabaseError.
    QVERIFY(!MessageOf<EDatabaseError>([&] { connection.StartTransaction(); }).startsWith(QLatin1Char('<')));
    query.ExecSQL(QStringLiteral("insert into Personas (Nombre) values ('T1')"));
    connection.Rollback();
    QVERIFY(!connection.InTransaction());
    QCOMPARE(count(), 4);

    connection.StartTransaction();
    query.ExecSQL(QStringLiteral("insert into Personas (Nombre) values ('T2')"));
    // CommitRetaining commits T2 (count 5) and keeps a transaction open, so T3 still needs a
    // Commit (count 6).
    connection.CommitRetaining();
    QVERIFY(connection.InTransaction());
    QCOMPARE(count(), 5);
    query.ExecSQL(QStringLiteral("insert into Personas (Nombre) values ('T3')"));
    connection.Commit();
    QCOMPARE(count(), 6);

    // Closing rolls back what is open.
    connection.StartTransaction();
    query.ExecSQL(QStringLiteral("insert into Personas (Nombre) values ('T4')"));
    // Close rolls back the open transaction, so T4 never counts.
    connection.Close();
    QVERIFY(!connection.InTransaction());
    QCOMPARE(count(), 6);

    // Without a transaction, Commit and Rollback do nothing.
    connection.Commit();
    connection.Rollback();
}

void TestDataSet::writeTransactionHoldsTheWriteLock()
{
    TSqliteFixture fx; // TiempoEspera=1: a blocked writer gives up after a second
    TFDConnection first;
    TFDConnection second;
    TFDQuery read;
    read.SetConnection(&first);

    first.StartWriteTransaction();
    // The hint list is dropped for SQLite (see sqliteRewrite), so the lock the second connection
    // meets comes from StartWriteTransaction on the first.
    read.Open(QStringLiteral("select Edad from Personas with (updlock, holdlock) where Nombre = 'Luis'"));
    const int age = read.Fields(0)->AsInteger();

    // A second read-modify-write cannot start while the first holds the lock.
    QVERIFY(MessageOf<EFDDBEngineException>([&] { second.StartWriteTransaction(); }).contains(QStringLiteral("locked")));
    QVERIFY(!second.InTransaction());

    TFDQuery write;
    write.SetConnection(&first);
    write.SetSQL(QStringLiteral("update Personas set Edad = :e where Nombre = 'Luis'"));
    write.ParamByName(QStringLiteral("e")).SetAsInteger(age + 1);
    write.ExecSQL();
    // Luis's 41 plus one is written and committed, which frees the lock.
    first.Commit();

    second.StartWriteTransaction();
    TFDQuery again;
    again.SetConnection(&second);
    again.Open(QStringLiteral("select Edad from Personas where Nombre = 'Luis'"));
    // The second connection can now start and reads 42.
    QCOMPARE(again.Fields(0)->AsInteger(), 42);
    second.Commit();
}

void TestDataSet::closingTheConnectionClosesItsDatasets()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    // Opening a dataset opens its connection.
    QVERIFY(!connection.Connected());
    query.Open(QStringLiteral("select * from Personas"));
    // Opening a dataset opens its connection, which reports SQLite from config.ini.
    QVERIFY(connection.Connected());
    QCOMPARE(connection.Engine(), TDBEngine::SQLite);
    connection.Close();
    // Closing the connection closes its datasets; a second Close does nothing.
    QVERIFY(!query.Active());
    connection.Close(); // closed: nothing happens

    TFDQuery orphan;
    QCOMPARE(MessageOf<EDatabaseError>([&] { orphan.Open(QStringLiteral("select 1")); }),
             QStringLiteral("No connection assigned"));
}

void TestDataSet::masterDetail()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery master;
    master.SetConnection(&connection);
    master.SetSQL(QStringLiteral("select distinct Ciudad from Personas where Ciudad is not null order by Ciudad"));
    TDataSource source;
    source.SetDataSet(&master);
    TFDQuery detail;
    detail.SetConnection(&connection);
    detail.SetSQL(QStringLiteral("select Nombre from Personas where Ciudad = :ciudad order by Nombre"));
    // Ties the detail's ciudad parameter to the master's Ciudad field; the master's cities are
    // Leon, then Puebla.
    detail.SetMasterSource(&source, QStringLiteral("Ciudad"));

    // The master's AfterScroll handler already sees the detail of the new row.
    QStringList seen;
    // The Active guard skips the scroll that the master's own Open causes, before the detail is
    // open, so only one entry is recorded.
    master.SetAfterScroll([&](TDataSet *) {
        if (detail.Active())
            seen << master.FieldByName(QStringLiteral("Ciudad"))->AsString() + QLatin1Char('=')
                    + Column(detail, QStringLiteral("Nombre")).join(QLatin1Char(','));
    });
    master.Open();
    detail.Open();
    // Leon gives ana then Luis, in nocase order.
    QCOMPARE(Column(detail, QStringLiteral("Nombre")), (QStringList{QStringLiteral("ana"), QStringLiteral("Luis")}));
    master.Next();
    // By the time AfterScroll runs, the detail has already reopened for Puebla.
    QCOMPARE(seen, QStringList{QStringLiteral("Puebla=Ana")});
    QCOMPARE(detail.ParamByName(QStringLiteral("ciudad")).Value().toString(), QStringLiteral("Puebla"));
    master.Close();
    // Closing the master closes the detail.
    QVERIFY(!detail.Active());
}

void TestDataSet::memTableTypedFields_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    QTest::addColumn<QString>("error");

    const int str = int(TFieldType::ftString);
    // These characters all exist in Windows-1252, and 6 characters fit a size of 10.
    QTest::newRow("8-bit text") << str << 10 << QVariant(QStringLiteral("Año €‰")) << QVariant(QStringLiteral("Año €‰")) << QString();
    QTest::newRow("8-bit text at its size") << str << 3 << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc")) << QString();
    QTest::newRow("8-bit text too long") << str << 3 << QVariant(QStringLiteral("abcd")) << QVariant() << QStringLiteral("too long");
    // Ω has no Windows-1252 code, so the value is refused, not replaced.
    QTest::newRow("8-bit text outside Windows-1252") << str << 10 << QVariant(QStringLiteral("Ωmega")) << QVariant() << QStringLiteral("Windows-1252");
    QTest::newRow("8-bit text from a number") << str << 10 << QVariant(12) << QVariant(QStringLiteral("12")) << QString();
    QTest::newRow("wide text") << int(TFieldType::ftWideString) << 0 << QVariant(QStringLiteral("Ωmega")) << QVariant(QStringLiteral("Ωmega")) << QString();
    QTest::newRow("integer from text") << int(TFieldType::ftInteger) << 0 << QVariant(QStringLiteral("42")) << QVariant(42) << QString();
    QTest::newRow("integer from letters") << int(TFieldType::ftInteger) << 0 << QVariant(QStringLiteral("4x")) << QVariant() << QStringLiteral("not a valid integer");
    // 2 to the 40th does not fit a 32-bit integer but fits ftLargeint.
    QTest::newRow("integer out of range") << int(TFieldType::ftInteger) << 0 << QVariant(qint64(1) << 40) << QVariant() << QStringLiteral("not a valid integer");
    QTest::newRow("large integer") << int(TFieldType::ftLargeint) << 0 << QVariant(qint64(1) << 40) << QVariant(qint64(1) << 40) << QString();
    QTest::newRow("Boolean from True") << int(TFieldType::ftBoolean) << 0 << QVariant(QStringLiteral("true")) << QVariant(true) << QString();
    QTest::newRow("Boolean from -1") << int(TFieldType::ftBoolean) << 0 << QVariant(-1) << QVariant(true) << QString();
    QTest::newRow("Boolean from letters") << int(TFieldType::ftBoolean) << 0 << QVariant(QStringLiteral("si")) << QVariant() << QStringLiteral("not a valid boolean");
    QTest::newRow("binary") << int(TFieldType::ftBlob) << 0 << QVariant(QByteArray("\x00\xff\x10", 3)) << QVariant(QByteArray("\x00\xff\x10", 3)) << QString();
    // The error column, not stored, picks the branch; Null passes and stays Null.
    QTest::newRow("Null") << str << 5 << QVariant() << QVariant() << QString();
}

void TestDataSet::memTableTypedFields()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);

    TFDMemTable mem;
    mem.AddFieldDef(QStringLiteral("Campo"), TFieldType(type), size);
    mem.Open();
    mem.Append();
    TField *field = mem.FieldByName(QStringLiteral("Campo"));
    if (error.isEmpty()) {
        field->SetValue(input);
        mem.Post();
        QCOMPARE(field->Value(), stored);
        // The stored type is compared too, so 12 must come back as text and "42" as an integer.
        QCOMPARE(field->Value().typeId(), stored.typeId());
    } else {
        QString message;
        try {
            field->SetValue(input);
        } catch (const Exception &e) {
            message = e.Message();
        }
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(field->IsNull()); // nothing cut or replaced
    }
}

void TestDataSet::memTableLifecycleAndAutoInc()
{
    TFDMemTable mem;
    mem.AddFieldDef(QStringLiteral("id"), TFieldType::ftAutoInc);
    mem.AddFieldDef(QStringLiteral("Descripcion"), TFieldType::ftString, 25);
    mem.AddFieldDef(QStringLiteral("Logo"), TFieldType::ftBlob);
    mem.Open();
    // Field definitions can't be added while the table is open.
    QVERIFY(MessageOf<EDatabaseError>([&] { mem.AddFieldDef(QStringLiteral("x"), TFieldType::ftInteger); })
                .contains(QStringLiteral("open")));
    for (const char *name : {"Uno", "Dos", "Tres"}) {
        mem.Append();
        mem.FieldByName(QStringLiteral("Descripcion"))->SetAsString(QString::fromLatin1(name));
        mem.Post();
    }
    QCOMPARE(mem.RecordCount(), 3);
    // The ftAutoInc field numbers the posted rows 1, 2, 3 and is read-only.
    QCOMPARE(Column(mem, QStringLiteral("id")), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QVERIFY(mem.FieldByName(QStringLiteral("id"))->ReadOnly());
    QVERIFY(mem.Locate(QStringLiteral("Descripcion"), QVariant(QStringLiteral("Dos"))));
    mem.Delete();
    QCOMPARE(Column(mem, QStringLiteral("Descripcion")), (QStringList{QStringLiteral("Uno"), QStringLiteral("Tres")}));
    // Close and open empties it and numbers from 1 again.
    mem.Close();
    mem.Open();
    QVERIFY(mem.IsEmpty());
    mem.Append();
    mem.Post();
    QCOMPARE(mem.FieldByName(QStringLiteral("id"))->AsInteger(), 1);
}

void TestDataSet::memTableIsAnItemModel()
{
    TFDMemTable mem;
    mem.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 5);
    mem.AddFieldDef(QStringLiteral("Activo"), TFieldType::ftBoolean);
    mem.AddFieldDef(QStringLiteral("Total"), TFieldType::ftInteger);
    mem.Open();
    QSignalSpy inserted(&mem, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 2; ++i) {
        mem.Append();
        mem.FieldByName(QStringLiteral("Nombre"))->SetAsString(i == 0 ? QStringLiteral("Ana") : QStringLiteral("Luis"));
        mem.FieldByName(QStringLiteral("Activo"))->SetAsBoolean(i == 0);
        mem.FieldByName(QStringLiteral("Total"))->SetAsInteger(i + 7);
        mem.Post();
    }
    // One rowsInserted for each posted append.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(mem.rowCount(), 2);
    QCOMPARE(mem.columnCount(), 3);
    QCOMPARE(mem.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Activo"));

    // Display text goes through OnGetText, for the painted row, not the current one.
    mem.FieldByName(QStringLiteral("Nombre"))->SetOnGetText([&](TField *AField, QString &AText) {
        AText = QStringLiteral("%1 (%2)").arg(AText).arg(AField->DataSet()->FieldByName(QStringLiteral("Total"))->AsInteger());
    });
    mem.First();
    // Row index 1 is Luis with Total 8, yet RecNo stays 1, so data() does not move the current
    // row.
    QCOMPARE(mem.data(mem.index(1, 0)).toString(), QStringLiteral("Luis (8)"));
    QCOMPARE(mem.RecNo(), 1);
    // A boolean column has a check state, no display text and the checkable flag.
    QCOMPARE(mem.data(mem.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!mem.data(mem.index(0, 1), Qt::DisplayRole).isValid());
    QVERIFY(mem.flags(mem.index(0, 1)) & Qt::ItemIsUserCheckable);
    QVERIFY(mem.flags(mem.index(0, 0)) & Qt::ItemIsEditable);

    // Editing through the model moves to the row, edits and posts.
    QSignalSpy changed(&mem, &QAbstractItemModel::dataChanged);
    QSignalSpy scrolled(&mem, &TDataSet::Scrolled);
    // setData moves to row 2, edits, posts and returns to browse, emitting dataChanged and
    // Scrolled.
    QVERIFY(mem.setData(mem.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(mem.RecNo(), 2);
    QCOMPARE(mem.State(), TDataSetState::dsBrowse);
    QVERIFY(mem.FieldByName(QStringLiteral("Activo"))->AsBoolean());
    QVERIFY(!changed.isEmpty());
    QVERIFY(!scrolled.isEmpty());

    // A value the field refuses: nothing changes and the failure is reported.
    QSignalSpy failed(&mem, &TDataSet::EditFailed);
    // 15 characters are too long for a size of 5: setData returns false, EditFailed carries the
    // message once, and the row keeps Ana.
    QVERIFY(!mem.setData(mem.index(0, 0), QStringLiteral("Demasiado largo")));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("too long")));
    QCOMPARE(mem.State(), TDataSetState::dsBrowse);
    QCOMPARE(mem.data(mem.index(0, 0), TDataSet::FieldValueRole).toString(), QStringLiteral("Ana"));

    // A read-only dataset offers no editing.
    mem.SetReadOnly(true);
    QVERIFY(!(mem.flags(mem.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!mem.setData(mem.index(0, 0), QStringLiteral("X")));
}

void TestDataSet::sqliteRewrite_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("top N") << QStringLiteral("select top 1 Permiso from Usuarios_Permisos where id = :id")
                           << QStringLiteral("select  Permiso from Usuarios_Permisos where id = :id limit 1");
    QTest::newRow("top (N) distinct, order, semicolon")
        << QStringLiteral("SELECT DISTINCT TOP (5) a FROM t ORDER BY a;")
        << QStringLiteral("SELECT DISTINCT  a FROM t ORDER BY a limit 5;");
    QTest::newRow("top in a subquery")
        << QStringLiteral("select x, (select top 1 y from u where u.k = t.k order by y) as z from t")
        << QStringLiteral("select x, (select  y from u where u.k = t.k order by y limit 1) as z from t");
    QTest::newRow("top before a trailing comment") << QStringLiteral("select top 2 a from t -- two\n")
                                                   << QStringLiteral("select  a from t limit 2 -- two\n");
    QTest::newRow("nolock hints") << QStringLiteral("select * from Usuarios u with (nolock) order by Nombre")
                                  << QStringLiteral("select * from Usuarios u  order by Nombre");
    QTest::newRow("hint list, any case") << QStringLiteral("select v from config WITH ( UPDLOCK, holdlock ) where k = 1")
                                         << QStringLiteral("select v from config  where k = 1");
    QTest::newRow("bracketed alias stays") << QStringLiteral("select * from Empresa [with nolock]")
                                           << QStringLiteral("select * from Empresa [with nolock]");
    QTest::newRow("literals and comments stay")
        << QStringLiteral("select 'top 1 with (nolock)' /* select top 3 x */ from t")
        << QStringLiteral("select 'top 1 with (nolock)' /* select top 3 x */ from t");
    // top with nothing after it is a column name, not a clause.
    QTest::newRow("a column named top") << QStringLiteral("select top from t") << QStringLiteral("select top from t");
    QTest::newRow("common table expression") << QStringLiteral("with c as (select 1 as n) select n from c")
                                             << QStringLiteral("with c as (select 1 as n) select n from c");
    QTest::newRow("top with a parameter") << QStringLiteral("select top (:n) a from t")
                                          << QStringLiteral("select  a from t limit :n");
}

void TestDataSet::sqliteRewrite()
{
    QFETCH(QString, tsql);
    QFETCH(QString, sqlite);
    QCOMPARE(SqlDialect::ToSQLite(tsql), sqlite);
}

void TestDataSet::rewrittenStatementsRunOnSqlite()
{
    TSqliteFixture fx;
    TFDConnection connection;
    TFDQuery query;
    query.SetConnection(&connection);
    // Top 1 by age among Leon is Luis (41, against ana's 25); [with nolock] stays as an alias.
    query.SetSQL(QStringLiteral("select top 1 Nombre from Personas [with nolock] where (Ciudad = :c) order by Edad desc"));
    query.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("Leon"));
    query.Open();
    QCOMPARE(query.RecordCount(), 1);
    QCOMPARE(query.Fields(0)->AsString(), QStringLiteral("Luis"));
    query.Open(QStringLiteral("select p.Nombre, (select count(*) from Personas q with (nolock) where q.Ciudad = p.Ciudad) "
                              "as Total from Personas p WITH (NOLOCK) where p.Nombre = 'Ana'"));
    // The subquery counts Puebla's rows: 1.
    QCOMPARE(query.FieldByName(QStringLiteral("Total"))->AsInteger(), 1);
    // Letter case of texts compares as SQL Server's usual collation does.
    query.Open(QStringLiteral("select count(*) from Personas where Nombre = 'ANA'"));
    // Both Ana and ana match, so the count is 2.
    QCOMPARE(query.Fields(0)->AsInteger(), 2);
}

void TestDataSet::parameterExtraction()
{
    QStringList names;
    const QString sql = SqlDialect::ExtractParams(
        QStringLiteral("select ':no', [a:b], \"c:d\" from t -- :no\nwhere x = :id and y::int = :Id /* :no */ and z=:z_1"),
        names);
    // A colon inside quotes, brackets, double quotes or comments, or in a :: cast, is no
    // parameter. Names keep their case and repeat for each use.
    QCOMPARE(names, (QStringList{QStringLiteral("id"), QStringLiteral("Id"), QStringLiteral("z_1")}));
    // Each parameter becomes a ?, in the same order as the names.
    QCOMPARE(sql, QStringLiteral("select ':no', [a:b], \"c:d\" from t -- :no\nwhere x = ? and y::int = ? /* :no */ and z=?"));
}

void TestDataSet::mainTable_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("plain") << QStringLiteral("select * from Usuarios_Permisos where id_usuario = :id") << QStringLiteral("Usuarios_Permisos");
    // The alias and the hint are dropped from the name.
    QTest::newRow("alias and hints") << QStringLiteral("select * from Usuarios u with (nolock) order by Nombre") << QStringLiteral("Usuarios");
    QTest::newRow("subquery in the select list")
        << QStringLiteral("select c.id, ( select count(*) from Usuarios_Permisos p with (nolock) where p.Categoria = c.Categoria) as Total\n"
                          "from Usuarios_Categorias c with (nolock)\norder by c.Categoria  ")
        << QStringLiteral("Usuarios_Categorias");
    // A schema-qualified name is kept whole, brackets included.
    QTest::newRow("schema") << QStringLiteral("select * from dbo.[config]") << QStringLiteral("dbo.[config]");
    // A join, a comma list, or a statement that is not a select has no single table, so the name
    // is empty.
    QTest::newRow("join") << QStringLiteral("select * from a join b on a.x = b.x") << QString();
    QTest::newRow("list") << QStringLiteral("select * from a, b") << QString();
    QTest::newRow("no select") << QStringLiteral("update a set x = 1") << QString();
}

void TestDataSet::mainTable()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QCOMPARE(SqlDialect::MainTable(sql), table);
}

// Runs without a GUI.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
