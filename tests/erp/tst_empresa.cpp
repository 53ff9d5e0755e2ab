// The company record over the demo database, on both engines (SQL Server
// through the TDS stand-in): what each property reads, the composed address,
// the default logo, which row counts, and failures.
#include "DosMotores.h"
#include "ShellSettings.h"

#include "erp/uEmpresa.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/ini/Application.h"

#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// The Empresa columns in the order SetRows binds them as :p0..:p13 and Properties reads them;
// ValuesOf, SetRows and the index 5 (Interior) used in actualizarReloadsEveryField all depend on
// this order.
const char *const Columns[] = {"Razon_Comercial", "Razon_Social", "RFC", "Calle", "Exterior", "Interior", "Colonia",
                               "Municipio", "Estado", "Pais", "Fax", "Telefonos", "Web", "Logo"};
constexpr int ColumnCount = int(std::size(Columns));

// One row of Empresa by column name; a missing column is stored as Null.
using TRowValues = QMap<QString, QString>;

// Builds a row that holds only the seven address columns, so every other column goes in as Null.
// The tests expect Domicilio to be Calle, Exterior and Interior on one line, Colonia on the next,
// then CP, Municipio, Estado and Pais, each part joined by one blank.
TRowValues Address(const char *ACalle, const char *AExterior, const char *AInterior, const char *AColonia,
                   const char *AMunicipio, const char *AEstado, const char *APais)
{
    return {{QStringLiteral("Calle"), QString::fromUtf8(ACalle)},         {QStringLiteral("Exterior"), QString::fromUtf8(AExterior)},
            {QStringLiteral("Interior"), QString::fromUtf8(AInterior)},   {QStringLiteral("Colonia"), QString::fromUtf8(AColonia)},
            {QStringLiteral("Municipio"), QString::fromUtf8(AMunicipio)}, {QStringLiteral("Estado"), QString::fromUtf8(AEstado)},
            {QStringLiteral("Pais"), QString::fromUtf8(APais)}};
}

// Every column its own text, so that a property reading the wrong column shows.
TRowValues Distinct(const QString &APrefix)
{
    // With prefix "x" the Calle column holds "xCalle", so each value names the column it came
    // from.
    TRowValues row;
    for (const char *column : Columns)
        row.insert(QString::fromUtf8(column), APrefix + QString::fromUtf8(column));
    return row;
}

// The properties in the order of Columns.
QStringList Properties(const TERPEmpresa &AEmpresa)
{
    // Logo comes last, so expected.last() in actualizarReloadsEveryField stands for it.
    return {AEmpresa.RazonComercial(), AEmpresa.RazonSocial(), AEmpresa.RFC(),       AEmpresa.Calle(),
            AEmpresa.Exterior(),       AEmpresa.Interior(),    AEmpresa.Colonia(),   AEmpresa.Municipio(),
            AEmpresa.Estado(),         AEmpresa.Pais(),        AEmpresa.Fax(),       AEmpresa.Telefonos(),
            AEmpresa.Web(),            AEmpresa.Logo()};
}

// The expected property list for a row: a column missing from the row yields an empty QString,
// which is what a Null column reads as.
QStringList ValuesOf(const TRowValues &ARow)
{
    QStringList result;
    for (const char *column : Columns)
        result << ARow.value(QString::fromUtf8(column));
    return result;
}

} // namespace

// Test object for one engine: main builds one per engine, and each instance opens its own demo
// database under a fresh settings directory in initTestCase. All slots share that connection and
// rewrite the Empresa table through SetRows.
class TstEmpresa : public QObject
{
    Q_OBJECT

public:
    explicit TstEmpresa(TestSupport::TMotor AMotor)
        : FMotor(AMotor)
    {
    }

private:
    TestSupport::TMotor FMotor;
    // Settings directory that holds the database and the default logo path; it is created first
    // because FBase and DefaultLogo take its Path().
    std::unique_ptr<TestSupport::TShellSettings> FDir;
    std::unique_ptr<TestSupport::TBaseMotor> FBase;
    std::unique_ptr<TFDConnection> FConnection;

    // Runs one statement without parameters on the shared connection, through a query that lives
    // only for this call.
    void Exec(const QString &ASql)
    {
        TFDQuery query;
        query.SetConnection(FConnection.get());
        query.ExecSQL(ASql);
    }

    // Replaces the rows of Empresa, inserted in the order given.
    void SetRows(const QList<TRowValues> &ARows)
    {
        // Clearing first makes each test start from exactly the rows it passes; an empty list
        // leaves the table empty, and actualizarReloadsEveryField relies on that.
        Exec(QStringLiteral("delete from Empresa"));
        QStringList names, params;
        // Builds the column list and the matching placeholders, so Params()[i] is the parameter of
        // Columns[i].
        for (int i = 0; i < ColumnCount; ++i) {
            names << QString::fromUtf8(Columns[i]);
            params << QStringLiteral(":p%1").arg(i);
        }
        // The statement is set once and run once per row, with every parameter rebound each time
        // so no value carries over from the previous row.
        TFDQuery query;
        query.SetConnection(FConnection.get());
        query.SetSQL(QStringLiteral("insert into Empresa (%1) values (%2)")
                         .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        for (const TRowValues &row : ARows) {
            for (int i = 0; i < ColumnCount; ++i) {
                const QString column = QString::fromUtf8(Columns[i]);
                // A column absent from the row goes in as Null: Clear drops the value, and
                // SetDataType gives the Null parameter the wide-string type explicitly.
                if (row.contains(column))
                    query.Params()[i].SetAsString(row.value(column));
                else {
                    query.Params()[i].Clear();
                    query.Params()[i].SetDataType(TFieldType::ftWideString);
                }
            }
            query.ExecSQL();
        }
    }

    // Logo falls back to this path when the column is Null or empty and the config-dir environment
    // variable is set, as the logo rows show.
    QString DefaultLogo() const { return FDir->Path() + QStringLiteral("/logo.jpg"); }

private slots:
    // Order matters: the settings directory exists before the demo database is built in it, and
    // FBase prepares the connection before it is opened. The engine check confirms that the
    // connection reached the engine this instance was built for.
    void initTestCase()
    {
        FDir.reset(new TestSupport::TShellSettings);
        FBase.reset(new TestSupport::TBaseMotor(FMotor, TestSupport::TBaseMotor::Demo, FDir->Path()));
        QVERIFY2(FBase->Error().isEmpty(), qPrintable(FBase->Error()));
        FConnection.reset(new TFDConnection);
        FBase->Preparar(*FConnection);
        FConnection->Open();
        QCOMPARE(FConnection->Engine(), FBase->SqlServer() ? TDBEngine::SqlServer : TDBEngine::SQLite);
    }

    // Releases everything in the reverse order of creation: the connection first, then the
    // database, then the directory that holds it.
    void cleanupTestCase()
    {
        FConnection.reset();
        FBase.reset();
        FDir.reset();
    }

    // First, while the table holds the demo row as built.
    void demoCompany()
    {
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();
        QCOMPARE(empresa.RazonComercial(), QStringLiteral("Corvana Demo"));
        QCOMPARE(empresa.Domicilio(), QStringLiteral("Av. Paseo de la Reforma 123 4B\r\nJuárez\r\n"
                                                     "México Cuauhtémoc Ciudad de México México"));
        // The demo row reads as the default logo under the settings directory.
        QCOMPARE(empresa.Logo(), DefaultLogo());
    }

    // A row with every column filled is in the table, yet the constructor reads nothing: every
    // property stays empty until Actualizar.
    void emptyUntilActualizar()
    {
        SetRows({Distinct(QStringLiteral("x"))});
        TERPEmpresa empresa(FConnection.get());
        QCOMPARE(Properties(empresa), QStringList(ColumnCount, QString()));
        QCOMPARE(empresa.CP(), QString());
        // Even with all parts empty the composition keeps its separators: two blanks on the street
        // line, two line breaks, and three blanks on the last line.
        QCOMPARE(empresa.Domicilio(), QStringLiteral("  \r\n\r\n   "));
        QCOMPARE(empresa.DomicilioLineal(), QStringLiteral("       ")); // one blank per join
    }

    void readsEveryColumn()
    {
        const TRowValues row = Distinct(QStringLiteral("v-"));
        SetRows({row});
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();
        QCOMPARE(Properties(empresa), ValuesOf(row));
        // CP is expected to hold the Pais column's text, here "v-Pais".
        QCOMPARE(empresa.CP(), QStringLiteral("v-Pais"));
    }

    void address_data()
    {
        QTest::addColumn<TRowValues>("row");
        QTest::addColumn<QString>("domicilio");
        QTest::addColumn<QString>("lineal");
        // Trace for this row: Calle A, Exterior B and an empty Interior give "A B "; Colonia gives
        // C; then CP (equal to Pais) F, Municipio D, Estado E and Pais F give "F D E F". The
        // lineal form joins all eight parts with single blanks, so the empty Interior leaves two
        // blanks after B.
        QTest::newRow("no interior number")
            << Address("A", "B", "", "C", "D", "E", "F") << QStringLiteral("A B \r\nC\r\nF D E F")
            << QStringLiteral("A B  C F D E F");
        QTest::newRow("every part empty") << Address("", "", "", "", "", "", "") << QStringLiteral("  \r\n\r\n   ")
                                          << QStringLiteral("       ");
        // An empty map stores every address column as Null, which composes the same as empty text.
        QTest::newRow("every part Null") << TRowValues() << QStringLiteral("  \r\n\r\n   ")
                                         << QStringLiteral("       ");
        QTest::newRow("every part present")
            << Address("Calle 1", "10", "2", "Centro", "Monterrey", "Nuevo León", "México")
            << QStringLiteral("Calle 1 10 2\r\nCentro\r\nMéxico Monterrey Nuevo León México")
            << QStringLiteral("Calle 1 10 2 Centro México Monterrey Nuevo León México");
        // Leading and trailing blanks of each part pass through untouched; the composition trims
        // nothing.
        QTest::newRow("blanks kept") << Address(" A ", "B", "C", " ", "D", "E", "F ")
                                     << QStringLiteral(" A  B C\r\n \r\nF  D E F ")
                                     << QStringLiteral(" A  B C   F  D E F ");
    }

    void address()
    {
        QFETCH(TRowValues, row);
        QFETCH(QString, domicilio);
        QFETCH(QString, lineal);
        // Two non-address columns are filled to show that neither of them leaks into either
        // composed address.
        row.insert(QStringLiteral("Fax"), QStringLiteral("fax"));
        row.insert(QStringLiteral("RFC"), QStringLiteral("rfc"));
        SetRows({row});
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();
        QCOMPARE(empresa.Domicilio(), domicilio);
        QCOMPARE(empresa.DomicilioLineal(), lineal);
        QCOMPARE(empresa.CP(), empresa.Pais());
    }

    void logo_data()
    {
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("settingsDirSet");
        QTest::addColumn<QString>("expected"); // empty: the default
        // Null and empty both fall back to the default; any non-empty stored value, even a single
        // blank, comes back exactly as stored, with no path resolution.
        QTest::newRow("Null") << true << QString() << true << QString();
        QTest::newRow("empty") << false << QString() << true << QString();
        QTest::newRow("a blank is a path") << false << QStringLiteral(" ") << true << QStringLiteral(" ");
        QTest::newRow("Windows path unchanged") << false << QStringLiteral("C:\\Corvana\\Empresa.jpg") << true
                                                << QStringLiteral("C:\\Corvana\\Empresa.jpg");
        QTest::newRow("relative path unchanged") << false << QStringLiteral("logos/empresa.png") << true
                                                 << QStringLiteral("logos/empresa.png");
        // With the config-dir variable removed, the default lies in the executable's directory.
        QTest::newRow("default beside the executable") << true << QString() << false << QString();
    }

    void logo()
    {
        QFETCH(bool, isNull);
        QFETCH(QString, stored);
        QFETCH(bool, settingsDirSet);
        QFETCH(QString, expected);
        TRowValues row = Distinct(QStringLiteral("l-"));
        // Logo is removed so that it goes in as Null unless the row asks for a stored value.
        row.remove(QStringLiteral("Logo"));
        if (!isNull)
            row.insert(QStringLiteral("Logo"), stored);
        SetRows({row});

        const QByteArray configDir = qgetenv("CORVANA_CONFIG_DIR");
        // The guard puts the variable back on every exit, including a failing QCOMPARE that
        // returns early, so later slots still see the settings directory.
        const auto restore = qScopeGuard([&configDir] { qputenv("CORVANA_CONFIG_DIR", configDir); });
        if (!settingsDirSet)
            qunsetenv("CORVANA_CONFIG_DIR");
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();

        if (expected.isEmpty())
            expected = (settingsDirSet ? FDir->Path() + QLatin1Char('/') : Application::ExeDir()) + QStringLiteral("logo.jpg");
        QCOMPARE(empresa.Logo(), expected);
        // Web is checked as well, so that the Logo fallback is seen to leave the other columns
        // alone.
        QCOMPARE(empresa.Web(), QStringLiteral("l-Web"));
    }

    void firstRowCounts()
    {
        // Three rows with distinct prefixes; only the first one inserted, prefix "1-", is expected
        // in every property.
        SetRows({Distinct(QStringLiteral("1-")), Distinct(QStringLiteral("2-")), Distinct(QStringLiteral("3-"))});
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();
        QCOMPARE(Properties(empresa), ValuesOf(Distinct(QStringLiteral("1-"))));
    }

    void actualizarReloadsEveryField()
    {
        SetRows({Distinct(QStringLiteral("old-"))});
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();

        TRowValues changed = Distinct(QStringLiteral("new-"));
        changed.remove(QStringLiteral("Interior")); // Null replaces the old text too
        SetRows({changed});
        empresa.Actualizar();
        QStringList expected = ValuesOf(Distinct(QStringLiteral("new-")));
        // Index 5 is Interior in the Columns order.
        expected[5] = QString();
        QCOMPARE(Properties(empresa), expected);

        // With no row at all every property is cleared except Logo, which falls back to the
        // default path.
        SetRows({});
        empresa.Actualizar();
        expected = QStringList(ColumnCount, QString());
        expected.last() = DefaultLogo();
        QCOMPARE(Properties(empresa), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<int>("columnsRead"); // columns loaded before the error
        QTest::newRow("no table") << QStringLiteral("drop table Empresa") << QStringLiteral("EFDDBEngineException") << 0;
        QTest::newRow("first column missing")
            << QStringLiteral("alter table Empresa rename column Razon_Comercial to Nombre")
            << QStringLiteral("EDatabaseError") << 0;
        // Estado is Columns[8], so the eight columns before it take the new row's values before
        // the read of Estado fails; the rest keep their old values.
        QTest::newRow("a column in the middle missing")
            << QStringLiteral("alter table Empresa rename column Estado to Provincia") << QStringLiteral("EDatabaseError")
            << 8;
        // An empty change means the read goes through an object built with a null connection, and
        // the table is left unaltered.
        QTest::newRow("no connection") << QString() << QStringLiteral("EDatabaseError") << 0;
    }

    void failures()
    {
        QFETCH(QString, change);
        QFETCH(QString, errorClass);
        QFETCH(int, columnsRead);
        // The object first holds the old- row and the table then gets the new- row, so the
        // properties show how far the failing Actualizar got: new values for the columns it read,
        // old ones for the rest.
        SetRows({Distinct(QStringLiteral("old-"))});
        TERPEmpresa empresa(FConnection.get());
        empresa.Actualizar();
        SetRows({Distinct(QStringLiteral("new-"))});

        // Renames are skipped on SQL Server before the transaction starts, so no transaction is
        // left open.
        if (FBase->SqlServer() && change.contains(QLatin1String("rename column")))
            QSKIP("the TDS stand-in serves no column renames");
        FConnection->StartTransaction(); // the change is rolled back below
        if (!change.isEmpty())
            Exec(change);
        TERPEmpresa noConnection(nullptr);
        // Both objects stay alive to the end, so their properties can be checked after the
        // exception.
        TERPEmpresa &target = change.isEmpty() ? noConnection : empresa;
        QString raised;
        try {
            target.Actualizar();
        } catch (const Exception &e) {
            // Only the class name is compared, so a subclass raised in place of the expected class
            // does not match.
            raised = e.ClassName();
        }
        // Rollback comes before the QCOMPARE, which returns early on failure, so the table and its
        // columns are restored for the next rows either way.
        FConnection->Rollback();
        QCOMPARE(raised, errorClass);

        if (change.isEmpty()) {
            QCOMPARE(Properties(noConnection), QStringList(ColumnCount, QString()));
            return;
        }
        QStringList expected = ValuesOf(Distinct(QStringLiteral("old-")));
        const QStringList fresh = ValuesOf(Distinct(QStringLiteral("new-")));
        // The columns read before the error take the new values, for example the first 8 in the
        // Estado row.
        for (int i = 0; i < columnsRead; ++i)
            expected[i] = fresh[i];
        QCOMPARE(Properties(empresa), expected);
    }
};

// Runs the whole slot set once for each engine, each time with a fresh TstEmpresa from the
// factory; the QCoreApplication exists before any test object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return TestSupport::EnCadaMotor(argc, argv,
                                    [](TestSupport::TMotor AMotor) { return std::make_unique<TstEmpresa>(AMotor); });
}
#include "tst_empresa.moc"
