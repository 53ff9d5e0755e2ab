// The files the configurator opens, run as a process against what another
// user can do to them: a file swapped for a FIFO while it is opened (a
// swapping helper exchanges them in a loop), files too large to read, links
// that another user planted on the way to bases.ini, a lock file that is a
// hard link to someone else's file; and the server's text in JSON.
#include "ShellSettings.h"
#include "TdsStandIns.h"
#include "TestCertificates.h"

#include "platform/ini/IniFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace TestSupport;

namespace {

const QString CPrograma = S("corvana-dbconfig");
// Another user, and the group of a team; no account is needed for either.
constexpr uid_t KOtro = 65534;
constexpr gid_t KGrupoOtro = 65534;
constexpr gid_t KEquipo = 47001;

struct TRun
{
    int Code = -100; // -100: it did not end within the bound
    QString Out;
    QString Err;
};

QString Describe(const TRun &ARun)
{
    return S("exit %1\nstdout: %2\nstderr: %3").arg(ARun.Code).arg(ARun.Out, ARun.Err);
}

// Runs the program without any display; AStdin is its standard input. A run
// that does not end within ABoundMs (a hang, never a speed) is killed.
TRun Run(const QStringList &AArgs, const QByteArray &AStdin = QByteArray(), int ABoundMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(S(name));
    p.setProcessEnvironment(env);
    p.start(BinDir() + S("/corvana-dbconfig"), AArgs);
    TRun run;
    if (!p.waitForStarted())
        return run;
    p.write(AStdin);
    p.closeWriteChannel();
    if (!p.waitForFinished(ABoundMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The run and how many bytes the program read through read() and the like
// (rchar of /proc/PID/io, read once it has ended and before it is reaped).
struct TCountedRun
{
    TRun Run;
    qint64 BytesRead = -1;
};

qint64 BytesRead(pid_t APid)
{
    QFile io(S("/proc/%1/io").arg(APid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

TCountedRun RunCounted(const QStringList &AArgs, const QString &AFolder, int ABoundMs = 120000)
{
    TCountedRun result;
    const QByteArray program = QFile::encodeName(BinDir() + S("/corvana-dbconfig"));
    const QByteArray out = QFile::encodeName(AFolder + S("/salida.txt"));
    const QByteArray err = QFile::encodeName(AFolder + S("/errores.txt"));
    QList<QByteArray> args{program};
    for (const QString &arg : AArgs)
        args << arg.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    QDeadlineTimer bound(ABoundMs); // bounds a hang, not a speed
    siginfo_t info{};
    for (;;) {
        info.si_pid = 0;
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        if (bound.hasExpired()) {
            result.BytesRead = BytesRead(pid);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return result;
        }
        QThread::msleep(50);
    }
    result.BytesRead = BytesRead(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.Run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Run.Out = QString::fromUtf8(ReadAll(QFile::decodeName(out)));
    result.Run.Err = QString::fromUtf8(ReadAll(QFile::decodeName(err)));
    return result;
}

void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(ABytes), ABytes.size());
}

// A file of ASize bytes that takes no room.
void WriteSparse(const QString &APath, qint64 ASize)
{
    const int fd = ::open(QFile::encodeName(APath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const bool ok = ::ftruncate(fd, off_t(ASize)) == 0;
    ::close(fd);
    QVERIFY(ok);
}

// Runs a command as the other user, with no group of root's.
int RunAsOther(const QStringList &ACommand)
{
    return QProcess::execute(
        S("setpriv"),
        QStringList{S("--reuid=%1").arg(KOtro), S("--regid=%1").arg(KGrupoOtro), S("--clear-groups")} + ACommand);
}

// Exchanges APath with a FIFO beside it, again and again, until it goes:
// at any moment the name is the regular file or the FIFO.
class TSwapper
{
public:
    explicit TSwapper(const QString &APath)
        : FPath(QFile::encodeName(APath))
        , FFifo(QFile::encodeName(APath + S(".fifo")))
    {
        if (::mkfifo(FFifo.constData(), 0666) != 0)
            return;
        FThread = std::thread([this] {
            while (!FStop.load(std::memory_order_relaxed)) {
                if (::renameat2(AT_FDCWD, FPath.constData(), AT_FDCWD, FFifo.constData(), RENAME_EXCHANGE) == 0)
                    FSwaps.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ~TSwapper()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        // The regular file back at its name.
        struct stat st = {};
        if (::lstat(FPath.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            ::renameat2(AT_FDCWD, FPath.constData(), AT_FDCWD, FFifo.constData(), RENAME_EXCHANGE);
    }
    long Swaps() const { return FSwaps.load(); }

private:
    QByteArray FPath;
    QByteArray FFifo;
    std::atomic<bool> FStop{false};
    std::atomic<long> FSwaps{0};
    std::thread FThread;
};

struct TStatus
{
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
    nlink_t Links;
    bool operator==(const TStatus &) const = default;
};

TStatus StatusOf(const QString &APath)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0)
        return {uid_t(-1), gid_t(-1), 0, 0};
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_nlink};
}

QString Text(const TStatus &AStatus)
{
    return S("%1:%2 %3 links %4")
        .arg(AStatus.Uid)
        .arg(AStatus.Gid)
        .arg(AStatus.Mode, 4, 8, QLatin1Char('0'))
        .arg(AStatus.Links);
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class TestArchivos : public QObject
{
    Q_OBJECT

private slots:
    // A file swapped for a FIFO while the program opens it never blocks
    // it: the program opens each file once, without waiting, and judges
    // what it opened. Each run is bounded; a run that hangs is killed and
    // counted. The windows are narrow, so each case runs many times (and
    // the logo, read once per card, through many cards).
    void fileSwappedForAFifo_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("runs");
        QTest::newRow("a card's logo") << S("logo") << 10;
        // One narrow window per run: tst_configbases loads the list thousands
        // of times in one process for the same race.
        QTest::newRow("bases.ini, its fingerprint") << S("bases") << 10;
        QTest::newRow("the SQLite database") << S("sqlite") << 20;
        QTest::newRow("the authorities file, Cifrado=require") << S("ca") << 20;
    }
    void fileSwappedForAFifo()
    {
        QFETCH(QString, which);
        QFETCH(int, runs);
        TShellSettings settings;
        TTestCertificates certificates;
        std::unique_ptr<TTlsServer> tls;
        QStringList args{S("--mostrar")};
        QString swapped;
        if (which == S("logo") || which == S("bases")) {
            settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
            QList<QStringList> cards;
            for (int i = 0; i < 60; ++i)
                cards << QStringList{S("Base %1").arg(i), S("srv"), S("Corvana"), S("sa"), QString()};
            settings.SetBases(true, cards);
            if (which == S("logo")) {
                swapped = settings.FilePath(S("logo.png"));
                WriteFile(swapped, QByteArray(2048, 'L'));
                TIniFile bases(settings.BasesIni());
                bases.Locked([&] {
                    for (int i = 0; i < 60; ++i)
                        bases.WriteString(S("Base %1").arg(i), S("Logo"), swapped);
                });
            } else {
                swapped = settings.BasesIni();
            }
        } else if (which == S("sqlite")) {
            QVERIFY(settings.UseSQLite().isEmpty());
            settings.SetDB(QString(), S("demo.sqlite"), QString(), QString());
            swapped = settings.DemoDatabase();
            args = QStringList{S("--probar")};
        } else {
            const auto server = certificates.Servidor({S("localhost"), S("127.0.0.1")});
            tls = std::make_unique<TTlsServer>(server.Certificado, server.Clave);
            settings.UseSqlServer(5);
            TIniFile ini(settings.ConfigIni());
            ini.WriteString(S("Conexion"), S("Cifrado"), S("require"));
            swapped = settings.FilePath(S("autoridad.pem"));
            QVERIFY(QFile::copy(certificates.Autoridad(), swapped));
            ini.WriteString(S("Conexion"), S("CertificadoCA"), swapped);
            settings.SetDB(S("127.0.0.1,%1").arg(tls->Port()), S("Corvana"), S("sa"), S("x"));
            args = QStringList{S("--probar")};
        }
        // Unswapped, the case works.
        const TRun plain = Run(args);
        QVERIFY2(plain.Code == 0, qPrintable(Describe(plain)));

        int hung = 0;
        QStringList outcomes;
        {
            TSwapper swapper(swapped);
            // One hung run is enough to fail: the rest are not waited for.
            for (int i = 0; i < runs && hung == 0; ++i) {
                const TRun run = Run(args, QByteArray(), 20000);
                if (run.Code == -100)
                    ++hung;
                outcomes << QString::number(run.Code);
            }
            QVERIFY(swapper.Swaps() > 0);
        }
        QVERIFY2(
            hung == 0,
            qPrintable(S("run %1 of %2 hung; exit codes: %3").arg(outcomes.size()).arg(runs).arg(outcomes.join(u' '))));
    }

    // A file too large for what it is used for is refused on its size, never
    // read: the program reads a few MB in all.
    void largeFileNotRead_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<qint64>("size");
        QTest::newRow("a card's logo of 3 GB, --mostrar") << S("logo") << qint64(3) * 1024 * 1024 * 1024;
        QTest::newRow("bases.ini of 20 GB, its fingerprint") << S("bases") << qint64(20) * 1024 * 1024 * 1024;
    }
    void largeFileNotRead()
    {
        QFETCH(QString, which);
        QFETCH(qint64, size);
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {{S("Matriz"), S("srv1"), S("Corvana"), S("sa"), QString()}});
        if (which == S("logo")) {
            const QString logo = settings.FilePath(S("logo.jpg"));
            WriteSparse(logo, size);
            TIniFile(settings.BasesIni()).WriteString(S("Matriz"), S("Logo"), logo);
        } else {
            WriteSparse(settings.BasesIni(), size);
        }
        QTemporaryDir salida;
        const TCountedRun counted = RunCounted({S("--mostrar")}, salida.path());
        QVERIFY2(counted.BytesRead >= 0 && counted.BytesRead < 64 * 1024 * 1024,
                 qPrintable(S("read %1 bytes\n").arg(counted.BytesRead) + Describe(counted.Run)));
        if (which == S("logo")) {
            QVERIFY2(counted.Run.Code == 0, qPrintable(Describe(counted.Run)));
            QVERIFY2(counted.Run.Out.endsWith(S("\nBases:\n  Matriz: servidor srv1, base Corvana, usuario sa\n")),
                     qPrintable(counted.Run.Out));
        } else {
            QVERIFY2(counted.Run.Code == 3, qPrintable(Describe(counted.Run)));
            QVERIFY2(counted.Run.Err.startsWith(CPrograma + S(": ")) && counted.Run.Err.contains(settings.BasesIni()),
                     qPrintable(counted.Run.Err));
        }
    }

    // Root's write to bases.ini follows a link only when the link's owner
    // could write the target themselves (root, or the target's owner), for
    // every part of the path; whom the folder belongs to does not matter.
    // The other user makes the links in a folder of their own (0755).
    void linksOnTheWayToBasesIni_data()
    {
        QTest::addColumn<QString>("link"); // "file": bases.ini; "folder": the folder of bases.ini
        QTest::addColumn<bool>("linkOfOther"); // else root's
        QTest::addColumn<bool>("targetOfOther"); // else root's, 0600
        QTest::addColumn<bool>("followed");
        QTest::newRow("the folder owner's link to root's file") << S("file") << true << false << false;
        QTest::newRow("the folder owner's link to their own file") << S("file") << true << true << true;
        QTest::newRow("root's link to root's file") << S("file") << false << false << true;
        QTest::newRow("the folder owner's link to root's folder") << S("folder") << true << false << false;
        QTest::newRow("the folder owner's link to their own folder") << S("folder") << true << true << true;
    }
    void linksOnTheWayToBasesIni()
    {
        QFETCH(QString, link);
        QFETCH(bool, linkOfOther);
        QFETCH(bool, targetOfOther);
        QFETCH(bool, followed);
        if (!IsRoot())
            QSKIP("needs root to act as another user");
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        QTemporaryDir area;
        QVERIFY(::chmod(QFile::encodeName(area.path()).constData(), 0755) == 0);
        // The other user's folder, where the administrator keeps bases.ini.
        const QString ajena = area.path() + S("/ajena");
        QVERIFY(QDir().mkdir(ajena));
        QVERIFY(::chown(QFile::encodeName(ajena).constData(), KOtro, KGrupoOtro) == 0);
        QVERIFY(::chmod(QFile::encodeName(ajena).constData(), 0755) == 0);
        // The target: a folder holding bases.ini, of root (0700, the file
        // 0600) or of the other user.
        const QString destino = area.path() + S("/destino");
        QVERIFY(QDir().mkdir(destino));
        const QString objetivo = destino + S("/bases.ini");
        const QByteArray content("[Norte]\r\nServidor=n\r\n");
        WriteFile(objetivo, content);
        QVERIFY(::chmod(QFile::encodeName(objetivo).constData(), 0600) == 0);
        QVERIFY(::chmod(QFile::encodeName(destino).constData(), targetOfOther ? 0755 : 0700) == 0);
        if (targetOfOther) {
            QVERIFY(::chown(QFile::encodeName(destino).constData(), KOtro, KGrupoOtro) == 0);
            QVERIFY(::chown(QFile::encodeName(objetivo).constData(), KOtro, KGrupoOtro) == 0);
        }
        const QString nombre = link == S("file") ? ajena + S("/bases.ini") : ajena + S("/lista");
        const QString apunta = link == S("file") ? objetivo : destino;
        if (linkOfOther)
            QCOMPARE(RunAsOther({S("ln"), S("-s"), apunta, nombre}), 0);
        else
            QVERIFY(QFile::link(apunta, nombre));
        const QString carpeta = link == S("file") ? ajena : nombre;
        TIniFile config(settings.ConfigIni());
        config.WriteString(S("Bases"), S("Multibase"), S("1"));
        config.WriteString(S("Bases"), S("BaseINI"), carpeta);

        const TRun run =
            Run({S("--agregar-base"), S("Sur"), S("--servidor"), S("s3"), S("--clave-stdin")}, "clave-sur\n");
        if (followed) {
            QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
            QCOMPARE(TIniFile(objetivo).ReadSections(), (QStringList{S("Norte"), S("Sur")}));
            QVERIFY(QFileInfo(nombre).isSymLink());
            return;
        }
        QVERIFY2(run.Code != 0, qPrintable(Describe(run)));
        // The link and its owner are named.
        QVERIFY2(run.Err.contains(nombre) && run.Err.contains(S("(uid %1)").arg(KOtro)), qPrintable(run.Err));
        QVERIFY(!run.Err.contains(S("clave-sur")));
        QCOMPARE(ReadAll(objetivo), content);
        QCOMPARE(QDir(destino).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{S("bases.ini")});
    }

    // The lock file beside bases.ini is changed (group, mode) only when this
    // call made it, or when it is the writer's own with a single link: a
    // team member's hard link to a file of another group keeps that file as
    // it was, and root's write still goes through.
    void lockFileThatIsAHardLink_data()
    {
        QTest::addColumn<int>("basesMode");
        QTest::addColumn<bool>("planted");
        QTest::addColumn<int>("lockMode"); // what root's own lock file becomes
        QTest::newRow("bases.ini 0660, planted hard link") << 0660 << true << 0;
        QTest::newRow("bases.ini 0640, planted hard link") << 0640 << true << 0;
        QTest::newRow("bases.ini 0660, root's own lock file") << 0660 << false << 0660;
        QTest::newRow("bases.ini 0640, root's own lock file") << 0640 << false << 0600;
    }
    void lockFileThatIsAHardLink()
    {
        QFETCH(int, basesMode);
        QFETCH(bool, planted);
        QFETCH(int, lockMode);
        if (!IsRoot())
            QSKIP("needs root to act as another user");
        TShellSettings settings;
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        QTemporaryDir area;
        QVERIFY(::chmod(QFile::encodeName(area.path()).constData(), 0755) == 0);
        // The team's folder (2770), bases.ini of the team's group.
        const QString equipo = area.path() + S("/equipo");
        QVERIFY(QDir().mkdir(equipo));
        QVERIFY(::chown(QFile::encodeName(equipo).constData(), 0, KEquipo) == 0);
        QVERIFY(::chmod(QFile::encodeName(equipo).constData(), 02770) == 0);
        const QString bases = equipo + S("/bases.ini");
        WriteFile(bases, "[Norte]\r\nServidor=n\r\n");
        QVERIFY(::chown(QFile::encodeName(bases).constData(), 0, KEquipo) == 0);
        QVERIFY(::chmod(QFile::encodeName(bases).constData(), mode_t(basesMode)) == 0);
        const QString lock = bases + S(".lock");
        // A file of another user and group, which its owners read and write.
        const QString ajeno = area.path() + S("/ajeno");
        WriteFile(ajeno, "datos ajenos\n");
        if (planted) {
            QVERIFY(::chown(QFile::encodeName(ajeno).constData(), KOtro, KGrupoOtro) == 0);
            QVERIFY(::chmod(QFile::encodeName(ajeno).constData(), 0660) == 0);
            QVERIFY(::link(QFile::encodeName(ajeno).constData(), QFile::encodeName(lock).constData()) == 0);
        } else {
            WriteFile(lock, QByteArray());
            QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0644) == 0);
        }
        const TStatus before = StatusOf(planted ? ajeno : lock);
        TIniFile config(settings.ConfigIni());
        config.WriteString(S("Bases"), S("Multibase"), S("1"));
        config.WriteString(S("Bases"), S("BaseINI"), equipo);

        const TRun run = Run({S("--agregar-base"), S("Sur"), S("--servidor"), S("s3")});
        QVERIFY2(run.Code == 0, qPrintable(Describe(run)));
        QCOMPARE(TIniFile(bases).ReadSections(), (QStringList{S("Norte"), S("Sur")}));
        if (planted) {
            const TStatus after = StatusOf(ajeno);
            QVERIFY2(after == before, qPrintable(Text(before) + S(" became ") + Text(after)));
            QCOMPARE(ReadAll(ajeno), QByteArray("datos ajenos\n"));
        } else {
            const TStatus after = StatusOf(lock);
            QCOMPARE(int(after.Mode), lockMode);
            QCOMPARE(after.Gid, basesMode == 0660 ? KEquipo : before.Gid);
        }
    }

    // C1 controls (CSI) and the marks that reorder text, in a server's
    // message: --json escapes them as the text on standard error does.
    void jsonEscapesAsText()
    {
        TShellSettings settings;
        const QString mensaje = S("Login failed\u009b2J for \u202eresu\u202c \u200fuser\u2067x\u2069 \u0085end.");
        TRefusingServer server(18456, mensaje);
        settings.UseSqlServer(5);
        settings.SetDB(S("127.0.0.1,%1").arg(server.Port()), S("Corvana"), S("sa"), S("Clave-9"));
        const QStringList escapes{S("\\u009b"), S("\\u202e"), S("\\u202c"), S("\\u200f"),
                                  S("\\u2067"), S("\\u2069"), S("\\u0085")};

        const TRun text = Run({S("--probar")});
        QVERIFY2(text.Code == 1, qPrintable(Describe(text)));
        const TRun json = Run({S("--probar"), S("--json")});
        QVERIFY2(json.Code == 1, qPrintable(Describe(json)));
        for (const QString &escape : escapes) {
            QVERIFY2(text.Err.contains(escape), qPrintable(escape + S(" in ") + text.Err));
            QVERIFY2(json.Out.contains(escape), qPrintable(escape + S(" in ") + json.Out));
        }
        for (const QString &output : {text.Err, json.Out})
            for (const QChar c : output)
                QVERIFY2(c.unicode() < 0x7f
                             || (c.unicode() > 0x9f && c.unicode() != 0x200f && c.unicode() != 0x202e
                                 && c.unicode() != 0x202c && c.unicode() != 0x2067 && c.unicode() != 0x2069),
                         qPrintable(S("U+%1 in %2").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).arg(output)));
        // The document means the same text.
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(json.Out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY2(root.value(S("error")).toString().contains(mensaje), qPrintable(json.Out));
    }
};

QTEST_GUILESS_MAIN(TestArchivos)
#include "tst_archivos.moc"
