/*
 * Qt Test suite for the Xelta tools: it checks the global XeltaIO and XeltaSystem objects and free
 * helpers (mask matching, taskbar geometry, network level scanning) against fixed tables,
 * temporary folders, generated PE and ELF images and live processes. initTestCase must create the
 * two globals before the slots that call them run, and cleanupTestCase frees them at the end.
 * Data-driven slots pair a _data function that fills rows with a slot that fetches one row and
 * compares one call's result. Environment changes go through TEnvScope, which puts the variable
 * back when the slot's scope ends.
 */
#include "tools/ui/Xelta.Tools.h"

#include "ElfBuilder.h"
#include "PeBuilder.h"
#include "TestSupport.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

using namespace XeltaToolsDetail;

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class TEnvScope
{
public:
    // Records both the old value and whether the variable existed, since qgetenv gives an empty
    // array for an unset variable and a variable that was set to empty must come back as set.
    explicit TEnvScope(const char *AName) : FName(AName), FOld(qgetenv(AName)), FWasSet(qEnvironmentVariableIsSet(AName)) {}
    ~TEnvScope()
    {
        // Restores the state seen at construction, so a slot that called Set or Unset leaves the
        // process environment as it found it, even when a QVERIFY returns early.
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    // Encodes through QFile::encodeName so a folder path holding non-ASCII letters reaches the
    // environment in the local file name encoding.
    void Set(const QString &AValue) { qputenv(FName, QFile::encodeName(AValue)); }
    void Unset() { qunsetenv(FName); }

private:
    const char *FName;
    QByteArray FOld;
    bool FWasSet;
};

// Creates or truncates APath with the given bytes; a failed open records a test failure and
// returns from this helper only, so the caller's later checks still run.
void MakeFile(const QString &APath, const QByteArray &AContent = QByteArray())
{
    QFile f(APath);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(APath));
    f.write(AContent);
}

// Lists every entry of AFolder, hidden and system ones included, sorted by name, so tests can
// compare exact folder contents after deletions.
QStringList Entries(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Collects the object slot of each string in order, for comparing the numbers a TStrings call
// stored alongside its names.
QList<qintptr> Objects(const TStrings &AList)
{
    QList<qintptr> out;
    for (int i = 0; i < AList.Count(); ++i)
        out << AList.Objects(i);
    return out;
}

} // namespace

// QTest runs the private slots in declaration order; a slot ending in _data fills the rows its
// namesake reads.
class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fileSizePretty_data();
    void fileSizePretty();
    void formatByteSize_data();
    void formatByteSize();
    void addBackslash_data();
    void addBackslash();
    void makeNameFileFriendly_data();
    void makeNameFileFriendly();
    void getShortPath_data();
    void getShortPath();

    void tempDir();
    void createTempFile();
    void isOpen();
    void creationDate();
    void creationDateErrors();
    void linkerTimeStamp_data();
    void linkerTimeStamp();
    void linkerTimeStampErrors();
    void linkerTimeStampOfOurPrograms_data();
    void linkerTimeStampOfOurPrograms();
    void linkerTimestampOfThisProgram();

    void listaArchivos();
    void listaArchivosErrors();
    void masks_data();
    void masks();
    void deleteFiles();

    void killTask();

    void taskBarRules_data();
    void taskBarRules();
    void taskBarOnThisScreen();
    void cursor();

    void networkWalk_data();
    void networkWalk();
    void networkWithoutLibrary();
};

void TestTools::initTestCase()
{
    // Creates the XeltaSystem and XeltaIO globals; they must exist before any slot that calls
    // through them.
    CreateXeltaTools();
    QVERIFY(XeltaSystem);
    QVERIFY(XeltaIO);
}

void TestTools::cleanupTestCase()
{
    // Freeing must also reset both globals to null, which the two checks confirm.
    FreeXeltaTools();
    QCOMPARE(XeltaIO, nullptr);
    QCOMPARE(XeltaSystem, nullptr);
}

// ---------------------------------------------------------------- sizes and names

void TestTools::fileSizePretty_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("esperado");
    const qint64 K = 1024;
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 bytes");
    // Negative sizes are not scaled and stay in bytes.
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("-5 bytes");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 bytes");
    // Each unit is 1024 times the previous and the count is divided with integer division, so
    // 1048575 bytes shows as 1023 Kb, not 1024.
    QTest::newRow("1024") << K << QStringLiteral("1 Kb");
    QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1023 Kb");
    QTest::newRow("1048576") << K * K << QStringLiteral("1 Mb");
    QTest::newRow("2^30") << K * K * K << QStringLiteral("1 Gb");
    // 1.9 times 2^30 truncates to 1 Gb rather than rounding up to 2.
    QTest::newRow("1.9 x 2^30 truncated") << K * K * K * 19 / 10 << QStringLiteral("1 Gb");
    QTest::newRow("2^40") << K * K * K * K << QStringLiteral("1 Tb");
    QTest::newRow("2^50 - 1") << K * K * K * K * K - 1 << QStringLiteral("1023 Tb");
    // At 2^50 there is no larger unit, and the raw number comes back with no suffix at all.
    QTest::newRow("2^50") << K * K * K * K * K << QStringLiteral("1125899906842624");
}

void TestTools::fileSizePretty()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaIO->FileSizePretty(bytes), esperado);
}

void TestTools::formatByteSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("punto");
    QTest::addColumn<QString>("coma");
    // Zero yields an empty number before " bytes", unlike FileSizePretty's "0 bytes".
    QTest::newRow("0") << qint64(0) << QStringLiteral(" bytes") << QStringLiteral(" bytes");
    QTest::newRow("negative") << qint64(-1) << QStringLiteral("-1 bytes") << QStringLiteral("-1 bytes");
    // A unit is left only when the value is strictly greater than 1024 of it: 1024 stays in bytes,
    // 1025 becomes 1 KB.
    QTest::newRow("1024 stays in bytes") << qint64(1024) << QStringLiteral("1024 bytes") << QStringLiteral("1024 bytes");
    QTest::newRow("1025") << qint64(1025) << QStringLiteral("1 KB") << QStringLiteral("1 KB");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB") << QStringLiteral("1,5 KB");
    // 1152 / 1024 = 1.125, which rounds half away from zero to 1.13; trailing zeros are dropped,
    // as 1536 giving 1.5 shows.
    QTest::newRow("1152 half away") << qint64(1152) << QStringLiteral("1.13 KB") << QStringLiteral("1,13 KB");
    QTest::newRow("1034") << qint64(1034) << QStringLiteral("1.01 KB") << QStringLiteral("1,01 KB");
    QTest::newRow("1048576 stays in KB") << qint64(1048576) << QStringLiteral("1024 KB") << QStringLiteral("1024 KB");
    QTest::newRow("1048577") << qint64(1048577) << QStringLiteral("1 MB") << QStringLiteral("1 MB");
    QTest::newRow("2^30 stays in MB") << qint64(1073741824) << QStringLiteral("1024 MB") << QStringLiteral("1024 MB");
    // 2952790016 / 2^30 is exactly 2.75.
    QTest::newRow("2.75 x 2^30") << qint64(2952790016) << QStringLiteral("2.75 GB") << QStringLiteral("2,75 GB");
}

void TestTools::formatByteSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, punto);
    QFETCH(QString, coma);
    // Each row runs twice under scoped invariant settings that differ only in DecimalSeparator, so
    // the result must take its separator from the current settings; the inner block ends the first
    // scope before the second begins.
    TFormatSettings fs = TFormatSettings::Invariant();
    {
        fs.DecimalSeparator = QLatin1Char('.');
        TFormatSettingsScope scope(fs);
        QCOMPARE(XeltaIO->FormatByteSize(bytes), punto);
    }
    fs.DecimalSeparator = QLatin1Char(',');
    TFormatSettingsScope scope(fs);
    QCOMPARE(XeltaIO->FormatByteSize(bytes), coma);
}

void TestTools::addBackslash_data()
{
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("esperado");
    // An empty path stays empty rather than becoming "/".
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("folder") << QStringLiteral("/tmp") << QStringLiteral("/tmp/");
    QTest::newRow("already ends in separator") << QStringLiteral("/tmp/") << QStringLiteral("/tmp/");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("relative") << QStringLiteral("datos") << QStringLiteral("datos/");
    // Only '/' counts as a separator, so a path ending in a backslash still gets '/' appended.
    QTest::newRow("backslash is a character") << QStringLiteral("C:\\datos\\") << QStringLiteral("C:\\datos\\/");
}

void TestTools::addBackslash()
{
    QFETCH(QString, ruta);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaIO->AddBackslash(ruta), esperado);
}

void TestTools::makeNameFileFriendly_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("underscore and dot") << QStringLiteral("mi_archivo.txt") << QStringLiteral("mi-archivo-txt");
    // Exactly these seven characters are turned into '-': '.', '/', ':', '<', '>', '_' and '|'.
    QTest::newRow("all seven") << QStringLiteral("a.b/c:d<e>f_g|h") << QStringLiteral("a-b-c-d-e-f-g-h");
    // Backslash, '?', '*' and '"' are left as they are.
    QTest::newRow("others unchanged") << QStringLiteral("a\\b?c*d\"e") << QStringLiteral("a\\b?c*d\"e");
    // Letters outside Latin-1 pass through untouched; only the listed characters change.
    QTest::newRow("beyond Latin-1") << QStringLiteral("ñandú_€.Ω") << QStringLiteral("ñandú-€-Ω");
    QTest::newRow("empty") << QString() << QString();
}

void TestTools::makeNameFileFriendly()
{
    QFETCH(QString, nombre);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaIO->makeNameFileFriendly(nombre), esperado);
}

void TestTools::getShortPath_data()
{
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<int>("cantidad");
    QTest::addColumn<QString>("esperado");
    // The path is 46 characters: "/home" 5, "/usuario" 8, "/documentos" 11, "/proyectos" 10 and
    // "/archivo.txt" 12.
    const QString largo = QStringLiteral("/home/usuario/documentos/proyectos/archivo.txt");
    QTest::newRow("count above length") << largo << 100 << largo;
    QTest::newRow("count equal to length") << largo << int(largo.size()) << largo;
    // Folders after the first are replaced by "..." one by one until the result fits: dropping
    // usuario gives 42, documentos 31 and proyectos 21 characters, which is within 30.
    QTest::newRow("30 keeps root, first folder, file") << largo << 30 << QStringLiteral("/home/.../archivo.txt");
    // Once only the first folder is left beside "...", it is dropped as well: "/.../archivo.txt"
    // is 16 characters.
    QTest::newRow("20 keeps root and file") << largo << 20 << QStringLiteral("/.../archivo.txt");
    // With nothing more to drop, the shortest form comes back even though it still exceeds the
    // count.
    QTest::newRow("cannot get shorter") << largo << 5 << QStringLiteral("/.../archivo.txt");
    QTest::newRow("one step is enough") << QStringLiteral("/usr/share/doc/corvana/manual.pdf") << 30
                                        << QStringLiteral("/usr/.../corvana/manual.pdf");
    // In a relative path the first name plays the part of the root and is kept.
    QTest::newRow("relative path") << QStringLiteral("docs/a/b/c/file.txt") << 10
                                   << QStringLiteral("docs/.../file.txt");
    // With no folder between the first separator and the file, nothing can be dropped and the path
    // is returned whole.
    QTest::newRow("two separators unchanged") << QStringLiteral("/muy-largo-nombre/archivo-largo.txt") << 5
                                              << QStringLiteral("/muy-largo-nombre/archivo-largo.txt");
    // The kept beginning is cut at its place, not where the rest first
    // occurs, which is earlier when folder names repeat.
    QTest::newRow("repeated folder names") << QStringLiteral("/backup/backup/backup/backup/backup") << 20
                                           << QStringLiteral("/backup/.../backup");
    // An empty path with count 0 already fits and comes back empty.
    QTest::newRow("empty") << QString() << 0 << QString();
}

void TestTools::getShortPath()
{
    QFETCH(QString, ruta);
    QFETCH(int, cantidad);
    QFETCH(QString, esperado);
    QCOMPARE(XeltaIO->GetShortPath(ruta, cantidad), esperado);
}

// ---------------------------------------------------------------- temporary files, attributes

void TestTools::tempDir()
{
    // TMPDIR is read on each GetTempDir call, so the scope lets the slot point it at its own
    // folder and puts it back afterwards.
    TEnvScope env("TMPDIR");
    QTemporaryDir base;
    QVERIFY(base.isValid());

    env.Set(base.path());
    // A trailing '/' is added when TMPDIR lacks one and is not doubled when it has one.
    QCOMPARE(XeltaIO->GetTempDir(), base.path() + QLatin1Char('/'));
    env.Set(base.path() + QLatin1Char('/'));
    QCOMPARE(XeltaIO->GetTempDir(), base.path() + QLatin1Char('/'));

    // A folder two levels deep that does not exist yet is created by GetTempDir, parents included.
    const QString nuevo = base.filePath(QStringLiteral("nuevo/sub"));
    env.Set(nuevo);
    QCOMPARE(XeltaIO->GetTempDir(), nuevo + QLatin1Char('/'));
    QVERIFY(QFileInfo(nuevo).isDir());

    // A folder that cannot be made (below a file) gives way to /tmp.
    MakeFile(base.filePath(QStringLiteral("archivo")));
    env.Set(base.filePath(QStringLiteral("archivo/sub")));
    QCOMPARE(XeltaIO->GetTempDir(), QStringLiteral("/tmp"));

    // Unset, the system's folder: with its separator, like $TMPDIR's.
    env.Unset();
    QCOMPARE(XeltaIO->GetTempDir(), QStringLiteral("/tmp/"));
    // GetWindowsDir answers the root folder.
    QCOMPARE(XeltaIO->GetWindowsDir(), QStringLiteral("/"));
}

void TestTools::createTempFile()
{
    TEnvScope env("TMPDIR");
    QTemporaryDir base;
    env.Set(base.path());
    // Two calls in a row must give distinct names, each an empty file already created in the
    // temporary folder, starting with '~' and ending in ".tmp".
    const QString a = XeltaIO->CreateTempFile();
    const QString b = XeltaIO->CreateTempFile();
    QVERIFY(a != b);
    for (const QString &name : {a, b}) {
        QVERIFY2(name.startsWith(base.path() + QStringLiteral("/~")), qPrintable(name));
        QVERIFY(name.endsWith(QStringLiteral(".tmp")));
        const QFileInfo info(name);
        QVERIFY(info.isFile());
        QCOMPARE(info.size(), 0);
    }
}

void TestTools::isOpen()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("texto.txt")));
    // IsOpen follows the handle's state: false before opening and false again after close.
    QVERIFY(!XeltaIO->IsOpen(f));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QVERIFY(XeltaIO->IsOpen(f));
    f.close();
    QVERIFY(!XeltaIO->IsOpen(f));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(XeltaIO->IsOpen(f));
    f.close();
    QVERIFY(f.open(QIODevice::Append));
    QVERIFY(XeltaIO->IsOpen(f));
    f.close();
    // A handle opened read-write is expected to report not open; only the read-only, write-only
    // and append modes above count as open.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(!XeltaIO->IsOpen(f));
}

void TestTools::creationDate()
{
    // The file is placed under the build folder rather than the default temporary folder, and the
    // skip below is tied to that folder's file system.
    QTemporaryDir dir(TestSupport::BinDir() + QStringLiteral("/tst_tools-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nuevo.txt"));
    // Reading the UTC date before and after writing brackets a midnight crossing, so either day is
    // accepted.
    const QDate before = QDateTime::currentDateTimeUtc().date();
    MakeFile(path, "x");
    const QDate after = QDateTime::currentDateTimeUtc().date();
    // GetCreationFileDate is expected to give the creation day as a whole date with no time of
    // day, compared with EncodeDate of the UTC date.
    TDateTime date = 0;
    try {
        date = XeltaIO->GetCreationFileDate(path);
    } catch (const EOSError &e) {
        // Only the "not supported" error turns into a skip; any other error is rethrown and fails
        // the test.
        if (e.ErrorCode() == EOPNOTSUPP)
            QSKIP("the build folder's file system records no creation times");
        throw;
    }
    const TDateTime d1 = DateTimeUtil::EncodeDate(before.year(), before.month(), before.day());
    const TDateTime d2 = DateTimeUtil::EncodeDate(after.year(), after.month(), after.day());
    QVERIFY2(date == d1 || date == d2, qPrintable(QString::number(date)));
}

void TestTools::creationDateErrors()
{
    // procfs keeps no birth times.
    try {
        XeltaIO->GetCreationFileDate(QStringLiteral("/proc/self/stat"));
        QFAIL("no error for a file system without creation times");
    } catch (const EOSError &e) {
        // Errors come as EOSError carrying the errno value, and the message names the file.
        QCOMPARE(e.ErrorCode(), EOPNOTSUPP);
        QVERIFY2(e.Message().contains(QStringLiteral("/proc/self/stat")), qPrintable(e.Message()));
    }
    QTemporaryDir dir;
    try {
        XeltaIO->GetCreationFileDate(dir.filePath(QStringLiteral("no-existe")));
        QFAIL("no error for a missing file");
    } catch (const EOSError &e) {
        // A missing file reports ENOENT.
        QCOMPARE(e.ErrorCode(), ENOENT);
    }
}

namespace {

// LinkerTimeStamp's answer; its error fails the test (0 is returned then).
TDateTime LinkerTimeStampOf(const QString &APath)
{
    try {
        return XeltaIO->LinkerTimeStamp(APath);
    } catch (const EOSError &e) {
        // QFAIL expands to a bare return, which a function returning a value cannot hold, so it
        // runs inside a void lambda and the 0 below is returned.
        [&] { QFAIL(qPrintable(APath + QStringLiteral(": ") + e.Message())); }();
    }
    return 0;
}

} // namespace

void TestTools::linkerTimeStamp_data()
{
    // "PE", "PE32+": the COFF stamp; "ELF...": the build time of our version note.
    QTest::addColumn<QString>("imagen");
    QTest::addColumn<quint32>("stamp");
    QTest::addColumn<double>("esperado");
    // TDateTime counts days, with 25569 for 1970-01-01 as this row shows, so a stamp s maps to
    // 25569 + s / 86400; 86400 seconds is one day, giving 25570 in the next row.
    QTest::newRow("epoch") << QStringLiteral("PE") << quint32(0) << 25569.0;
    QTest::newRow("1970-01-02") << QStringLiteral("PE") << quint32(86400) << 25570.0;
    // 2023-11-14 12:00 UTC, whatever the local time zone.
    QTest::newRow("noon, 64-bit image") << QStringLiteral("PE32+") << quint32(1699963200)
                                        << DateTimeUtil::EncodeDate(2023, 11, 14) + 0.5;
    // The highest 32-bit stamp must convert without wrapping to a negative or zero value.
    QTest::newRow("largest stamp") << QStringLiteral("PE") << quint32(0xFFFFFFFF)
                                   << 25569.0 + 4294967295.0 / 86400.0;
    QTest::newRow("ELF, 64-bit") << QStringLiteral("ELF") << quint32(1699963200)
                                 << DateTimeUtil::EncodeDate(2023, 11, 14) + 0.5;
    // The 32-bit row also switches to big-endian and puts the note in a section, covering the
    // other reading path.
    QTest::newRow("ELF, 32-bit big-endian, note section")
        << QStringLiteral("ELF32BE-section") << quint32(86400) << 25570.0;
}

void TestTools::linkerTimeStamp()
{
    QFETCH(QString, imagen);
    QFETCH(quint32, stamp);
    QFETCH(double, esperado);
    QByteArray content;
    // Rows whose image starts with "PE" get a generated PE with the given COFF stamp; the others
    // get a generated ELF whose note records the build time.
    if (imagen.startsWith(QLatin1String("PE"))) {
        TestSupport::TPeOptions options;
        options.TimeDateStamp = stamp;
        options.Pe32Plus = imagen == QLatin1String("PE32+");
        content = TestSupport::BuildPe(options);
    } else {
        TestSupport::TElfOptions options;
        options.BuildTime = stamp;
        options.Is64 = imagen == QLatin1String("ELF");
        options.Big = options.InSection = !options.Is64;
        content = TestSupport::BuildElf(options);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("programa"));
    // The image is written to a real file because LinkerTimeStamp takes a path.
    MakeFile(path, content);
    QCOMPARE(LinkerTimeStampOf(path), esperado);
}

void TestTools::linkerTimeStampErrors()
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("texto.exe"));
    // Starts with the "MZ" bytes but is not an executable; expected to fail with ENOEXEC.
    MakeFile(text, "MZ no es un ejecutable");
    const QString missing = dir.filePath(QStringLiteral("no-existe.exe"));
    // An ELF file that carries no build time: another project's program, or
    // one of ours from a build whose note held the version alone.
    const QString foreign = dir.filePath(QStringLiteral("ajeno"));
    TestSupport::TElfOptions withoutNote;
    withoutNote.WithVersion = false;
    MakeFile(foreign, TestSupport::BuildElf(withoutNote));
    const QString older = dir.filePath(QStringLiteral("anterior"));
    // Built with default options; expected, like the file above, to fail with ENODATA.
    MakeFile(older, TestSupport::BuildElf(TestSupport::TElfOptions{}));
    // A code of 0 means any EOSError is accepted: the test fixes no code for a folder.
    const QList<QPair<QString, int>> cases{{text, ENOEXEC},    {missing, ENOENT}, {dir.path(), 0},
                                           {foreign, ENODATA}, {older, ENODATA}};
    for (const auto &[path, code] : cases) {
        try {
            XeltaIO->LinkerTimeStamp(path);
            // QFAIL inside the loop ends the whole slot at the first path that does not throw.
            QFAIL(qPrintable(QStringLiteral("no error for %1").arg(path)));
        } catch (const EOSError &e) {
            if (code != 0)
                QCOMPARE(e.ErrorCode(), code);
        }
    }
}

// Our programs carry the day of their build (UTC) in their version note; the
// file was written that day or, past midnight, the next.
void TestTools::linkerTimeStampOfOurPrograms_data()
{
    QTest::addColumn<QString>("file");
    // The test binary and a program from the same build folder are both expected to carry the
    // note.
    QTest::newRow("this test") << QCoreApplication::applicationFilePath();
    QTest::newRow("the program") << QDir(TestSupport::BinDir()).filePath(QStringLiteral("corvana-dbconfig"));
}

void TestTools::linkerTimeStampOfOurPrograms()
{
    QFETCH(QString, file);
    const TDateTime built = LinkerTimeStampOf(file);
    QVERIFY(built > 0);
    // The build time is a whole day, with no fraction.
    QCOMPARE(built, std::floor(built));
    // Converts the file's write time to TDateTime; with built as the start of the build day,
    // written must fall in that day or the next, so the span checked is two days.
    const TDateTime written = DateTimeUtil::FromUnix(QFileInfo(file).lastModified().toSecsSinceEpoch());
    QVERIFY2(built <= written && written < built + 2.0,
             qPrintable(QStringLiteral("built %1, written %2").arg(built).arg(written)));
}

void TestTools::linkerTimestampOfThisProgram()
{
    const TDateTime built = LinkerTimeStampOf(QCoreApplication::applicationFilePath());
    QVERIFY(built > 0);
    // The parameterless form for the running program is expected to report one day earlier than
    // the stamp read from its own file.
    QCOMPARE(XeltaIO->LinkerTimestamp(), built - 1.0);
}

// ---------------------------------------------------------------- file lists

void TestTools::listaArchivos()
{
    QTemporaryDir dir;
    for (const char *name : {"b.txt", "A.txt", "c.dat", ".oculto"})
        MakeFile(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    MakeFile(dir.filePath(QStringLiteral("sub/dentro.txt")));

    // The list already holds entries, one with object 7, to show ListaArchivos adds to it without
    // clearing or disturbing them.
    TStrings asc;
    asc.AddObject(QStringLiteral("previa1"), 7);
    asc.Add(QStringLiteral("previa2"));
    XeltaIO->ListaArchivos(dir.path(), asc, false);
    // Ascending: new names follow the prior ones, ordered by character code so ".oculto" < "A.txt"
    // < "b.txt"; the hidden file is listed and the subfolder is not.
    QCOMPARE(asc.ToStringList(), (QStringList{QStringLiteral("previa1"), QStringLiteral("previa2"),
                                              QStringLiteral(".oculto"), QStringLiteral("A.txt"),
                                              QStringLiteral("b.txt"), QStringLiteral("c.dat")}));
    QCOMPARE(asc.Objects(0), qintptr(7));

    TStrings desc;
    desc.AddObject(QStringLiteral("previa1"), 7);
    desc.Add(QStringLiteral("previa2"));
    // Descending: new names go before the prior entries in reverse order, and a trailing '/' on
    // the folder is accepted.
    XeltaIO->ListaArchivos(dir.path() + QLatin1Char('/'), desc, true);
    QCOMPARE(desc.ToStringList(), (QStringList{QStringLiteral("c.dat"), QStringLiteral("b.txt"),
                                               QStringLiteral("A.txt"), QStringLiteral(".oculto"),
                                               QStringLiteral("previa1"), QStringLiteral("previa2")}));
    QCOMPARE(desc.Objects(4), qintptr(7));

    // TotalArchivos counts the files in the folder only, the hidden one included and the subfolder
    // and its contents excluded: 4 here and 1 in sub.
    QCOMPARE(XeltaIO->TotalArchivos(dir.path()), 4);
    QCOMPARE(XeltaIO->TotalArchivos(dir.filePath(QStringLiteral("sub"))), 1);
}

void TestTools::listaArchivosErrors()
{
    QTemporaryDir dir;
    MakeFile(dir.filePath(QStringLiteral("archivo")));
    TStrings list;
    list.Add(QStringLiteral("previa"));
    // A missing folder, an empty path and a plain file must each throw without touching the list.
    for (const QString &ruta : {dir.filePath(QStringLiteral("no-existe")), QString(), dir.filePath(QStringLiteral("archivo"))}) {
        try {
            XeltaIO->ListaArchivos(ruta, list, false);
            QFAIL(qPrintable(QStringLiteral("no error for '%1'").arg(ruta)));
        } catch (const EOSError &e) {
            QVERIFY(e.ErrorCode() == ENOENT || e.ErrorCode() == ENOTDIR);
        }
        QVERIFY_THROWS_EXCEPTION(EOSError, XeltaIO->TotalArchivos(ruta));
    }
    // The list keeps only its prior entry, so a failed call adds nothing.
    QCOMPARE(list.ToStringList(), QStringList{QStringLiteral("previa")});
}

void TestTools::masks_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("extension") << QStringLiteral("a.tmp") << QStringLiteral("*.tmp") << true;
    // Matching is case-sensitive.
    QTest::newRow("letter case counts") << QStringLiteral("a.TMP") << QStringLiteral("*.tmp") << false;
    QTest::newRow("longer extension") << QStringLiteral("a.tmpx") << QStringLiteral("*.tmp") << false;
    QTest::newRow("question mark one char") << QStringLiteral("a") << QStringLiteral("?") << true;
    QTest::newRow("question mark not two") << QStringLiteral("ab") << QStringLiteral("?") << false;
    QTest::newRow("star may be empty") << QStringLiteral("ac") << QStringLiteral("a*c") << true;
    // The first "bc" after 'a' is not at the end, so '*' must extend past it to the final "bc".
    QTest::newRow("star backtracks") << QStringLiteral("abcbc") << QStringLiteral("a*bc") << true;
    QTest::newRow("no match") << QStringLiteral("abd") << QStringLiteral("a*c") << false;
    // "*.*" matches a name without any dot, unlike a literal reading of the pattern.
    QTest::newRow("star.star without dot") << QStringLiteral("sinpunto") << QStringLiteral("*.*") << true;
    // Brackets are ordinary characters, not a character class.
    QTest::newRow("brackets are plain") << QStringLiteral("[x]") << QStringLiteral("[x]") << true;
    QTest::newRow("brackets not a class") << QStringLiteral("x") << QStringLiteral("[x]") << false;
}

void TestTools::masks()
{
    QFETCH(QString, nombre);
    QFETCH(QString, mascara);
    QFETCH(bool, esperado);
    QCOMPARE(MatchesMask(nombre, mascara), esperado);
}

void TestTools::deleteFiles()
{
    QTemporaryDir dir;
    QDir d(dir.path());
    // "b.TMP", "d.tmpx" and the folder "f.tmp" test case, extension length and that folders are
    // skipped; ".e.tmp" tests that hidden files are removed.
    for (const char *name : {"a.tmp", "b.TMP", "c.txt", "d.tmpx", ".e.tmp", "x.txt"})
        MakeFile(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(d.mkdir(QStringLiteral("f.tmp")));
    MakeFile(dir.filePath(QStringLiteral("f.tmp/g.tmp")));
    QVERIFY(d.mkdir(QStringLiteral("h")));

    XeltaIO->DeleteFiles(dir.path(), QStringLiteral("*.tmp"));
    // Only matching files in the given folder go; f.tmp survives as a folder and its own g.tmp is
    // not searched.
    QCOMPARE(Entries(dir.path()), (QStringList{QStringLiteral("b.TMP"), QStringLiteral("c.txt"),
                                               QStringLiteral("d.tmpx"), QStringLiteral("f.tmp"),
                                               QStringLiteral("h"), QStringLiteral("x.txt")}));
    QCOMPARE(Entries(dir.filePath(QStringLiteral("f.tmp"))), QStringList{QStringLiteral("g.tmp")});

    // With '?' matching one character, both c.txt and x.txt go, and a trailing '/' on the folder
    // is accepted.
    XeltaIO->DeleteFiles(dir.path() + QLatin1Char('/'), QStringLiteral("?.txt"));
    QCOMPARE(Entries(dir.path()), (QStringList{QStringLiteral("b.TMP"), QStringLiteral("d.tmpx"),
                                               QStringLiteral("f.tmp"), QStringLiteral("h")}));

    // A folder part in the mask searches that folder.
    XeltaIO->DeleteFiles(dir.path(), QStringLiteral("f.tmp/*"));
    QCOMPARE(Entries(dir.filePath(QStringLiteral("f.tmp"))), QStringList());

    // "*.*" removes every remaining file, dotless or not, but leaves the folders.
    XeltaIO->DeleteFiles(dir.path(), QStringLiteral("*.*"));
    QCOMPARE(Entries(dir.path()), (QStringList{QStringLiteral("f.tmp"), QStringLiteral("h")}));

    // A folder that does not exist raises nothing.
    XeltaIO->DeleteFiles(dir.filePath(QStringLiteral("no-existe")), QStringLiteral("*"));

    // An empty folder (a setting never filled in) is not the working folder.
    const QString before = QDir::currentPath();
    // The working folder is moved into the test folder so that, were an empty path read as the
    // current folder, y.txt would be deleted.
    QVERIFY(QDir::setCurrent(dir.path()));
    MakeFile(dir.filePath(QStringLiteral("y.txt")));
    QVERIFY_THROWS_EXCEPTION(EOSError, XeltaIO->DeleteFiles(QString(), QStringLiteral("*.txt")));
    QVERIFY_THROWS_EXCEPTION(EOSError, XeltaIO->DeleteFiles(QString(), QStringLiteral("*")));
    QVERIFY(QDir::setCurrent(before));
    // y.txt still being there shows neither call touched the working folder.
    QCOMPARE(Entries(dir.path()), (QStringList{QStringLiteral("f.tmp"), QStringLiteral("h"), QStringLiteral("y.txt")}));
}

// ---------------------------------------------------------------- processes

void TestTools::killTask()
{
    // The system sleep binary is copied under a new name, so the process name the system sees is
    // one only this test uses.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    // A name no other process has, with a non-ASCII letter to show that only
    // ASCII letters compare without case.
    const QString name = QStringLiteral("CorvanaÉSleep%1").arg(QCoreApplication::applicationPid());
    const QString exe = dir.filePath(name);
    QVERIFY(QFile::copy(sleep, exe));
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Before any start nothing matches, and KillTask returns 0 when it kills nothing.
    QVERIFY(!XeltaSystem->processExists(name));
    QCOMPARE(XeltaSystem->KillTask(name), 0);

    QProcess first;
    QProcess second;
    // Two copies run, so one KillTask call must end both matching processes, not just the first
    // found.
    for (QProcess *p : {&first, &second}) {
        p->start(exe, {QStringLiteral("600")});
        QVERIFY(p->waitForStarted());
    }
    QString asciiLower = name;
    // Lowers A to Z only, leaving É as it is, so asciiLower differs from name.toLower().
    for (QChar &c : asciiLower)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    QVERIFY(XeltaSystem->processExists(name));
    QVERIFY(XeltaSystem->processExists(asciiLower));
    // The full path of the executable is also accepted.
    QVERIFY(XeltaSystem->processExists(exe));
    // Lowering É gives a different name: non-ASCII letters compare exactly.
    QVERIFY(!XeltaSystem->processExists(name.toLower()));
    // A prefix of the name does not count as a match.
    QVERIFY(!XeltaSystem->processExists(name.left(name.size() - 1)));

    // A nonzero return means processes were killed; each then ends in a crash exit, as a killed
    // process does under QProcess.
    QVERIFY(XeltaSystem->KillTask(asciiLower) != 0);
    for (QProcess *p : {&first, &second}) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    }
    QVERIFY(!XeltaSystem->processExists(name));
    QCOMPARE(XeltaSystem->KillTask(name), 0);
}

// ---------------------------------------------------------------- taskbar, cursor

void TestTools::taskBarRules_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pos");
    const QRect hd(0, 0, 1920, 1080);
    // The available area stops 40 short of the bottom, so the strip is 40 high at the bottom;
    // height is taken as Bottom - Top of the found rectangle.
    QTest::newRow("bottom panel") << hd << QRect(0, 0, 1920, 1040) << true << 40 << int(_BOTTOM);
    QTest::newRow("top bar") << hd << QRect(0, 32, 1920, 1048) << true << 32 << int(_TOP);
    // A side dock's rectangle spans the full screen height, so its height is 1080.
    QTest::newRow("left dock") << hd << QRect(64, 0, 1856, 1080) << true << 1080 << int(_LEFT);
    QTest::newRow("right dock") << hd << QRect(0, 0, 1856, 1080) << true << 1080 << int(_RIGHT);
    // With strips on two edges the thicker one wins: 72 on the left beats 32 on top.
    QTest::newRow("top bar, thicker left dock") << hd << QRect(72, 32, 1848, 1048) << true << 1080 << int(_LEFT);
    // 30 at top and 30 at bottom: the tie goes to the bottom.
    QTest::newRow("top and bottom alike") << hd << QRect(0, 30, 1920, 1020) << true << 30 << int(_BOTTOM);
    // Coordinates are absolute, so a screen starting at x = 1920 behaves the same.
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 984) << true << 40
                                   << int(_BOTTOM);
    // The top rule compares the bottom edge with half the height.
    QTest::newRow("portrait, deep top strip") << QRect(0, 0, 1080, 1920) << QRect(0, 600, 1080, 1320) << true
                                              << 600 << int(_TOP);
    // Ending at 1000, past 960, the strip is classified as left instead.
    QTest::newRow("portrait, top strip past the middle") << QRect(0, 0, 1080, 1920) << QRect(0, 1000, 1080, 920)
                                                         << true << 1000 << int(_LEFT);
    QTest::newRow("wide screen, left dock") << QRect(0, 0, 2560, 1080) << QRect(64, 0, 2496, 1080) << true << 1080
                                            << int(_LEFT);
    QTest::newRow("wide screen, right dock") << QRect(0, 0, 2560, 1080) << QRect(0, 0, 2496, 1080) << true << 1080
                                             << int(_RIGHT);
    QTest::newRow("ultra-wide, left dock") << QRect(0, 0, 3440, 1440) << QRect(72, 0, 3368, 1440) << true << 1440
                                           << int(_LEFT);
    QTest::newRow("wide screen, top bar") << QRect(0, 0, 2560, 1080) << QRect(0, 32, 2560, 1048) << true << 32
                                          << int(_TOP);
    // When the available area equals the screen no strip is found.
    QTest::newRow("no strip") << hd << hd << false << 0 << int(_BOTTOM);
}

void TestTools::taskBarRules()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(bool, found);
    QFETCH(int, height);
    QFETCH(int, pos);
    TWinRect rect;
    // TaskBarRect fills rect with the uncovered strip; TaskBarPosOf then places it from that
    // rectangle and the screen size alone.
    QCOMPARE(TaskBarRect(screen, available, rect), found);
    if (found) {
        QCOMPARE(rect.Bottom - rect.Top, height);
        QCOMPARE(int(TaskBarPosOf(rect, screen.width(), screen.height())), pos);
    }
}

void TestTools::taskBarOnThisScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    TWinRect rect;
    // Checks that the XeltaSystem calls for the real primary screen agree with the pure helpers;
    // with no strip, height 0 and bottom are the expected answers.
    if (!TaskBarRect(screen->geometry(), screen->availableGeometry(), rect)) {
        QCOMPARE(XeltaSystem->TaskBarHeight(), 0);
        QCOMPARE(XeltaSystem->GetTaskBarPos(), _BOTTOM);
    } else {
        QCOMPARE(XeltaSystem->TaskBarHeight(), rect.Bottom - rect.Top);
        QCOMPARE(XeltaSystem->GetTaskBarPos(),
                 TaskBarPosOf(rect, screen->geometry().width(), screen->geometry().height()));
    }
}

void TestTools::cursor()
{
    // The test starts with no override cursor.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    bool ran = false;
    // The queued call can only run if CursorEspera processes pending events, which ran being true
    // proves.
    QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
    CursorEspera();
    QVERIFY(ran);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // One setting, not a stack: two waits are undone by one CursorNormal.
    CursorEspera();
    ran = false;
    QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
    // CursorNormal likewise processes pending events and removes the override entirely.
    CursorNormal();
    QVERIFY(ran);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------- network

void TestTools::networkWalk_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("display");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qintptr>>("displays");
    // Full walk: "previa" stays first, then entries depth-first, each domain followed by its
    // servers and each server by its shares; each new name's object holds 1 for domains, 2 for
    // servers and 3 for shares, while "previa" keeps 0.
    QTest::newRow("everything") << RESOURCETYPE_ANY << RESOURCEDISPLAYTYPE_GENERIC
                                << QStringList{QStringLiteral("previa"), QStringLiteral("OFICINA"), QStringLiteral("//SRV1"),
                                               QStringLiteral("//SRV1/docs"), QStringLiteral("//SRV1/laser"),
                                               QStringLiteral("//SRV2"), QStringLiteral("BODEGA"),
                                               QStringLiteral("//SRV3"), QStringLiteral("//SRV3/pub")}
                                << QList<qintptr>{0, 1, 2, 3, 3, 2, 1, 2, 3};
    // The display filter keeps only shares, yet the containers are still walked to reach them.
    QTest::newRow("shares") << RESOURCETYPE_ANY << RESOURCEDISPLAYTYPE_SHARE
                            << QStringList{QStringLiteral("previa"), QStringLiteral("//SRV1/docs"),
                                           QStringLiteral("//SRV1/laser"), QStringLiteral("//SRV3/pub")}
                            << QList<qintptr>{0, 3, 3, 3};
    // Type DISK drops the printer share laser.
    QTest::newRow("disk shares") << RESOURCETYPE_DISK << RESOURCEDISPLAYTYPE_SHARE
                                 << QStringList{QStringLiteral("previa"), QStringLiteral("//SRV1/docs"),
                                                QStringLiteral("//SRV3/pub")}
                                 << QList<qintptr>{0, 3, 3};
    // Type PRINT drops the disk shares but keeps the containers, whose type is ANY.
    QTest::newRow("printers and containers") << RESOURCETYPE_PRINT << RESOURCEDISPLAYTYPE_GENERIC
                                             << QStringList{QStringLiteral("previa"), QStringLiteral("OFICINA"),
                                                            QStringLiteral("//SRV1"), QStringLiteral("//SRV1/laser"),
                                                            QStringLiteral("//SRV2"), QStringLiteral("BODEGA"),
                                                            QStringLiteral("//SRV3")}
                                             << QList<qintptr>{0, 1, 2, 3, 2, 1, 2};
    // Only servers are listed; SRV2 appears though its own level cannot be read.
    QTest::newRow("servers") << RESOURCETYPE_ANY << RESOURCEDISPLAYTYPE_SERVER
                             << QStringList{QStringLiteral("previa"), QStringLiteral("//SRV1"), QStringLiteral("//SRV2"),
                                            QStringLiteral("//SRV3")}
                             << QList<qintptr>{0, 2, 2, 2};
}

void TestTools::networkWalk()
{
    QFETCH(quint32, type);
    QFETCH(quint32, display);
    QFETCH(QStringList, names);
    QFETCH(QList<qintptr>, displays);
    // No SMB server can run here: a fixed tree stands in for the network.
    // SRV2 cannot be read, which skips that level only.
    auto container = [](const QString &AName, quint32 ADisplay, const QString &AUrl) {
        // Containers carry type ANY, a true flag and the URL of their own level; shares get false
        // and no URL.
        return TNetEntry{AName, RESOURCETYPE_ANY, ADisplay, true, AUrl};
    };
    auto share = [](const QString &AName, quint32 AType) {
        return TNetEntry{AName, AType, RESOURCEDISPLAYTYPE_SHARE, false, QString()};
    };
    const QHash<QString, QList<TNetEntry>> tree{
        {QStringLiteral("smb://"),
         {container(QStringLiteral("OFICINA"), RESOURCEDISPLAYTYPE_DOMAIN, QStringLiteral("smb://OFICINA/")),
          container(QStringLiteral("BODEGA"), RESOURCEDISPLAYTYPE_DOMAIN, QStringLiteral("smb://BODEGA/"))}},
        {QStringLiteral("smb://OFICINA/"),
         {container(QStringLiteral("//SRV1"), RESOURCEDISPLAYTYPE_SERVER, QStringLiteral("smb://SRV1/")),
          container(QStringLiteral("//SRV2"), RESOURCEDISPLAYTYPE_SERVER, QStringLiteral("smb://SRV2/"))}},
        {QStringLiteral("smb://SRV1/"),
         {share(QStringLiteral("//SRV1/docs"), RESOURCETYPE_DISK), share(QStringLiteral("//SRV1/laser"), RESOURCETYPE_PRINT)}},
        {QStringLiteral("smb://BODEGA/"),
         {container(QStringLiteral("//SRV3"), RESOURCEDISPLAYTYPE_SERVER, QStringLiteral("smb://SRV3/"))}},
        {QStringLiteral("smb://SRV3/"), {share(QStringLiteral("//SRV3/pub"), RESOURCETYPE_DISK)}},
    };
    QStringList visited;
    // The lister records each URL asked for and returns false for one absent from the tree, as for
    // SRV2's level.
    const TNetLister lister = [&](const QString &AUrl, QList<TNetEntry> &AEntries) {
        visited << AUrl;
        if (!tree.contains(AUrl))
            return false;
        AEntries = tree.value(AUrl);
        return true;
    };
    TStrings list;
    list.Add(QStringLiteral("previa"));
    // Six levels are asked for: the top, OFICINA, SRV1, SRV2, BODEGA and SRV3.
    ScanNetworkLevel(lister, QStringLiteral("smb://"), type, display, list);
    QCOMPARE(list.ToStringList(), names);
    QCOMPARE(Objects(list), displays);
    // Containers are entered whether or not they were listed; shares never.
    QCOMPARE(visited.size(), 6);
}

void TestTools::networkWithoutLibrary()
{
    // Runs only where libsmbclient is absent; there ScanNetworkResources must leave the list as it
    // was without throwing.
    if (SmbClientAvailable())
        QSKIP("libsmbclient is installed here; browsing a real network is not part of the tests");
    TStrings list;
    list.Add(QStringLiteral("previa"));
    XeltaSystem->ScanNetworkResources(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_GENERIC, list);
    QCOMPARE(list.ToStringList(), QStringList{QStringLiteral("previa")});
}

QTEST_MAIN(TestTools)
#include "tst_tools.moc"
