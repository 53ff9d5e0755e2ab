// The command line as configuration tools (Ansible, Salt, a loop over ssh)
// run it again and again, as a process on temporary settings folders: a
// save that changes nothing replaces no file and takes no lock, every saving
// action says what it changed, --comprobar says it without writing, failures
// are JSON with --json, and a stray word never opens the window.
#include "ShellSettings.h"
#include "TdsStandIns.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

const QString CPrograma = S("corvana-dbconfig");

// One finished run of the program. Code stays -100 when the process never started or did not end
// within the wait, and becomes -1 when it crashed, so neither case can pass a check against a real
// exit status such as 0, 1, 2 or 3.
struct TRun
{
    int Code = -100;
    QString Out;
    QString Err;
};

// Joins the exit status and both streams into one message for QVERIFY2, so a failed check shows
// everything the program printed.
QString Describe(const TRun &ARun)
{
    return S("exit %1\nstdout: %2\nstderr: %3").arg(ARun.Code).arg(ARun.Out, ARun.Err);
}

// The program with no display of any kind, on the settings folder of the
// test's environment.
TRun Run(const QStringList &AArgs, const QByteArray &AStdin = QByteArray())
{
    // The three variables are removed rather than set, so the program finds no display named in
    // its environment and no platform chosen for it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(S(name));
    p.setProcessEnvironment(env);
    p.start(BinDir() + S("/corvana-dbconfig"), AArgs);
    TRun run;
    // A process that cannot start leaves Code at -100 and both streams empty.
    if (!p.waitForStarted())
        return run;
    // The input is written in full and then closed, so an option that reads a password from
    // standard input finds end of input after it instead of waiting; with the default empty AStdin
    // the program only sees input closed.
    p.write(AStdin);
    p.closeWriteChannel();
    // A run past five minutes is given up with Code still -100 and its output unread.
    if (!p.waitForFinished(300000)) // bounds a hang, not a speed
        return run;
    // Only a normal exit yields the program's own status; a crash is reported as -1.
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// Every file under ADir with its bytes, inode and modification time: a file
// replaced by identical bytes still shows.
QMap<QString, QString> Estado(const QString &ADir)
{
    QMap<QString, QString> result;
    // Hidden entries and every subfolder are walked, so a lock file or a key file anywhere in the
    // folder becomes an entry of the snapshot.
    QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st
        {
        };
        // lstat describes a symbolic link itself, not its target; an entry that disappears between
        // the listing and this call is left out.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // Keys are paths relative to ADir, so two snapshots of the same folder compare entry by
        // entry.
        const QString clave = QDir(ADir).relativeFilePath(path);
        // A directory is recorded only as present; its inode and times are not compared.
        if (S_ISDIR(st.st_mode)) {
            result.insert(clave, S("<dir>"));
            continue;
        }
        // The inode catches a file replaced by a new one, the mtime with nanoseconds a rewrite in
        // place, and the hex bytes any change of content. A save that writes identical bytes to a
        // new file and renames it over the old one gets a new inode, so the two snapshots differ.
        result.insert(clave, S("inode %1 mtime %2.%3 bytes %4")
                                 .arg(st.st_ino)
                                 .arg(st.st_mtim.tv_sec)
                                 .arg(st.st_mtim.tv_nsec)
                                 .arg(QString::fromLatin1(ReadAll(path).toHex())));
    }
    return result;
}

// The lock files under ADir, removed so that a later run that takes a lock
// shows.
QStringList QuitarCandados(const QString &ADir)
{
    QStringList candados;
    // Matches "*.lock" files, hidden ones included, in every subfolder. Each is removed as soon as
    // it is listed, so a lock file that a later run leaves behind is a new entry in the next
    // Estado snapshot.
    QDirIterator it(ADir, {S("*.lock")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        candados << it.next();
        QFile::remove(candados.constLast());
    }
    return candados;
}

QJsonObject Objeto(const TRun &ARun)
{
    QJsonParseError error;
    const QJsonDocument documento = QJsonDocument::fromJson(ARun.Out.toUtf8(), &error);
    // Output that is not valid JSON, or is JSON but not an object, becomes an object whose only
    // key "no es un objeto JSON" holds the raw output, so later lookups of "cambiado" or "estado"
    // fail while the failure message still shows what was printed.
    if (error.error != QJsonParseError::NoError || !documento.isObject())
        return QJsonObject{{S("no es un objeto JSON"), ARun.Out}};
    return documento.object();
}

// The "cambios" array in the program's own order; a missing key or a value that is not an array
// gives an empty list, and an element that is not a string becomes an empty string.
QStringList Cambios(const QJsonObject &AObjeto)
{
    QStringList cambios;
    for (const QJsonValue &v : AObjeto.value(S("cambios")).toArray())
        cambios << v.toString();
    return cambios;
}

// Arguments with the folder of bases.ini in place of "@bases".
QStringList ConCarpeta(QStringList AArgs, const TShellSettings &ASettings)
{
    // Each occurrence inside each argument is replaced, so "@bases" also works inside a longer
    // argument; the list is taken by value, leaving the caller's list as it was.
    for (QString &arg : AArgs)
        arg.replace(S("@bases"), ASettings.BasesDir());
    return AArgs;
}

// The program started with AArgs on Qt's offscreen platform: whether it
// runs the window (the offscreen plugin loaded), or else how it ended.
struct TStart
{
    // True once the offscreen platform plugin is seen mapped into the process; Run is filled only
    // when the process ended by itself.
    bool Window = false;
    TRun Run;
};

TStart Start(const QStringList &AArgs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(S("DISPLAY"));
    env.remove(S("WAYLAND_DISPLAY"));
    // Unlike Run, the platform is set to offscreen, so a start that goes on to the window loads
    // that plugin without any display, and the load can be seen from outside.
    env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
    p.setProcessEnvironment(env);
    p.start(BinDir() + S("/corvana-dbconfig"), AArgs);
    TStart start;
    if (!p.waitForStarted())
        return start;
    p.closeWriteChannel();
    // The process's memory map in /proc lists every shared object loaded into it, which ties this
    // check to Linux.
    QFile maps(S("/proc/%1/maps").arg(p.processId()));
    QDeadlineTimer deadline(300000); // bounds a hang, not a speed
    // Polls every 100 ms: each wait that times out re-reads the map. The loop ends when the
    // process exits, when the plugin shows up, or when five minutes have passed.
    while (!deadline.hasExpired() && !p.waitForFinished(100)) {
        if (maps.open(QIODevice::ReadOnly)) {
            start.Window = maps.readAll().contains("platforms/libqoffscreen.so");
            maps.close();
        }
        if (start.Window)
            break;
    }
    // A process still running here either showed the plugin or hung past the deadline; it is
    // killed and Run keeps Code -100, so a hang without the plugin fails both checks of a row that
    // expects a usage error.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return start;
    }
    // Status and output are read only from a process that ended on its own.
    start.Run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    start.Run.Out = QString::fromUtf8(p.readAllStandardOutput());
    start.Run.Err = QString::fromUtf8(p.readAllStandardError());
    return start;
}

} // namespace

class TestAprovisionamiento : public QObject
{
    Q_OBJECT

private slots:
    // Each saving action run twice with the same values: the first says what
    // it changed, the second "unchanged", and replaces no file, takes no lock
    // (no lock file appears) and exits 0, as text and as JSON.
    void unchangedSaveWritesNothing_data()
    {
        // Each "preparar" run is made first and must succeed; "args" is the action under test and
        // "cambios" the keys its first run must name, in exactly that order.
        QTest::addColumn<QList<QStringList>>("preparar");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("cambios");
        // The password comes from standard input, which every run of the test feeds with the same
        // "Clave-1\n".
        const QStringList guardar{S("--guardar"), S("--servidor"), S("s1"), S("--base"),
                                  S("b"),         S("--usuario"),  S("u"),  S("--clave-stdin")};
        const QStringList lista{S("--ruta-bases"), S("@bases"), S("--multibase"), S("si")};
        const QStringList norte{S("--agregar-base"), S("Norte"), S("--servidor"),   S("s2"), S("--base"), S("n"),
                                S("--usuario"),      S("u2"),    S("--clave-stdin")};
        QTest::newRow("guardar with a password")
            << QList<QStringList>() << guardar
            << QStringList{S("DB/Clave"), S("DB/Servidor"), S("DB/Base"), S("DB/Usuario")};
        // With the full save already applied, leaving out the user and the password changes only
        // the server, so omitted options keep the stored keys as they are.
        QTest::newRow("guardar without a password")
            << QList<QStringList>{guardar} << QStringList{S("--guardar"), S("--servidor"), S("s9"), S("--base"), S("b")}
            << QStringList{S("DB/Servidor")};
        // The connection is prepared without a password, so the same values plus --clave-stdin
        // name DB/Clave alone.
        QTest::newRow("guardar, another password only")
            << QList<QStringList>{{S("--guardar"), S("--servidor"), S("s1"), S("--base"), S("b"), S("--usuario"),
                                   S("u")}}
            << guardar << QStringList{S("DB/Clave")};
        QTest::newRow("multibase already on")
            << QList<QStringList>{{S("--ruta-bases"), S("@bases")}} << QStringList{S("--multibase"), S("si")}
            << QStringList{S("Bases/Multibase")};
        QTest::newRow("multibase off") << QList<QStringList>{lista} << QStringList{S("--multibase"), S("no")}
                                       << QStringList{S("Bases/Multibase")};
        QTest::newRow("ruta-bases") << QList<QStringList>() << QStringList{S("--ruta-bases"), S("@bases")}
                                    << QStringList{S("Bases/BaseINI")};
        QTest::newRow("agregar-base") << QList<QStringList>{lista} << norte << QStringList{S("bases.ini/Norte")};
        // NORTE in other letters, with a new server, is reported under the stored name Norte, not
        // as a new base.
        QTest::newRow("agregar-base, the same base in other letters")
            << QList<QStringList>{lista, norte}
            << QStringList{S("--agregar-base"), S("NORTE"), S("--servidor"),   S("s3"), S("--base"), S("n"),
                           S("--usuario"),      S("u2"),    S("--clave-stdin")}
            << QStringList{S("bases.ini/Norte")};
        // Lower-case "norte" removes the base stored as Norte.
        QTest::newRow("quitar-base") << QList<QStringList>{lista, norte} << QStringList{S("--quitar-base"), S("norte")}
                                     << QStringList{S("bases.ini/Norte")};
        // The expected order, bases.ini/Sur before Bases/Multibase, is not the order the options
        // are given in.
        QTest::newRow("several actions at once")
            << QList<QStringList>{{S("--ruta-bases"), S("@bases")}}
            << QStringList{S("--multibase"), S("si"), S("--agregar-base"), S("Sur"), S("--servidor"), S("s4")}
            << QStringList{S("bases.ini/Sur"), S("Bases/Multibase")};
    }
    void unchangedSaveWritesNothing()
    {
        QFETCH(QList<QStringList>, preparar);
        QFETCH(QStringList, args);
        QFETCH(QStringList, cambios);
        TShellSettings settings;
        // The same password on every run, so by the second run the password given equals the
        // stored one.
        const QByteArray clave = "Clave-1\n";
        for (const QStringList &paso : preparar) {
            const TRun run = Run(ConCarpeta(paso, settings), clave);
            QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        }
        const QStringList conJson = ConCarpeta(args, settings) << S("--json");

        // Lock files left by the preparation runs are cleared before the first run.
        QuitarCandados(settings.Path());
        const TRun primera = Run(conJson, clave);
        QVERIFY2(primera.Code == 0, qPrintable(Describe(primera)));
        const QJsonObject cambio = Objeto(primera);
        QVERIFY2(cambio.value(S("cambiado")).toBool(), qPrintable(primera.Out));
        QCOMPARE(Cambios(cambio), cambios);
        // The password given on standard input must never be echoed in the report.
        QVERIFY(!primera.Out.contains(S("Clave-1")));

        // Lock files left by the first run are removed before the snapshot, so a lock taken by the
        // second or third run shows up as a new entry.
        QuitarCandados(settings.Path());
        const auto antes = Estado(settings.Path());
        const TRun segunda = Run(conJson, clave);
        QVERIFY2(segunda.Code == 0, qPrintable(Describe(segunda)));
        const QJsonObject igual = Objeto(segunda);
        // Comparing with QJsonValue(false) requires the key present and holding false; a missing
        // key would be Undefined and fail.
        QVERIFY2(igual.value(S("cambiado")) == QJsonValue(false), qPrintable(segunda.Out));
        // Likewise the key must be present and hold an empty array.
        QVERIFY2(igual.value(S("cambios")) == QJsonArray(), qPrintable(segunda.Out));
        QVERIFY2(segunda.Err.isEmpty(), qPrintable(segunda.Err));
        // The same action once more as plain text, which must print only "sin cambios".
        const TRun texto = Run(ConCarpeta(args, settings), clave);
        QVERIFY2(texto.Code == 0, qPrintable(Describe(texto)));
        QCOMPARE(texto.Out, S("sin cambios\n"));
        // After both the JSON and the text runs, every file keeps its inode, time and bytes, and
        // no new file, lock file included, exists.
        QCOMPARE(Estado(settings.Path()), antes);
    }

    // A password that deciphers to the one given keeps its cipher text, in
    // config.ini and in bases.ini, also when another key of the save
    // changes.
    void samePasswordKeepsItsCipherText()
    {
        TShellSettings settings;
        // The first run stores the connection with Clave-1, the bases folder and multibase on; the
        // second adds Norte with Clave-2 and gives no folder, relying on the stored one.
        TRun run = Run({S("--guardar"), S("--servidor"), S("s1"), S("--clave-stdin"), S("--ruta-bases"),
                        settings.BasesDir(), S("--multibase"), S("si")},
                       "Clave-1\n");
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        run = Run({S("--agregar-base"), S("Norte"), S("--servidor"), S("s2"), S("--clave-stdin")}, "Clave-2\n");
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        // The trimmed "Clave=" line of section [ASeccion], or empty when the file cannot be read
        // or has no such line; the next line starting with "[" ends the section, and trimming
        // drops the '\r' of a CRLF end.
        const auto cifrada = [](const QString &AArchivo, const QByteArray &ASeccion) {
            QFile f(AArchivo);
            if (!f.open(QIODevice::ReadOnly))
                return QByteArray();
            bool dentro = false;
            for (const QByteArray &linea : f.readAll().split('\n')) {
                if (linea.startsWith('['))
                    dentro = linea.startsWith(QByteArray("[" + ASeccion + "]"));
                else if (dentro && linea.startsWith("Clave="))
                    return linea.trimmed();
            }
            return QByteArray();
        };
        const QByteArray db = cifrada(settings.ConfigIni(), "DB");
        const QByteArray norte = cifrada(settings.BasesIni(), "Norte");
        // "Clave=" is 6 bytes, so more than 10 means at least 5 bytes of cipher text were stored
        // in each file.
        QVERIFY(db.size() > 10 && norte.size() > 10);

        // The same password with a new server names only DB/Servidor, and afterwards both cipher
        // lines must be byte for byte as before.
        run = Run({S("--guardar"), S("--servidor"), S("otro"), S("--clave-stdin")}, "Clave-1\n");
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(run.Out, S("cambiado: DB/Servidor\n"));
        run = Run({S("--agregar-base"), S("Norte"), S("--servidor"), S("s3"), S("--clave-stdin")}, "Clave-2\n");
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(run.Out, S("cambiado: bases.ini/Norte\n"));
        QCOMPARE(cifrada(settings.ConfigIni(), "DB"), db);
        QCOMPARE(cifrada(settings.BasesIni(), "Norte"), norte);

        // Another password is enciphered anew, and only its key is named.
        run = Run({S("--guardar"), S("--clave-stdin")}, "Clave-3\n");
        // A new password names only DB/Clave, and its cipher line must differ from the old one.
        QCOMPARE(run.Out, S("cambiado: DB/Clave\n"));
        QVERIFY(cifrada(settings.ConfigIni(), "DB") != db);
        // None of the three passwords may appear on either stream, and neither may the old cipher
        // text.
        for (const char *secreto : {"Clave-1", "Clave-2", "Clave-3"})
            QVERIFY(!run.Out.contains(S(secreto)) && !run.Err.contains(S(secreto)));
        QVERIFY(!run.Out.contains(QString::fromLatin1(db)));
    }

    // The line names the keys as the files name them, with a terminal's
    // control characters escaped; removing a base that is not there is a
    // success without change.
    void changeLineAndAbsentBase()
    {
        TShellSettings settings;
        settings.SetBases(true, {});
        QFile lista(settings.BasesIni());
        QVERIFY(lista.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written raw with CRLF line ends and a section name holding the escape character 0x1b, so
        // the program must report a name that carries a terminal control character.
        lista.write("[Oeste\x1b]\r\nServidor=o\r\n[Sur]\r\nServidor=s\r\n");
        lista.close();

        // Este is not in the list: exit 0 and "sin cambios", and in JSON "cambiado" false.
        TRun run = Run({S("--quitar-base"), S("Este")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(run.Out, S("sin cambios\n"));
        run = Run({S("--quitar-base"), S("Este"), S("--json")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(Objeto(run).value(S("cambiado")), QJsonValue(false));

        run = Run({S("--quitar-base"), S("Oeste\x1b")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(run.Out, S("cambiado: bases.ini/Oeste\\u001b\n"));
        // Lower-case "sur" removes Sur and names it as stored; with both bases gone, bases.ini is
        // left with no bytes at all.
        run = Run({S("--quitar-base"), S("sur"), S("--json")});
        QCOMPARE(Cambios(Objeto(run)), QStringList{S("bases.ini/Sur")});
        QCOMPARE(ReadAll(settings.BasesIni()), QByteArray());
    }

    // --comprobar: every check, what would change, nothing written (no
    // file, no lock file, no key file); exit 0 when the action would
    // succeed, else the status it would end with.
    void comprobar_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("preparar"); // "": stored connection, no key file
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("cambios");
        // With no key file yet, the check must still not create one even though a new password
        // would be enciphered; the crypt.key check below covers this.
        QTest::newRow("a new password, no key file yet")
            << QStringList{S("--guardar"), S("--servidor"), S("s2"), S("--clave-stdin")} << QString() << 0
            << QStringList{S("DB/Clave"), S("DB/Servidor")};
        QTest::newRow("nothing would change")
            << QStringList{S("--guardar"), S("--servidor"), S("s1"), S("--base"), S("b")} << QString() << 0
            << QStringList();
        // Removing the absent base Este adds no key, so three keys are expected, in this order.
        QTest::newRow("list options") << QStringList{S("--ruta-bases"),   S("@bases"), S("--multibase"),   S("si"),
                                                     S("--agregar-base"), S("Sur"),    S("--quitar-base"), S("Este")}
                                      << QString() << 0
                                      << QStringList{S("bases.ini/Sur"), S("Bases/Multibase"), S("Bases/BaseINI")};
        // In these rows a refused value or a missing folder ends with 2, a config.ini others can
        // write with 3, and a connection test that fails with 1.
        QTest::newRow("a value refused") << QStringList{S("--guardar"), S("--servidor"), S("a\nb")} << QString() << 2
                                         << QStringList();
        QTest::newRow("multibase without a folder")
            << QStringList{S("--multibase"), S("si")} << QString() << 2 << QStringList();
        QTest::newRow("config.ini others can write")
            << QStringList{S("--guardar"), S("--servidor"), S("s2")} << S("o+w") << 3 << QStringList();
        QTest::newRow("a connection test that fails")
            << QStringList{S("--probar"), S("--guardar"), S("--servidor"), S("127.0.0.1,@cerrado"), S("--clave-stdin")}
            << S("sqlserver") << 1 << QStringList();
    }
    void comprobar()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, preparar);
        QFETCH(int, estado);
        QFETCH(QStringList, cambios);
        TShellSettings settings;
        if (preparar == S("sqlserver"))
            settings.UseSqlServer(2);
        {
            // Appends a [DB] section giving the stored connection s1 and b that "nothing would
            // change" matches; the braces close the file before chmod and the runs.
            QFile config(settings.ConfigIni());
            QVERIFY(config.open(QIODevice::Append));
            config.write("[DB]\r\nServidor=s1\r\nBase=b\r\n");
        }
        if (preparar == S("o+w"))
            QVERIFY(::chmod(QFile::encodeName(settings.ConfigIni()).constData(), 0666) == 0);
        for (QString &arg : args)
            arg.replace(S("@cerrado"), QString::number(ClosedPort()));
        // --comprobar goes last, so args.mid(0, args.size() - 1) later drops exactly it.
        args = ConCarpeta(args, settings) << S("--comprobar");
        const auto antes = Estado(settings.Path());

        const TRun texto = Run(args, "Clave-1\n");
        QVERIFY2(texto.Code == estado, qPrintable(Describe(texto)));
        const TRun json = Run(QStringList(args) << S("--json"), "Clave-1\n");
        QVERIFY2(json.Code == estado, qPrintable(Describe(json)));
        // Neither the text check nor the JSON check may change, add or lock any file.
        QCOMPARE(Estado(settings.Path()), antes);
        QVERIFY(!QFile::exists(settings.FilePath(S("crypt.key"))));

        const QJsonObject objeto = Objeto(json);
        // On failure the JSON object carries "estado" equal to the exit status and a non-empty
        // "error"; the remaining checks do not apply.
        if (estado != 0) {
            QCOMPARE(objeto.value(S("estado")).toInt(), estado);
            QVERIFY2(!objeto.value(S("error")).toString().isEmpty(), qPrintable(json.Out));
            return;
        }
        // For the first row the line is "cambiaría: DB/Clave, DB/Servidor\n"; keys are joined with
        // ", ".
        QCOMPARE(texto.Out, cambios.isEmpty() ? S("sin cambios\n") : S("cambiaría: %1\n").arg(cambios.join(S(", "))));
        QCOMPARE(objeto.value(S("cambiado")).toBool(), !cambios.isEmpty());
        QCOMPARE(Cambios(objeto), cambios);

        // And the save itself then changes just that.
        const TRun guardado = Run(QStringList(args.mid(0, args.size() - 1)) << S("--json"), "Clave-1\n");
        // The real save, the same arguments without --comprobar, must succeed and name exactly the
        // keys the check predicted.
        QVERIFY2(guardado.Code == 0, qPrintable(Describe(guardado)));
        QCOMPARE(Cambios(Objeto(guardado)), cambios);
    }

    // With --json a failure is also an object on standard output: "error",
    // the words of the line on standard error, and "estado", the exit status.
    void jsonFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("preparar");
        QTest::addColumn<int>("estado");
        QTest::newRow("mostrar without config.ini") << QStringList{S("--mostrar")} << S("sin config") << 3;
        QTest::newRow("mostrar, config.ini a folder") << QStringList{S("--mostrar")} << S("carpeta") << 3;
        QTest::newRow("unknown option") << QStringList{S("--guardar"), S("--mostarr")} << QString() << 2;
        QTest::newRow("guardar with a control character")
            << QStringList{S("--guardar"), S("--usuario"), S("a\x1b[2J")} << QString() << 2;
        QTest::newRow("multibase without a folder") << QStringList{S("--multibase"), S("si")} << QString() << 2;
        QTest::newRow("agregar-base without a folder") << QStringList{S("--agregar-base"), S("Sur")} << QString() << 2;
        QTest::newRow("guardar, config.ini others can write")
            << QStringList{S("--guardar"), S("--servidor"), S("x")} << S("o+w") << 3;
        QTest::newRow("probar, nothing listens")
            << QStringList{S("--probar"), S("--servidor"), S("127.0.0.1,@cerrado")} << S("sqlserver") << 1;
        QTest::newRow("listar-bases-servidor on SQLite")
            << QStringList{S("--listar-bases-servidor")} << S("sqlite") << 2;
    }
    void jsonFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, preparar);
        QFETCH(int, estado);
        TShellSettings settings;
        if (preparar == S("sqlserver"))
            settings.UseSqlServer(2);
        if (preparar == S("sqlite"))
            QCOMPARE(settings.UseSQLite(), QString());
        // Every row but "sin config" stores a connection; "carpeta" then puts a folder where
        // config.ini was.
        if (preparar != S("sin config"))
            settings.SetDB(S("srv"), S("Corvana"), S("sa"), QString());
        if (preparar == S("carpeta")) {
            QVERIFY(QFile::remove(settings.ConfigIni()));
            QVERIFY(QDir().mkdir(settings.ConfigIni()));
        }
        if (preparar == S("o+w"))
            QVERIFY(::chmod(QFile::encodeName(settings.ConfigIni()).constData(), 0666) == 0);
        for (QString &arg : args)
            arg.replace(S("@cerrado"), QString::number(ClosedPort()));

        // No input is given, so standard input is only closed.
        const TRun run = Run(QStringList(args) << S("--json"));
        QVERIFY2(run.Code == estado, qPrintable(Describe(run)));
        const QJsonObject objeto = Objeto(run);
        // QJsonValue(estado) is a number, so "estado" must be a JSON number equal to the exit
        // status.
        QCOMPARE(objeto.value(S("estado")), QJsonValue(estado));
        const QString error = objeto.value(S("error")).toString();
        QVERIFY2(!error.isEmpty(), qPrintable(run.Out));
        // Exactly one newline on standard error: the failure is a single line.
        QVERIFY2(run.Err.count(QLatin1Char('\n')) == 1, qPrintable(run.Err));
        // The words of the line, which puts them on one line and escapes
        // them for a terminal.
        const QString linea = QString(error).replace(QRegularExpression(S("\\s*[\\r\\n]+\\s*")), S(" ")).trimmed();
        // A raw escape character in the error cannot match the escaped line, so only its escaped
        // form is looked for.
        if (!error.contains(QChar(0x1b)))
            QVERIFY2(run.Err.endsWith(linea + S("\n")), qPrintable(run.Err + S(" / ") + error));
        else
            QVERIFY2(run.Err.contains(S("\\u001b")), qPrintable(run.Err));
        // Whatever the error holds, no raw escape character reaches standard error.
        QVERIFY2(!run.Err.contains(QChar(0x1b)), qPrintable(run.Err));
    }

    // A word that is neither one of the program's options nor one of Qt's
    // (or the value of one) is a usage error and never opens the window;
    // Qt's own options still do.
    void strayWords_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("message");
        // The message is matched with contains, so a row may check only a part of the line.
        QTest::newRow("bare word") << QStringList{S("mostrar")} << false << S("argumento inesperado (el número 1)");
        QTest::newRow("another bare word") << QStringList{S("palabra")} << false << S("argumento inesperado");
        QTest::newRow("one dash before an option")
            << QStringList{S("-mostrar")} << false
            << S("opción desconocida: -mostrar (las opciones llevan dos guiones: --mostrar)");
        QTest::newRow("one dash before an option with a value")
            << QStringList{S("-servidor=x"), S("--guardar")} << false
            << S("las opciones llevan dos guiones: --servidor");
        // After Qt's option and its value, "guardar" is stray, and the message names -style as an
        // option of the window.
        QTest::newRow("a word after Qt's options")
            << QStringList{S("-style"), S("Fusion"), S("guardar")} << false << S("-style es una opción de la ventana");
        QTest::newRow("an empty argument") << QStringList{QString()} << false << S("argumento inesperado");
        // Rows that expect the window check no message.
        QTest::newRow("Qt's options with their values")
            << QStringList{S("-style"), S("Fusion"), S("-geometry"), S("600x520+0+0"), S("-reverse")} << true
            << QString();
        QTest::newRow("Qt's option with an equals sign") << QStringList{S("-style=Fusion")} << true << QString();
    }
    void strayWords()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, window);
        QFETCH(QString, message);
        TShellSettings settings;
        settings.CopyCxsp();
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), QString());
        // Whether the window opens or not, nothing in the settings folder may change, including
        // for the start that Start kills once the plugin is seen.
        const auto antes = Estado(settings.Path());
        const TStart start = Start(args);
        QVERIFY2(start.Window == window, qPrintable(Describe(start.Run)));
        if (!window) {
            // A stray word ends with usage status 2, a line starting with the program's name and
            // ": ", and nothing on standard output.
            QVERIFY2(start.Run.Code == 2, qPrintable(Describe(start.Run)));
            QVERIFY2(start.Run.Err.startsWith(CPrograma + S(": ")) && start.Run.Err.contains(message),
                     qPrintable(start.Run.Err));
            QVERIFY(start.Run.Out.isEmpty());
        }
        QCOMPARE(Estado(settings.Path()), antes);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed by the test itself.
QTEST_GUILESS_MAIN(TestAprovisionamiento)
#include "tst_aprovisionamiento.moc"
