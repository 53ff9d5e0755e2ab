// The configurator's command line, run as a process without any display on
// temporary settings folders: every option, sections DB and Bases and the
// list, the password from standard input stored and never printed, wrong
// options refused before anything is written, a save that touches bases.ini
// only when the list is used, unreadable settings, control characters.
#include "RecordingPresenter.h"
#include "ShellSettings.h"
#include "TdsServer.h"
#include "TdsStandIns.h"
#include "TestCertificates.h"

#include "config/Xelta.Crypt.h"
#include "erp/Xelta.VersionInfo.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/RazonSistema.h"
#include "service/ServicioConfiguracion.h"
#include "shell/AppStart.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace TestSupport;

namespace {


// Runs the built corvana-dbconfig executable as a child process and judges it only by its exit
// status, its standard output and error, and the bytes of the settings folder before and after.
// Run, Start and RunAsUser start the program with the display variables removed. Start also reads
// /proc/<pid>/maps to tell a window start from a command-line exit, and RunAsUser drops to the
// nobody user when the tests run as root. Most slots build their own TShellSettings folder and
// take a Snapshot before the run, so a refused or read-only action is proven to have written
// nothing. initTestCase calls InitApplication and CreateXeltaMsg once before any slot, and
// cleanupTestCase frees the latter.
const QString CTitle = S("Configurar Conexión a Base de datos");
// Prefix of every line the program writes to standard error, and the first word of its --version
// line. The checks build the expected error text as CPrograma + ": " + message.
const QString CPrograma = S("corvana-dbconfig");
// A password holding a semicolon, an equals sign, a hash, both quote kinds, a space and a
// non-ASCII letter, all characters that INI syntax or quoting could split or alter. Tests store it
// or pipe it, then assert it appears in no output.
const QString CSecreto = S("Sécreto;=#\"' 42");

// Result of one run of the program. Out and Err are decoded as UTF-8 and stay empty when the run
// never completed.
struct TRun
{
    // -100 marks a run that failed to start or did not finish in time. It lies outside the
    // statuses the tests expect (0 to 3), so any check on Code fails for such a run.
    int Code = -100;
    QString Out;
    QString Err;
};

// Runs the program with no display of any kind. AConfigDir, when given,
// replaces the settings folder of the environment.
TRun Run(const QStringList &AArgs, const QByteArray &AStdin = QByteArray(), const QString &AConfigDir = QString(),
         const QString &AWorkDir = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY the child sees no screen at all. The
    // command-line options must work like that, and an accidental window start then ends with
    // status 1 and its one-line message instead of opening.
    env.remove(S("QT_QPA_PLATFORM"));
    env.remove(S("DISPLAY"));
    env.remove(S("WAYLAND_DISPLAY"));
    // Without AConfigDir the child inherits whatever CORVANA_CONFIG_DIR the test process has.
    // Slots that omit it still expect the files of their own TShellSettings to be used.
    if (!AConfigDir.isEmpty())
        env.insert(S("CORVANA_CONFIG_DIR"), AConfigDir);
    p.setProcessEnvironment(env);
    if (!AWorkDir.isEmpty())
        p.setWorkingDirectory(AWorkDir);
    p.start(BinDir() + S("/corvana-dbconfig"), AArgs);
    TRun run;
    // A start failure returns at once with Code -100 and no output, so the caller's status check
    // reports it together with Describe's text.
    if (!p.waitForStarted())
        return run;
    // All of AStdin is written, then the channel is closed, so a read by --clave-stdin reaches end
    // of file right after it. An empty AStdin gives an immediate end of file, which wrongUsage
    // expects as "no password arrived".
    p.write(AStdin);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) // bounds a hang, not a speed
        return run;
    // A run ended by a signal maps to -1, because exitCode() carries no meaningful status for a
    // CrashExit.
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both channels are read only once the process has finished, and QProcess buffers them until
    // then. A run that writes a lot therefore cannot stall on a full pipe while the test waits.
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The program started with AArgs and the environment changed by AEnv
// (an empty value removes the variable), without any display otherwise:
// either it ends, or it runs its window, seen by Qt's offscreen platform
// plugin being loaded (the command line never loads one). Then it is ended.
struct TStart
{
    // Set only once the offscreen platform plugin is seen mapped into the child. The child is then
    // killed, so Run keeps its default Code of -100 and the caller checks only this flag.
    bool Window = false;
    TRun Run;
};

TStart Start(const QStringList &AArgs, const QMap<QString, QString> &AEnv, const QString &AConfigDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(S(name));
    // AEnv is applied after the removals, so a row can set QT_QPA_PLATFORM or DISPLAY for this run
    // alone. windowOrCommandLine passes offscreen or ":87" this way.
    for (auto it = AEnv.cbegin(); it != AEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    // Unlike in Run, the settings folder is always set here, so a window that reads or writes
    // settings does it inside the test's folder.
    env.insert(S("CORVANA_CONFIG_DIR"), AConfigDir);
    p.setProcessEnvironment(env);
    p.start(BinDir() + S("/corvana-dbconfig"), AArgs);
    TStart start;
    if (!p.waitForStarted())
        return start;
    p.closeWriteChannel();
    // The proc filesystem lists every shared library mapped into the child. Window detection
    // therefore works only on Linux, and only while the child is still alive.
    QFile maps(S("/proc/%1/maps").arg(p.processId()));
    QDeadlineTimer deadline(300000); // bounds a hang, not a speed
    // Polls in steps of 100 ms. Each wait that times out rereads the map, and a child that exits
    // between polls ends the loop with Window still false.
    while (!deadline.hasExpired() && !p.waitForFinished(100)) {
        if (maps.open(QIODevice::ReadOnly)) {
            // Window is reassigned on every successful read. A failed open, such as a child just
            // exiting, leaves the last value.
            start.Window = maps.readAll().contains("platforms/libqoffscreen.so");
            maps.close();
        }
        // A window never ends by itself. The child is killed and its output is discarded, and the
        // caller then looks at Window alone.
        if (start.Window) {
            p.kill();
            p.waitForFinished();
            return start;
        }
    }
    // Still running at the deadline, yet no plugin seen. The child is killed and the result goes
    // back with Window false and Code -100, so the row's expectation fails.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return start;
    }
    // Reached only when the child ended by itself: a command-line run, or a window start that gave
    // up, whose status and single error line windowOrCommandLine compares.
    start.Run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    start.Run.Out = QString::fromUtf8(p.readAllStandardOutput());
    start.Run.Err = QString::fromUtf8(p.readAllStandardError());
    return start;
}

QString Describe(const TRun &ARun)
{
    // Text for QVERIFY2 failure messages, such as "exit 2\nstdout: \nstderr: corvana-dbconfig: …",
    // so a failed status check shows what the program said.
    return S("exit %1\nstdout: %2\nstderr: %3").arg(ARun.Code).arg(ARun.Out, ARun.Err);
}

// Every file and folder under ADir with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &ADir)
{
    // Keys are paths relative to ADir, such as "config.ini" or a subfolder's name. Folders map to
    // the marker "<dir>", so a new empty folder still changes the map. Permissions and timestamps
    // are not recorded, only names and contents.
    QMap<QString, QByteArray> result;
    // Hidden is included so that dot files created beside the settings, such as temporary or lock
    // files, also change the snapshot. Subdirectories are walked so that nested files count too.
    QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        result.insert(QDir(ADir).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray("<dir>") : ReadAll(path));
    }
    return result;
}

QString StoredPassword(const QString &AIni, const QString &ASection)
{
    // Reads the enciphered Clave of ASection and deciphers it in the test process with
    // TXeltaCrypt. Equality with the password that was typed shows the program enciphered it in a
    // form this process reads back.
    return TXeltaCrypt::Decrypt(TIniFile(AIni).ReadString(ASection, S("Clave"), QString()));
}

void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile f(APath);
    // QVERIFY inside a void helper returns from the helper only. A failed open is recorded as a
    // failure while the calling slot carries on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ABytes);
}

// The entries of the root folder: a program that writes beside an empty
// folder setting ("/bases.ini", "/bases.ini.lock") shows here.
QStringList RootEntries()
{
    // Hidden and System are included so that any kind of new entry changes the list, dot files
    // included. Comparing the list before and after a run shows nothing appeared at "/".
    return QDir(S("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Runs the program as another user than root when the tests run as root
// (setpriv, as nobody, AFolders handed to nobody first), else as this user.
TRun RunAsUser(const QStringList &AArgs, const QString &AConfigDir, const QStringList &AFolders = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(S("QT_QPA_PLATFORM"));
    env.remove(S("DISPLAY"));
    env.insert(S("CORVANA_CONFIG_DIR"), AConfigDir);
    p.setProcessEnvironment(env);
    const QString program = BinDir() + S("/corvana-dbconfig");
    // As root every permission check passes, so tests about folders that cannot be read or written
    // would prove nothing. Dropping to nobody brings those checks back.
    if (::geteuid() == 0) {
        // Each folder goes to nobody:nogroup first, so that the dropped program can still read and
        // write the settings it is given.
        for (const QString &folder : AFolders) {
            QProcess chown;
            chown.start(S("chown"), {S("-R"), S("nobody:nogroup"), folder});
            chown.waitForFinished();
        }
        // setpriv sets the real and effective user and group to nobody and clears supplementary
        // groups before it executes the program, so none of root's access remains.
        p.start(S("setpriv"), QStringList{S("--reuid=nobody"), S("--regid=nogroup"), S("--clear-groups"), program} + AArgs);
    } else {
        p.start(program, AArgs);
    }
    TRun run;
    if (!p.waitForStarted())
        return run;
    // Nothing is written. Closing standard input at once gives end of file to any read the program
    // makes.
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) // bounds a hang, not a speed
        return run;
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

// Each private slot is one QtTest case, and a slot with a _data twin runs once per newRow, its
// columns read with QFETCH. Each slot makes its own TShellSettings, so no case sees another's
// files.
class TestLineaComandos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before every slot. The application title and the messages created here stay
        // until cleanupTestCase.
        InitApplication(*qApp, CTitle);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    void helpAndVersion()
    {
        TShellSettings settings;
        const auto before = Snapshot(settings.Path());
        // The third list shows --help winning over everything else. --guardar with --servidor
        // would otherwise save, but status 0, the usage text and the unchanged snapshot at the end
        // prove nothing else ran.
        for (const QStringList &args : {QStringList{S("--help")}, QStringList{S("-h")},
                                        QStringList{S("--guardar"), S("--help"), S("--servidor"), S("x")}}) {
            const TRun run = Run(args);
            QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
            QVERIFY(run.Out.startsWith(S("Uso: corvana-dbconfig [OPCIÓN...]\n")));
            // Each option, the exit status section and the settings-folder variable must be named
            // in the help text. The option name becomes the failure message.
            for (const char *option :
                 {"--mostrar", "--json", "--probar", "--listar-bases-servidor", "--guardar", "--multibase si|no",
                  "--ruta-bases CARPETA", "--agregar-base DESCRIPCIÓN", "--quitar-base DESCRIPCIÓN", "--servidor",
                  "--base", "--usuario", "--clave-stdin", "--help", "--version", "Estado de salida",
                  "CORVANA_CONFIG_DIR"})
                QVERIFY2(run.Out.contains(S(option)), option);
            QVERIFY(run.Err.isEmpty());
        }

        const TRun version = Run({S("--version")});
        QCOMPARE(version.Code, 0);
        // The version is checked against the build's CORVANA_VERSION_STRING and, on the next
        // check, against the version read from the executable file by TXeltaFileVersion. The two
        // sources must therefore agree.
        QCOMPARE(version.Out, CPrograma + S(" ") + S(CORVANA_VERSION_STRING) + S("\n"));
        QCOMPARE(version.Out.trimmed(),
                 CPrograma + S(" ") + TXeltaFileVersion(BinDir() + S("/corvana-dbconfig")).Version().trimmed());
        // One snapshot covers all five runs: neither help nor version may create or alter any
        // settings file.
        QCOMPARE(Snapshot(settings.Path()), before);
    }

    // Qt's own options open the window; only the program's "--" options
    // select the command line. Without a display the window's start says
    // so in one line and exits with status 1 (Qt alone would abort).
    void windowOrCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        // The environment of each row is set from these two columns, on top of Start's removal of
        // every display variable.
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: unset
        QTest::addColumn<QString>("display");  // DISPLAY, empty: unset
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("message");  // standard error, exit status 1
        // -platform offscreen needs no display variable. The window starts on the very plugin
        // Start watches for, so Window becomes true.
        QTest::newRow("-platform offscreen") << QStringList{S("-platform"), S("offscreen")} << QString() << QString()
                                             << true << QString();
        QTest::newRow("-style Fusion") << QStringList{S("-style"), S("Fusion")} << S("offscreen") << QString() << true
                                       << QString();
        QTest::newRow("-geometry") << QStringList{S("-geometry"), S("600x520+10+10")} << S("offscreen") << QString()
                                   << true << QString();
        // Rows with window false expect status 1, empty standard output and this reason inside the
        // fixed one-line message.
        QTest::newRow("no display, no options")
            << QStringList() << QString() << QString() << false
            << S("no hay pantalla (las variables DISPLAY y WAYLAND_DISPLAY no están definidas)");
        QTest::newRow("no display, Qt options only")
            << QStringList{S("-style"), S("Fusion")} << QString() << QString() << false
            << S("no hay pantalla (las variables DISPLAY y WAYLAND_DISPLAY no están definidas)");
        // ":87" names a display that nothing serves, so the variable is set but the connection
        // fails. This gives a different reason than a missing variable.
        QTest::newRow("a display that does not answer")
            << QStringList() << QString() << S(":87") << false << S("no se pudo conectar con la pantalla \":87\"");
        QTest::newRow("a platform that cannot start")
            << QStringList{S("-platform"), S("no-existe")} << QString() << QString() << false
            << S("no se pudo iniciar la plataforma gráfica \"no-existe\"");
    }
    void windowOrCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(bool, window);
        QFETCH(QString, message);
        TShellSettings settings;
        settings.CopyCxsp();
        // A stored connection with a password exists, so the final snapshot also shows that a
        // window killed while running wrote nothing.
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("Secreto-1"));
        const auto before = Snapshot(settings.Path());
        QMap<QString, QString> env;
        if (!platform.isEmpty())
            env.insert(S("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(S("DISPLAY"), display);
        const TStart start = Start(args, env, settings.Path());
        // Window must match the row exactly: a command-line exit where a window was expected, or
        // the reverse, fails with the run's output.
        QVERIFY2(start.Window == window, qPrintable(Describe(start.Run)));
        if (!window) {
            QVERIFY2(start.Run.Code == 1, qPrintable(Describe(start.Run)));
            QVERIFY(start.Run.Out.isEmpty());
            // The whole of standard error is compared: the prefix, the row's reason and the advice
            // naming xvfb-run and --help, all on one line.
            QCOMPARE(start.Run.Err, CPrograma + S(": no se puede abrir la ventana: ") + message
                                        + S(". Sin pantalla, ejecútelo con xvfb-run -a corvana-dbconfig, o use las "
                                            "opciones de la línea de órdenes, que no la necesitan (vea "
                                            "corvana-dbconfig --help).\n"));
        }
        QCOMPARE(Snapshot(settings.Path()), before);
    }

    // The stored connection and the multi-database settings and list, as text
    // and as JSON; passwords never, in plain or enciphered form.
    void mostrar()
    {
        TShellSettings settings;
        // A server with a backslash (a named instance) and a database with ñ check that values
        // come back unaltered, in text and in JSON.
        settings.SetDB(S("SRV\\SQL2019"), S("Corvaña"), S("admin"), CSecreto);
        // The second server uses the host,port form, so the comma must survive storage and display
        // as an ordinary character.
        settings.SetBases(true, {{S("Matriz"), S("srv1"), S("Corvana"), S("sa"), S("clave-matriz")},
                                 {S("Sucursal Norte"), S("10.0.0.5,1433"), S("Norte"), S("norte"), S("clave-norte")}});
        // The enciphered form as stored is also a secret. Output must hold neither the plain nor
        // the enciphered password, for section DB and for base Matriz.
        const QString stored = TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Clave"), QString());
        const QStringList secrets{CSecreto, stored, S("clave-matriz"), S("clave-norte"),
                                  TIniFile(settings.BasesIni()).ReadString(S("Matriz"), S("Clave"), QString())};
        const TRun text = Run({S("--mostrar")});
        QVERIFY2(text.Code == 0, qPrintable(Describe(text)));
        // Splitting on line feeds and comparing the whole list fixes the order of the lines, and
        // the final empty element proves the output ends with exactly one line feed. "Cifrado:
        // request" appears although no section Conexion was written.
        QCOMPARE(text.Out.split(QLatin1Char('\n')),
                 (QStringList{S("Conexión guardada en %1").arg(settings.ConfigIni()), S("Motor: SQLServer"),
                              S("Servidor: SRV\\SQL2019"), S("Base: Corvaña"), S("Usuario: admin"),
                              S("Clave: guardada"), S("Cifrado: request"), S("Multibase: sí"),
                              S("Carpeta de bases.ini: %1").arg(settings.BasesDir()), S("Bases:"),
                              S("  Matriz: servidor srv1, base Corvana, usuario sa"),
                              S("  Sucursal Norte: servidor 10.0.0.5,1433, base Norte, usuario norte"), QString()}));

        // --json comes before --mostrar here, so the order of options does not change the output.
        const TRun json = Run({S("--json"), S("--mostrar")});
        QVERIFY2(json.Code == 0, qPrintable(Describe(json)));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(json.Out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(root.value(S("archivo")).toString(), settings.ConfigIni());
        QCOMPARE(root.value(S("motor")).toString(), S("SQLServer"));
        QCOMPARE(root.value(S("cifrado")).toString(), S("request"));
        QCOMPARE(root.value(S("servidor")).toString(), S("SRV\\SQL2019"));
        QCOMPARE(root.value(S("base")).toString(), S("Corvaña"));
        QCOMPARE(root.value(S("usuario")).toString(), S("admin"));
        // claveGuardada only says whether a password is stored. No key of the object carries the
        // password.
        QCOMPARE(root.value(S("claveGuardada")).toBool(), true);
        QCOMPARE(root.value(S("multibase")).toBool(), true);
        QCOMPARE(root.value(S("rutaBases")).toString(), settings.BasesDir());
        const QJsonArray bases = root.value(S("bases")).toArray();
        QCOMPARE(bases.size(), 2);
        // Comparing whole objects proves a base has exactly the four keys descripcion, servidor,
        // base and usuario, and so no password key.
        QCOMPARE(bases.at(1).toObject(),
                 (QJsonObject{{S("descripcion"), S("Sucursal Norte")}, {S("servidor"), S("10.0.0.5,1433")},
                              {S("base"), S("Norte")}, {S("usuario"), S("norte")}}));

        for (const TRun &run : {text, json})
            for (const QString &secret : secrets) {
                QVERIFY(!run.Out.contains(secret));
                QVERIFY(!run.Err.contains(secret));
            }

        // Multi-database mode off: the list is not in use, as in the window;
        // no password kept.
        settings.SetBases(false, {{S("Matriz"), S("srv1")}});
        // An empty Clave counts as no password stored, so the text reads "no guardada" and
        // claveGuardada is false.
        TIniFile(settings.ConfigIni()).WriteString(S("DB"), S("Clave"), QString());
        const TRun off = Run({S("--mostrar")});
        QCOMPARE(off.Code, 0);
        QVERIFY(off.Out.contains(S("\nClave: no guardada\nCifrado: request\nMultibase: no\n")));
        QVERIFY(off.Out.endsWith(S("\nBases: (no se usan: el modo multibase está apagado)\n")));
        const TRun offJson = Run({S("--mostrar"), S("--json")});
        const QJsonObject offRoot = QJsonDocument::fromJson(offJson.Out.toUtf8()).object();
        // toBool(true) defaults to true, so a missing key would fail this check. The key must be
        // present and false.
        QCOMPARE(offRoot.value(S("claveGuardada")).toBool(true), false);
        QCOMPARE(offRoot.value(S("multibase")).toBool(true), false);
        QVERIFY(offRoot.value(S("bases")).toArray().isEmpty());

        // Without config.ini there is nothing to show: it says so, and
        // writes nothing.
        TempSettingsDir empty;
        for (const QStringList &args : {QStringList{S("--mostrar")}, QStringList{S("--mostrar"), S("--json")}}) {
            const TRun none = Run(args);
            // Status 3 marks settings that cannot be read, here a missing config.ini. It differs
            // from 2, which wrongUsage uses for bad options.
            QVERIFY2(none.Code == 3, qPrintable(Describe(none)));
            // With --json the failure is also an object on standard output.
            if (args.contains(S("--json")))
                QCOMPARE(QJsonDocument::fromJson(none.Out.toUtf8()).object().value(S("estado")), QJsonValue(3));
            else
                QVERIFY(none.Out.isEmpty());
            // The message names the absolute path of the missing config.ini, so a relative
            // settings folder still shows where the program looked.
            QCOMPARE(none.Err, CPrograma + S(": no hay ninguna conexión guardada: no existe %1/config.ini\n")
                                             .arg(QDir(empty.Path()).absolutePath()));
        }
        // An empty snapshot proves neither run created config.ini, a key file or anything else in
        // the empty folder.
        QVERIFY(Snapshot(empty.Path()).isEmpty());
    }

    // Values of the files reach the terminal with their control characters
    // escaped, as --json escapes them; JSON gives them back unchanged.
    void mostrarEscapesControlCharacters()
    {
        TShellSettings settings;
        // The values hold an ANSI escape sequence, a tab, BEL, DEL, the C1 control U+009B and the
        // right-to-left override U+202E.
        settings.SetDB(S("s\x1b[31m"), S("a\tb"), S("u\x07\x7f\u009b\u202e"), S("x"));
        settings.SetBases(true, {{S("Su\x1b[7mr"), S("s\x08"), S("b\x0c"), S("u")}});
        const TRun text = Run({S("--mostrar")});
        QVERIFY2(text.Code == 0, qPrintable(Describe(text)));
        QVERIFY(text.Out.contains(S("\nServidor: s\\u001b[31m\nBase: a\\tb\nUsuario: u\\u0007\\u007f\\u009b\\u202e\n")));
        QVERIFY(text.Out.contains(S("\n  Su\\u001b[7mr: servidor s\\b, base b\\f, usuario u\n")));
        // Every character of the text is checked, so only the line feeds between lines may be of
        // category Other_Control.
        for (const QChar c : text.Out)
            QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control, qPrintable(text.Out));

        const TRun json = Run({S("--mostrar"), S("--json")});
        const QJsonObject root = QJsonDocument::fromJson(json.Out.toUtf8()).object();
        // Parsed JSON gives back the raw ESC, so only the text form is altered.
        QCOMPARE(root.value(S("servidor")).toString(), S("s\x1b[31m"));
        QCOMPARE(root.value(S("bases")).toArray().at(0).toObject().value(S("descripcion")).toString(), S("Su\x1b[7mr"));
    }

    // Which engine the stored connection uses, and how SQL Server's is
    // encrypted: installation settings of section Conexion, shown as text
    // and as JSON (keys motor, cifrado).
    void mostrarEngine_data()
    {
        // Raw lines appended to config.ini as a section Conexion. An empty value appends nothing.
        QTest::addColumn<QString>("conexion"); // lines of section Conexion
        QTest::addColumn<QString>("motor");
        QTest::addColumn<QString>("cifrado");
        // Each line must appear in this order, though not necessarily next to each other, and "%1"
        // is replaced by the settings folder.
        QTest::addColumn<QStringList>("lines"); // in the text, in this order
        QTest::newRow("nothing set: SQL Server, encrypted when the server can")
            << QString() << S("SQLServer") << S("request")
            << QStringList{S("Motor: SQLServer"), S("Clave: guardada"), S("Cifrado: request")};
        QTest::newRow("encryption required, own authorities")
            << S("Cifrado=require\r\nCertificadoCA=ca/empresa.pem") << S("SQLServer") << S("require")
            << QStringList{S("Motor: SQLServer"), S("Cifrado: require (autoridades de %1/ca/empresa.pem)")};
        QTest::newRow("encryption off") << S("Cifrado=off") << S("SQLServer") << S("off")
                                        << QStringList{S("Cifrado: off")};
        // For SQLite the database name set by the slot, datos/demo.sqlite, is shown as a file
        // under the settings folder. JSON still reports cifrado as request, although the text has
        // no Cifrado line.
        QTest::newRow("embedded engine: the file")
            << S("Motor=SQLite") << S("SQLite") << S("request")
            << QStringList{S("Motor: SQLite (base de datos local; servidor, usuario y clave no se usan)"),
                           S("Base: datos/demo.sqlite (archivo %1/datos/demo.sqlite)")};
    }
    void mostrarEngine()
    {
        QFETCH(QString, conexion);
        QFETCH(QString, motor);
        QFETCH(QString, cifrado);
        QFETCH(QStringList, lines);
        TShellSettings settings;
        // The database name doubles as an SQLite path for the last row. SQL Server rows show it as
        // a plain database name.
        settings.SetDB(S("srv"), S("datos/demo.sqlite"), S("sa"), CSecreto);
        if (!conexion.isEmpty()) {
            QFile ini(settings.ConfigIni());
            QVERIFY(ini.open(QIODevice::Append));
            // Appended after the sections SetDB wrote, with CR LF line ends.
            ini.write("[Conexion]\r\n" + conexion.toUtf8() + "\r\n");
        }
        const TRun text = Run({S("--mostrar")});
        QVERIFY2(text.Code == 0, qPrintable(Describe(text)));
        // at is the position of the previous match, and each line must be found at or after it.
        // For example, Motor found at 40 and then Cifrado at 120 passes, while a missing line
        // gives -1 and fails.
        qsizetype at = 0;
        for (const QString &line : lines) {
            const qsizetype found = text.Out.indexOf(S("\n") + QString(line).replace(S("%1"), settings.Path()) + S("\n"));
            QVERIFY2(found >= at, qPrintable(line + S(" in:\n") + text.Out));
            at = found;
        }
        // The text has a "Cifrado: " line exactly when the engine is SQL Server.
        QCOMPARE(text.Out.contains(S("\nCifrado: ")), motor == S("SQLServer"));

        const TRun json = Run({S("--mostrar"), S("--json")});
        QVERIFY2(json.Code == 0, qPrintable(Describe(json)));
        const QJsonObject root = QJsonDocument::fromJson(json.Out.toUtf8()).object();
        QCOMPARE(root.value(S("motor")).toString(), motor);
        QCOMPARE(root.value(S("cifrado")).toString(), cifrado);
    }

    // Passwords enciphered under another key file (a lost crypt.key, a
    // config.ini from another machine): --mostrar deciphers nothing and
    // works; --guardar without a new password keeps the stored form; only
    // --probar needs the password, and names where it failed.
    void passwordsOfAnotherKey()
    {
        TShellSettings settings;
        settings.SetDB(S("SRV"), S("Corvana"), S("admin"), CSecreto);
        settings.SetBases(true, {{S("Matriz"), S("srv1"), S("Corvana"), S("sa"), S("clave-matriz")}});
        const QString stored = TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Clave"), QString());
        // Replacing crypt.key after the passwords were stored means the program now loads a key
        // that did not encipher them.
        WriteFile(settings.FilePath(S("crypt.key")), QByteArray(32, 'k'));

        const TRun text = Run({S("--mostrar")});
        QVERIFY2(text.Code == 0, qPrintable(Describe(text)));
        QVERIFY(text.Out.contains(S("\nClave: guardada\n")));
        QVERIFY(text.Out.endsWith(S("Bases:\n  Matriz: servidor srv1, base Corvana, usuario sa\n")));
        const TRun json = Run({S("--mostrar"), S("--json")});
        QVERIFY2(json.Code == 0, qPrintable(Describe(json)));
        QCOMPARE(QJsonDocument::fromJson(json.Out.toUtf8()).object().value(S("claveGuardada")).toBool(), true);

        // A save without --clave-stdin keeps the stored enciphered text unchanged rather than
        // deciphering it, so it succeeds despite the key.
        const TRun guardar = Run({S("--guardar"), S("--servidor"), S("SRV2")});
        QVERIFY2(guardar.Code == 0, qPrintable(Describe(guardar)));
        const TIniFile config(settings.ConfigIni());
        QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("SRV2"));
        QCOMPARE(config.ReadString(S("DB"), S("Clave"), QString()), stored);

        const TRun probar = Run({S("--probar")});
        // Only the test needs the plain password, so the key mismatch shows up here as status 3.
        // The message names the file, section and entry that failed.
        QVERIFY2(probar.Code == 3, qPrintable(Describe(probar)));
        QVERIFY2(probar.Err.contains(S("%1, sección [DB], entrada Clave: no se pudo descifrar la clave guardada")
                                         .arg(settings.ConfigIni())),
                 qPrintable(probar.Err));
        // stored.mid(4, 12) is a run of twelve characters from inside the enciphered text. The
        // error may name where the password is, but must not quote its cipher.
        QVERIFY(!probar.Err.contains(stored.mid(4, 12)));
    }

    // Four writers at once, as processes: --guardar, --agregar-base,
    // --quitar-base and --multibase loops. Every acknowledged change is
    // there at the end, no removed base comes back, and every section of
    // bases.ini is whole.
    void concurrentWritersLoseNothing()
    {
        // Twelve runs per writer, and the bases Q1 to Q12 seeded below are all removed by the
        // third loop.
        constexpr int N = 12;
        TShellSettings settings;
        settings.SetDB(S("g0"), S("Corvana"), S("admin"), S("x"));
        QList<QStringList> seeded;
        for (int i = 1; i <= N; ++i)
            seeded << QStringList{S("Q%1").arg(i), S("q%1").arg(i), S("qb"), S("qu"), S("qc")};
        settings.SetBases(true, seeded);

        const QString exe = BinDir() + S("/corvana-dbconfig");
        // Each bash loop receives the executable as $0 and N through %1. A run's number is echoed
        // only when the program exited 0, so each loop's output lists its acknowledged changes.
        const QStringList loops{
            S(R"(for i in $(seq 1 %1); do "$0" --guardar --servidor "g$i" >/dev/null && echo "$i"; done)"),
            S(R"(for i in $(seq 1 %1); do "$0" --agregar-base "A$i" --servidor "s$i" --base "b$i" --usuario "u$i" >/dev/null && echo "$i"; done)"),
            S(R"(for i in $(seq 1 %1); do "$0" --quitar-base "Q$i" >/dev/null && echo "$i"; done)"),
            S(R"(for i in $(seq 1 %1); do m=no; [ $((i % 2)) = 1 ] && m=si; "$0" --multibase $m >/dev/null && echo "$i"; done)"),
        };
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString &loop : loops) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(S("DISPLAY"));
            p->setProcessEnvironment(env);
            // All four loops start before any is waited for, so their runs overlap on the same
            // config.ini and bases.ini.
            p->start(S("bash"), {S("-c"), loop.arg(N), exe});
            QVERIFY(p->waitForStarted());
            runs.push_back(std::move(p));
        }
        QList<QStringList> acknowledged;
        for (auto &p : runs) {
            QVERIFY(p->waitForFinished(600000)); // bounds a hang, not a speed
            // SkipEmptyParts drops the empty piece after the final line feed, so a loop that
            // acknowledged every run gives exactly N entries.
            acknowledged << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(acknowledged.last().size() == N, qPrintable(QString::fromUtf8(p->readAllStandardError())));
        }

        const TIniFile config(settings.ConfigIni());
        // One loop wrote g1 to g12 in turn, so g12, the last acknowledged value, must remain. Base
        // and the password x from the seed must survive every concurrent rewrite by the other
        // writers.
        QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("g%1").arg(N));
        QCOMPARE(config.ReadString(S("DB"), S("Base"), QString()), S("Corvana"));
        QCOMPARE(TXeltaCrypt::Decrypt(config.ReadString(S("DB"), S("Clave"), QString())), S("x"));
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), N % 2 ? S("1") : S("0"));

        const TIniFile bases(settings.BasesIni());
        QStringList expected;
        for (int i = 1; i <= N; ++i)
            expected << S("A%1").arg(i);
        // Exactly A1 to A12 in the order they were added. Every removed Q section stays removed
        // and no added base is lost, although the mode switched off and on between additions.
        QCOMPARE(bases.ReadSections(), expected);
        for (int i = 1; i <= N; ++i) {
            const QString section = S("A%1").arg(i);
            // Each section holds exactly its four keys in this order, so no half-written section
            // survives. Clave is present although no password was given.
            QCOMPARE(bases.ReadSection(section), (QStringList{S("Servidor"), S("Base"), S("Usuario"), S("Clave")}));
            QCOMPARE(bases.ReadString(section, S("Servidor"), QString()), S("s%1").arg(i));
            QCOMPARE(bases.ReadString(section, S("Base"), QString()), S("b%1").arg(i));
            QCOMPARE(bases.ReadString(section, S("Usuario"), QString()), S("u%1").arg(i));
        }
    }

    // "Probar" on the stored connection or on the one of the options: the
    // success text and what was found (the whole output, a pattern, where
    // the test succeeds: %db the database file), or the window's failure
    // text (what failed first) on one line of standard error with exit
    // status 1; config.ini never changes.
    void probar_data()
    {
        QTest::addColumn<QString>("kind");
        // When true, config.ini holds a host that is never used and the real one comes from
        // --servidor, so the option must override the stored value.
        QTest::addColumn<bool>("givenServer");
        QTest::addColumn<QStringList>("extraArgs");
        QTest::addColumn<int>("code");
        // For success, a regular expression matched against the whole output. For failure, the
        // text after the fixed "Error al conectarse" prefix, where %1 is the port and %ca the
        // authorities file.
        QTest::addColumn<QString>("expected");
        // On SQLite what applies: the engine's version, the file, the time;
        // no server, login or encryption.
        QTest::newRow("stored connection, demo database")
            << S("sqlite") << false << QStringList() << 0
            << S("Conexión existora\nMotor: SQLite 3\\.\\d+\\.\\d+\nArchivo: %db\nTiempo: \\d+ ms\n");
        QTest::newRow("stored server, nothing listens")
            << S("closed") << false << QStringList() << 1 << S("Nada escucha en el puerto %1 del servidor \"127.0.0.1\"");
        QTest::newRow("given server in place of the stored one")
            << S("closed") << true << QStringList() << 1 << S("Nada escucha en el puerto %1 del servidor \"127.0.0.1\"");
        QTest::newRow("given login and password refused")
            << S("login") << true << QStringList{S("--usuario"), S("lector"), S("--clave-stdin")} << 1
            << S("El servidor \"127.0.0.1\" rechazó el inicio de sesión de \"lector\"");
        // The listener accepts but never answers. The 2 s in the expected text matches the 2 the
        // slot passes to UseSqlServer for every non-SQLite row.
        QTest::newRow("silent server, bounded by the login limit")
            << S("silent") << true << QStringList() << 1 << S("El servidor \"127.0.0.1\" no respondió en 2 s.");
        // Cifrado=require: the server's certificate is checked against
        // CertificadoCA (%ca), or the system's store without it.
        // A stand-in that answers queries: what the server says of itself;
        // the encryption as the server says it (connectionproperty), or as
        // Cifrado tells it (off: never encrypted, require: always).
        QTest::newRow("server that answers, encryption requested")
            << S("tds") << false << QStringList() << 0
            << S("Conexión existora\nServidor: STANDIN\nMotor: Microsoft SQL Server 2022 \\(RTM\\) - 16\\.0\\.1000\\.6 "
                 "\\(X64\\) [^\n]*\nBase: Corvana\nUsuario: sa\nCifrada: no\nTiempo: \\d+ ms\n");
        QTest::newRow("server that answers, encryption off")
            << S("tds-off") << false << QStringList{S("--usuario"), S("lector"), S("--clave-stdin")} << 0
            << S("Conexión existora\nServidor: STANDIN\nMotor: [^\n]+\nBase: Corvana\nUsuario: lector\nCifrada: no\n"
                 "Tiempo: \\d+ ms\n");
        // Only this tds row gives the server a certificate, which is why Cifrada reads sí here.
        QTest::newRow("server that answers over TLS, encryption required")
            << S("tds-tls") << false << QStringList() << 0
            << S("Conexión existora\nServidor: STANDIN\nMotor: [^\n]+\nBase: Corvana\nUsuario: sa\nCifrada: sí\n"
                 "Tiempo: \\d+ ms\n");
        // This stand-in answers no query: of the details only the encryption
        // is known, from Cifrada=require, which refuses a plain connection.
        QTest::newRow("encryption required, certificate trusted and of this name")
            << S("tls-trusted") << false << QStringList() << 0
            << S("Conexión existora\nCifrada: sí\nTiempo: \\d+ ms\n");
        QTest::newRow("encryption required, certificate of another authority")
            << S("tls-foreign") << false << QStringList() << 1
            << S("El certificado del servidor \"127.0.0.1\" no es de confianza: no lo firma ninguna autoridad del "
                 "archivo \"%ca\" (clave CertificadoCA de la sección Conexion de config.ini).");
        // No CertificadoCA is written for this row, so the message names the system's certificate
        // file and tells where to give one.
        QTest::newRow("encryption required, certificate unknown to the system's store")
            << S("tls-system") << false << QStringList() << 1
            << S("El certificado del servidor \"127.0.0.1\" no es de confianza: no lo firma ninguna autoridad del "
                 "almacén del sistema (\"/etc/ssl/certs/ca-certificates.crt\"). Indique el archivo de la autoridad "
                 "que lo firmó en la clave CertificadoCA de la sección Conexion de config.ini.");
        // The certificate is valid, but only for otro.example while the connection goes to
        // 127.0.0.1.
        QTest::newRow("encryption required, certificate issued for another name")
            << S("tls-othername") << false << QStringList() << 1
            << S("El nombre del servidor \"127.0.0.1\" no coincide con el de su certificado");
        QTest::newRow("encryption required, authorities file missing")
            << S("tls-noca") << false << QStringList() << 1
            << S("No se puede leer el archivo de autoridades de certificación \"%ca\"");
    }
    void probar()
    {
        QFETCH(QString, kind);
        QFETCH(bool, givenServer);
        QFETCH(QStringList, extraArgs);
        QFETCH(int, code);
        QFETCH(QString, expected);
        TShellSettings settings;
        TTestCertificates certificates;
        // Stays null for the sqlite and closed rows, and the port then comes from ClosedPort().
        std::unique_ptr<TLoopbackStandIn> standIn;
        if (kind == S("login")) {
            standIn = std::make_unique<TRefusingServer>(18456, S("Login failed for user 'lector'."));
        } else if (kind == S("silent")) {
            standIn = std::make_unique<TSilentListener>();
        } else if (kind.startsWith(S("tds"))) {
            TTdsServer::TOptions options;
            options.Database = settings.FilePath(S("servidor.sqlite"));
            if (kind == S("tds-tls")) {
                const auto server = certificates.Servidor({S("localhost"), S("127.0.0.1")});
                options.Certificate = server.Certificado;
                options.Key = server.Clave;
            }
            standIn = std::make_unique<TTdsServer>(options);
        } else if (kind.startsWith(S("tls-"))) {
            const auto server = kind == S("tls-othername")
                ? certificates.Servidor({S("otro.example")})
                : certificates.Servidor({S("localhost"), S("127.0.0.1")}, kind == S("tls-foreign"));
            standIn = std::make_unique<TTlsServer>(server.Certificado, server.Clave);
        }
        const quint16 port = standIn ? standIn->Port() : ClosedPort();
        const QString server = S("127.0.0.1,%1").arg(port);
        if (kind == S("sqlite"))
            settings.UseSQLite();
        else
            settings.UseSqlServer(2);
        // tls-noca points CertificadoCA at a file that is never created, to get the "cannot read"
        // message.
        const QString ca = kind == S("tls-noca") ? settings.FilePath(S("no-existe.pem")) : certificates.Autoridad();
        if (kind.startsWith(S("tls-")) || kind == S("tds-tls")) {
            TIniFile ini(settings.ConfigIni());
            ini.WriteString(S("Conexion"), S("Cifrado"), S("require"));
            // tls-system writes no CertificadoCA, so only the system store remains to check the
            // server's certificate.
            if (kind != S("tls-system"))
                ini.WriteString(S("Conexion"), S("CertificadoCA"), ca);
        }
        if (kind == S("tds-off"))
            TIniFile(settings.ConfigIni()).WriteString(S("Conexion"), S("Cifrado"), S("off"));
        // A .invalid name never resolves. The failure branch asserts it appears in no error, which
        // proves --servidor replaced it.
        const QString storedServer = givenServer ? S("no-usado.invalid,1433") : server;
        // With SQLite the database is the file, relative to the settings folder.
        settings.SetDB(storedServer, kind == S("sqlite") ? S("demo.sqlite") : S("Corvana"), S("sa"), S("guardada-1"));
        QStringList args{S("--probar")};
        if (givenServer)
            args << S("--servidor") << server;
        args << extraArgs;
        // config.ini's bytes before the run. --probar alone must leave them identical, whatever
        // the outcome.
        const QByteArray before = ReadAll(settings.ConfigIni());

        // Standard input always carries CSecreto, but only rows that pass --clave-stdin use it.
        // The others log in with the stored guardada-1.
        const TRun run = Run(args, CSecreto.toUtf8() + "\n");
        QVERIFY2(run.Code == code, qPrintable(Describe(run)));
        // A TLS server counts 1 login on success and 0 on failure, so a certificate problem ends
        // the attempt before any login is counted.
        if (auto *tls = dynamic_cast<TTlsServer *>(standIn.get()))
            QCOMPARE(tls->Logins(), code == 0 ? 1 : 0);
        if (code == 0) {
            // %db becomes the escaped absolute path, so its dots and slashes match literally. The
            // anchors ^ and $ allow nothing before or after.
            const QString pattern = QString(expected).replace(
                S("%db"), QRegularExpression::escape(QFileInfo(settings.DemoDatabase()).absoluteFilePath()));
            QVERIFY2(QRegularExpression(S("^") + pattern + S("$")).match(run.Out).hasMatch(), qPrintable(run.Out));
            QVERIFY(run.Err.isEmpty());
        } else {
            QVERIFY(run.Out.isEmpty());
            const QString start = CPrograma + S(": Error al conectarse: Ocurrio un problema al conectarse a la base "
                                                "de datos (%1): ").arg(server);
            // The expected start: the prefix naming the server tried, then the row's text with %1
            // as the port and %ca as the authorities file.
            QVERIFY2(run.Err.startsWith(
                         start + QString(expected).replace(S("%1"), QString::number(port)).replace(S("%ca"), ca)),
                     qPrintable(run.Err));
            // Exactly one line feed and it comes last, so the whole failure is one line.
            QVERIFY2(run.Err.count(QLatin1Char('\n')) == 1 && run.Err.endsWith(QLatin1Char('\n')), qPrintable(run.Err));
            QVERIFY(!run.Err.contains(S("no-usado")));
        }
        for (const QString &secret : {CSecreto, S("guardada-1")}) {
            QVERIFY(!run.Out.contains(secret));
            QVERIFY(!run.Err.contains(secret));
        }
        QCOMPARE(ReadAll(settings.ConfigIni()), before);
    }

    // The driver's text is shown as it is, even when a short password
    // happens to be part of its words; when the driver echoes the password,
    // its text is left out, never masked in place.
    void driverTextAndThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("shown");
        // "ai" occurs inside "failed". Masking every occurrence would garble the driver's words,
        // so they are shown whole after the [SQL Server] prefix.
        QTest::newRow("password inside the driver's words")
            << S("ai") << S("Login failed for user 'lector'.") << S("[SQL Server]Login failed for user 'lector'.");
        // Here the driver's text holds the whole password, so it is replaced by a fixed sentence
        // rather than shown with the password blanked out.
        QTest::newRow("password echoed by the driver")
            << S("Hunter2x") << S("Login failed: the password Hunter2x has expired.")
            << S("The driver's message is not shown because it contains the password");
        QTest::newRow("short password echoed in quotes")
            << S("ab") << S("Password 'ab' is too short.")
            << S("The driver's message is not shown because it contains the password");
        QTest::newRow("terminal escapes in the server's text")
            << S("Secreto-9") << S("Login refused\x1b]0;pwned\x07\x1b[2J now.")
            << S("Login refused\\u001b]0;pwned\\u0007\\u001b[2J now.");
    }
    void driverTextAndThePassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, serverText);
        QFETCH(QString, shown);
        TShellSettings settings;
        settings.UseSqlServer(2);
        // Port 18456 is fixed, and the server's reply text comes from the row, so each row
        // controls exactly what the driver reports.
        TRefusingServer server(18456, serverText);
        const TRun run = Run({S("--probar"), S("--servidor"), S("127.0.0.1,%1").arg(server.Port()), S("--usuario"),
                              S("lector"), S("--clave-stdin")},
                             password.toUtf8() + "\n");
        QVERIFY2(run.Code == 1, qPrintable(Describe(run)));
        QVERIFY2(run.Err.contains(shown), qPrintable(run.Err));
        // No raw ESC may reach standard error, whichever branch produced the message.
        QVERIFY2(!run.Err.contains(QChar(0x1b)), qPrintable(run.Err));
        // No "**" anywhere shows the password was never masked with asterisks in place.
        QVERIFY2(!run.Err.contains(S("**")), qPrintable(run.Err));
        // Skipped only for the row whose short password is part of the driver's words, which are
        // shown legitimately.
        if (!serverText.contains(S("failed for")))
            QVERIFY2(!run.Err.contains(password), qPrintable(run.Err));
    }

    // A failed test writes nothing, even with --guardar; a good one goes on.
    void probarBeforeGuardar()
    {
        TShellSettings settings;
        settings.UseSqlServer(2);
        settings.SetDB(S("viejo"), S("Corvana"), S("sa"), S("x"));
        const auto before = Snapshot(settings.Path());
        // --base demo.sqlite serves both halves: it is just a name to SQL Server, and it is the
        // demo file once UseSQLite switches the engine.
        const QStringList args{S("--probar"), S("--guardar"), S("--servidor"), S("127.0.0.1,%1").arg(ClosedPort()),
                               S("--base"), S("demo.sqlite")};
        const TRun failed = Run(args);
        // Nothing listens on ClosedPort(), so status 1 together with the unchanged snapshot proves
        // --guardar was skipped after the failed test.
        QCOMPARE(failed.Code, 1);
        QCOMPARE(Snapshot(settings.Path()), before);

        // The same arguments with the SQLite engine: the test succeeds, so the save goes ahead.
        settings.UseSQLite();
        const TRun done = Run(args);
        QVERIFY2(done.Code == 0, qPrintable(Describe(done)));
        QVERIFY2(done.Out.startsWith(S("Conexión existora\nMotor: SQLite ")), qPrintable(done.Out));
        QCOMPARE(TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Servidor"), QString()), args.at(3));
        // No --clave-stdin was given, so the stored password x must still decipher to x.
        QCOMPARE(StoredPassword(settings.ConfigIni(), S("DB")), S("x"));
    }

    // --probar --json: one object on standard output, also when the test
    // fails (the failure's words in "error", and the one line on standard
    // error as without --json); the keys of what does not apply are absent.
    void probarJson_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("keys");
        // QJsonObject::keys() returns keys in sorted order, so every list here is alphabetical.
        QTest::newRow("demo database") << S("sqlite") << 0
                                       << QStringList{S("archivo"),      S("conectada"), S("mensaje"),
                                                      S("milisegundos"), S("motor"),     S("version")};
        // A failed test adds error and estado and has no mensaje. The details of the connection
        // are absent too.
        const QStringList fallida{S("conectada"), S("error"), S("estado"), S("milisegundos"), S("motor")};
        QTest::newRow("nothing listens") << S("closed") << 1 << fallida;
        QTest::newRow("server that answers")
            << S("tds") << 0 << QStringList{S("base"),  S("cifrada"),  S("conectada"), S("mensaje"), S("milisegundos"),
                                            S("motor"), S("servidor"), S("usuario"),   S("version")};
        // Only cifrada is added: this TLS listener answers no query, so the server's own details
        // are not known.
        QTest::newRow("encryption required")
            << S("tls") << 0 << QStringList{S("cifrada"), S("conectada"), S("mensaje"), S("milisegundos"), S("motor")};
    }
    void probarJson()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QStringList, keys);
        TShellSettings settings;
        TTestCertificates certificates;
        std::unique_ptr<TTlsServer> tls;
        std::unique_ptr<TTdsServer> tds;
        // Stays ClosedPort() for the sqlite and closed rows, so nothing answers the closed row.
        quint16 port = ClosedPort();
        if (kind == S("tds")) {
            TTdsServer::TOptions options;
            options.Database = settings.FilePath(S("servidor.sqlite"));
            tds = std::make_unique<TTdsServer>(options);
            port = tds->Port();
        }
        if (kind == S("tls")) {
            const auto server = certificates.Servidor({S("localhost"), S("127.0.0.1")});
            tls = std::make_unique<TTlsServer>(server.Certificado, server.Clave);
            port = tls->Port();
        }
        if (kind == S("sqlite")) {
            settings.UseSQLite();
        } else {
            settings.UseSqlServer(2);
        }
        if (tls) {
            TIniFile ini(settings.ConfigIni());
            ini.WriteString(S("Conexion"), S("Cifrado"), S("require"));
            ini.WriteString(S("Conexion"), S("CertificadoCA"), certificates.Autoridad());
        }
        const QString server = S("127.0.0.1,%1").arg(port);
        settings.SetDB(server, kind == S("sqlite") ? S("demo.sqlite") : S("Corvana"), S("sa"), S("guardada-1"));

        const TRun run = Run({S("--probar"), S("--json")});
        QVERIFY2(run.Code == code, qPrintable(Describe(run)));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(run.Out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.Out));
        // The exact key set: details that do not apply are missing keys, not nulls or empty
        // strings.
        QCOMPARE(root.keys(), keys);
        QCOMPARE(root.value(S("conectada")).toBool(), code == 0);
        QCOMPARE(root.value(S("motor")).toString(), kind == S("sqlite") ? S("SQLite") : S("SQLServer"));
        // milisegundos is a number even when the test failed.
        QVERIFY(root.value(S("milisegundos")).isDouble());
        if (code == 0) {
            QCOMPARE(root.value(S("mensaje")).toString(), S("Conexión existora"));
            QVERIFY(run.Err.isEmpty());
        } else {
            QVERIFY2(
                root.value(S("error"))
                    .toString()
                    .startsWith(
                        S("Ocurrio un problema al conectarse a la base de datos (%1): Nada escucha en el puerto %2")
                            .arg(server)
                            .arg(port)),
                qPrintable(run.Out));
            // With --json the single error line is still written, so scripts that read standard
            // error see the same failure as without it.
            QVERIFY2(run.Err.startsWith(CPrograma + S(": Error al conectarse: "))
                         && run.Err.count(QLatin1Char('\n')) == 1,
                     qPrintable(run.Err));
        }
        if (kind == S("sqlite")) {
            QCOMPARE(root.value(S("archivo")).toString(), QFileInfo(settings.DemoDatabase()).absoluteFilePath());
            QVERIFY2(QRegularExpression(S("^3\\.\\d+\\.\\d+$")).match(root.value(S("version")).toString()).hasMatch(),
                     qPrintable(run.Out));
        }
        if (tls)
            QCOMPARE(root.value(S("cifrada")).toBool(), true);
        if (tds) {
            QCOMPARE(root.value(S("servidor")).toString(), S("STANDIN"));
            QCOMPARE(root.value(S("base")).toString(), S("Corvana"));
            QCOMPARE(root.value(S("usuario")).toString(), S("sa"));
            QVERIFY2(root.value(S("version"))
                         .toString()
                         .startsWith(S("Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64)")),
                     qPrintable(run.Out));
        }
        QVERIFY(!run.Out.contains(S("guardada-1")));
    }

    // --listar-bases-servidor logs in as --probar does and prints the
    // databases the server lets that login open, asked without parameters;
    // on SQLite there is no server to ask (usage, status 2, before any
    // attempt), and a login that fails is said as --probar says it.
    void listarBasesServidor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("bases");
        QTest::addColumn<QString>("message");
        // The expected list is in the order by name that the program's query asks for.
        const QStringList bases{S("Corvana"), S("master"), S("msdb"), S("tempdb")};
        QTest::newRow("the databases of a server") << S("tds") << false << 0 << bases << QString();
        QTest::newRow("the databases of a server, as json") << S("tds") << true << 0 << bases << QString();
        QTest::newRow("embedded engine") << S("sqlite") << false << 2 << QStringList()
                                         << S("--listar-bases-servidor: no se aplica con el motor SQLite");
        QTest::newRow("embedded engine, as json") << S("sqlite") << true << 2 << QStringList()
                                                  << S("--listar-bases-servidor: no se aplica con el motor SQLite");
        QTest::newRow("nothing listens")
            << S("closed") << false << 1 << QStringList()
            << S("Error al conectarse: Ocurrio un problema al conectarse a la base de datos (127.0.0.1,%1): Nada "
                 "escucha en el puerto %1");
    }
    void listarBasesServidor()
    {
        QFETCH(QString, kind);
        QFETCH(bool, json);
        QFETCH(int, code);
        QFETCH(QStringList, bases);
        QFETCH(QString, message);
        TShellSettings settings;
        // The server's file lies apart: the settings folder must not change.
        QTemporaryDir serverDir;
        QVERIFY(serverDir.isValid());
        std::unique_ptr<TTdsServer> tds;
        quint16 port = ClosedPort();
        if (kind == S("tds")) {
            TTdsServer::TOptions options;
            options.Database = serverDir.filePath(S("servidor.sqlite"));
            tds = std::make_unique<TTdsServer>(options);
            port = tds->Port();
        }
        if (kind == S("sqlite"))
            settings.UseSQLite();
        else
            settings.UseSqlServer(2);
        settings.SetDB(S("127.0.0.1,%1").arg(port), kind == S("sqlite") ? S("demo.sqlite") : S("Corvana"), S("sa"),
                       S("guardada-1"));
        const auto before = Snapshot(settings.Path());
        QStringList args{S("--listar-bases-servidor")};
        if (json)
            args << S("--json");
        const TRun run = Run(args);
        QVERIFY2(run.Code == code, qPrintable(Describe(run)));
        if (code == 0) {
            QVERIFY2(run.Err.isEmpty(), qPrintable(run.Err));
            // As JSON the output is a bare array of names, not an object.
            if (json)
                QCOMPARE(QJsonDocument::fromJson(run.Out.toUtf8()).array().toVariantList(), QVariant(bases).toList());
            else
                QCOMPARE(run.Out, bases.join(QLatin1Char('\n')) + S("\n"));
            // Requests() records the SQL text the server received. Only texts touching
            // sys.databases are kept, and there must be exactly one, equal to the fixed query with
            // no parameters.
            QStringList asked;
            for (const TTdsServer::TRequest &request : tds->Requests())
                if (request.Text.contains(S("sys.databases")))
                    asked << request.Text;
            QCOMPARE(asked,
                     QStringList{S("select name from sys.databases where has_dbaccess(name) = 1 order by name")});
        } else {
            // The row's message with %1 replaced by the port becomes the start of standard error,
            // after the program's prefix.
            QVERIFY2(run.Err.startsWith(CPrograma + S(": ") + QString(message).replace(S("%1"), QString::number(port))),
                     qPrintable(run.Err));
            QVERIFY2(run.Err.count(QLatin1Char('\n')) == 1, qPrintable(run.Err));
            // With --json the failure is also an object on standard output.
            if (json)
                QVERIFY2(QJsonDocument::fromJson(run.Out.toUtf8()).object().value(S("estado")) == QJsonValue(code),
                         qPrintable(run.Out));
            else
                QVERIFY2(run.Out.isEmpty(), qPrintable(run.Out));
        }
        // No password appears in either stream, and the final snapshot shows the listing wrote
        // nothing.
        QVERIFY(!run.Out.contains(S("guardada-1")) && !run.Err.contains(S("guardada-1")));
        QCOMPARE(Snapshot(settings.Path()), before);
    }

    // The password read from standard input is the one stored, whatever
    // its characters and line end, and never printed, also not as JSON.
    void claveStdin_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        QTest::newRow("line feed") << (CSecreto.toUtf8() + "\n") << CSecreto;
        // The carriage return before the line feed is dropped and not stored as part of the
        // password.
        QTest::newRow("CR LF") << QByteArray("Windows-7\r\n") << S("Windows-7");
        QTest::newRow("no line end") << QByteArray("sin-fin") << S("sin-fin");
        // Only the first line counts, and the second line is ignored.
        QTest::newRow("first line only") << QByteArray("primera\nsegunda\n") << S("primera");
        // Leading and trailing blanks are part of the password and are kept.
        QTest::newRow("blanks kept") << QByteArray("  con blancos \n") << S("  con blancos ");
        // 128 characters is the longest accepted, and wrongUsage checks that 129 is refused.
        QTest::newRow("as long as the driver passes on")
            << (QByteArray(128, 'L') + "\n") << QString(128, QLatin1Char('L'));
    }
    void claveStdin()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        TShellSettings settings;
        // Multi-database mode on with an empty list, for the --agregar-base run below.
        settings.SetBases(true, {});
        // Saving and --mostrar --json in one call: the JSON reflects the state after the save, so
        // claveGuardada is true.
        const TRun run = Run({S("--guardar"), S("--servidor"), S("srv"), S("--clave-stdin"), S("--mostrar"), S("--json")},
                             input);
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(StoredPassword(settings.ConfigIni(), S("DB")), password);
        // The stored entry is not empty, so the password was written enciphered and not as an
        // empty value.
        QVERIFY(!TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Clave"), QString()).isEmpty());
        QCOMPARE(QJsonDocument::fromJson(run.Out.toUtf8()).object().value(S("claveGuardada")).toBool(), true);

        const TRun added = Run({S("--agregar-base"), S("Norte"), S("--servidor"), S("s2"), S("--clave-stdin"),
                                S("--mostrar"), S("--json")},
                               input);
        QVERIFY2(added.Code == 0, qPrintable(Describe(added)));
        QCOMPARE(StoredPassword(settings.BasesIni(), S("Norte")), password);

        const QString cipher = TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Clave"), QString());
        for (const TRun &r : {run, added}) {
            // Skipped when the password is only blanks, since blanks appear in any output and
            // their absence cannot be asserted.
            if (!password.trimmed().isEmpty()) {
                QVERIFY(!r.Out.contains(password));
                QVERIFY(!r.Err.contains(password));
            }
            // The enciphered DB password must not be printed either.
            QVERIFY(!r.Out.contains(cipher));
        }
    }

    // Multi-database flag, folder and list, written as "Guardar" writes them.
    void basesOptions()
    {
        TShellSettings settings;
        const QString ini = settings.ConfigIni();
        const QString list = settings.BasesIni();
        TIniFile config(ini);

        // A folder given relative to the current one is kept absolute, as the
        // folder dialog gives it.
        TRun run = Run({S("--ruta-bases"), S("bases/"), S("--multibase"), S("si")}, {}, {}, settings.Path());
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), S("1"));
        QCOMPARE(config.ReadString(S("Bases"), S("BaseINI"), QString()), settings.BasesDir());

        // The first base gets a password from standard input, and the second below gets neither
        // user nor password.
        run = Run({S("--agregar-base"), S("Sucursal Norte"), S("--servidor"), S("10.0.0.5,1433"), S("--base"), S("Norte"),
                   S("--usuario"), S("norte"), S("--clave-stdin")},
                  "n-1\n");
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        run = Run({S("--agregar-base"), S("Matriz"), S("--servidor"), S("srv1"), S("--base"), S("Corvana")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        TIniFile bases(list);
        QCOMPARE(bases.ReadSections(), (QStringList{S("Sucursal Norte"), S("Matriz")}));
        QCOMPARE(bases.ReadSection(S("Sucursal Norte")), (QStringList{S("Servidor"), S("Base"), S("Usuario"), S("Clave")}));
        QCOMPARE(bases.ReadString(S("Sucursal Norte"), S("Servidor"), QString()), S("10.0.0.5,1433"));
        QCOMPARE(StoredPassword(list, S("Sucursal Norte")), S("n-1"));
        // The default "?" tells a missing key from an empty one: Usuario must exist for Matriz and
        // be empty.
        QCOMPARE(bases.ReadString(S("Matriz"), S("Usuario"), S("?")), QString());
        QCOMPARE(StoredPassword(list, S("Matriz")), QString());

        // The same description in other letters replaces that base.
        run = Run({S("--agregar-base"), S("sucursal norte"), S("--servidor"), S("nuevo"), S("--base"), S("Norte2")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        // The section keeps its first spelling and its place. Usuario and Clave are emptied
        // because this call gave neither.
        QCOMPARE(bases.ReadSections(), (QStringList{S("Sucursal Norte"), S("Matriz")}));
        QCOMPARE(bases.ReadString(S("Sucursal Norte"), S("Servidor"), QString()), S("nuevo"));
        QCOMPARE(bases.ReadString(S("Sucursal Norte"), S("Usuario"), S("?")), QString());
        QCOMPARE(StoredPassword(list, S("Sucursal Norte")), QString());

        run = Run({S("--mostrar")});
        // Each base line ends in "usuario " followed by the empty name.
        QVERIFY(run.Out.endsWith(S("Bases:\n  Sucursal Norte: servidor nuevo, base Norte2, usuario \n"
                                   "  Matriz: servidor srv1, base Corvana, usuario \n")));

        // A removal and the mode switch in one call: both take effect.
        run = Run({S("--quitar-base"), S("Matriz"), S("--multibase"), S("no")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(bases.ReadSections(), QStringList{S("Sucursal Norte")});
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), S("0"));

        // With the mode off the list is not loaded: only the added base is
        // written; the others keep their bytes.
        WriteFile(list, ReadAll(list) + "[Vieja]\r\nServidor=v\r\nClave=cifrado-ajeno\r\n");
        run = Run({S("--agregar-base"), S("Sur"), S("--servidor"), S("s3"), S("--base"), S("Sur")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        // Sur is appended after Vieja, and the sections already there keep their order.
        QCOMPARE(bases.ReadSections(), (QStringList{S("Sucursal Norte"), S("Vieja"), S("Sur")}));
        QCOMPARE(bases.ReadString(S("Vieja"), S("Clave"), QString()), S("cifrado-ajeno"));
    }

    // Wrong options: exit status 2, one line on standard error that never
    // repeats a password, and nothing written, even when other options of
    // the same call were good.
    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // An empty standard input, used by the rows that read none.
        const QByteArray none;
        // --multibase si alone is valid, yet the unknown option in the same call keeps it from
        // being saved.
        QTest::newRow("unknown option") << QStringList{S("--multibase"), S("si"), S("--mostar")} << none
                                        << S("opción desconocida: --mostar");
        QTest::newRow("password on the command line")
            << QStringList{S("--guardar"), S("--servidor"), S("x"), S("--clave=Secreto-1")} << none
            << S("la clave no se acepta en la línea de órdenes");
        // Arguments are counted from 1, so Secreto-1 is the 4th. It is named by position so the
        // word itself is never echoed.
        QTest::newRow("password as a stray word")
            << QStringList{S("--guardar"), S("--usuario"), S("sa"), S("Secreto-1")} << none
            << S("argumento inesperado (el número 4)");
        QTest::newRow("missing value") << QStringList{S("--guardar"), S("--servidor"), S("--base"), S("b")} << none
                                       << S("falta el valor de --servidor");
        QTest::newRow("flag with a value") << QStringList{S("--probar=si")} << none << S("--probar no lleva valor");
        QTest::newRow("repeated option") << QStringList{S("--guardar"), S("--base"), S("a"), S("--base"), S("b")} << none
                                         << S("--base se dio más de una vez");
        QTest::newRow("multibase neither si nor no") << QStringList{S("--multibase"), S("quizas")} << none
                                                     << S("--multibase acepta si o no");
        QTest::newRow("comprobar without a saving action") << QStringList{S("--comprobar"), S("--mostrar")} << none
                                                           << S("--comprobar se usa con una acción que guarda");
        QTest::newRow("json of mostrar and probar at once")
            << QStringList{S("--json"), S("--probar"), S("--mostrar")} << none
            << S("--json da un solo documento: úselo con --mostrar o con --probar, no con los dos");
        QTest::newRow("list of the server's databases with another action")
            << QStringList{S("--listar-bases-servidor"), S("--guardar"), S("--servidor"), S("x")} << none
            << S("--listar-bases-servidor no se combina con otras acciones");
        QTest::newRow("nothing to do") << QStringList{S("--servidor"), S("x")} << none << S("no se indicó qué hacer");
        QTest::newRow("connection options without their action")
            << QStringList{S("--multibase"), S("si"), S("--servidor"), S("x")} << none
            << S("--servidor, --base, --usuario y --clave-stdin se usan con");
        QTest::newRow("agregar with guardar")
            << QStringList{S("--guardar"), S("--agregar-base"), S("Sur"), S("--servidor"), S("x")} << none
            << S("--agregar-base no se combina con --probar ni con --guardar");
        // Positions count characters from 1: in "a\nBase=b" the line feed is the 2nd. A line feed
        // in a value would start a new line in the INI file.
        QTest::newRow("line break in a value") << QStringList{S("--guardar"), S("--servidor"), S("a\nBase=b")} << none
                                               << S("--servidor: el valor tiene un carácter de control en la posición 2");
        QTest::newRow("escape in a value")
            << QStringList{S("--guardar"), S("--usuario"), S("ab\x1b[2J")} << none
            << S("--usuario: el valor tiene un carácter de control en la posición 3");
        QTest::newRow("escape in a description")
            << QStringList{S("--agregar-base"), S("Sur\x1b[2J"), S("--servidor"), S("x")} << none
            << S("la descripción tiene un carácter de control en la posición 4");
        // "/tmp/a" has six characters, so the escape is the 7th.
        QTest::newRow("escape in a folder")
            << QStringList{S("--ruta-bases"), S("/tmp/a\x1b[2J")} << none
            << S("--ruta-bases: el valor tiene un carácter de control en la posición 7");
        // Each emoji is one character outside Windows-1252. As the row's name says, their count
        // does not matter: 128 of them are refused for the code page.
        QTest::newRow("emoji are no Windows-1252 characters, whatever their count")
            << QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), QString::fromUtf8("\xf0\x9f\x98\x80").repeated(128)}
            << none << S("--servidor: el valor no cabe en bases.ini (la base \"Sur\": el valor de Servidor tiene "
                         "caracteres fuera de Windows-1252");
        // é takes one byte in Windows-1252, so 256 of them make 256 bytes, one more than the 255
        // that fit.
        QTest::newRow("8-bit characters counted as the bytes the file holds")
            << QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), QString::fromUtf8("é").repeated(256)} << none
            << S("el valor de Servidor ocupa 256 bytes en bases.ini (uno por carácter de Windows-1252); caben 255");
        // "La base 2" because the seeded list already holds Norte, so Sur would be the second
        // base.
        QTest::newRow("description with a trailing blank")
            << QStringList{S("--agregar-base"), S("Sur "), S("--servidor"), S("x")} << none
            << S("--agregar-base: La base 2 (\"Sur \"): la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("description with a bracket")
            << QStringList{S("--agregar-base"), S("Sur]x"), S("--servidor"), S("x")} << none << S("no puede tener ']'");
        // A description of 26 characters is refused even with --multibase no in the same call.
        QTest::newRow("description too long")
            << QStringList{S("--multibase"), S("no"), S("--agregar-base"), QString(26, QLatin1Char('D')), S("--servidor"),
                           S("x")}
            << none << S("--agregar-base: el valor no cabe en bases.ini");
        QTest::newRow("description outside Windows-1252")
            << QStringList{S("--agregar-base"), S("Base 東京"), S("--servidor"), S("x")} << none
            << S("--agregar-base: el valor no cabe en bases.ini");
        QTest::newRow("server too long for bases.ini")
            << QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), QString(256, QLatin1Char('s'))} << none
            << S("--servidor: el valor no cabe en bases.ini");
        QTest::newRow("password outside Windows-1252 for bases.ini")
            << QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), S("x"), S("--clave-stdin")}
            << S("Secreto-1 Ωμέγα\n").toUtf8() << S("--clave-stdin: el valor no cabe en bases.ini");
        // 0xFF and 0xFE are never valid in UTF-8.
        QTest::newRow("password not UTF-8") << QStringList{S("--guardar"), S("--clave-stdin")} << QByteArray("\xff\xfe\n")
                                            << S("--clave-stdin: la clave no es texto UTF-8 válido");
        QTest::newRow("no password on standard input") << QStringList{S("--guardar"), S("--clave-stdin")} << none
                                                       << S("--clave-stdin: no llegó ninguna clave");
        // An empty first line is refused, not taken as an empty password, even when a password
        // follows on the next line.
        QTest::newRow("empty first line (an unset variable)")
            << QStringList{S("--guardar"), S("--clave-stdin")} << QByteArray("\nSecreto-1\n")
            << S("--clave-stdin: la primera línea de la entrada estándar está vacía");
        QTest::newRow("empty first line with CR LF")
            << QStringList{S("--agregar-base"), S("Sur"), S("--clave-stdin")} << QByteArray("\r\n")
            << S("--clave-stdin: la primera línea de la entrada estándar está vacía");
        // One character over the 128 accepted in claveStdin. The message gives both counts.
        QTest::newRow("password longer than the driver passes on")
            << QStringList{S("--guardar"), S("--clave-stdin")} << (QByteArray(129, 'L') + "\n")
            << S("--clave-stdin: La clave tiene 129 caracteres y el controlador de SQL Server pasa solo los primeros "
                 "128: escriba una clave de 128 caracteres o menos.");
        // The same limit applies to a base's password, and the message names the base.
        QTest::newRow("base password longer than the driver passes on")
            << QStringList{S("--agregar-base"), S("Sur"), S("--clave-stdin")} << (QByteArray(200, 'L') + "\n")
            << S("--clave-stdin: La clave de la base \"Sur\" tiene 200 caracteres");
        QTest::newRow("folder of bases.ini that does not exist")
            << QStringList{S("--ruta-bases"), S("/no-existe/corvana-bases")} << none
            << S("--ruta-bases: la carpeta /no-existe/corvana-bases no existe");
        QTest::newRow("folder of bases.ini that is a file")
            << QStringList{S("--multibase"), S("si"), S("--ruta-bases"), S("/dev/null")} << none
            << S("--ruta-bases: /dev/null no es una carpeta");
        // This row and the next name the unknown option only by its position. The one after is
        // quoted but cut with an ellipsis, so Secreto-1 never appears either way.
        QTest::newRow("unknown option holding a password")
            << QStringList{S("--multibase"), S("si"), S("--Secreto-1")} << none
            << S("opción desconocida (el argumento número 3; vea --help)");
        QTest::newRow("unknown option unlike an option name: by position")
            << QStringList{S("--mostrar"), S("--una-opcion-muy-larga-Secreto-1")} << none
            << S("opción desconocida (el argumento número 2");
        QTest::newRow("long unknown option name cut")
            << QStringList{S("--mostrar"), S("--una-opcion-muy-larga-que-no-existe")} << none
            << S("opción desconocida: --una-opcion-muy-lar… (vea --help)");
        // A Qt option like -platform selects the window, so mixing it with a command-line option
        // is a usage error and not a window start.
        QTest::newRow("Qt option among the command line's")
            << QStringList{S("--mostrar"), S("-platform"), S("offscreen")} << none
            << S("-platform es una opción de la ventana: no se combina con las opciones de la línea de órdenes");
        // An empty --ruta-bases is not taken as "no change": the list needs a folder.
        QTest::newRow("list without a folder")
            << QStringList{S("--ruta-bases"), S(""), S("--agregar-base"), S("Sur"), S("--servidor"), S("x")} << none
            << S("--ruta-bases necesita una carpeta");
    }
    void wrongUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        TShellSettings settings;
        // Both files hold Secreto-1, so the final check covers stored passwords as well as typed
        // ones.
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("Secreto-1"));
        settings.SetBases(true, {{S("Norte"), S("s1"), S("b1"), S("u1"), S("Secreto-1")}});
        const auto before = Snapshot(settings.Path());

        const TRun run = Run(args, input);
        QVERIFY2(run.Code == 2, qPrintable(Describe(run)));
        // With --json the failure is also an object on standard output.
        if (args.contains(S("--json")))
            QCOMPARE(QJsonDocument::fromJson(run.Out.toUtf8()).object().value(S("estado")), QJsonValue(2));
        else
            QVERIFY(run.Out.isEmpty());
        // Whatever the options held, nothing reaches the terminal raw.
        QVERIFY2(!run.Err.contains(QChar(0x1b)) && !run.Err.contains(QChar(0x07)), qPrintable(run.Err));
        // The message may sit anywhere on the line, after the program's prefix.
        QVERIFY2(run.Err.startsWith(CPrograma + S(": ")) && run.Err.contains(message), qPrintable(run.Err));
        QVERIFY2(run.Err.count(QLatin1Char('\n')) == 1 && run.Err.endsWith(QLatin1Char('\n')), qPrintable(run.Err));
        QVERIFY(!run.Err.contains(S("Secreto-1")));
        // Nothing is written even when the other options of the call were good.
        QCOMPARE(Snapshot(settings.Path()), before);
    }

    // A base list folder that was never set refuses to add, rather than
    // write bases.ini at the root.
    void listWithoutStoredFolder()
    {
        TShellSettings settings;
        const auto before = Snapshot(settings.Path());
        const TRun run = Run({S("--agregar-base"), S("Sur"), S("--servidor"), S("x")});
        // Status 2, a usage refusal, with the message naming the missing stored folder.
        QCOMPARE(run.Code, 2);
        QVERIFY2(run.Err.contains(S("no hay carpeta de bases.ini guardada")), qPrintable(run.Err));
        QCOMPARE(Snapshot(settings.Path()), before);
        // Also checked at "/", since an unset folder could resolve there.
        QVERIFY(!QFile::exists(S("/bases.ini")));
    }

    // A settings folder the user may not enter (as /etc/corvana is to users
    // outside its group): its files cannot be read, which is not the same as
    // their absence. Root enters every folder, so as root the program runs
    // as nobody.
    void settingsFolderNotSearchable()
    {
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("Secreto-1"));
        const bool root = ::geteuid() == 0;
        // As a user, all permissions are cleared. As root the owner keeps read, write and execute,
        // and the program runs as nobody, for whom the folder allows nothing.
        QVERIFY(QFile::setPermissions(settings.Path(), root ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner
                                                            : QFileDevice::Permissions()));
        // Restores the owner's permissions even when a check fails, so the folder can be removed
        // afterwards.
        const auto restore = qScopeGuard([&settings] {
            QFile::setPermissions(settings.Path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(S("QT_QPA_PLATFORM"));
        env.remove(S("DISPLAY"));
        env.insert(S("CORVANA_CONFIG_DIR"), settings.Path());
        p.setProcessEnvironment(env);
        const QString program = BinDir() + S("/corvana-dbconfig");
        // No chown here, unlike RunAsUser: the folder must stay root's, so nobody cannot enter it.
        if (root)
            p.start(S("setpriv"), {S("--reuid=nobody"), S("--regid=nogroup"), S("--clear-groups"), program,
                                   S("--mostrar")});
        else
            p.start(program, {S("--mostrar")});
        QVERIFY(p.waitForFinished(300000)); // bounds a hang, not a speed
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Status 3: a folder that cannot be entered is reported as unreadable settings, not as a
        // missing config.ini.
        QVERIFY2(p.exitCode() == 3, qPrintable(out + err));
        QVERIFY(out.isEmpty());
        // The message names config.ini and then the system's reason. Only the text up to the
        // reason is fixed.
        QVERIFY2(err.startsWith(CPrograma + S(": no se puede leer ") + settings.Path() + S("/config.ini: ")),
                 qPrintable(err));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }

    // Settings that cannot be read or written: exit status 3, one line.
    void unreadableSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // %1 is config.ini's path, %2 bases.ini's path and %3 the system's text for ENOENT.
        QTest::newRow("config.ini is a folder") << S("folder") << QStringList{S("--mostrar")}
                                                << S("no se puede leer %1: es una carpeta");
        QTest::newRow("config.ini without read permission") << S("mode") << QStringList{S("--guardar")}
                                                            << S("no se puede leer %1: ");
        QTest::newRow("bases.ini is a folder") << S("bases") << QStringList{S("--mostrar")}
                                               << S("no se puede leer %2: es una carpeta");
        // "Unable to write to" with the path and the reason, up to the line feed, is the whole
        // message for a missing folder.
        QTest::newRow("settings folder missing: the system's reason follows")
            << S("missing") << QStringList{S("--guardar"), S("--servidor"), S("x")}
            << S("no se pudo leer o escribir la configuración: Unable to write to %1: %3\n");
        // A key that cannot decipher the stored password makes --probar fail with status 3 as a
        // settings error, before any connection.
        QTest::newRow("password of another key") << S("key") << QStringList{S("--probar")}
                                                 << S("no se pudo leer o escribir la configuración: ");
    }
    void unreadableSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        if (kind == S("mode") && ::geteuid() == 0)
            QSKIP("root reads files without read permission");
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("Secreto-1"));
        QString configDir = settings.Path();
        if (kind == S("folder")) {
            QFile::remove(settings.ConfigIni());
            QVERIFY(QDir().mkdir(settings.ConfigIni()));
        } else if (kind == S("mode")) {
            // Write-only for the owner, so the program can neither read it nor keep its values.
            // The row is skipped as root.
            QVERIFY(QFile::setPermissions(settings.ConfigIni(), QFileDevice::WriteOwner));
        } else if (kind == S("bases")) {
            settings.SetBases(true, {});
            QFile::remove(settings.BasesIni());
            QVERIFY(QDir().mkdir(settings.BasesIni()));
        } else if (kind == S("missing")) {
            // Points at a folder that was never created. The expected path of config.ini is built
            // from it below.
            configDir = settings.FilePath(S("no-existe"));
        } else if (kind == S("key")) {
            WriteFile(settings.FilePath(S("crypt.key")), QByteArray(32, 'k'));
        }
        const QString ini = configDir + S("/config.ini");
        const TRun run = Run(args, {}, configDir);
        QVERIFY2(run.Code == 3, qPrintable(Describe(run)));
        QVERIFY(run.Out.isEmpty());
        // The placeholders are filled with the actual paths and the system's text for ENOENT,
        // through RazonSistema.
        message.replace(S("%1"), ini).replace(S("%2"), settings.BasesIni()).replace(S("%3"), RazonSistema(ENOENT));
        QVERIFY2(run.Err.startsWith(CPrograma + S(": ") + message), qPrintable(run.Err));
        QVERIFY2(run.Err.count(QLatin1Char('\n')) == 1, qPrintable(run.Err));
        QVERIFY(!run.Err.contains(S("Secreto-1")));
    }

    // With the multi-database mode off, --guardar saves section DB whatever
    // section Bases names, and never touches a list file, its folder or a
    // lock beside it: as an ordinary user (the settings folder its own) and
    // as root alike, nothing appears in the root folder.
    void singleDatabaseGuardar_data()
    {
        QTest::addColumn<QByteArray>("bases"); // section Bases of config.ini
        QTest::addColumn<QStringList>("extraArgs");
        QTest::newRow("no section Bases, as a first install writes it") << QByteArray() << QStringList();
        // BaseINI names a folder that does not exist. With Multibase=0 the save must still
        // succeed.
        QTest::newRow("folder that does not exist")
            << QByteArray("[Bases]\r\nMultibase=0\r\nBaseINI=/no-existe/corvana\r\n") << QStringList();
        // A Windows share path, which names no local folder. --multibase no is also given, so
        // setting the mode explicitly must not touch the list either.
        QTest::newRow("a Windows share as the folder, the mode given")
            << QByteArray("[Bases]\r\nMultibase=0\r\nBaseINI=\\\\SRV\\Corvana\r\n")
            << QStringList{S("--multibase"), S("no")};
    }
    void singleDatabaseGuardar()
    {
        QFETCH(QByteArray, bases);
        QFETCH(QStringList, extraArgs);
        TShellSettings settings;
        // Clave is empty and the saves give no password, so the file can be compared byte for byte
        // after each save.
        const QByteArray db = "[DB]\r\nClave=\r\nServidor=viejo\r\nBase=Corvana\r\nUsuario=sa\r\n";
        WriteFile(settings.ConfigIni(), db + bases);
        const QStringList root = RootEntries();
        // The first pass runs through RunAsUser, as nobody when the tests run as root. The second
        // pass happens only as root and runs the program as root itself.
        for (const bool asRoot : {false, true}) {
            if (asRoot && ::geteuid() != 0)
                continue;
            const QString server = asRoot ? S("nuevo-root") : S("nuevo");
            const QStringList args = QStringList{S("--guardar"), S("--servidor"), server} + extraArgs;
            const TRun run = asRoot ? Run(args) : RunAsUser(args, settings.Path(), {settings.Path()});
            QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
            QCOMPARE(TIniFile(settings.ConfigIni()).ReadString(S("DB"), S("Servidor"), QString()), server);
            // Section Bases byte for byte as it was (and still absent when it was).
            QCOMPARE(ReadAll(settings.ConfigIni()), QByteArray(db).replace("viejo", server.toLatin1()) + bases);
            QVERIFY(!QFile::exists(settings.BasesIni()));
            QVERIFY(!QFile::exists(settings.BasesIni() + S(".lock")));
            // The root folder lists the same entries as before, so no bases.ini or lock was made
            // there.
            QCOMPARE(RootEntries(), root);
        }
    }

    // The multi-database mode needs its folder: refused before anything is
    // written, in the window's words (the window gives the same).
    void multibaseWithoutAFolder()
    {
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        const auto before = Snapshot(settings.Path());
        const QStringList root = RootEntries();
        // --multibase si with no stored folder and none given, together with a save that would
        // otherwise succeed.
        const TRun run = Run({S("--multibase"), S("si"), S("--guardar"), S("--servidor"), S("otro")});
        QCOMPARE(run.Code, 2);
        // The whole of standard error is compared with TServicioConfiguracion::TextoSinCarpeta(),
        // the text the service gives.
        QCOMPARE(run.Err, CPrograma + S(": ") + TServicioConfiguracion::TextoSinCarpeta() + S("\n"));
        QCOMPARE(Snapshot(settings.Path()), before);
        QCOMPARE(RootEntries(), root);
    }

    // A new folder of bases.ini whose list cannot be written: nothing is
    // written, so config.ini never names a list that is not there.
    void newFolderWithAListThatCannotBeWritten()
    {
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {{S("Norte"), S("s1"), S("b1"), S("u1"), S("n-1")}});
        QTemporaryDir other;
        // The new folder lies in another temporary folder, outside the settings, so only its own
        // permissions matter.
        const QString nueva = other.filePath(S("nueva"));
        QVERIFY(QDir().mkdir(nueva));
        // Not writable by the user that runs the program (root writes
        // anywhere, so then the program runs as nobody).
        QVERIFY(QFile::setPermissions(nueva, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                 | QFileDevice::ExeGroup));
        // The parent lets others only pass through. nobody reaches nueva, but cannot list or write
        // the parent.
        QVERIFY(QFile::setPermissions(other.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const QByteArray config = ReadAll(settings.ConfigIni());
        // A new folder and a new base in one call. The list cannot be created there, so BaseINI in
        // config.ini must not change either.
        const TRun run = RunAsUser({S("--ruta-bases"), nueva, S("--agregar-base"), S("Sur"), S("--servidor"), S("s2")},
                                   settings.Path(), {settings.Path()});
        QVERIFY2(run.Code == 3, qPrintable(Describe(run)));
        // The message names the bases.ini that could not be written in the new folder.
        QVERIFY2(run.Err.contains(S("Unable to write to %1/bases.ini").arg(nueva)), qPrintable(run.Err));
        QCOMPARE(ReadAll(settings.ConfigIni()), config);
        QVERIFY(!QFile::exists(nueva + S("/bases.ini")));
    }

    // A settings file that any user can change: --mostrar warns about it,
    // and a save refuses it (naming the fix), leaving it as it was.
    void settingsFileOthersCanChange_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("config.ini") << S("config");
        QTest::newRow("bases.ini") << S("bases");
    }
    void settingsFileOthersCanChange()
    {
        QFETCH(QString, which);
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {{S("Norte"), S("s1"), S("b1"), S("u1"), S("n-1")}});
        const QString path = which == S("config") ? settings.ConfigIni() : settings.BasesIni();
        // 0666 makes the file writable by every user. The expected advice is "chmod o-w <path>".
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        const QString fix = S("chmod o-w %1").arg(path);

        const TRun shown = Run({S("--mostrar")});
        QVERIFY2(shown.Code == 0, qPrintable(Describe(shown)));
        // Showing only warns, with status 0, and the warning names the chmod command.
        QVERIFY2(shown.Err.startsWith(CPrograma + S(": aviso: ")) && shown.Err.contains(fix), qPrintable(shown.Err));

        const auto before = Snapshot(settings.Path());
        // The config row saves through --guardar, and the bases row through --agregar-base, which
        // writes bases.ini.
        const QStringList args = which == S("config")
            ? QStringList{S("--guardar"), S("--servidor"), S("otro")}
            : QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), S("otro")};
        const TRun saved = Run(args);
        QVERIFY2(saved.Code == 3, qPrintable(Describe(saved)));
        QVERIFY2(saved.Err.contains(fix), qPrintable(saved.Err));
        // The refused save leaves every file, the unsafe one included, byte for byte as before.
        QCOMPARE(Snapshot(settings.Path()), before);
    }

    // A FIFO, or anything but a file, in the place of a settings file is
    // refused at once: reading it would block for ever.
    void settingsFileThatIsAFifo_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("config.ini") << S("config") << QStringList{S("--mostrar")};
        QTest::newRow("config.ini, saving") << S("config") << QStringList{S("--guardar"), S("--servidor"), S("x")};
        QTest::newRow("bases.ini") << S("bases") << QStringList{S("--agregar-base"), S("Sur"), S("--servidor"), S("x")};
    }
    void settingsFileThatIsAFifo()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, args);
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {});
        const QString path = which == S("config") ? settings.ConfigIni() : settings.BasesIni();
        QFile::remove(path);
        // A FIFO with no writer blocks any open for reading. The run returning at all shows the
        // file's type is checked before it is opened.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        const TRun run = Run(args);
        QVERIFY2(run.Code == 3, qPrintable(Describe(run)));
        // The whole message is fixed, with the path and "no es un archivo común", and comes with
        // status 3.
        QCOMPARE(run.Err, CPrograma + S(": no se puede leer %1: no es un archivo común\n").arg(path));
    }

    // A full disk during --guardar: config.ini is entirely old (the save
    // refused with the system's reason) or entirely new, never a mix. The
    // free space is one page more than the file takes, so a first write
    // that makes the file cross a page fits and a second one does not.
    void guardarOnAFullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small filesystem needs root");
        TShellSettings settings; // its key file, outside the small filesystem
        QTemporaryDir mount;
        QProcess tmpfs;
        // A 64 KiB tmpfs is a filesystem whose free space the test can fill exactly.
        tmpfs.start(S("mount"), {S("-t"), S("tmpfs"), S("-o"), S("size=64k"), S("tmpfs"), mount.path()});
        if (!tmpfs.waitForFinished() || tmpfs.exitCode() != 0)
            QSKIP("mount -t tmpfs is not permitted here");
        // Unmounts even when a check fails, so the temporary folder is not left mounted.
        const auto unmount = qScopeGuard([&mount] { QProcess::execute(S("umount"), {mount.path()}); });
        const QString ini = mount.filePath(S("config.ini"));
        // Just under a page, so that the enciphered password makes it cross.
        QByteArray text = "[DB]\r\nClave=\r\nServidor=viejo\r\nBase=Corvana\r\nUsuario=sa\r\n[Relleno]\r\n";
        // Padding lines of 11 bytes are added until the text is within 40 bytes of 4096, which
        // ends it between 4056 and 4066 bytes. The longer new values and the enciphered password
        // then push it past one page.
        while (text.size() < 4096 - 40)
            text += "; relleno\r\n";
        WriteFile(ini, text);
        struct statvfs fs;
        QVERIFY(::statvfs(QFile::encodeName(mount.path()).constData(), &fs) == 0);
        // Free space in 4096-byte pages. For example, 15 free pages of 4096 bytes gives 15.
        const qint64 freePages = qint64(fs.f_bavail) * qint64(fs.f_frsize) / 4096;
        QVERIFY(freePages > 2);
        // The filler takes all but two pages, so with 15 free it takes 13 and leaves 2.
        WriteFile(mount.filePath(S("relleno")), QByteArray((freePages - 2) * 4096, 'r'));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(S("QT_QPA_PLATFORM"));
        env.remove(S("DISPLAY"));
        env.insert(S("CORVANA_CONFIG_DIR"), mount.path());
        p.setProcessEnvironment(env);
        p.start(BinDir() + S("/corvana-dbconfig"), {S("--guardar"), S("--servidor"), S("nuevo-servidor"), S("--base"),
                                                    S("Nueva"), S("--usuario"), S("nuevo"), S("--clave-stdin")});
        QVERIFY(p.waitForStarted());
        p.write("clave-nueva\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(300000)); // bounds a hang, not a speed
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const TIniFile config(ini);
        // Either outcome passes: the save fitted and every new value is there, or it was refused
        // and nothing changed.
        if (p.exitCode() == 0) {
            QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("nuevo-servidor"));
            QCOMPARE(config.ReadString(S("DB"), S("Base"), QString()), S("Nueva"));
            QCOMPARE(config.ReadString(S("DB"), S("Usuario"), QString()), S("nuevo"));
            QCOMPARE(StoredPassword(ini, S("DB")), S("clave-nueva"));
        } else {
            QVERIFY2(p.exitCode() == 3, qPrintable(err));
            QVERIFY2(err.contains(RazonSistema(ENOSPC)), qPrintable(err));
            // When refused, the file is exactly the text written before the run, not a mix of old
            // and new.
            QCOMPARE(ReadAll(ini), text);
        }
    }
};

// Creates the QApplication that initTestCase reaches through qApp, then runs every slot in order.
QTEST_MAIN(TestLineaComandos)
#include "tst_lineacomandos.moc"
