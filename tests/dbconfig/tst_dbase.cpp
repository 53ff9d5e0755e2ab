// The base and the configurator data modules on real settings folders: the
// localisation file, the built-in password setting, opening and closing the
// database (SQLite demo; SQL Server failures through the real FreeTDS against
// stand-ins on loopback, each failure explained first), lending the
// connection, the table of databases and the notifications' contents.
#include "DosMotores.h"
#include "RecordingPresenter.h"
#include "ShellSettings.h"
#include "TdsStandIns.h"

#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "dbconfig/dDBConfig.h"
#include "erp/uGral.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDMemTable.h"
#include "platform/data/FDQuery.h"
#include "platform/data/FDTable.h"
#include "platform/desktop/Notifications.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "platform/ini/Localizer.h"
#include "shell/AppStart.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {


// Exercises the base data module TdmBase and the configurator module TdmDBConfig on settings
// folders built by TShellSettings, with a RecordingPresenter capturing each box so a test can
// count and read them. Every slot makes its own settings folder and module, so no state carries
// from one slot to the next. The connection tests fill a TXeltaDatosBase through Record, hand it
// to AbrirDB and check the parameters, row counts and the single error box. The rest check the
// table of databases loaded from bases.ini and the notification objects and boxes.
const QString CTitle = S("Configurar Conexión a Base de datos");
// The password every Record gets; failure tests check it never appears in a box text, so it must
// stay distinct from every server, database and diagnosis string used here.
const QString CPassword = S("Clave-Secreta-77");

// Builds a connection record bound to the module's Config, with the defaults Corvana and sa that
// the failure diagnoses quote; the caller owns it and must keep it alive while AbrirDB uses it,
// which a .get() on the temporary within one expression does.
std::unique_ptr<TXeltaDatosBase> Record(TdmBase &ADm, const QString &AServidor, const QString &ABase = S("Corvana"),
                                        const QString &AUsuario = S("sa"))
{
    auto datos = std::make_unique<TXeltaDatosBase>(ADm.Config());
    datos->SetServidor(AServidor);
    datos->SetBase(ABase);
    datos->SetUsuario(AUsuario);
    datos->SetClave(CPassword);
    return datos;
}

// Runs a single-value query and returns its first column as an integer, e.g. 0 for a count over no
// rows; the query is a local, so it is gone before the caller closes the connection.
int CountRows(TFDConnection *AConnection, const QString &ASql)
{
    TFDQuery query;
    query.SetConnection(AConnection);
    query.SetSQL(ASql);
    query.Open();
    return query.Fields(0)->AsInteger();
}

} // namespace

// Each slot creates its TShellSettings before any module, so the settings folder is in place when
// TdmBase or TdmDBConfig is built.
class TestDBase : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any slot; CTitle given here is the caption every error box is later
    // compared with, and CreateXeltaMsg is paired with FreeXeltaMsg in cleanupTestCase.
    void initTestCase()
    {
        InitApplication(*qApp, CTitle);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    // The settings folder's cxsp.ini, else the copy beside the executable
    // (the test programs have one, as the program has); without either, the
    // error box (tst_fdbconfig starts the program where neither exists).
    void localisationFile()
    {
        TShellSettings settings;
        RecordingPresenter boxes;
        {
            // Scoped so this first module, which can find only the copy beside the executable, is
            // destroyed before cxsp.ini is copied into the settings folder.
            TdmBase dm;
            QVERIFY(boxes.Boxes().isEmpty());
            QVERIFY(dm.locMain->Active());
            QCOMPARE(dm.locMain->FileName(), Application::ExeDir() + S("cxsp.ini"));
            QVERIFY(dm.Config());
            QVERIFY(dm.DatosBase());
        }
        // The copied file gets a translation under section 2058, so the translate check below can
        // tell that the localiser loaded this file and not the one beside the executable.
        settings.CopyCxsp();
        TIniFile(settings.FilePath(S("cxsp.ini"))).WriteString(S("2058"), S("Append record"), S("Añadir registro"));
        TdmBase dm;
        QVERIFY(boxes.Boxes().isEmpty());
        QVERIFY(dm.locMain->Active());
        QCOMPARE(dm.locMain->FileName(), settings.FilePath(S("cxsp.ini")));
        QCOMPARE(dm.locMain->Locale(), 2058);
        QCOMPARE(QCoreApplication::translate("TDBNavigator", "Append record"), S("Añadir registro"));
    }

    void componentsAsTheFormHasThem()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        // No connection is opened: the checks read only the parameters, datasets and styles the
        // module holds once built.
        TdmBase dm;
        QVERIFY(!dm.fdcMain->Connected());
        QCOMPARE(dm.fdcMain->Params().DriverID(), S("MSSQL"));
        QCOMPARE(dm.fdcMain->Params().Database(), S("Corvana"));
        QCOMPARE(dm.fdcMain->Params().User_Name(), S("sa"));
        QCOMPARE(dm.fdcMain->Params().Value(S("Encrypt")), S("No"));
        QCOMPARE(dm.fdtConfig->TableName(), S("config"));
        QCOMPARE(dm.fdtConfig->IndexFieldNames(), S("id_config"));
        QCOMPARE(dm.fdtConfig->Connection(), dm.fdcMain);
        QCOMPARE(dm.Config()->Dataset(), dm.fdtConfig);
        QCOMPARE(dm.fdqBitacora->SQL(), S("select * from Bitacora WITH (NOLOCK)"));
        QCOMPARE(dm.fdqBitacora->Connection(), dm.fdcMain);
        QCOMPARE(dm.DatosBase()->Servidor(), QString()); // created empty, not loaded

        // The style repository holds exactly six styles; adding a style to the module makes this
        // count fail.
        const QList<TcxStyle *> styles = dm.strMain->findChildren<TcxStyle *>();
        QCOMPARE(styles.size(), 6);
        QCOMPARE(dm.styNegritas->Font.pixelSize(), 13);
        QCOMPARE(dm.styNegritas->Color, QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(dm.styFondoAzulContenido->Color, QColor(0xEF, 0xF6, 0xFB));
        QCOMPARE(dm.styFondoAzulHeaders->Color, QColor(0x80, 0xB6, 0xDA));
        QCOMPARE(dm.styFondoVerdeContenido->Color, QColor(0xEE, 0xFB, 0xF9));
        QCOMPARE(dm.styFondoVerdeHeaders->Color, QColor(0x1A, 0xBC, 0x9C));
        QCOMPARE(dm.styReadOnly->TextColor, QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(dm.styReadOnly->Font.pixelSize(), 12);
    }

    // The built-in password comes from the installation's config.ini,
    // enciphered; without the setting there is none.
    void builtInPasswordIsASetting()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        {
            // Scoped so the module built without the ClavePredeterminada key is destroyed before
            // config.ini is written.
            TdmBase dm;
            QCOMPARE(dm.fdcMain->Params().Password(), QString());
        }
        // The value is stored enciphered with TXeltaCrypt::Encrypt, so the module has to decipher
        // it to give Pred-12345 back as the connection password.
        TIniFile(settings.ConfigIni())
            .WriteString(S("Conexion"), S("ClavePredeterminada"), TXeltaCrypt::Encrypt(S("Pred-12345")));
        TdmBase dm;
        QCOMPARE(dm.fdcMain->Params().Password(), S("Pred-12345"));
    }

    void abrirDBOnTheDemoDatabase_data()
    {
        QTest::addColumn<TMotor>("motor");
        QTest::newRow("SQLite") << TMotor::SQLite;
        QTest::newRow("SQL Server") << TMotor::SqlServer;
    }

    // Open and close on either engine (SQL Server through the TDS
    // stand-in), with the engine as the installation sets it in config.ini.
    void abrirDBOnTheDemoDatabase()
    {
        QFETCH(TMotor, motor);
        TShellSettings settings;
        settings.CopyCxsp();
        // Set only for the SQL Server row, and kept until the test ends, across every AbrirDB
        // below.
        std::unique_ptr<TBaseMotor> base;
        QString servidor = S("cualquiera");
        QString archivo = S("demo.sqlite");
        if (motor == TMotor::SQLite) {
            settings.UseSQLite();
        } else {
            // Error() must be empty before its server and database names are used;
            // EscribirConexion writes the engine into config.ini, as the installation would.
            base = std::make_unique<TBaseMotor>(motor, TBaseMotor::Demo, settings.Path());
            QVERIFY2(base->Error().isEmpty(), qPrintable(base->Error()));
            base->EscribirConexion(settings.ConfigIni(), 5);
            servidor = base->ServidorDB();
            archivo = base->BaseDB();
        }
        RecordingPresenter boxes;
        TdmBase dm;
        // The server is not used by the embedded engine; the database is the file.
        auto datos = Record(dm, servidor, archivo);
        QVERIFY(dm.AbrirDB(datos.get()));
        QVERIFY(dm.fdcMain->Connected());
        QCOMPARE(dm.fdcMain->Engine(), motor == TMotor::SQLite ? TDBEngine::SQLite : TDBEngine::SqlServer);
        QCOMPARE(dm.fdcMain->Params().Server(), servidor);
        QCOMPARE(dm.fdcMain->Params().Password(), CPassword);
        // A count above zero shows the demo database itself was opened, not an empty new file.
        QVERIFY(CountRows(dm.fdcMain, S("select count(*) from Usuarios")) > 0);
        QVERIFY(boxes.Boxes().isEmpty());

        // A transaction left open is rolled back by CerrarDB.
        dm.fdcMain->StartTransaction();
        // The insert runs inside the open transaction; the count of Temporal rows after reopening
        // must be 0 if CerrarDB rolled it back.
        TFDQuery insert;
        insert.SetConnection(dm.fdcMain);
        insert.ExecSQL(S("insert into Oficinas (Oficina) values ('Temporal')"));
        dm.CerrarDB();
        QVERIFY(!dm.fdcMain->Connected());
        dm.CerrarDB(); // closed: nothing happens
        QVERIFY(dm.AbrirDB(datos.get()));
        QCOMPARE(CountRows(dm.fdcMain, S("select count(*) from Oficinas where Oficina = 'Temporal'")), 0);

        // The module's own record, loaded by the caller.
        settings.SetDB(motor == TMotor::SQLite ? S("srv") : servidor, archivo, S("sa"), S("x"));
        // AbrirDB without an argument uses the module's own record, which starts empty, so the
        // caller has to load it first.
        dm.DatosBase()->CargarConfig();
        QVERIFY(dm.AbrirDB());
        QCOMPARE(dm.fdcMain->Params().Server(), motor == TMotor::SQLite ? S("srv") : servidor);
        QVERIFY(CountRows(dm.fdcMain, S("select count(*) from Oficinas")) > 0);
        dm.CerrarDB();
    }

    // A second AbrirDB closes the first connection before opening with the
    // new values; when that fails the connection stays closed.
    void secondAbrirDBClosesTheFirst()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        settings.UseSQLite();
        RecordingPresenter boxes;
        TdmBase dm;
        // The temporary record from Record lives to the end of the full expression, which covers
        // the whole AbrirDB call.
        QVERIFY(dm.AbrirDB(Record(dm, S("primero"), S("demo.sqlite")).get()));
        // The second attempt goes to SQL Server with the same setting 2 that the silent-listener
        // row reports as 2 s, aimed at a port nothing listens on.
        settings.UseSqlServer(2);
        const QString closed = S("127.0.0.1,%1").arg(ClosedPort());
        QVERIFY(!dm.AbrirDB(Record(dm, closed).get()));
        QVERIFY(!dm.fdcMain->Connected());
        // The parameters hold the failed server afterwards, so the first connection's values are
        // not put back.
        QCOMPARE(dm.fdcMain->Params().Server(), closed);
        // Exactly one box: the failure's, with none from closing the first connection.
        QCOMPARE(boxes.Boxes().size(), 1);
    }

    // Each failure is shown once, as the exception display with the server
    // in the first line, what failed in an administrator's words, then the
    // driver's own text, and the class; never the password.
    void failuresExplained_data()
    {
        // Each row gives a kind that chooses the setup in failuresExplained, the server text used
        // when no loopback server replaces it, the expected diagnosis and a fragment of the
        // driver's text that must follow it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QString>("driverText");
        // One closed port shared by the row's server and its diagnosis, so both quote the same
        // number.
        const quint16 closed = ClosedPort();
        QTest::newRow("empty server") << S("sqlserver") << QString() << S("Falta el nombre del servidor.")
                                      << S("Could not find Servername");
        QTest::newRow("closed port") << S("sqlserver") << S("127.0.0.1,%1").arg(closed)
                                     << S("Nada escucha en el puerto %1 del servidor \"127.0.0.1\"").arg(closed)
                                     << S("Adaptive Server is unavailable or does not exist");
        // The .invalid top-level domain is reserved and never resolves, so the host lookup always
        // fails.
        QTest::newRow("unknown host") << S("sqlserver") << S("no-existe.invalid,1433")
                                      << S("No se encontró el servidor \"no-existe.invalid\"") << S("[FreeTDS]");
        QTest::newRow("listener that never answers") << S("silent") << QString()
                                                     << S("El servidor \"127.0.0.1\" no respondió en 2 s.")
                                                     << S("Timeout expired");
        QTest::newRow("login refused") << S("login") << QString()
                                       << S("El servidor \"127.0.0.1\" rechazó el inicio de sesión de \"sa\"")
                                       << S("Login failed for user 'sa'.");
        QTest::newRow("database missing") << S("database") << QString()
                                          << S("La base de datos \"Corvana\" no existe en el servidor \"127.0.0.1\" o el "
                                               "usuario \"sa\" no tiene acceso a ella.")
                                          << S("Cannot open database");
        // A backslash in the server names an instance; the diagnosis quotes host and instance
        // apart.
        QTest::newRow("instance not found") << S("sqlserver") << S("127.0.0.1\\NOEXISTE")
                                            << S("No se encontró la instancia \"NOEXISTE\" del servidor \"127.0.0.1\"")
                                            << S("[SQL Server Browser]");
        // The stand-in's pre-login answer refuses encryption: with "request"
        // (above) and "off" the login goes on in plain, "require" stops.
        QTest::newRow("login refused, encryption off") << S("login-off") << QString()
                                                       << S("El servidor \"127.0.0.1\" rechazó el inicio de sesión de \"sa\"")
                                                       << S("Login failed for user 'sa'.");
        QTest::newRow("encryption required, server cannot")
            << S("noencryption") << QString()
            << S("El servidor \"127.0.0.1\" no admite conexiones cifradas, y la configuración las exige (clave "
                 "Cifrado=require de la sección Conexion de config.ini).")
            << S("Adaptive Server connection failed");
        // For SQLite the server text local only shows in the box heading; the file comes from the
        // Base key that failuresExplained points at a path that does not exist.
        QTest::newRow("SQLite file missing") << S("sqlite") << S("local")
                                             << S("No existe el archivo de la base de datos SQLite") << S("not found");
    }
    void failuresExplained()
    {
        QFETCH(QString, kind);
        QFETCH(QString, server);
        QFETCH(QString, diagnosis);
        QFETCH(QString, driverText);
        TShellSettings settings;
        settings.CopyCxsp();
        // Null for rows that need no listener; when set, its port replaces the row's server, so
        // those diagnoses all name 127.0.0.1.
        std::unique_ptr<TLoopbackStandIn> standIn;
        // startsWith covers both login and login-off, so each gets the refusing server;
        // noencryption uses the same server but is expected to stop before the login, once
        // Cifrado=require is written below.
        if (kind == S("silent"))
            standIn = std::make_unique<TSilentListener>();
        else if (kind.startsWith(S("login")) || kind == S("noencryption"))
            standIn = std::make_unique<TRefusingServer>(18456, S("Login failed for user 'sa'."));
        else if (kind == S("database"))
            standIn = std::make_unique<TRefusingServer>(
                4060, S("Cannot open database \"Corvana\" requested by the login. The login failed."));
        if (standIn)
            server = S("127.0.0.1,%1").arg(standIn->Port());
        // The SQLite row writes its engine and missing file straight into the Conexion section;
        // every other row goes to SQL Server with the setting 2.
        if (kind == S("sqlite")) {
            TIniFile ini(settings.ConfigIni());
            ini.WriteString(S("Conexion"), S("Motor"), S("SQLite"));
            ini.WriteString(S("Conexion"), S("Base"), settings.FilePath(S("no-existe.sqlite")));
        } else {
            settings.UseSqlServer(2);
        }
        // Written into the same config.ini after UseSqlServer and before the module is built.
        if (kind == S("noencryption"))
            TIniFile(settings.ConfigIni()).WriteString(S("Conexion"), S("Cifrado"), S("require"));
        else if (kind == S("login-off"))
            TIniFile(settings.ConfigIni()).WriteString(S("Conexion"), S("Cifrado"), S("off"));

        RecordingPresenter boxes;
        TdmBase dm;
        QVERIFY(!dm.AbrirDB(Record(dm, server).get()));
        QVERIFY(!dm.fdcMain->Connected());
        QCOMPARE(boxes.Boxes().size(), 1);
        const RecordingPresenter::Box box = boxes.Last();
        QCOMPARE(box.Flags, MB_ICONERROR);
        QCOMPARE(box.Caption, CTitle);
        const QString start = S("Ocurrio un problema al conectarse a la base de datos (") + server
                              + S(")\r\n\r\nMensaje de error (sistema): \"") + diagnosis;
        QVERIFY2(box.Text.startsWith(start), qPrintable(box.Text));
        // indexOf gives -1 when the driver text is absent, which fails the check since the
        // diagnosis was already found at the start.
        const qsizetype driverAt = box.Text.indexOf(driverText);
        QVERIFY2(driverAt > box.Text.indexOf(diagnosis), qPrintable(box.Text));
        // Every row, the SQLite one too, must end with the engine exception class in quotes and CR
        // LF before Clase.
        QVERIFY2(box.Text.endsWith(S("\"\r\nClase: EFDDBEngineException")), qPrintable(box.Text));
        QVERIFY(!box.Text.contains(CPassword));
    }

    // An error of the crypt library in AbrirDB is shown and gives false too.
    void cryptErrorInAbrirDB()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        settings.UseSQLite();
        RecordingPresenter boxes;
        TdmBase dm;
        // Built by hand instead of with Record so the hash switch can be turned off and on around
        // setting the password.
        TXeltaDatosBase datos(dm.Config());
        datos.SetServidor(S("srv"));
        datos.SetUsarHASH(false);
        datos.SetClave(S("no-es-cifrado"));
        datos.SetUsarHASH(true); // the stored form is no cipher text: Clave cannot be read
        // The crypt error must be caught inside AbrirDB and turned into a box and a false result;
        // had it escaped, the slot would not reach the checks below.
        QVERIFY(!dm.AbrirDB(&datos));
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY(boxes.Last().Text.startsWith(S("Ocurrio un problema al conectarse a la base de datos (srv)\r\n")));
        QVERIFY(boxes.Last().Text.endsWith(S("Clase: ECryptError")));
        QVERIFY(!boxes.Last().Text.contains(S("no-es-cifrado")));
    }

    void setConnectionOnQueriesAndTablesOnly()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        TdmBase dm;
        TFDConnection elsewhere;
        QWidget other; // another module: a query, a table and a label
        auto *query = new TFDQuery(&other);
        auto *table = new TFDTable(&other);
        auto *label = new QLabel(S("etiqueta"), &other);
        // The table starts bound to another connection, so the check shows SetConnection rebinds
        // it and does not only fill unbound datasets.
        table->SetConnection(&elsewhere);

        // The module is reached through its IDataModuleConnection interface, as another module
        // would reach it.
        IDataModuleConnection *lender = qobject_cast<IDataModuleConnection *>(&dm);
        QVERIFY(lender);
        lender->SetConnection(&other);
        QCOMPARE(query->Connection(), dm.fdcMain);
        QCOMPARE(table->Connection(), dm.fdcMain);
        // The label, neither a query nor a table, keeps its text.
        QCOMPARE(label->text(), S("etiqueta"));
    }

    void tableOfDatabases_data()
    {
        QTest::addColumn<bool>("multibase");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Multibase on") << true << QStringList{S("Matriz"), S("Norte"), S("Sur")};
        QTest::newRow("Multibase off: empty whatever bases.ini holds") << false << QStringList();
    }
    void tableOfDatabases()
    {
        QFETCH(bool, multibase);
        QFETCH(QStringList, expected);
        TShellSettings settings;
        settings.CopyCxsp();
        // Three rows whose five values follow the order of the first five table fields, from
        // description to password.
        settings.SetBases(multibase, {{S("Matriz"), S("s1"), S("b1"), S("u1"), S("c1")},
                                      {S("Norte"), S("s2"), S("b2"), S("u2"), S("c2")},
                                      {S("Sur"), S("s3"), S("b3"), S("u3"), S("c3")}});
        RecordingPresenter boxes;
        // TdmDBConfig loads bases.ini while it is built; with Multibase off its table stays empty
        // although the file holds three rows.
        TdmDBConfig dm;
        QVERIFY(boxes.Boxes().isEmpty());
        // Seven fields: the five strings checked in the loop, a blob at index 5 and one more that
        // is not checked here.
        QCOMPARE(dm.memBases->FieldCount(), 7);
        // Descripcion holds at most 25 characters, so the 30-character name in
        // badBasesIniShownOnce does not fit.
        const QList<std::pair<QString, int>> fields{{S("Descripcion"), 25}, {S("Servidor"), 255}, {S("Base"), 255},
                                                    {S("Usuario"), 255},    {S("Clave"), 255}};
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(dm.memBases->Fields(i)->FieldName(), fields.at(i).first);
            QCOMPARE(dm.memBases->Fields(i)->DataType(), TFieldType::ftString);
            QCOMPARE(dm.memBases->Fields(i)->Size(), fields.at(i).second);
        }
        QCOMPARE(dm.memBases->Fields(5)->DataType(), TFieldType::ftBlob);
        QCOMPARE(dm.dtsBases->DataSet(), static_cast<TDataSet *>(dm.memBases));
        QCOMPARE(dm.Config()->Bases()->DataSet(), static_cast<TDataSet *>(dm.memBases));
        QStringList names;
        // Walks the table from First until Eof, so the names come out in table order, here the
        // order of bases.ini.
        for (dm.memBases->First(); !dm.memBases->Eof(); dm.memBases->Next())
            names << dm.memBases->FieldByName(S("Descripcion"))->AsString();
        QCOMPARE(names, expected);
        QCOMPARE(dm.MultiBase(), multibase);
    }

    // A bases.ini the table cannot hold is shown once; the module is built
    // with the rows loaded before the error.
    void badBasesIniShownOnce()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        // The second row's 30-character description is too long for the 25-character field, so
        // loading stops at that row.
        settings.SetBases(true, {{S("Matriz"), S("s1")}, {QString(30, QLatin1Char('X')), S("s2")}, {S("Sur"), S("s3")}});
        RecordingPresenter boxes;
        TdmDBConfig dm;
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY2(boxes.Last().Text.startsWith(S("Ocurrio un problema al cargar bases.ini\r\n\r\nMensaje de error (sistema): ")),
                 qPrintable(boxes.Last().Text));
        QVERIFY(boxes.Last().Text.contains(QString(30, QLatin1Char('X'))));
        // Only Matriz, the row before the error, is kept; Sur, after it, is not loaded.
        QCOMPARE(dm.memBases->RecordCount(), 1);
    }

    void notificationContents()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        TdmDBConfig dm;
        // Any fixed value works here: the test only checks that it reaches FireDate unchanged.
        const TDateTime fecha = 45000.5;
        auto n = dm.ObtenerNotification(S("Base correcta"), CTitle, S("Conexión existora"), fecha);
        QCOMPARE(n->Name, S("Base correcta"));
        QCOMPARE(n->Title, CTitle);
        QCOMPARE(n->AlertBody, S("Conexión existora"));
        // The action text, sound, action flag, repeat interval and channel come from the module,
        // not from the arguments.
        QCOMPARE(n->AlertAction, S("Corvana Notification Action"));
        QCOMPARE(n->FireDate, fecha);
        QVERIFY(n->EnableSound);
        QVERIFY(n->HasAction);
        QCOMPARE(n->RepeatInterval, TRepeatInterval::None);
        QCOMPARE(n->ChannelId, S("Corvana"));
        // The body is a format string filled from the list in order: %s takes Norte and %d takes
        // 3.
        auto formatted = dm.ObtenerNotification(S("x"), CTitle, S("Base %s lista (%d)"), fecha, {S("Norte"), 3});
        QCOMPARE(formatted->AlertBody, S("Base Norte lista (3)"));

        // FechaPredeterminada is compared as today's date at one second past midnight.
        const QDateTime expected(QDate::currentDate(), QTime(0, 0, 1));
        QCOMPARE(DateTimeUtil::ToQDateTime(TdmDBConfig::FechaPredeterminada()), expected);
    }

    void mostrarNotificacionShowsTheBox()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        TdmDBConfig dm;
        // The presenter is created after the module, so only the three notification boxes are
        // recorded.
        RecordingPresenter boxes;
        dm.MostrarNotificacion(S("Base correcta"), CTitle, S("Conexión existora"));
        dm.MostrarNotificacion(S("Base correcta"), S("Otro título"), S("Base %s"), {S("Sur")});
        // With a date given the list still fills the body: %% yields one percent sign and %d takes
        // 7.
        dm.MostrarNotificacion(S("Base correcta"), CTitle, S("100%% de %d"), 45000.0, {7});
        QCOMPARE(boxes.Boxes().size(), 3);
        QCOMPARE(boxes.Boxes().at(0).Text, S("Conexión existora"));
        QCOMPARE(boxes.Boxes().at(0).Caption, CTitle);
        // A notification is shown as a plain MB_OK box captioned with the title passed in.
        QCOMPARE(boxes.Boxes().at(0).Flags, MB_OK);
        QCOMPARE(boxes.Boxes().at(1).Text, S("Base Sur"));
        QCOMPARE(boxes.Boxes().at(1).Caption, S("Otro título"));
        QCOMPARE(boxes.Boxes().at(2).Text, S("100% de 7"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets here such as QLabel and the parent QWidget
// need.
QTEST_MAIN(TestDBase)
#include "tst_dbase.moc"
