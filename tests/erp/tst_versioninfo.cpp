/*
 * Checks TXeltaFileVersion against PE and ELF images that the test builders generate and Write
 * saves as numbered files in one temporary directory, and also against the built programs
 * themselves. The object reads the four version numbers when it is given a file name, by
 * constructor or SetFileName, and reads again only on Actualizar. Version composes Prefijo, the
 * dotted numbers, a blank and Sufijo. Failures surface as EOSError with an errno-style code that
 * ErrorOf extracts, and a failed read keeps the new name while leaving the earlier numbers in
 * place. FechaEXE formats the PE header stamp or the ELF note's build time as day, long month name
 * and year under the current format settings.
 */
#include "erp/Xelta.VersionInfo.h"
#include "platform/binfmt/BinaryReader.h"
#include "platform/binfmt/ElfFile.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"

#include "ElfBuilder.h"
#include "PeBuilder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <ctime>
#include <functional>

using TestSupport::BuildElf;
using TestSupport::BuildPe;
using TestSupport::TElfOptions;
using TestSupport::TPeLayout;
using TestSupport::TPeOptions;

namespace {

// The error code of the EOSError that AAction raises, 0 when it raises none.
int ErrorOf(const std::function<void()> &AAction)
{
    // A subclass of EOSError yields -1, so it never matches an expected code; exceptions of other
    // types pass through and fail the test.
    try {
        AAction();
    } catch (const EOSError &e) {
        if (e.ClassName() != QLatin1String("EOSError"))
            return -1;
        return e.ErrorCode();
    }
    return 0;
}

// Invariant settings with Spanish long month names, which the month part of FechaEXE's
// day-month-year text picks up.
TFormatSettings Spanish()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.LongMonthNames = {QStringLiteral("Enero"), QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                        QStringLiteral("Abril"), QStringLiteral("Mayo"), QStringLiteral("Junio"),
                        QStringLiteral("Julio"), QStringLiteral("Agosto"), QStringLiteral("Septiembre"),
                        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    return s;
}

// The version string the build defines; the built programs are expected to report it as Version()
// with the trailing blank.
QString ProjectVersion()
{
    return QStringLiteral(CORVANA_VERSION_STRING);
}

} // namespace

class TstVersionInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Each Write takes the next serial, so every image gets its own file and no test reads a file
    // that another one wrote.
    int FSerial = 0;

    QString Write(const QByteArray &AContent)
    {
        const QString path = FDir.filePath(QStringLiteral("file%1.exe").arg(++FSerial));
        QFile f(path);
        // A short write would make the image tests meaningless, so it aborts the whole run.
        if (!f.open(QIODevice::WriteOnly) || f.write(AContent) != AContent.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
    }

    void createReadsNothing()
    {
        const TXeltaFileVersion v;
        QCOMPARE(v.FileName(), QString());
        QCOMPARE(v.FileVersion(), TFileVersion());
        QCOMPARE(v.Prefijo(), QString());
        QCOMPARE(v.Sufijo(), QString());
        // Without a file nothing is read: all numbers are zero, and Version still carries its
        // separating blank.
        QCOMPARE(v.Version(), QStringLiteral("0.0.0.0 "));
    }

    void readsFileVersion_data()
    {
        QTest::addColumn<bool>("pe32plus");
        QTest::addColumn<QList<int>>("parts");
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("sufijo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PE32") << false << QList<int>{1, 2, 3, 4} << QString() << QString()
                              << QStringLiteral("1.2.3.4 ");
        QTest::newRow("PE32+") << true << QList<int>{1, 2, 3, 4} << QString() << QString()
                               << QStringLiteral("1.2.3.4 ");
        // 65535 is the largest value of each 16-bit part.
        QTest::newRow("largest numbers") << false << QList<int>{65535, 65535, 65535, 65535} << QString()
                                         << QString() << QStringLiteral("65535.65535.65535.65535 ");
        QTest::newRow("zeros and words apart") << true << QList<int>{10, 0, 0, 256} << QString() << QString()
                                               << QStringLiteral("10.0.0.256 ");
        // Prefix and suffix are copied as given; only the single blank between the numbers and the
        // suffix is added.
        QTest::newRow("prefix and suffix, nothing trimmed")
            << false << QList<int>{1, 2, 3, 4} << QStringLiteral(" v") << QStringLiteral("beta ")
            << QStringLiteral(" v1.2.3.4 beta ");
    }

    void readsFileVersion()
    {
        QFETCH(bool, pe32plus);
        QFETCH(QList<int>, parts);
        QFETCH(QString, prefijo);
        QFETCH(QString, sufijo);
        QFETCH(QString, expected);
        TPeOptions opts;
        opts.Pe32Plus = pe32plus;
        for (int i = 0; i < 4; ++i)
            opts.FileVersion[size_t(i)] = quint16(parts[i]);
        opts.ProductVersion = {5, 6, 7, 8}; // never taken for the file version
        const QString path = Write(BuildPe(opts));
        const TFileVersion want{quint16(parts[0]), quint16(parts[1]), quint16(parts[2]), quint16(parts[3])};

        TXeltaFileVersion created(path);
        QCOMPARE(created.FileName(), path);
        QCOMPARE(created.FileVersion(), want);
        created.SetPrefijo(prefijo);
        created.SetSufijo(sufijo);
        QCOMPARE(created.Version(), expected);

        // SetFileName reads the file just as the constructor does.
        TXeltaFileVersion assigned;
        assigned.SetFileName(path);
        QCOMPARE(assigned.FileVersion(), want);
    }

    void actualizarRereads()
    {
        TPeOptions opts;
        const QString path = Write(BuildPe(opts));
        TXeltaFileVersion v(path);
        opts.FileVersion = {2, 0, 0, 9};
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(BuildPe(opts));
        f.close();
        // Nothing is read again until Actualizar, so the stored numbers stay 1.2.3.4.
        QCOMPARE(v.FileVersion(), (TFileVersion{1, 2, 3, 4}));
        v.Actualizar();
        QCOMPARE(v.FileVersion(), (TFileVersion{2, 0, 0, 9}));
    }

    void noVersionInformation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        // ENODATA marks an executable with no version data, ENOEXEC a file that is no readable
        // executable, and ENOENT or EISDIR a missing file or a directory.
        QTest::newRow("PE without resources") << QStringLiteral("noresources") << ENODATA;
        QTest::newRow("PE with other resources only") << QStringLiteral("icon") << ENODATA;
        QTest::newRow("ELF without the version note") << QStringLiteral("elf") << ENODATA;
        QTest::newRow("text file") << QStringLiteral("text") << ENOEXEC;
        QTest::newRow("empty file") << QStringLiteral("empty") << ENOEXEC;
        QTest::newRow("missing file") << QStringLiteral("missing") << ENOENT;
        // The noname kind matches no branch below, so the path stays empty.
        QTest::newRow("empty file name") << QStringLiteral("noname") << ENOENT;
        QTest::newRow("folder") << QStringLiteral("folder") << EISDIR;
    }

    void noVersionInformation()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QString path;
        if (kind == QLatin1String("noresources")) {
            TPeOptions opts;
            opts.Resources = TPeOptions::NoResources;
            path = Write(BuildPe(opts));
        } else if (kind == QLatin1String("icon")) {
            TPeOptions opts;
            opts.Resources = TPeOptions::IconOnly;
            path = Write(BuildPe(opts));
        } else if (kind == QLatin1String("elf")) {
            TElfOptions opts;
            opts.WithVersion = false;
            path = Write(BuildElf(opts));
        } else if (kind == QLatin1String("text")) {
            path = Write(QByteArrayLiteral("MZ is not enough to make a program\r\n"));
        } else if (kind == QLatin1String("empty")) {
            path = Write(QByteArray());
        } else if (kind == QLatin1String("missing")) {
            path = FDir.filePath(QStringLiteral("missing.exe"));
        } else if (kind == QLatin1String("folder")) {
            path = FDir.path();
        }

        // The constructor raises the same code as the setter below.
        QCOMPARE(ErrorOf([&] { TXeltaFileVersion v(path); }), code);

        // Through the property: the name is kept, the numbers are not touched.
        TXeltaFileVersion v(Write(BuildPe(TPeOptions())));
        QCOMPARE(ErrorOf([&] { v.SetFileName(path); }), code);
        QCOMPARE(v.FileName(), path);
        QCOMPARE(v.FileVersion(), (TFileVersion{1, 2, 3, 4}));
    }

    void versionWithoutFixedInfoKeepsNumbers()
    {
        TPeOptions opts;
        opts.Resources = TPeOptions::VersionNoFixed;
        const QString noFixed = Write(BuildPe(opts));
        // A version resource without the fixed part leaves a new object at zero and raises
        // nothing, since neither call here is wrapped in ErrorOf.
        QCOMPARE(TXeltaFileVersion(noFixed).FileVersion(), TFileVersion());

        TXeltaFileVersion v(Write(BuildPe(TPeOptions())));
        v.SetFileName(noFixed);
        QCOMPARE(v.FileName(), noFixed);
        // An object that already held numbers keeps them while it takes the new name.
        QCOMPARE(v.FileVersion(), (TFileVersion{1, 2, 3, 4}));
    }

    // Cut a good image at each point of its structure: the version cannot be
    // read from any cut image but the last; the stamp only once it is whole.
    void truncated_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("stampReadable");
        QTest::addColumn<bool>("versionReadable");
        TPeLayout l;
        BuildPe(TPeOptions(), &l);
        // Every cut is taken from the layout the builder reports, so the rows follow the image
        // wherever the builder places its parts.
        const int nt = int(l.NtHeaders);
        QTest::newRow("nothing") << 0 << false << false;
        QTest::newRow("inside MZ") << 1 << false << false;
        // Bytes 60 to 63 hold the offset of the NT headers, so cuts at 60 and 62 leave that offset
        // missing or partial.
        QTest::newRow("before the NT offset") << 60 << false << false;
        QTest::newRow("inside the NT offset") << 62 << false << false;
        QTest::newRow("inside the signature") << nt + 2 << false << false;
        // The stamp sits at nt + 8, after the 4-byte signature and the 2-byte machine and
        // section-count fields, and it is whole from a cut at nt + 12.
        QTest::newRow("before the stamp") << nt + 8 << false << false;
        QTest::newRow("inside the stamp") << nt + 11 << false << false;
        QTest::newRow("right after the stamp") << nt + 12 << true << false;
        QTest::newRow("inside the optional header") << int(l.OptionalHeader) + 50 << true << false;
        QTest::newRow("before the resource directory entry") << int(l.OptionalHeader) + 100 << true << false;
        QTest::newRow("inside the section table") << int(l.SectionTable) + 50 << true << false;
        QTest::newRow("before the resources") << int(l.ResourceRoot) << true << false;
        QTest::newRow("inside the type directory") << int(l.ResourceRoot) + 13 << true << false;
        QTest::newRow("inside the type entries") << int(l.ResourceRoot) + 20 << true << false;
        QTest::newRow("inside the name directory") << int(l.NameDirectory) + 4 << true << false;
        QTest::newRow("inside the language directory") << int(l.LanguageDirectory) + 18 << true << false;
        QTest::newRow("inside the data entry") << int(l.DataEntry) + 6 << true << false;
        QTest::newRow("inside the block header") << int(l.VersionBlock) + 3 << true << false;
        QTest::newRow("inside the key") << int(l.VersionBlock) + 20 << true << false;
        QTest::newRow("inside the fixed information") << int(l.FixedInfo) + 12 << true << false;
        // The fixed information is 52 bytes long, so the version becomes readable only at
        // FixedInfo + 52.
        QTest::newRow("one byte short") << int(l.FixedInfo) + 51 << true << false;
        QTest::newRow("right after the fixed information") << int(l.FixedInfo) + 52 << true << true;
    }

    void truncated()
    {
        QFETCH(int, cut);
        QFETCH(bool, stampReadable);
        QFETCH(bool, versionReadable);
        TPeOptions opts;
        // A stamp of 86400 seconds is one day after the epoch; a readable stamp gives the first
        // expected text, and an unread one gives the fallback text.
        opts.TimeDateStamp = 86400;
        const QString path = Write(BuildPe(opts).left(cut));
        TXeltaFileVersion v;
        // Any cut short of the whole fixed information raises ENOEXEC; only the last row reads
        // cleanly.
        QCOMPARE(ErrorOf([&] { v.SetFileName(path); }), versionReadable ? 0 : ENOEXEC);
        const TFileVersion want = versionReadable ? TFileVersion{1, 2, 3, 4} : TFileVersion();
        QCOMPARE(v.FileVersion(), want);
        const TFormatSettingsScope english(TFormatSettings::Invariant());
        QCOMPARE(v.FechaEXE(), stampReadable ? QStringLiteral("02-January-1970") : QStringLiteral("29-December-1899"));
    }

    // Offsets and sizes a hostile file may name: an error or a sound result,
    // never a read outside the file (the test build runs under ASan).
    void hostile_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("stampReadable");
        TPeLayout l;
        BuildPe(TPeOptions(), &l);
        // The file header starts right after the 4-byte PE signature.
        const int coff = int(l.NtHeaders) + 4;
        const int opt = int(l.OptionalHeader);
        const int root = int(l.ResourceRoot);
        const QString none = QStringLiteral("0.0.0.0 ");
        const QString good = QStringLiteral("1.2.3.4 ");
        // These rows overwrite the NT offset at byte 60, and none of them leaves a readable
        // header, so neither the stamp nor the version is read.
        QTest::newRow("NT offset past the end") << 60 << 0xFFFFFFF0u << 4 << ENOEXEC << none << false;
        QTest::newRow("NT offset at the last bytes") << 60 << quint32(l.End - 2) << 4 << ENOEXEC << none << false;
        QTest::newRow("NT offset zero") << 60 << 0u << 4 << ENOEXEC << none << false;
        QTest::newRow("signature PE without zeros") << int(l.NtHeaders) + 2 << 0x4C45u << 2 << ENOEXEC << none << false;
        // From here on the header and its stamp are intact, so the stamp reads while the version
        // is refused.
        QTest::newRow("65535 sections") << coff + 2 << 0xFFFFu << 2 << ENOEXEC << none << true;
        QTest::newRow("optional header too large") << coff + 16 << 0xFFFFu << 2 << ENOEXEC << none << true;
        // A size of 96 leaves no room for data directories in a PE32 optional header, so the image
        // reads as having no resources.
        QTest::newRow("optional header too small") << coff + 16 << 96u << 2 << ENODATA << none << true;
        // 0x107 is neither the PE32 nor the PE32+ magic.
        QTest::newRow("unknown optional header") << opt << 0x107u << 2 << ENOEXEC << none << true;
        // Two data directories stop short of the resource entry, the third one, so the image has
        // no resources.
        QTest::newRow("two data directories") << opt + 92 << 2u << 4 << ENODATA << none << true;
        // opt + 96 + 16 is the resource directory's address, moved to a place that no section
        // covers.
        QTest::newRow("resources in no section") << opt + 96 + 16 << 0x9000u << 4 << ENOEXEC << none << true;
        // Section headers are 40 bytes long; offset 20 in the second header holds where its raw
        // data starts.
        QTest::newRow("section raw data past the end")
            << int(l.SectionTable) + 40 + 20 << 0x7FFFFFF0u << 4 << ENOEXEC << none << true;
        QTest::newRow("65535 named type entries") << root + 12 << 0xFFFFu << 2 << ENOEXEC << none << true;
        QTest::newRow("type entry that is data") << root + 20 << 0x48u << 4 << ENOEXEC << none << true;
        // 0x80000000 marks a subdirectory at offset 0, which is the root itself; the reader has to
        // stop and report ENODATA.
        QTest::newRow("type entry pointing to itself") << root + 20 << 0x80000000u << 4 << ENODATA << none << true;
        QTest::newRow("directory far away") << root + 20 << 0xFFFFFFF0u << 4 << ENOEXEC << none << true;
        QTest::newRow("language entry that is a directory")
            << int(l.LanguageDirectory) + 20 << 0x80000048u << 4 << ENOEXEC << none << true;
        QTest::newRow("data outside every section") << int(l.DataEntry) << 0x7FFFFFF0u << 4 << ENOEXEC << none << true;
        QTest::newRow("data size larger than the file") << int(l.DataEntry) + 4 << 0xFFFFFFFFu << 4 << 0 << good << true;
        QTest::newRow("data size too small") << int(l.DataEntry) + 4 << 5u << 4 << ENOEXEC << none << true;
        QTest::newRow("block longer than its data") << int(l.VersionBlock) << 0xFFFFu << 2 << 0 << good << true;
        QTest::newRow("block too short for the fixed part") << int(l.VersionBlock) << 60u << 2 << ENOEXEC << none << true;
        QTest::newRow("block too short for its key") << int(l.VersionBlock) << 20u << 2 << ENOEXEC << none << true;
        // A value length of 51, one short of the fixed part's 52 bytes, raises nothing but leaves
        // the numbers at zero.
        QTest::newRow("value length short of the fixed part") << int(l.VersionBlock) + 2 << 51u << 2 << 0 << none << true;
    }

    void hostile()
    {
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(int, width);
        QFETCH(int, code);
        QFETCH(QString, version);
        QFETCH(bool, stampReadable);
        TPeOptions opts;
        opts.TimeDateStamp = 86400;
        QByteArray img = BuildPe(opts);
        // Patches one field of the good image in place; width picks a 2-byte or a 4-byte write.
        if (width == 2)
            TestSupport::PutU16(img, quint32(offset), quint16(value));
        else
            TestSupport::PutU32(img, quint32(offset), value);
        const QString path = Write(img);
        TXeltaFileVersion v;
        QCOMPARE(ErrorOf([&] { v.SetFileName(path); }), code);
        QCOMPARE(v.Version(), version);
        const TFormatSettingsScope english(TFormatSettings::Invariant());
        QCOMPARE(v.FechaEXE(), stampReadable ? QStringLiteral("02-January-1970") : QStringLiteral("29-December-1899"));
    }

    void fechaEXE_data()
    {
        QTest::addColumn<bool>("elf");    // a file of ours; else a PE file
        QTest::addColumn<qint64>("stamp"); // -1: an ELF note without the build time
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("expected");
        const QByteArray east = "XST-14"; // UTC+14, POSIX form: needs no zone database
        const QByteArray west = "YST12";  // UTC-12
        // The rows pair stamps with zones 26 hours apart and expect the same day, so the day is
        // taken in UTC, not local time.
        QTest::newRow("1970-01-02, Spanish") << false << qint64(86400) << true << QByteArray("UTC")
                                             << QStringLiteral("02-Enero-1970");
        QTest::newRow("1970-01-02, English") << false << qint64(86400) << false << QByteArray("UTC")
                                             << QStringLiteral("02-January-1970");
        QTest::newRow("1970-01-02, far east") << false << qint64(86400) << true << east
                                              << QStringLiteral("02-Enero-1970");
        QTest::newRow("1970-01-02, far west") << false << qint64(86400) << true << west
                                              << QStringLiteral("02-Enero-1970");
        // 2 * 86400 - 1 is the last second of the second day in UTC; in UTC+14 it is already the
        // next day locally, yet day 02 is expected.
        QTest::newRow("last second of the day, far east")
            << false << qint64(2 * 86400 - 1) << true << east << QStringLiteral("02-Enero-1970");
        QTest::newRow("stamp zero") << false << qint64(0) << true << west << QStringLiteral("01-Enero-1970");
        QTest::newRow("November 2023") << false << qint64(1700000000) << true << east
                                       << QStringLiteral("14-Noviembre-2023");
        // 0xFFFFFFFF is the largest unsigned 32-bit stamp, beyond the signed 32-bit range, and it
        // must still format.
        QTest::newRow("largest stamp") << false << qint64(0xFFFFFFFF) << true << west
                                       << QStringLiteral("07-Febrero-2106");
        QTest::newRow("ELF note with the build time") << true << qint64(1700000000) << true << east
                                                      << QStringLiteral("14-Noviembre-2023");
        QTest::newRow("ELF note, largest build time") << true << qint64(0xFFFFFFFF) << false << west
                                                      << QStringLiteral("07-February-2106");
        // Without a build time the fallback day is returned, whatever the time zone.
        QTest::newRow("ELF note of an older build, Spanish") << true << qint64(-1) << true << QByteArray("UTC")
                                                             << QStringLiteral("29-Diciembre-1899");
        QTest::newRow("ELF note of an older build, English") << true << qint64(-1) << false << east
                                                             << QStringLiteral("29-December-1899");
    }

    void fechaEXE()
    {
        QFETCH(bool, elf);
        QFETCH(qint64, stamp);
        QFETCH(bool, spanish);
        QFETCH(QByteArray, tz);
        QFETCH(QString, expected);
        QString path;
        if (elf) {
            TElfOptions opts;
            // A negative stamp leaves BuildTime unset, so the note is built without a time.
            if (stamp >= 0)
                opts.BuildTime = quint32(stamp);
            path = Write(BuildElf(opts));
        } else {
            TPeOptions opts;
            opts.TimeDateStamp = quint32(stamp);
            opts.Resources = TPeOptions::NoResources; // the date needs no version
            path = Write(BuildPe(opts));
        }
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", tz);
        // tzset makes the C library take the new TZ before the object formats the date.
        tzset();
        TXeltaFileVersion v;
        // A PE without resources raises ENODATA, yet its stamp stays readable for FechaEXE.
        QCOMPARE(ErrorOf([&] { v.SetFileName(path); }), elf ? 0 : ENODATA);
        const TFormatSettingsScope names(spanish ? Spanish() : TFormatSettings::Invariant());
        const QString got = v.FechaEXE();
        // TZ is restored before the comparison, which returns early on failure, so later tests
        // keep the original zone.
        qputenv("TZ", oldTz);
        tzset();
        QCOMPARE(got, expected);
    }

    // Our programs and the crypt library carry the day they were built (or
    // SOURCE_DATE_EPOCH, when the build had it).
    void ownFilesCarryTheBuildDate_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("this test") << QCoreApplication::applicationFilePath();
        QTest::newRow("the program") << QDir(TestSupport::BinDir()).filePath(QStringLiteral("corvana-dbconfig"));
        QTest::newRow("the crypt library") << QDir(TestSupport::BinDir()).filePath(QStringLiteral("libXeltaCrypt.so"));
    }

    void ownFilesCarryTheBuildDate()
    {
        QFETCH(QString, file);
        const TXeltaFileVersion v(file);
        QCOMPARE(v.Version(), ProjectVersion() + QLatin1Char(' '));
        ElfFile::TVersionNote note;
        QCOMPARE(ElfFile::ReadVersionNote(TBinaryReader(file), note), ElfFile::TNoteStatus::Found);
        // The note must carry a build time at all.
        QVERIFY(note.BuildTime);
        // The start of the build's day (UTC), at most a day before the file
        // was written (a build that ran past midnight).
        const qint64 written = QFileInfo(file).lastModified().toSecsSinceEpoch();
        const qint64 built = qint64(*note.BuildTime);
        // built is the start of a UTC day, so it is never later than the file time and less than
        // two days before it.
        QVERIFY2(built <= written && written - built < 2 * 86400,
                 qPrintable(QStringLiteral("built %1, written %2").arg(built).arg(written)));
        const TFormatSettingsScope english(TFormatSettings::Invariant());
        // FechaEXE of an ELF file formats the note's time as a UTC day.
        QCOMPARE(v.FechaEXE(),
                 QDateTime::fromSecsSinceEpoch(built, QTimeZone::utc()).toString(QStringLiteral("dd-MMMM-yyyy")));
    }

    // The build time of a reproducible build is SOURCE_DATE_EPOCH's.
    void buildTimeHonoursSourceDateEpoch_data()
    {
        QTest::addColumn<QString>("epoch"); // empty: not set
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QStringLiteral("1700000123") << QStringLiteral("1700000123");
        QTest::newRow("not set: the day") << QString() << QString();
    }

    void buildTimeHonoursSourceDateEpoch()
    {
        QFETCH(QString, epoch);
        QFETCH(QString, expected);
        // Runs the note script in cmake's script mode, with OUT naming the header it writes.
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY2(!cmake.isEmpty(), "cmake builds this project, so it is installed");
        const QString out = FDir.filePath(QStringLiteral("VersionNoteTime.h"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited variable is removed, so the unset row does not depend on the caller's
        // environment.
        env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
        if (!epoch.isEmpty())
            env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
        p.setProcessEnvironment(env);
        p.start(cmake, {QStringLiteral("-DOUT=") + out, QStringLiteral("-P"),
                        TestSupport::SourceDir() + QStringLiteral("/cmake/VersionNote.cmake")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QFile header(out);
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(header.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("#define CORVANA_NOTE_BUILD_TIME (\\d+)u")).match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        if (!expected.isEmpty()) {
            QCOMPARE(m.captured(1), expected);
        } else {
            // Whole days since the epoch times 86400 give the start of today in UTC; for example
            // 1700000123 floors to 1699920000.
            const qint64 today = QDateTime::currentSecsSinceEpoch() / 86400 * 86400;
            const qint64 stamp = m.captured(1).toLongLong();
            QVERIFY2(stamp == today || stamp == today - 86400, qPrintable(text)); // around midnight
        }
        // The generated header is removed, so the next row writes it afresh.
        header.remove();
    }

    void fechaEXEOfMissingFile()
    {
        TXeltaFileVersion v;
        // With no name set, FechaEXE raises ENOENT; after a failed SetFileName the missing name is
        // kept and FechaEXE raises the same code.
        QCOMPARE(ErrorOf([&] { (void)v.FechaEXE(); }), ENOENT);
        QCOMPARE(ErrorOf([&] { v.SetFileName(FDir.filePath(QStringLiteral("gone.exe"))); }), ENOENT);
        QCOMPARE(ErrorOf([&] { (void)v.FechaEXE(); }), ENOENT);
    }

    void elfNote_data()
    {
        QTest::addColumn<bool>("is64");
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("inSection");
        QTest::addColumn<int>("cut"); // 0: whole file
        QTest::addColumn<int>("code");
        QTest::newRow("64-bit little-endian segment") << true << false << false << 0 << 0;
        QTest::newRow("64-bit big-endian segment") << true << true << false << 0 << 0;
        QTest::newRow("32-bit little-endian segment") << false << false << false << 0 << 0;
        // The note is found both in a program segment and in a section, in either byte order and
        // either width.
        QTest::newRow("32-bit big-endian section") << false << true << true << 0 << 0;
        QTest::newRow("64-bit section") << true << false << true << 0 << 0;
        QTest::newRow("cut inside the identification") << true << false << false << 3 << ENOEXEC;
        QTest::newRow("cut inside the header") << true << false << false << 40 << ENOEXEC;
        QTest::newRow("cut inside the program headers") << true << false << false << 0x50 << ENOEXEC;
        QTest::newRow("cut inside the section headers") << true << false << true << 0x90 << ENOEXEC;
        QTest::newRow("cut inside the notes") << false << false << false << 0x120 << ENOEXEC;
    }

    void elfNote()
    {
        QFETCH(bool, is64);
        QFETCH(bool, big);
        QFETCH(bool, inSection);
        QFETCH(int, cut);
        QFETCH(int, code);
        TElfOptions opts;
        opts.Is64 = is64;
        opts.Big = big;
        opts.InSection = inSection;
        QByteArray img = BuildElf(opts);
        if (cut > 0)
            img.truncate(cut);
        TXeltaFileVersion v;
        QCOMPARE(ErrorOf([&] { v.SetFileName(Write(img)); }), code);
        QCOMPARE(v.Version(), code == 0 ? QStringLiteral("7.8.9.10 ") : QStringLiteral("0.0.0.0 "));
    }

    void ownExecutable()
    {
        TXeltaFileVersion v(QCoreApplication::applicationFilePath());
        // The four compile-time parts of the project version must match what this test program's
        // own file carries.
        const TFileVersion project{CORVANA_VERSION_MAJOR, CORVANA_VERSION_MINOR, CORVANA_VERSION_PATCH,
                                   CORVANA_VERSION_TWEAK};
        QCOMPARE(v.FileVersion(), project);
        QCOMPARE(v.Version(), ProjectVersion() + QLatin1Char(' '));
        v.SetPrefijo(QStringLiteral("v"));
        QCOMPARE(v.Version(), QLatin1Char('v') + ProjectVersion() + QLatin1Char(' '));
    }

    // The program, every test and every helper program carry the version.
    void everyExecutableCarriesTheVersion()
    {
        const QDir bin(TestSupport::BinDir());
        const QStringList files = bin.entryList(QDir::Files | QDir::Executable, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("corvana-dbconfig")));
        QVERIFY(files.contains(QStringLiteral("tst_versioninfo")));
        for (const QString &name : files) {
            if (name.contains(QLatin1String(".so")))
                continue; // libraries are not executables
            const TXeltaFileVersion v(bin.filePath(name));
            // QVERIFY2 names the file that lacks the version.
            QVERIFY2(v.Version() == ProjectVersion() + QLatin1Char(' '), qPrintable(name));
        }
    }
};

// Starts a QCoreApplication without a GUI and runs every slot of TstVersionInfo.
QTEST_GUILESS_MAIN(TstVersionInfo)
#include "tst_versioninfo.moc"
