// The demo database built by scripts/make-demo-db: every table and column
// the system names, a row for every setting, the demo users, and the
// system's own statements running on it through the data layer. The SQL
// Server files are compared with the SQLite ones.
#include "ShellSettings.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using TColumns = QMap<QString, QStringList>;

// Each table the system uses, with its columns in the order the schemas declare them. QMap sorts
// the keys case-sensitively, so "config" comes after the capitalised names; the key list compared
// in sqlServerFilesMatch is in that order.
TColumns ExpectedTables()
{
    return {
        {QStringLiteral("config"), {QStringLiteral("id_config"), QStringLiteral("Categoria"), QStringLiteral("Clave"), QStringLiteral("Valor")}},
        {QStringLiteral("Bitacora"),
         {QStringLiteral("id_bitacora"), QStringLiteral("id_usuario"), QStringLiteral("Fecha"), QStringLiteral("Origen"),
          QStringLiteral("Accion"), QStringLiteral("Error")}},
        {QStringLiteral("Usuarios"),
         {QStringLiteral("id_usuario"), QStringLiteral("Usuario"), QStringLiteral("Clave"), QStringLiteral("Nombre"),
          QStringLiteral("Acceso"), QStringLiteral("Administrador"), QStringLiteral("id_oficina"), QStringLiteral("Vendedor"),
          QStringLiteral("MostrarNotificaciones"), QStringLiteral("Ver_TodosMensajes"),
          QStringLiteral("Editar_Pedidos_Autorizados"), QStringLiteral("EMail"), QStringLiteral("Iniciales"),
          QStringLiteral("Celular")}},
        {QStringLiteral("Usuarios_Permisos"),
         {QStringLiteral("id_usuariopermiso"), QStringLiteral("id_usuario"), QStringLiteral("Categoria"), QStringLiteral("Opcion"),
          QStringLiteral("Permiso")}},
        {QStringLiteral("Usuarios_Categorias"), {QStringLiteral("id_usuariocategoria"), QStringLiteral("Categoria")}},
        {QStringLiteral("Usuarios_TiposPermisos"), {QStringLiteral("Categoria"), QStringLiteral("Permiso")}},
        {QStringLiteral("Oficinas"), {QStringLiteral("id_oficina"), QStringLiteral("Oficina")}},
        {QStringLiteral("Empresa"),
         {QStringLiteral("Razon_Comercial"), QStringLiteral("Razon_Social"), QStringLiteral("RFC"), QStringLiteral("Calle"),
          QStringLiteral("Exterior"), QStringLiteral("Interior"), QStringLiteral("Colonia"), QStringLiteral("Municipio"),
          QStringLiteral("Estado"), QStringLiteral("Pais"), QStringLiteral("Fax"), QStringLiteral("Telefonos"),
          QStringLiteral("Web"), QStringLiteral("Logo")}},
    };
}

// Category and key of every stored setting of the ERP settings model.
QSet<QPair<QString, QString>> ExpectedSettings()
{
    // Duplicated pairs would collapse in the returned set, so the size checked by the tests is the
    // number of distinct category and key pairs.
    const char *const pairs[][2] = {
        {"General", "Mostrar Stock u Outlet"}, {"General", "Porcentaje IVA"}, {"General", "Ruta Server"},
        {"Clientes", "Tipo Cliente id"}, {"Clientes", "Status Default"}, {"Clientes", "Ruta de Documentos"},
        {"Clientes", "Codigo"}, {"Proveedores", "Status Default"}, {"Proveedores", "Codigo"},
        {"Compras", "Identificador Requisicion"}, {"Compras", "Identificador Requisicion Autorizada"},
        {"Compras", "Identificador Orden Compra"}, {"Compras", "Identificador Orden Cerrada"},
        {"Compras", "Identificador Cancelada"}, {"Compras", "Folio Req"}, {"Compras", "Folio OC"},
        {"Compras", "Unidad de medida default"}, {"Compras", "Autorizar Req a OC"},
        {"Compras", "Modificar Requisiciones Existentes"}, {"Compras", "Modificar O. C. Existentes"},
        {"Pedidos", "Folio"}, {"Pedidos", "Folio Entregas"}, {"Pedidos", "Elemento Default"},
        {"Produccion", "Folio"}, {"Produccion", "Ruta de Documentos"}, {"Plantillas", "Ruta de Plantillas Documentos"},
        {"Produccion", "Ganancia Partida Default"}, {"Materia Prima", "Ruta de Documentos"},
        {"Reportes", "Ruta de Reportes"},
        {"Almacen MP", "Movimiento Almacen Entradas"}, {"Almacen MP", "Movimiento Almacen Salidas"},
        {"Almacen MP", "Permitir Salidas Negativo"},
        {"Almacen PT", "Movimiento Almacen Entradas"}, {"Almacen PT", "Movimiento Almacen Salidas"},
        {"Almacen PT", "Permitir Salidas Negativo"},
        {"Cuentas bancarias", "Movimiento Abono"}, {"Cuentas bancarias", "Movimiento Cargo"},
        {"Cuentas bancarias", "Permitir Saldo Negativo"}, {"Cuentas bancarias", "Pago de cliente por proyecto"},
        {"Cuentas bancarias", "Pago a orden de compra a proveedor"}, {"Cuentas bancarias", "Movimiento Deposito Viatico"},
        {"Viaticos", "Folio"}, {"Servicios", "Folio"}, {"Servicios", "Ruta Imagenes"},
        {"Servicios", "Version Movil 32"}, {"Servicios", "Version Movil 64"}, {"CxC", "Ruta Facturas"},
        {"Salidas Internas", "Folio"},
    };
    // A set, so the comparisons below ignore order and count each pair once.
    QSet<QPair<QString, QString>> result;
    for (const auto &pair : pairs)
        result.insert({QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1])});
    return result;
}

// Returns an empty string when the file cannot be opened, so a missing file parses to no tables
// and no settings and fails the comparisons instead of aborting.
QString ReadText(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Tables and their columns as a schema file declares them (first word of
// each line inside CREATE TABLE, constraints aside).
TColumns DeclaredTables(const QString &ASchema)
{
    TColumns result;
    // Matches each CREATE TABLE with an optional dbo. prefix, so both dialects yield the same
    // table names. The lazy body stops at the first line that is only ");", and
    // DotMatchesEverything lets it span lines. For example, "CREATE TABLE dbo.Oficinas (\n
    // id_oficina INT,\n  Oficina TEXT\n);" gives Oficinas with columns id_oficina and Oficina.
    static const QRegularExpression table(QStringLiteral("CREATE TABLE (?:dbo\\.)?(\\w+) \\((.*?)\\n\\);"),
                                          QRegularExpression::DotMatchesEverythingOption);
    auto it = table.globalMatch(ASchema);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QStringList columns;
        // Splits the body per line and drops empty lines, so each column definition is expected on
        // its own line.
        const QStringList lines = m.captured(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // Takes the first space-separated word after trimming, so "  id_config INTEGER PRIMARY
            // KEY," gives "id_config".
            const QString word = line.trimmed().section(QLatin1Char(' '), 0, 0);
            // Skips SQL comment lines and table-level CONSTRAINT clauses in any letter case, so
            // only column names are kept.
            if (!word.isEmpty() && !word.startsWith(QStringLiteral("--")) && word.compare(QStringLiteral("CONSTRAINT"), Qt::CaseInsensitive) != 0)
                columns << word;
        }
        // A table declared twice keeps only its last declaration, because insert replaces the
        // earlier entry.
        result.insert(m.captured(1), columns);
    }
    return result;
}

QSet<QPair<QString, QString>> SettingsInserted(const QString &ADemo)
{
    QSet<QPair<QString, QString>> result;
    // Only single-line inserts with exactly this column list and spacing are counted. N? accepts
    // SQL Server Unicode literals. Quoted values cannot contain an apostrophe. Valor must be
    // present but is not captured.
    static const QRegularExpression row(QStringLiteral("INSERT INTO (?:dbo\\.)?config \\(Categoria, Clave, Valor\\) "
                                                       "VALUES \\(N?'([^']*)', N?'([^']*)', N?'[^']*'\\);"));
    auto it = row.globalMatch(ADemo);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Category and key only; a duplicated insert adds nothing to the set.
        result.insert({m.captured(1), m.captured(2)});
    }
    return result;
}

// Lower-case hex of the MD5 of the UTF-8 bytes, the form the login statement compares against
// Clave.
QString Md5(const QString &APassword)
{
    return QString::fromLatin1(QCryptographicHash::hash(APassword.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

// QtTest runs the slots in declaration order after initTestCase. theSystemsStatementsRun writes to
// Usuarios and config, so the earlier slots see the demo data as built. sqlServerFilesMatch reads
// only files.
class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTableAndColumn();
    void aRowForEverySetting();
    void demoUsersAndPermissions();
    void theSystemsStatementsRun();
    void sqlServerFilesMatch();

private:
    // Owned for the whole run so the settings it sets up stay in place for every slot.
    std::unique_ptr<TestSupport::TShellSettings> FDir;
    // One connection shared by every slot; each query and table attaches to it.
    std::unique_ptr<TFDConnection> FConnection;
};

// The connection is created only after UseSQLite has returned an empty string, which the test
// treats as success. Its engine is then checked, so every later slot runs on SQLite.
void TestDemoDatabase::initTestCase()
{
    FDir.reset(new TestSupport::TShellSettings);
    QCOMPARE(FDir->UseSQLite(), QString());
    FConnection.reset(new TFDConnection);
    FConnection->Open();
    QCOMPARE(FConnection->Engine(), TDBEngine::SQLite);
}

void TestDemoDatabase::everyTableAndColumn()
{
    const TColumns expected = ExpectedTables();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        TFDQuery query;
        query.SetConnection(FConnection.get());
        // "where 1 = 0" returns no rows, but the result still describes every field, so columns
        // are checked without reading data.
        query.Open(QStringLiteral("select * from %1 where 1 = 0").arg(it.key()));
        for (const QString &column : it.value()) {
            const TField *field = query.FindField(column);
            // Comparing FieldName as well rejects a field found under a different spelling, such
            // as "email" for "EMail".
            QVERIFY2(field && field->FieldName() == column, qPrintable(it.key() + QLatin1Char('.') + column));
        }
    }
}

void TestDemoDatabase::aRowForEverySetting()
{
    TFDQuery query;
    query.SetConnection(FConnection.get());
    // Each stored pair must be unique and have a non-empty Valor. After that, every expected pair
    // must be present. With no duplicates and all expected pairs found, equal sizes mean no extra
    // rows exist.
    query.Open(QStringLiteral("select Categoria, Clave, Valor from config order by id_config"));
    QSet<QPair<QString, QString>> stored;
    while (!query.Eof()) {
        const QPair<QString, QString> key{query.Fields(0)->AsString(), query.Fields(1)->AsString()};
        QVERIFY2(!stored.contains(key), qPrintable(key.first + QStringLiteral(": ") + key.second));
        QVERIFY2(!query.Fields(2)->AsString().isEmpty(), qPrintable(key.first + QStringLiteral(": ") + key.second));
        stored.insert(key);
        query.Next();
    }
    const QSet<QPair<QString, QString>> expected = ExpectedSettings();
    for (const auto &key : expected)
        QVERIFY2(stored.contains(key), qPrintable(QStringLiteral("missing ") + key.first + QStringLiteral(": ") + key.second));
    QCOMPARE(stored.size(), expected.size());
}

void TestDemoDatabase::demoUsersAndPermissions()
{
    TFDQuery query;
    query.SetConnection(FConnection.get());
    // Login as the system does it: user and MD5 digest as parameters.
    query.SetSQL(QStringLiteral("select id_usuario, Acceso from Usuarios [with nolock] where (Usuario = :usuario) and (Clave = :Clave)"));
    // The "baja" user must still be found exactly once; only its Acceso flag is false.
    const struct
    {
        const char *User, *Password;
        bool Access;
    } logins[] = {{"admin", "admin123", true}, {"vendedor", "ventas123", true}, {"baja", "baja123", false}};
    for (const auto &login : logins) {
        query.Close(); // Open on an open query keeps its rows
        // Parameters by position: 0 is :usuario and 1 is :Clave, in the order they appear in the
        // statement.
        query.Params()[0].SetAsString(QString::fromUtf8(login.User));
        query.Params()[1].SetAsString(Md5(QString::fromUtf8(login.Password)));
        query.Open();
        // Exactly one row per user and password pair; the user name is the failure message.
        QVERIFY2(query.RecordCount() == 1, login.User);
        QCOMPARE(query.FieldByName(QStringLiteral("Acceso"))->AsBoolean(), login.Access);
    }
    // Case-blind as on SQL Server: an upper-case digest matches too.
    query.Close();
    // Both the user name and the digest are upper-cased, so both comparisons must ignore case for
    // the row to be found.
    query.Params()[0].SetAsString(QStringLiteral("ADMIN"));
    query.Params()[1].SetAsString(Md5(QStringLiteral("admin123")).toUpper());
    query.Open();
    QCOMPARE(query.RecordCount(), 1);

    // Exactly one user is both administrator and allowed to log in.
    query.Open(QStringLiteral("select count(*) from Usuarios where Administrador = 1 and Acceso = 1"));
    QCOMPARE(query.Fields(0)->AsInteger(), 1);
    query.Open(QStringLiteral("select count(*) from Oficinas"));
    QCOMPARE(query.Fields(0)->AsInteger(), 2);
    query.Open(QStringLiteral("select count(*) from Empresa"));
    QCOMPARE(query.Fields(0)->AsInteger(), 1);
    // Generic permission types are those with a null or empty category.
    query.Open(QStringLiteral("select count(*) from Usuarios_TiposPermisos where Categoria is null or Categoria = ''"));
    QVERIFY(query.Fields(0)->AsInteger() > 0);
    // These joins show that the category names used by permission types and by user permissions
    // match rows in Usuarios_Categorias.
    query.Open(QStringLiteral("select count(*) from Usuarios_TiposPermisos t join Usuarios_Categorias c on c.Categoria = t.Categoria"));
    QVERIFY(query.Fields(0)->AsInteger() > 0);
    query.Open(QStringLiteral("select count(*) from Usuarios_Permisos p join Usuarios_Categorias c on c.Categoria = p.Categoria"));
    QVERIFY(query.Fields(0)->AsInteger() > 0);
}

void TestDemoDatabase::theSystemsStatementsRun()
{
    TFDQuery query;
    query.SetConnection(FConnection.get());

    // Category permission, with "top 1" and the bracketed alias.
    query.SetSQL(QStringLiteral("select top 1 Permiso from Usuarios_Permisos [with nolock] where ( (id_usuario = :id) and "
                                "( (Categoria = :Categoria) and (Opcion = :Opcion) ) )"));
    // Positional parameters in statement order: :id, :Categoria, :Opcion. User 2 must hold
    // "Consultar" on "Pedidos", stored as the text "True".
    query.Params()[0].SetAsInteger(2);
    query.Params()[1].SetAsString(QStringLiteral("Pedidos"));
    query.Params()[2].SetAsString(QStringLiteral("Consultar"));
    query.Open();
    QCOMPARE(query.FieldByName(QStringLiteral("Permiso"))->AsString(), QStringLiteral("True"));

    // Column permission: a delimited column name.
    query.SetSQL(QStringLiteral("select top 1 [Vendedor] from Usuarios [with nolock] where id_usuario = :id"));
    // SetSQL replaced the parameter list, so :id is set again by name.
    query.ParamByName(QStringLiteral("id")).SetAsInteger(2);
    query.Open();
    QVERIFY(query.FieldByName(QStringLiteral("Vendedor"))->AsBoolean());

    // Categories with their counts for one user.
    query.SetSQL(QStringLiteral("select c.id_usuariocategoria, c.Categoria, \n"
                                "  ( select count(*) from Usuarios_Permisos p with (nolock) where p.Categoria = c.Categoria and id_usuario = :id_usuario) as Total\n"
                                "from Usuarios_Categorias c with (nolock)\n"
                                "order by c.Categoria  "));
    // Found under an upper-case name, so parameter lookup ignores case.
    query.ParamByName(QStringLiteral("ID_USUARIO")).SetAsInteger(2);
    query.Open();
    // Locate makes the Pedidos row current, so Total is read from that row; user 2 has three
    // Pedidos permissions.
    QVERIFY(query.Locate(QStringLiteral("Categoria"), QVariant(QStringLiteral("Pedidos"))));
    QCOMPARE(query.FieldByName(QStringLiteral("Total"))->AsInteger(), 3);

    // Permission types of one category, the generic ones first.
    query.SetSQL(QStringLiteral("select * from Usuarios_TiposPermisos with (nolock) where ( (Categoria is null) or "
                                "(Categoria = '') ) or (Categoria = :Categoria) order by Categoria"));
    query.ParamByName(QStringLiteral("CATEGORIA")).SetAsString(QStringLiteral("Pedidos"));
    query.Open();
    // Ascending order puts null and empty categories before "Pedidos", so the first row is generic
    // and the last row belongs to Pedidos.
    QVERIFY(query.RecordCount() > 3);
    QVERIFY(query.FieldByName(QStringLiteral("Categoria"))->AsString().isEmpty());
    query.Last();
    QCOMPARE(query.FieldByName(QStringLiteral("Categoria"))->AsString(), QStringLiteral("Pedidos"));

    // The ERP user's load and its two setters (1/0 into Boolean columns).
    query.SetSQL(QStringLiteral("update Usuarios set MostrarNotificaciones = :mostrar where (id_usuario = :id)"));
    // A short 0 written into a Boolean column must read back as false below.
    query.ParamByName(QStringLiteral("mostrar")).SetValue(QVariant::fromValue<short>(0));
    query.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    // ExecSQL returns the number of affected rows, exactly one for user 1.
    QCOMPARE(query.ExecSQL(), 1);
    query.SetSQL(QStringLiteral("select id_oficina, Vendedor, EMail, MostrarNotificaciones, Ver_TodosMensajes, "
                                "Editar_Pedidos_Autorizados from Usuarios where (id_usuario = :id)"));
    // :id is not set after this SetSQL; the test relies on the value 1 from the update still
    // applying.
    query.Open();
    QVERIFY(!query.FieldByName(QStringLiteral("MostrarNotificaciones"))->AsBoolean());
    QVERIFY(query.FieldByName(QStringLiteral("Ver_TodosMensajes"))->AsBoolean());
    const int office = query.FieldByName(QStringLiteral("id_oficina"))->AsInteger();
    query.SetSQL(QStringLiteral("select Oficina from Oficinas where (id_oficina = :id)"));
    query.ParamByName(QStringLiteral("id")).SetAsInteger(office);
    query.Open();
    QCOMPARE(query.FieldByName(QStringLiteral("Oficina"))->AsString(), QStringLiteral("Matriz"));

    // Company record: every column as text, Logo Null.
    query.Open(QStringLiteral("select * from Empresa [with nolock]"));
    // Non-ASCII text must come back intact.
    QCOMPARE(query.FieldByName(QStringLiteral("Municipio"))->AsString(), QStringLiteral("Cuauhtémoc"));
    QVERIFY(query.FieldByName(QStringLiteral("Logo"))->IsNull());

    // The audit log query and its table.
    query.Open(QStringLiteral("select * from Bitacora WITH (NOLOCK)"));
    // The demo starts with an empty audit log, so this slot only checks that the table and the
    // query exist.
    QVERIFY(query.IsEmpty());

    // The settings table as the store uses it: ordered, located, written back by id_config.
    TFDTable config;
    config.SetConnection(FConnection.get());
    config.SetTableName(QStringLiteral("config"));
    // Ordering and writing back both use id_config, the column Post needs to find the edited row.
    config.SetIndexFieldNames(QStringLiteral("id_config"));
    config.SetKeyFields(QStringLiteral("id_config"));
    config.Open();
    // Several fields are given as one string separated by ';', with one value per field in the
    // list.
    QVERIFY(config.Locate(QStringLiteral("Categoria;Clave"), {QStringLiteral("Pedidos"), QStringLiteral("Folio")}));
    config.Edit();
    config.FieldByName(QStringLiteral("Valor"))->SetAsString(QStringLiteral("41"));
    config.Post();
    // A separate query proves the edit reached the table, not just the table's buffer.
    query.Open(QStringLiteral("select Valor from config where Categoria = 'Pedidos' and Clave = 'Folio'"));
    QCOMPARE(query.Fields(0)->AsString(), QStringLiteral("41"));
}

void TestDemoDatabase::sqlServerFilesMatch()
{
    const QString root = TestSupport::SourceDir() + QStringLiteral("/sql/");
    const TColumns sqlite = DeclaredTables(ReadText(root + QStringLiteral("sqlite/schema.sql")));
    const TColumns sqlServer = DeclaredTables(ReadText(root + QStringLiteral("sqlserver/schema.sql")));
    // Only the table names are checked against the expected list here. The whole map, column order
    // included, must then be identical between the two dialects.
    QCOMPARE(sqlite.keys(), ExpectedTables().keys());
    QCOMPARE(sqlServer, sqlite);
    // An exact text search, so the index must be declared with this spacing and column order; %1
    // is the schema prefix, "dbo." or nothing.
    const QString index =
        QStringLiteral("CREATE INDEX IX_config_Categoria_Clave ON %1config (Categoria, Clave, id_config);");
    QVERIFY(ReadText(root + QStringLiteral("sqlserver/schema.sql")).contains(index.arg(QStringLiteral("dbo."))));
    QVERIFY(ReadText(root + QStringLiteral("sqlite/schema.sql")).contains(index.arg(QString())));
    // Both demo scripts must insert exactly the expected settings. Duplicated inserts would not
    // show, since sets are compared.
    QCOMPARE(SettingsInserted(ReadText(root + QStringLiteral("sqlserver/demo.sql"))), ExpectedSettings());
    QCOMPARE(SettingsInserted(ReadText(root + QStringLiteral("sqlite/demo.sql"))), ExpectedSettings());
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDemoDatabase)
#include "tst_demodatabase.moc"
