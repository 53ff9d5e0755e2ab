/*
 * Checks TIniFile against exact file bytes, values read back and thrown EIniFileException
 * messages. It covers parsing, read batches, number and boolean conversion, in-place edits, choice
 * of encoding, refused inputs, file modes and owners, symbolic links and locking. init gives every
 * slot a fresh temporary folder and cleanup deletes it, so no slot sees another's files. Path()
 * names files in that folder. Data-driven slots write the starting bytes with WriteBytes, act
 * through a TIniFile, then compare ReadBytes or re-read values. Slots that must act as another
 * user call QSKIP unless the process runs as root.
 */
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <optional>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using TestSupport::FileMode;

namespace {

// A sentinel default: when a read returns it, the key was not found. It stays distinct from "", so
// a present but empty value can be told apart from a missing key.
const QString KDefault = QStringLiteral("<default>");

// Truncates so that no bytes of a longer earlier content survive. Slots also call it to stand for
// another program rewriting the file behind a TIniFile's back.
void WriteBytes(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

// The file's bytes, or a null array when it does not exist.
QByteArray ReadBytes(const QString &APath)
{
    // A null array for a missing file differs from the empty array of an existing empty file, so
    // data columns can use null to mean "no file".
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Builds UTF-16LE text with its BOM by writing each QChar's low byte and then its high byte. 'Ω'
// (U+03A9) gives A9 03. A character above U+FFFF is already two QChars, so it comes out as its
// surrogate pair.
QByteArray Utf16(const QString &AText)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : AText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray Utf8Bom(const QString &AText)
{
    // The three-byte UTF-8 BOM followed by the text's UTF-8 bytes.
    return QByteArray("\xEF\xBB\xBF") + AText.toUtf8();
}

// Makes the calling process an ordinary user for its lifetime when it runs as
// root, because root passes every permission check the test relies on.
class TAsOrdinaryUser
{
public:
    // Switches the group before the user, because once the effective user is no longer root the
    // process may not change its group. The destructor restores the user first for the same
    // reason.
    TAsOrdinaryUser()
        : FWasRoot(::geteuid() == 0)
    {
        if (FWasRoot && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
            qFatal("cannot switch to an ordinary user");
    }
    ~TAsOrdinaryUser()
    {
        if (FWasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot switch back to root");
    }

private:
    // Records whether there is anything to undo, so a non-root run switches nothing in either
    // direction.
    bool FWasRoot;
};

bool IsRoot()
{
    return ::geteuid() == 0;
}

// Runs a command as the user nobody, standing for another local user; the
// test runs as root (as in CI), which may switch.
int RunAsNobody(const QStringList &AArguments)
{
    // setpriv sets the real and effective user and group and clears supplementary groups, so the
    // command keeps none of root's groups. The result is the command's exit code, which the
    // callers compare with 0.
    return QProcess::execute(QStringLiteral("setpriv"), QStringList{u"--reuid=nobody"_s, u"--regid=nogroup"_s,
                                                                   u"--clear-groups"_s} + AArguments);
}

// lstat reports a link's own group rather than its target's. Failure gives -1, which never equals
// the group ids compared against it.
int GroupOf(const QString &APath)
{
    struct stat st;
    if (::lstat(QFile::encodeName(APath).constData(), &st) != 0)
        return -1;
    return int(st.st_gid);
}

// Read performs no change; only ProfileRules_data uses it, to describe read-only rows.
enum class TOp { Read, Write, Delete, Erase };

// The write of a table row: value is written, key deleted or section erased.
void Apply(TIniFile &AIni, TOp AOp, const QString &ASection, const QString &AKey, const QString &AValue)
{
    // Read falls through to nothing, which is why Writing asserts that its op is never Read.
    switch (AOp) {
    case TOp::Read:
        break;
    case TOp::Write:
        AIni.WriteString(ASection, AKey, AValue);
        break;
    case TOp::Delete:
        AIni.DeleteKey(ASection, AKey);
        break;
    case TOp::Erase:
        AIni.EraseSection(ASection);
        break;
    }
}

} // namespace

// Registers TOp with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(TOp)

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Emplaced in init and reset in cleanup, so each slot starts with a new empty folder and the
    // folder is removed afterwards, even when the slot fails.
    std::optional<QTemporaryDir> FDir;
    // With no argument this names config.ini, the file most slots use.
    QString Path(const QString &AName = QStringLiteral("config.ini")) const { return FDir->filePath(AName); }

    // Checked through one object, inside a read batch or not.
    void ListsOf(const TIniFile &AIni) const
    {
        // The expected list keeps file order. "A" and "a" count as separate entries, a header with
        // no keys is still listed, " B " is trimmed with its tail ignored, "[]" gives "", and
        // "orphan" before the first header belongs to no section.
        QCOMPARE(AIni.ReadSections(), (QStringList{u"A"_s, u"B"_s, u""_s, u"Empty"_s, u"a"_s}));
        // "a" matches the first header "[A]" regardless of case. The keys come in file order with
        // the file's spelling: " X = 3" becomes "X", and "z=" counts despite its empty value. The
        // comment, the stray line and "w" from the later [a] are all excluded.
        QCOMPARE(AIni.ReadSection(QStringLiteral("a")), (QStringList{u"x"_s, u"X"_s, u"z"_s}));
        QCOMPARE(AIni.ReadSection(QStringLiteral("")), QStringList{u"e"_s});
        QVERIFY(AIni.ReadSection(QStringLiteral("Missing")).isEmpty());
        QVERIFY(AIni.SectionExists(QStringLiteral("A")));
        // ReadSections lists B, yet SectionExists calls it missing because it holds no keys.
        QVERIFY(!AIni.SectionExists(QStringLiteral("B")));      // a header without keys
        QVERIFY(!AIni.SectionExists(QStringLiteral("Missing")));

        // A file that does not exist yields empty lists rather than an exception.
        TIniFile missing(Path(QStringLiteral("none.ini")));
        QVERIFY(missing.ReadSections().isEmpty());
        QVERIFY(missing.ReadSection(QStringLiteral("A")).isEmpty());
    }

private slots:
    void init() { FDir.emplace(); }
    void cleanup() { FDir.reset(); }

    void Reading_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray db("[Datos]\r\nServidor=srv\r\n");
        // Lookup of both section and key ignores letter case; the same bytes serve the
        // missing-section and missing-key rows.
        QTest::newRow("section and key ignore letter case") << db << "DATOS" << "servidor" << "srv";
        QTest::newRow("non-ASCII names ignore letter case")
            << QByteArray("[Sección]\r\nAño=1\r\n") << "SECCIÓN" << "AÑO" << "1";
        QTest::newRow("blanks around header") << QByteArray("  [ Datos ]  \r\nA=1\r\n") << "Datos" << "A" << "1";
        QTest::newRow("tabs around header, key and value")
            << QByteArray("\t[\tDatos\t]\t\r\n\tA\t=\t1\t\r\n") << "Datos" << "A" << "1";
        // Only the blanks at the ends of key and value are dropped; the double space inside "hola
        // mundo" stays.
        QTest::newRow("blanks inside key and value kept")
            << QByteArray("[S]\r\n  mi clave  =  hola  mundo  \r\n") << "S" << "mi clave" << "hola  mundo";
        // Blanks inside the quotes survive, because the value is trimmed before its quotes are
        // removed.
        QTest::newRow("double quotes removed") << QByteArray("[S]\r\nA=\"  x  \"\r\n") << "S" << "A" << "  x  ";
        QTest::newRow("single quotes removed") << QByteArray("[S]\r\nA= 'x' \r\n") << "S" << "A" << "x";
        // The outer pair is stripped once, so ""x"" reads as "x" and not as x.
        QTest::newRow("only one pair of quotes removed") << QByteArray("[S]\r\nA=\"\"x\"\"\r\n") << "S" << "A" << "\"x\"";
        QTest::newRow("different quotes kept") << QByteArray("[S]\r\nA=\"x'\r\n") << "S" << "A" << "\"x'";
        QTest::newRow("lone quote kept") << QByteArray("[S]\r\nA=\"\r\n") << "S" << "A" << "\"";
        QTest::newRow("quotes inside kept") << QByteArray("[S]\r\nA=a\"b\"\r\n") << "S" << "A" << "a\"b\"";
        QTest::newRow("empty value is not the default") << QByteArray("[S]\r\nA=\r\n") << "S" << "A" << "";
        QTest::newRow("value holds = and ;") << QByteArray("[S]\r\nA=b=c;d\r\n") << "S" << "A" << "b=c;d";
        QTest::newRow("duplicate section: first wins")
            << QByteArray("[S]\r\nA=1\r\n[s]\r\nA=2\r\n") << "S" << "A" << "1";
        // The key B exists only in the second [S], so the default comes back: lookup stops at the
        // first matching header.
        QTest::newRow("duplicate section: second never searched")
            << QByteArray("[S]\r\nA=1\r\n[S]\r\nB=2\r\n") << "S" << "B" << KDefault;
        QTest::newRow("duplicate key: first wins") << QByteArray("[S]\r\nA=1\r\na=2\r\n") << "S" << "A" << "1";
        QTest::newRow("comment line skipped") << QByteArray("[S]\r\n;A=1\r\nA=2\r\n") << "S" << "A" << "2";
        QTest::newRow("indented comment line") << QByteArray("[S]\r\n \t;A=1\r\n") << "S" << "A" << KDefault;
        QTest::newRow("# is data") << QByteArray("[S]\r\n#A=1\r\n") << "S" << "#A" << "1";
        QTest::newRow("line without = is no key") << QByteArray("[S]\r\nA\r\nA=2\r\n") << "S" << "A" << "2";
        // "B=1" on the header line is not a key of [S].
        QTest::newRow("text after ] ignored") << QByteArray("[S] B=1\r\nA=1\r\n") << "S" << "B" << KDefault;
        QTest::newRow("text after ] does not change the name")
            << QByteArray("[S]x]\r\nA=1\r\n") << "S" << "A" << "1";
        // A header with no closing bracket still names the section, with its blanks trimmed.
        QTest::newRow("missing ] tolerated") << QByteArray("[ S \r\nA=1\r\n") << "S" << "A" << "1";
        QTest::newRow("= inside a header") << QByteArray("[a=b]\r\nA=1\r\n") << "a=b" << "A" << "1";
        QTest::newRow("[] is the section \"\"") << QByteArray("[]\r\nA=1\r\n") << "" << "A" << "1";
        // The section "" means only a "[]" header, so keys before the first header are never
        // found.
        QTest::newRow("lines before the first header never read")
            << QByteArray("A=1\r\n[S]\r\n") << "" << "A" << KDefault;
        // An empty [S] does not borrow keys from the following [T].
        QTest::newRow("key search stops at the next section")
            << QByteArray("[S]\r\n[T]\r\nA=1\r\n") << "S" << "A" << KDefault;
        QTest::newRow("missing file") << QByteArray() << "S" << "A" << KDefault;
        QTest::newRow("empty file") << QByteArray("") << "S" << "A" << KDefault;
        QTest::newRow("missing section") << db << "Otra" << "Servidor" << KDefault;
        QTest::newRow("missing key") << db << "Datos" << "Base" << KDefault;
        QTest::newRow("LF lines") << QByteArray("[S]\nA=1\nB=2\n") << "S" << "B" << "2";
        QTest::newRow("CR lines") << QByteArray("[S]\rA=1\rB=2\r") << "S" << "B" << "2";
        QTest::newRow("mixed line ends") << QByteArray("[S]\rA=1\nB=2\r\nC=3") << "S" << "C" << "3";
        // LF followed by CR counts as two line ends, leaving an empty line between the header and
        // the key.
        QTest::newRow("LF CR is two line ends") << QByteArray("[S]\n\rA=1") << "S" << "A" << "1";
        QTest::newRow("last line without line end") << QByteArray("[S]\r\nA=1") << "S" << "A" << "1";
        QTest::newRow("UTF-8 with BOM")
            << Utf8Bom(QStringLiteral("[Sección]\r\nClave=año €\r\n")) << "sección" << "clave" << "año €";
        QTest::newRow("UTF-8 without BOM") << QStringLiteral("[S]\r\nA=año 😀\r\n").toUtf8() << "S" << "A"
                                           << "año 😀";
        QTest::newRow("UTF-16LE with BOM")
            << Utf16(QStringLiteral("[Sección]\r\nClave=año Ω 😀\r\n")) << "Sección" << "Clave" << "año Ω 😀";
        // These bytes are not valid UTF-8, so the file is read as Windows-1252.
        QTest::newRow("Windows-1252") << QByteArray("[Secci\xF3n]\r\nClave=a\xF1o \x80\r\n") << "Sección"
                                      << "Clave" << "año €";
        // One invalid sequence makes the whole file Windows-1252, so even the valid pair C3 B1
        // reads as the two characters "Ã±".
        QTest::newRow("invalid UTF-8 read as Windows-1252")
            << QByteArray("[S]\r\nA=\xC3\xB1 \xF1\r\n") << "S" << "A" << "Ã± ñ";
    }

    void Reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A null content writes nothing, which gives the missing-file row; QByteArray("") writes
        // an empty file.
        if (!content.isNull())
            WriteBytes(Path(), content);
        TIniFile ini(Path());
        QCOMPARE(ini.ReadString(section, key, KDefault), expected);
        // ValueExists agrees with whether the default came back, so the empty-value row counts as
        // existing.
        QCOMPARE(ini.ValueExists(section, key), expected != KDefault);
        // The same answers from one parse with its index of sections.
        TIniFile::TReadBatch batch;
        // The batch declared above stays alive to the end of the slot, so these calls answer from
        // a single parse. The repeated ReadString checks that a second answer from that parse
        // agrees.
        QCOMPARE(ini.ReadString(section, key, KDefault), expected);
        QCOMPARE(ini.ValueExists(section, key), expected != KDefault);
        QCOMPARE(ini.ReadString(section, key, KDefault), expected);
    }

    void Lists()
    {
        // One file gathers the listing cases: a key before any header, a comment, a line without
        // '=', a spaced key, an empty value, text after a header, "[]", an empty section, a header
        // differing only in case, and a last line without a line end.
        WriteBytes(Path(), "orphan=0\r\n"
                           "[A]\r\n"
                           "x=1\r\n"
                           "; y=2\r\n"
                           "stray line\r\n"
                           " X = 3\r\n"
                           "z=\r\n"
                           "[ B ] tail\r\n"
                           "[]\r\n"
                           "e=1\r\n"
                           "[Empty]\r\n"
                           "[a]\r\n"
                           "w=4");
        // Runs the same checks without and then with a live batch, because batched answers come
        // from an index built once and must match a plain parse.
        for (const bool batched : {false, true}) {
            std::optional<TIniFile::TReadBatch> batch;
            if (batched)
                batch.emplace();
            // A temporary TIniFile each round, so no state of an earlier object can carry over.
            ListsOf(TIniFile(Path()));
        }
    }

    // A batch reads a file once: later reads answer from that read, see this
    // thread's writes, and a locked step reads the file afresh.
    void ReadBatch()
    {
        WriteBytes(Path(), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        TIniFile ini(Path());
        {
            TIniFile::TReadBatch batch;
            // The first read inside the batch fixes its view of the file.
            QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("1"));
            // Another program rewrites the file: the batch keeps its view.
            WriteBytes(Path(), "[A]\r\nx=5\r\n[C]\r\nz=3\r\n");
            // The rewrite just made is ignored: the batch still answers "1".
            QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("1"));
            // A different TIniFile object on the same path also answers from the batch's view: A
            // and B, not A and C.
            QCOMPARE(TIniFile(Path()).ReadSections(), (QStringList{u"A"_s, u"B"_s}));
            {
                TIniFile::TReadBatch nested;
                // A nested batch adds no read of its own; B, absent from the rewritten file, is
                // still found.
                QCOMPARE(ini.ReadString(QStringLiteral("B"), QStringLiteral("y"), KDefault), QStringLiteral("2"));
            }
            // Case-insensitive lookup works within the batch's view as well.
            QCOMPARE(ini.ReadSection(QStringLiteral("b")), QStringList{u"y"_s});
            // A write reads the file as it is and leaves that, with itself, as the view.
            ini.WriteString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("4"));
            // The write re-read the file, so B is gone and C is there; the view now holds the
            // rewritten file plus the new key.
            QCOMPARE(ini.ReadSections(), (QStringList{u"A"_s, u"C"_s}));
            QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("5"));
            // z comes from the external rewrite and w from this write, in file order.
            QCOMPARE(ini.ReadSection(QStringLiteral("C")), (QStringList{u"z"_s, u"w"_s}));
            WriteBytes(Path(), "[A]\r\nx=6\r\n");
            // This external change came after the write's read, so the batch does not see it.
            QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("5"));
            // Inside Locked the read goes to the file and sees "6". The write and the read after
            // it then agree on "7".
            ini.Locked([&] {
                QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("6"));
                ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("7"));
                QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("7"));
            });
        }
        // Without a batch every read reads the file as it is now.
        WriteBytes(Path(), "[A]\r\nx=8\r\n");
        // Once the batch is destroyed, a read sees the latest external write.
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault), QStringLiteral("8"));
    }

    // Settings files are small: a larger one is refused with a clear error
    // instead of being read into memory.
    void LargeFileRefused()
    {
        WriteBytes(Path(), "[A]\r\nx=1\r\n");
        // Extends the file to one byte over 8 MiB. Truncating upward leaves a hole, so no disk
        // space is used.
        QVERIFY(::truncate(QFile::encodeName(Path()).constData(), 8 * 1024 * 1024 + 1) == 0); // sparse
        TIniFile ini(Path());
        const QString reason = QStringLiteral("the file is larger than 8 MB, the limit for a settings file");
        try {
            // The size check comes before the content is parsed, so the read throws even though
            // the file starts with valid text.
            ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), KDefault);
            QFAIL("the read succeeded");
        } catch (const EIniFileException &e) {
            // The reason is said once, apart, as for a write.
            QCOMPARE(e.Message(), QStringLiteral("Unable to read ") + Path());
            QCOMPARE(e.Reason(), reason);
        }
        try {
            // A write must read the file first, so it fails for the same reason.
            ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path());
            QCOMPARE(e.Reason(), reason);
        }
        // Nor does a write make a file that large.
        TIniFile small(Path(QStringLiteral("small.ini")));
        try {
            // The value alone is 8 MiB of one-byte characters; with the header and key the text
            // would exceed the limit, so the write is refused before any file is made.
            small.WriteString(QStringLiteral("A"), QStringLiteral("x"), QString(8 * 1024 * 1024, u'a'));
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Reason(), reason);
        }
        // The refused write left no file behind.
        QVERIFY(!QFile::exists(Path(QStringLiteral("small.ini"))));
    }

    void Integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -999 stands for the default

        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("blanks trimmed") << "  12  " << 12;
        QTest::newRow("quoted") << "'5'" << 5;
        QTest::newRow("$ hexadecimal") << "$1f" << 31;
        QTest::newRow("0x hexadecimal") << "0x1F" << 31;
        QTest::newRow("0X hexadecimal") << "0XfF" << 255;
        QTest::newRow("negative hexadecimal") << "-$10" << -16;
        // Eight hex digits are taken as a 32-bit pattern, so FFFFFFFF becomes -1.
        QTest::newRow("32-bit hexadecimal is signed") << "$FFFFFFFF" << -1;
        // A ninth hex digit does not fit in 32 bits, so the default comes back.
        QTest::newRow("hexadecimal over 32 bits") << "$100000000" << -999;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Spelled as -2147483647 - 1 because 2147483648 does not fit in an int, so the literal
        // -2147483648 would not have type int.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("overflow") << "2147483648" << -999;
        QTest::newRow("trailing text") << "12abc" << -999;
        QTest::newRow("decimal point") << "1.5" << -999;
        QTest::newRow("blank inside") << "1 2" << -999;
        QTest::newRow("empty") << "" << -999;
        QTest::newRow("prefix without digits $") << "$" << -999;
        QTest::newRow("prefix without digits 0x") << "0x" << -999;
        QTest::newRow("sign alone") << "-" << -999;
        QTest::newRow("x prefix is not hexadecimal") << "x10" << -999;
        // Without a $ or 0x prefix, digits are decimal, so "1A" is not a number.
        QTest::newRow("hex digit in decimal") << "1A" << -999;
    }

    void Integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The text goes into the file as raw UTF-8 after "N=", so quotes and blanks in it reach
        // the parser unchanged.
        WriteBytes(Path(), "[S]\r\nN=" + text.toUtf8() + "\r\n");
        TIniFile ini(Path());
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("N"), -999), expected);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Missing"), -999), -999);
        // ReadBool: an integer decides, anything else gives the default.
        const bool isNumber = expected != -999;
        // Both defaults are tried so that a non-number visibly returns the default. "12abc" gives
        // true with default true and false with default false, while "0" gives false either way.
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("N"), true), isNumber ? expected != 0 : true);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("N"), false), isNumber ? expected != 0 : false);
    }

    void Booleans()
    {
        // $0 is zero in hexadecimal and so false. Any nonzero value, including -1, is true, and
        // "yes" is not a number at all.
        WriteBytes(Path(), "[S]\r\nZero=0\r\nHexZero=$0\r\nMinusOne=-1\r\nTwo=2\r\nYes=yes\r\n");
        TIniFile ini(Path());
        const QString s = QStringLiteral("S");
        QCOMPARE(ini.ReadBool(s, QStringLiteral("Zero"), true), false);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("HexZero"), true), false);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("MinusOne"), false), true);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("Two"), false), true);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("Yes"), false), false);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("Yes"), true), true);
        QCOMPARE(ini.ReadBool(s, QStringLiteral("Missing"), true), true);

        // Booleans are stored as "1" and "0", and INT_MIN is written with all of its digits.
        ini.WriteBool(s, QStringLiteral("On"), true);
        ini.WriteBool(s, QStringLiteral("Off"), false);
        ini.WriteInteger(s, QStringLiteral("Int"), -2147483647 - 1);
        QCOMPARE(ini.ReadString(s, QStringLiteral("On"), KDefault), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(s, QStringLiteral("Off"), KDefault), QStringLiteral("0"));
        QCOMPARE(ini.ReadString(s, QStringLiteral("Int"), KDefault), QStringLiteral("-2147483648"));
    }

    void Writing_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<TOp>("op");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after"); // null: still no file

        const TOp w = TOp::Write;
        // A missing file is created with CR LF line ends.
        QTest::newRow("new file") << QByteArray() << w << "DB" << "Clave" << "x" << QByteArray("[DB]\r\nClave=x\r\n");
        // The line is rewritten as key=value with the file's spelling of the key, and the blanks
        // around it are dropped.
        QTest::newRow("update in place keeps the file's spelling")
            << QByteArray("[Datos]\r\n  Clave = viejo  \r\nOtra=1\r\n") << w << "DATOS" << "clave" << "nuevo"
            << QByteArray("[Datos]\r\nClave=nuevo\r\nOtra=1\r\n");
        QTest::newRow("update a quoted value")
            << QByteArray("[S]\r\nA=\"1\"\r\n") << w << "S" << "A" << "2" << QByteArray("[S]\r\nA=2\r\n");
        // "a" matches the first header [A] regardless of case; only its first x changes, and the
        // later [a] is untouched.
        QTest::newRow("update the first of duplicate sections and keys")
            << QByteArray("[A]\r\nx=1\r\nx=2\r\n[a]\r\nx=3\r\n") << w << "a" << "X" << "9"
            << QByteArray("[A]\r\nx=9\r\nx=2\r\n[a]\r\nx=3\r\n");
        // The new key goes after x=1, the last line that is neither blank nor a comment. The blank
        // line and the comment before [B] stay with B.
        QTest::newRow("new key after the section's last non-comment line")
            << QByteArray("[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n") << w << "A" << "z" << "3"
            << QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\n");
        // A line without '=' still counts as content, so z goes after "stray" but before the
        // trailing comment.
        QTest::newRow("new key after a line without =")
            << QByteArray("[A]\r\nx=1\r\nstray\r\n; c\r\n") << w << "A" << "z" << "3"
            << QByteArray("[A]\r\nx=1\r\nstray\r\nz=3\r\n; c\r\n");
        // With only a comment and a blank line in the section, the new key follows the header
        // directly.
        QTest::newRow("new key in a section of comments only")
            << QByteArray("[A]\r\n;x=1\r\n\r\n[B]\r\n") << w << "A" << "x" << "2"
            << QByteArray("[A]\r\nx=2\r\n;x=1\r\n\r\n[B]\r\n");
        // The unterminated last line gets a CR LF, and so does the new key.
        QTest::newRow("new key in the last section without final line end")
            << QByteArray("[A]\r\nx=1") << w << "A" << "z" << "3" << QByteArray("[A]\r\nx=1\r\nz=3\r\n");
        QTest::newRow("new section at the end, no blank line")
            << QByteArray("[A]\r\nx=1\r\n\r\n; end\r\n") << w << "B" << "y" << "2"
            << QByteArray("[A]\r\nx=1\r\n\r\n; end\r\n[B]\r\ny=2\r\n");
        // A CR LF is added before the new header, so the header does not join the last line.
        QTest::newRow("new section, CR LF added first when the file lacks a final line end")
            << QByteArray("[A]\r\nx=1") << w << "B" << "y" << "2" << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        QTest::newRow("new section in an empty file") << QByteArray("") << w << "B" << "y" << "2"
                                                      << QByteArray("[B]\r\ny=2\r\n");
        // The section "" is written as a new "[]" header at the end; the earlier "x=1" belongs to
        // no section and stays as it is.
        QTest::newRow("lines before the first header kept, [] appended")
            << QByteArray("; head\r\nx=1\r\n") << w << "" << "x" << "2"
            << QByteArray("; head\r\nx=1\r\n[]\r\nx=2\r\n");
        QTest::newRow("LF file keeps LF") << QByteArray("[A]\nx=1\n") << w << "A" << "z" << "3"
                                          << QByteArray("[A]\nx=1\nz=3\n");
        QTest::newRow("LF file, new section") << QByteArray("[A]\nx=1") << w << "B" << "y" << "2"
                                              << QByteArray("[A]\nx=1\n[B]\ny=2\n");
        QTest::newRow("CR file keeps CR") << QByteArray("[A]\rx=1\r") << w << "A" << "x" << "5"
                                          << QByteArray("[A]\rx=5\r");
        // New lines take the file's first line end, LF here, even though [B]'s own lines end in
        // CR.
        QTest::newRow("mixed line ends kept, new lines take the first")
            << QByteArray("[A]\nx=1\r\n[B]\ry=1\r") << w << "B" << "z" << "2"
            << QByteArray("[A]\nx=1\r\n[B]\ry=1\rz=2\n");
        // Quotes, ';', '#' and '=' go into the file as given; none is escaped.
        QTest::newRow("value written as given, without quoting")
            << QByteArray() << w << "S" << "A" << "\"q\" ;#=" << QByteArray("[S]\r\nA=\"q\" ;#=\r\n");

        // DeleteKey matches "y" against "Y" regardless of case and removes only that line; the
        // comment above it stays.
        QTest::newRow("delete a key") << QByteArray("[A]\r\nx=1\r\n; c\r\nY=2\r\n") << TOp::Delete << "a" << "y"
                                      << "" << QByteArray("[A]\r\nx=1\r\n; c\r\n");
        QTest::newRow("delete the first of duplicate keys")
            << QByteArray("[A]\r\nx=1\r\nx=2\r\n") << TOp::Delete << "A" << "x" << "" << QByteArray("[A]\r\nx=2\r\n");
        // The previous line keeps its CR LF, so the file still ends with a line end.
        QTest::newRow("delete the last line without line end")
            << QByteArray("[A]\r\nx=1\r\ny=2") << TOp::Delete << "A" << "y" << "" << QByteArray("[A]\r\nx=1\r\n");
        QTest::newRow("delete a missing key changes nothing")
            << QByteArray("[A]\nx=1") << TOp::Delete << "A" << "z" << "" << QByteArray("[A]\nx=1");
        // After is null, so ReadBytes must find no file at all.
        QTest::newRow("delete on a missing file creates none")
            << QByteArray() << TOp::Delete << "A" << "x" << "" << QByteArray();

        // Only the header and the key lines of [B] go. The comment, the stray line and the blank
        // line stay in place, now after [A].
        QTest::newRow("erase a section keeps its comments, blank and other lines")
            << QByteArray("[A]\r\nx=1\r\n[B] tail\r\n; c\r\ny=2\r\nstray\r\n\r\n[C]\r\nz=3\r\n") << TOp::Erase << "b"
            << "" << "" << QByteArray("[A]\r\nx=1\r\n; c\r\nstray\r\n\r\n[C]\r\nz=3\r\n");
        QTest::newRow("erase the first of duplicate sections")
            << QByteArray("[A]\r\nx=1\r\n[A]\r\nx=2\r\n") << TOp::Erase << "A" << "" << ""
            << QByteArray("[A]\r\nx=2\r\n");
        // Removing the last section leaves the file ending in the LF of the line before it.
        QTest::newRow("erase the last section") << QByteArray("[A]\nx=1\n[B]\ny=2") << TOp::Erase << "B" << ""
                                                << "" << QByteArray("[A]\nx=1\n");
        QTest::newRow("erase a missing section changes nothing")
            << QByteArray("[A]\r\nx=1\r\n") << TOp::Erase << "Z" << "" << "" << QByteArray("[A]\r\nx=1\r\n");
    }

    void Writing()
    {
        QFETCH(QByteArray, before);
        QFETCH(TOp, op);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            WriteBytes(Path(), before);
        // A Read row would change nothing and check nothing here.
        QVERIFY(op != TOp::Read);
        TIniFile ini(Path());
        Apply(ini, op, section, key, value);
        QCOMPARE(ReadBytes(Path()), after);
        // Values that begin with a quote are skipped, because reading strips a surrounding pair of
        // quotes.
        if (op == TOp::Write && !value.startsWith(u'"'))
            QCOMPARE(ini.ReadString(section, key, KDefault), value);
        // No file named like the settings file plus ".tmp" is left next to it.
        QVERIFY(!QFile::exists(Path() + QStringLiteral(".tmp")));
    }

    // The profile functions' rules for arguments, blanks and line ends. For
    // reads, "value" is the default and "expected" the answer; the file must
    // stay as it was. For writes, "after" is the file's bytes afterwards.
    void ProfileRules_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<TOp>("op");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("after"); // null: no file, or for reads the file as before

        const TOp r = TOp::Read;
        const TOp w = TOp::Write;
        const QByteArray sur("[Sur]\r\nServidor=a\r\n");
        // A null array; read rows compare the file with before, not with this.
        const QByteArray same;

        // Spaces around a name argument are dropped before matching, as the next row shows for the
        // key.
        QTest::newRow("read: spaces around the section argument dropped")
            << sur << r << "  Sur " << "Servidor" << KDefault << "a" << same;
        QTest::newRow("read: spaces around the key argument dropped")
            << sur << r << "Sur" << " Servidor  " << KDefault << "a" << same;
        // A tab is not trimmed from an argument, so "\tSur" finds nothing, unlike a tab in the
        // file, which is skipped.
        QTest::newRow("read: a tab in an argument is part of the name")
            << sur << r << "\tSur" << "Servidor" << KDefault << KDefault << same;
        QTest::newRow("write: spaced section argument updates the section")
            << sur << w << " Sur " << "Servidor" << "x" << "" << QByteArray("[Sur]\r\nServidor=x\r\n");
        // The names are written trimmed, so the file gets [Sur] and Base=b.
        QTest::newRow("write: spaced arguments written without their spaces")
            << QByteArray() << w << " Sur " << " Base " << "b" << "" << QByteArray("[Sur]\r\nBase=b\r\n");
        // The value goes into the file with its spaces; ProfileRules expects " v " to read back as
        // "v".
        QTest::newRow("write: spaces of the value kept")
            << QByteArray() << w << "S" << "A" << " v " << "" << QByteArray("[S]\r\nA= v \r\n");
        QTest::newRow("delete: spaced arguments")
            << QByteArray("[S]\r\nA=1\r\nB=2\r\n") << TOp::Delete << " S " << " A " << "" << ""
            << QByteArray("[S]\r\nB=2\r\n");
        QTest::newRow("erase: spaced argument")
            << QByteArray("[S]\r\nA=1\r\n[T]\r\n") << TOp::Erase << " s  " << "" << "" << ""
            << QByteArray("[T]\r\n");

        // In the file a vertical tab counts as a blank, both around the brackets and inside them.
        QTest::newRow("read: vertical tab before [ and around the section name")
            << QByteArray("\v[\v S\t\v]\v\r\nA=1\r\n") << r << "S" << "A" << KDefault << "1" << same;
        QTest::newRow("read: vertical tab around key and value")
            << QByteArray("[S]\r\n\vA \v=\v1\t\v\r\n") << r << "S" << "A" << KDefault << "1" << same;
        // A vertical tab between other characters is part of the value.
        QTest::newRow("read: vertical tab inside a value kept")
            << QByteArray("[S]\r\nA=a\vb\r\n") << r << "S" << "A" << KDefault << "a\vb" << same;
        QTest::newRow("read: vertical tab before quotes")
            << QByteArray("[S]\r\nA=\v'x '\v\r\n") << r << "S" << "A" << KDefault << "x " << same;
        QTest::newRow("read: vertical tab before ; makes a comment")
            << QByteArray("[S]\r\n\v;A=1\r\nA=2\r\n") << r << "S" << "A" << KDefault << "2" << same;
        // The key is found past its vertical tabs, and the rewritten line loses them.
        QTest::newRow("write: key found past its vertical tabs, written without them")
            << QByteArray("[S]\r\n\vA\v=1\r\n") << w << "S" << "A" << "2" << "" << QByteArray("[S]\r\nA=2\r\n");
        // Adding a key leaves the header line exactly as it was, vertical tabs included.
        QTest::newRow("write: section found past its vertical tabs")
            << QByteArray("[\vS\v]\r\nA=1\r\n") << w << "S" << "B" << "2" << ""
            << QByteArray("[\vS\v]\r\nA=1\r\nB=2\r\n");

        // The default loses only trailing spaces: "  def  " comes back as "  def".
        QTest::newRow("read: default loses its trailing spaces")
            << sur << r << "Sur" << "Base" << "  def  " << "  def" << same;
        QTest::newRow("read: default of spaces only is empty")
            << sur << r << "Sur" << "Base" << "   " << "" << same;
        // Only spaces are trimmed from the default, so a trailing tab stays.
        QTest::newRow("read: trailing tab of the default kept")
            << QByteArray() << r << "Sur" << "Base" << "def\t" << "def\t" << same;
        // The found " x " keeps its spaces, while the default would have lost its trailing one.
        QTest::newRow("read: a found value is not trimmed like the default")
            << QByteArray("[S]\r\nA=\" x \"\r\n") << r << "S" << "A" << "d " << " x " << same;

        // The rewritten last line gets a CR LF even though the original had no line end.
        QTest::newRow("write: key rewritten on a last line without line end gets CR LF")
            << QByteArray("[A]\r\nx=1") << w << "A" << "x" << "2" << "" << QByteArray("[A]\r\nx=2\r\n");
        QTest::newRow("write: same in a file of LF lines gets its LF")
            << QByteArray("[A]\nx=1") << w << "A" << "x" << "2" << "" << QByteArray("[A]\nx=2\n");
        // The trailing vertical tab goes with the old line, and the new line ends in the file's CR
        // LF.
        QTest::newRow("write: key rewritten on a last line with vertical tabs")
            << QByteArray("[A]\r\nx=1\v") << w << "a" << "X" << "2" << "" << QByteArray("[A]\r\nx=2\r\n");
    }

    void ProfileRules()
    {
        QFETCH(QByteArray, before);
        QFETCH(TOp, op);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            WriteBytes(Path(), before);
        TIniFile ini(Path());
        switch (op) {
        case TOp::Read:
            // The answer must match, and the file must be byte for byte what it was. A null before
            // means the read must not have created a file.
            QCOMPARE(ini.ReadString(section, key, value), expected);
            QCOMPARE(ReadBytes(Path()), before);
            return;
        case TOp::Write:
            ini.WriteString(section, key, value);
            // Reading back trims the value's outer blanks, so the row with " v " expects "v".
            QCOMPARE(ini.ReadString(section, key, KDefault), value.trimmed());
            break;
        case TOp::Delete:
            ini.DeleteKey(section, key);
            QCOMPARE(ini.ReadString(section, key, KDefault), KDefault);
            break;
        case TOp::Erase:
            ini.EraseSection(section);
            // After EraseSection the section lists no keys.
            QVERIFY(ini.ReadSection(section).isEmpty());
            break;
        }
        QCOMPARE(ReadBytes(Path()), after);
    }

    void Encodings_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QString>("value");      // written as [S] B=value
        QTest::addColumn<QByteArray>("after");

        // A new file whose characters all fit in Windows-1252 is written in Windows-1252 with CR
        // LF.
        QTest::newRow("new file: Windows-1252 with CR LF")
            << QByteArray() << "año €" << QByteArray("[S]\r\nB=a\xF1o \x80\r\n");
        // One character outside Windows-1252 makes a new file UTF-16LE with a BOM.
        QTest::newRow("new file: UTF-16LE with BOM when a character does not fit")
            << QByteArray() << "Ω 😀" << Utf16(QStringLiteral("[S]\r\nB=Ω 😀\r\n"));
        // An ASCII-only file is taken as Windows-1252, so ñ is written as a single byte.
        QTest::newRow("plain ASCII counts as Windows-1252")
            << QByteArray("[S]\nA=1\n") << "ñ" << QByteArray("[S]\nA=1\nB=\xF1\n");
        QTest::newRow("Windows-1252 kept") << QByteArray("[S]\r\nA=a\xF1o\r\n") << "€"
                                           << QByteArray("[S]\r\nA=a\xF1o\r\nB=\x80\r\n");
        // Bytes that have no Windows-1252 character are written back unchanged.
        QTest::newRow("bytes undefined in Windows-1252 kept")
            << QByteArray("[S]\r\nA=\x81\x8D\x8F\x90\x9D\r\n") << "1"
            << QByteArray("[S]\r\nA=\x81\x8D\x8F\x90\x9D\r\nB=1\r\n");
        // The whole file, existing lines included, is re-encoded to UTF-16LE instead of losing
        // characters.
        QTest::newRow("Windows-1252 becomes UTF-16LE, never '?'")
            << QByteArray("[S]\nA=a\xF1o\n") << "日本" << Utf16(QStringLiteral("[S]\nA=año\nB=日本\n"));
        QTest::newRow("UTF-8 without BOM kept") << QStringLiteral("[S]\r\nA=año\r\n").toUtf8() << "Ω 😀"
                                                << QStringLiteral("[S]\r\nA=año\r\nB=Ω 😀\r\n").toUtf8();
        QTest::newRow("UTF-8 with BOM kept") << Utf8Bom(QStringLiteral("[S]\nA=1\n")) << "ñ"
                                             << Utf8Bom(QStringLiteral("[S]\nA=1\nB=ñ\n"));
        // A UTF-16LE file keeps its encoding and its CR line ends.
        QTest::newRow("UTF-16LE kept, with its line ends")
            << Utf16(QStringLiteral("[S]\rA=1\r")) << "x" << Utf16(QStringLiteral("[S]\rA=1\rB=x\r"));
        QTest::newRow("UTF-16LE kept for Windows-1252 text")
            << Utf16(QStringLiteral("[S]\r\n")) << "ñ" << Utf16(QStringLiteral("[S]\r\nB=ñ\r\n"));
    }

    void Encodings()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            WriteBytes(Path(), before);
        TIniFile ini(Path());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), value);
        QCOMPARE(ReadBytes(Path()), after);
        // The written value reads back unchanged whatever encoding was chosen.
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("B"), KDefault), value);
    }

    // A file reads back as exactly the text written: Windows-1252 bytes that
    // would read as UTF-8, or that would start like a BOM, go out as UTF-16LE.
    void ReadsBackAsWritten_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<TOp>("op");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("sections"); // as read back afterwards

        const TOp w = TOp::Write;
        // The Windows-1252 bytes of "CAFÉ–BAR" (C9 96 for "É–") form a valid UTF-8 sequence and
        // would read back as different text, so the new file is UTF-16LE.
        QTest::newRow("new file: section whose Windows-1252 bytes are valid UTF-8")
            << QByteArray() << w << "CAFÉ–BAR" << "Servidor" << "x"
            << Utf16(QStringLiteral("[CAFÉ–BAR]\r\nServidor=x\r\n")) << QStringList{u"CAFÉ–BAR"_s};
        QTest::newRow("plain ASCII file: value whose Windows-1252 bytes are valid UTF-8")
            << QByteArray("[S]\r\nA=1\r\n") << w << "S" << "B" << "CAFÉ–BAR"
            << Utf16(QStringLiteral("[S]\r\nA=1\r\nB=CAFÉ–BAR\r\n")) << QStringList{u"S"_s};
        // "\xF1o" is not valid UTF-8, so the file cannot read as UTF-8. Windows-1252 stays, and
        // the new header is written as C9 96 bytes.
        QTest::newRow("Windows-1252 kept while another byte keeps it from reading as UTF-8")
            << QByteArray("[Sucursal A\xF1o]\r\nA=1\r\n") << w << "CAFÉ–BAR" << "A" << "2"
            << QByteArray("[Sucursal A\xF1o]\r\nA=1\r\n[CAF\xC9\x96" "BAR]\r\nA=2\r\n")
            << QStringList{u"Sucursal Año"_s, u"CAFÉ–BAR"_s};
        // Once the header holding "\xF1" is erased, the remaining bytes would read as UTF-8, so
        // the file becomes UTF-16LE.
        QTest::newRow("erasing the section that kept the file Windows-1252")
            << QByteArray("[Sucursal A\xF1o]\r\nA=1\r\n[CAF\xC9\x96" "BAR]\r\nA=2\r\n") << TOp::Erase
            << "Sucursal Año" << "" << "" << Utf16(QStringLiteral("[CAFÉ–BAR]\r\nA=2\r\n"))
            << QStringList{u"CAFÉ–BAR"_s};
        // The same happens through DeleteKey when the deleted value held the only byte that ruled
        // out UTF-8.
        QTest::newRow("deleting the key that kept the file Windows-1252")
            << QByteArray("[S]\r\nA=a\xF1o\r\nB=\xC9\x96\r\n") << TOp::Delete << "S" << "A" << ""
            << Utf16(QStringLiteral("[S]\r\nB=É–\r\n")) << QStringList{u"S"_s};
        // Once [A] is gone the file would start with FF FE, which a reader would take for a BOM,
        // so it is written as UTF-16LE with those bytes as characters.
        QTest::newRow("text that would start like the UTF-16LE BOM")
            << QByteArray("[A]\r\nx=1\r\n\xFF\xFE\r\n[B]\r\ny=\xF1\r\n") << TOp::Erase << "A" << "" << ""
            << Utf16(QStringLiteral("ÿþ\r\n[B]\r\ny=ñ\r\n")) << QStringList{u"B"_s};
        // The same holds for bytes that would start like the UTF-8 BOM. The header after them is
        // no longer a header, so only C is listed.
        QTest::newRow("text that would start like the UTF-8 BOM")
            << QByteArray("[A]\r\nx=\xF1\r\n\xEF\xBB\xBF[B]\r\n[C]\r\ny=2\r\n") << TOp::Erase << "A" << "" << ""
            << Utf16(QStringLiteral("ï»¿[B]\r\n[C]\r\ny=2\r\n")) << QStringList{u"C"_s};
        // A file already in UTF-8 stays UTF-8, because nothing in it reads differently.
        QTest::newRow("UTF-8 file stays UTF-8")
            << QStringLiteral("[S]\r\nA=año\r\n").toUtf8() << w << "S" << "B" << "CAFÉ–BAR"
            << QStringLiteral("[S]\r\nA=año\r\nB=CAFÉ–BAR\r\n").toUtf8() << QStringList{u"S"_s};
    }

    void ReadsBackAsWritten()
    {
        QFETCH(QByteArray, before);
        QFETCH(TOp, op);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, sections);
        if (!before.isNull())
            WriteBytes(Path(), before);
        TIniFile ini(Path());
        Apply(ini, op, section, key, value);
        QCOMPARE(ReadBytes(Path()), after);
        TIniFile again(Path());
        // A fresh object reads the file as stored, not from anything the writing object holds.
        QCOMPARE(again.ReadSections(), sections);
        if (op == TOp::Write)
            QCOMPARE(again.ReadString(section, key, KDefault), value);
        // A second write finds the same section instead of adding another.
        again.WriteString(sections.last(), QStringLiteral("Z"), QStringLiteral("1"));
        // A second write under the last section's name must find that section, so the list is
        // unchanged.
        QCOMPARE(TIniFile(Path()).ReadSections(), sections);
    }

    // Anything but a regular file in the settings file's place is refused at
    // once, by readers too: a FIFO would block the program forever.
    void NotARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a FIFO") << "link";
    }

    void NotARegularFile()
    {
        QFETCH(QString, kind);
        if (kind == u"folder"_s) {
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("config.ini")));
        } else {
            // In the link row the FIFO gets another name and config.ini becomes a symbolic link to
            // it, so a link to a FIFO is refused as well.
            const QString fifo = kind == u"fifo"_s ? Path() : Path(QStringLiteral("fifo"));
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            if (fifo != Path())
                QVERIFY(QFile::link(fifo, Path()));
        }
        TIniFile ini(Path());
        // Both the key lookup and the section listing must throw instead of opening the FIFO.
        for (const auto &read : std::initializer_list<std::function<void()>>{
                 [&] { ini.ReadString(QStringLiteral("DB"), QStringLiteral("Servidor"), KDefault); },
                 [&] { ini.ReadSections(); }}) {
            try {
                read();
                QFAIL("the read succeeded");
            } catch (const EIniFileException &e) {
                QCOMPARE(e.Message(), QStringLiteral("Unable to read ") + Path());
                // The message names the path and the reason is given separately.
                QCOMPARE(e.Reason(), QStringLiteral("not a regular file"));
            }
        }
        try {
            // Writers refuse the same path with the same reason.
            ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("x"));
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path());
            QCOMPARE(e.Reason(), QStringLiteral("not a regular file"));
        }
    }

    void UnwritableFileOrFolder_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        // One row makes the file read-only and the other the folder, so that replacing the file
        // fails in each way.
        QTest::newRow("read-only file") << 0444 << 0777;
        QTest::newRow("read-only folder") << 0666 << 0555;
    }

    void UnwritableFileOrFolder()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        const QByteArray content("[DB]\r\nServidor=srv\r\n; nota\r\n");
        WriteBytes(Path(), content);
        TIniFile ini(Path());
        ini.Locked([] {}); // the lock file exists, so the replace itself is what fails
        // The modes are set after the Locked call, so the lock file already exists and only the
        // replacement can fail.
        QVERIFY(::chmod(QFile::encodeName(Path()).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), mode_t(folderMode)) == 0);
        // Records the folder's entries, hidden ones included, to check later that no stray files
        // appeared.
        const QStringList entries = QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden);
        {
            // Root would pass these permission checks, so the writes run as an ordinary user.
            TAsOrdinaryUser user;
            const QString expected = QStringLiteral("Unable to write to ") + Path();
            // Adding a key, updating one, deleting one and erasing a section must each fail with
            // the same message.
            for (const auto &write : std::initializer_list<std::function<void()>>{
                     [&] { ini.WriteString(QStringLiteral("DB"), QStringLiteral("Base"), QStringLiteral("b")); },
                     [&] { ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("x")); },
                     [&] { ini.DeleteKey(QStringLiteral("DB"), QStringLiteral("Servidor")); },
                     [&] { ini.EraseSection(QStringLiteral("db")); }}) {
                try {
                    write();
                    QFAIL("the write succeeded");
                } catch (const EIniFileException &e) {
                    QCOMPARE(e.Message(), expected);
                }
            }
            // Reading still works and sees the original value.
            QCOMPARE(ini.ReadString(QStringLiteral("DB"), QStringLiteral("Servidor"), KDefault), QStringLiteral("srv"));
        }
        // The user is root again outside the block; the folder is made writable so that reading it
        // and cleanup can proceed.
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0700) == 0);
        QCOMPARE(ReadBytes(Path()), content);
        // The file is untouched, and no temporary or other file was left in the folder.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), entries);
    }

    void UnwritablePath_data()
    {
        QTest::addColumn<QString>("name");
        // The missing folder must not be created for the file.
        QTest::newRow("missing folder") << "none/config.ini";
        QTest::newRow("the path is a folder") << "folder";
    }

    void UnwritablePath()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        TIniFile ini(Path(name));
        // The first call only checks the exception type; the second inspects its message and class
        // name.
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1")));
        try {
            ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path(name));
            QCOMPARE(e.ClassName(), QStringLiteral("EIniFileException"));
        }
        // Neither the missing folder nor a ".tmp" file next to the folder path was created.
        QVERIFY(!QFile::exists(Path(QStringLiteral("none"))));
        QVERIFY(!QFile::exists(Path(QStringLiteral("folder.tmp"))));
    }

    // A line break in a name or value would add lines of its own, an unpaired
    // surrogate would turn into '?': such a write is refused and the file
    // stays as it was.
    void TextsRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row puts a line break or an unpaired surrogate in one of the three arguments.
        QTest::newRow("CR LF in value") << "DB" << "Base" << "x\r\n[DB]\r\nClave=y";
        QTest::newRow("LF in value") << "DB" << "Base" << "x\nClave=y";
        QTest::newRow("CR in key") << "DB" << "Base\rClave" << "y";
        QTest::newRow("LF in section") << "DB]\n[Otra" << "Base" << "y";
        // A high surrogate followed by 'b' instead of a low surrogate.
        QTest::newRow("unpaired high surrogate in value") << "DB" << "Base" << QString(u"a\xD83D" "b"_s);
        QTest::newRow("unpaired low surrogate in key") << "DB" << QString(u"\xDE00" "k"_s) << "y";
        // A low surrogate before a high one is no pair, so the section name is refused.
        QTest::newRow("reversed pair in section") << QString(u"S\xDE00\xD83D"_s) << "Base" << "y";
    }

    void TextsRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray content("[DB]\r\nClave=z\r\n");
        WriteBytes(Path(), content);
        TIniFile ini(Path());
        try {
            ini.WriteString(section, key, value);
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path());
        }
        // The refused write left the file byte for byte as it was.
        QCOMPARE(ReadBytes(Path()), content);
    }

    // Root writing into a user's folder keeps that user's file theirs.
    void PermissionsAndOwnerKept()
    {
        const QByteArray path = QFile::encodeName(Path());
        WriteBytes(Path(), "[S]\r\nA=1\r\n");
        QVERIFY(::chmod(path.constData(), 0640) == 0);
        // Changing owners needs root; without it, only the mode is checked.
        const bool root = ::geteuid() == 0;
        if (root) {
            // File and folder are given to user and group 65534, so a write by root must keep them
            // theirs.
            QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
            QVERIFY(::chown(QFile::encodeName(FDir->path()).constData(), 65534, 65534) == 0);
        }
        TIniFile ini(Path());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        struct stat st;
        QVERIFY(::stat(path.constData(), &st) == 0);
        // Only the permission bits are compared, and the write keeps 0640.
        QCOMPARE(int(st.st_mode & 07777), 0640);
        if (root) {
            // The owner and group survive the write.
            QCOMPARE(int(st.st_uid), 65534);
            QCOMPARE(int(st.st_gid), 65534);
        }
    }

    // New settings files hold the enciphered password: they are the owner's
    // alone whatever the umask; a setgid folder's group may read them. The
    // lock is for those who may write the file: its group too once the group
    // may write the file.
    void NewFileModes_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("setgid");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("lockMode");
        // Whatever the umask, a new file is 0600 and so is its lock.
        QTest::newRow("umask 022") << 022 << false << 0600 << 0600;
        QTest::newRow("umask 000") << 000 << false << 0600 << 0600;
        QTest::newRow("umask 077") << 077 << false << 0600 << 0600;
        // In a setgid folder the new file becomes 0640, readable by the folder's group, while the
        // lock stays 0600.
        QTest::newRow("setgid folder, umask 000") << 000 << true << 0640 << 0600;
        QTest::newRow("setgid folder, umask 077") << 077 << true << 0640 << 0600;
    }

    void NewFileModes()
    {
        QFETCH(int, mask);
        QFETCH(bool, setgid);
        QFETCH(int, fileMode);
        QFETCH(int, lockMode);
        const QString folder = Path(QStringLiteral("folder"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        // As root the folder gets another group, so that inheriting it shows.
        const int group = IsRoot() ? 65534 : int(::getegid());
        if (IsRoot())
            QVERIFY(::chown(QFile::encodeName(folder).constData(), uid_t(-1), gid_t(group)) == 0);
        // 02770 sets the setgid bit and gives the group full access; 0700 leaves the folder to its
        // owner.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), setgid ? 02770 : 0700) == 0);
        // The umask applies only around the first write; the old mask is restored right after it.
        const mode_t old = ::umask(mode_t(mask));
        const QString file = folder + QStringLiteral("/config.ini");
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), QStringLiteral("x"));
        ::umask(old);
        // FileMode reads the permission bits through TestSupport.
        QCOMPARE(FileMode(file), fileMode);
        QCOMPARE(FileMode(file + u".lock"_s), lockMode);
        if (setgid) {
            // Both the file and its lock take the folder's group, the group set above when running
            // as root.
            QCOMPARE(GroupOf(file), group);
            QCOMPARE(GroupOf(file + u".lock"_s), group);
        }
        // A later write keeps what the owner set, and the lock follows who may write.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0660) == 0);
        // The file keeps the 0660 its owner set instead of going back to 0640.
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), QStringLiteral("y"));
        QCOMPARE(FileMode(file), 0660);
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), QStringLiteral("z"));
        // After a further write, the lock is 0660, since the group may now write the file.
        QCOMPARE(FileMode(file + u".lock"_s), 0660);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0604) == 0);
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Clave"), QStringLiteral("w"));
        // With 0604 the group may not write the file, so after this write the lock returns to
        // 0600.
        QCOMPARE(FileMode(file), 0604);
        QCOMPARE(FileMode(file + u".lock"_s), 0600);
    }

    void SymbolicLinkStays()
    {
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("real")));
        const QString target = Path(QStringLiteral("real/config.ini"));
        WriteBytes(target, "[S]\r\nA=1\r\n");
        QVERIFY(QFile::link(target, Path()));
        // Written through the link config.ini, which points at real/config.ini.
        TIniFile ini(Path());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        // The link is still a link, and the new content reached its target.
        QVERIFY(QFileInfo(Path()).isSymLink());
        QCOMPARE(ReadBytes(target), QByteArray("[S]\r\nA=2\r\n"));

        // A link to a file not yet there: its target is never created.
        QVERIFY(QFile::link(Path(QStringLiteral("real/new.ini")), Path(QStringLiteral("new.ini"))));
        // new.ini points at real/new.ini, which does not exist yet.
        TIniFile dangling(Path(QStringLiteral("new.ini")));
        try {
            dangling.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("3"));
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path(QStringLiteral("new.ini")));
            // The reason is only checked for being non-empty; its wording is not fixed here.
            QVERIFY(!e.Reason().isEmpty());
        }
        // The write did not create the link's target.
        QVERIFY(!QFile::exists(Path(QStringLiteral("real/new.ini"))));
    }

    // A user plants links in a shared folder; an administrator's write follows
    // one only when its owner could write the target themselves (root, or the
    // target's owner): never because of whom the folder belongs to.
    void LinksInSharedFolders_data()
    {
        QTest::addColumn<bool>("folderOfNobody");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("linkOfNobody");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("followed");
        // A link made by another user is not followed, whatever the folder's mode.
        QTest::newRow("another user's link, sticky folder others can write") << false << 01777 << true << true << false;
        QTest::newRow("another user's link, folder others can write") << false << 0777 << true << true << false;
        QTest::newRow("another user's dangling link") << false << 01777 << true << false << false;
        // A link made by root itself is followed, since root could write the target anyway.
        QTest::newRow("own link, folder others can write") << false << 01777 << false << true << true;
        // Even an own link is not followed when its target is missing, so that target is never
        // created.
        QTest::newRow("own dangling link: target never created") << false << 01777 << false << false << false;
        // Owning the folder does not make the folder owner's link acceptable, whoever else may
        // write the folder.
        QTest::newRow("link of the folder's owner, folder others can write") << true << 01777 << true << true << false;
        QTest::newRow("link of the folder's owner, folder its group can write") << true << 02770 << true << true << false;
        QTest::newRow("link of the folder's owner, folder only the owner writes")
            << true << 0755 << true << true << false;
        QTest::newRow("another user's link, folder others cannot write") << false << 0755 << true << true << false;
    }

    void LinksInSharedFolders()
    {
        QFETCH(bool, folderOfNobody);
        QFETCH(int, folderMode);
        QFETCH(bool, linkOfNobody);
        QFETCH(bool, targetExists);
        QFETCH(bool, followed);
        // Creating a link as another user and changing owners both need root.
        if (!IsRoot())
            QSKIP("needs root to act as another user");
        // 0755 lets the other user reach the shared folder without being able to write beside the
        // victim.
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        const QString shared = Path(QStringLiteral("shared"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("shared")));
        const QByteArray sharedName = QFile::encodeName(shared);
        // 01777 while the link is made, so RunAsNobody can create it; the row's own mode is
        // applied afterwards.
        QVERIFY(::chmod(sharedName.constData(), 01777) == 0);
        // Created by root with the default mode; the existing comment gives it as 0644.
        const QString victim = Path(QStringLiteral("victim.ini")); // root's, 0644
        const QByteArray content("[X]\r\nA=1\r\n");
        if (targetExists)
            WriteBytes(victim, content);
        const QString link = shared + QStringLiteral("/bases.ini");
        if (linkOfNobody)
            QCOMPARE(RunAsNobody({u"ln"_s, u"-s"_s, victim, link}), 0);
        else
            QVERIFY(QFile::link(victim, link));
        // The owner changes only after the link exists, so the link was always made into a folder
        // everyone could write.
        if (folderOfNobody)
            QVERIFY(::chown(sharedName.constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(sharedName.constData(), mode_t(folderMode)) == 0);

        TIniFile ini(link);
        if (followed) {
            ini.WriteString(QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("2"));
            QCOMPARE(ReadBytes(victim), QByteArray("[X]\r\nA=2\r\n"));
            // Following the link wrote the victim, and the link itself was not replaced by a
            // regular file.
            QVERIFY(QFileInfo(link).isSymLink());
            return;
        }
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { ini.WriteString(QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("2")); },
                 [&] { ini.EraseSection(QStringLiteral("X")); },
                 [&] { ini.Locked([] {}); }}) {
            try {
                write();
                QFAIL("the write succeeded");
            } catch (const EIniFileException &e) {
                QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + link);
                QVERIFY(!e.Reason().isEmpty());
            }
        }
        // The victim is unchanged, or still missing if it never existed.
        QCOMPARE(ReadBytes(victim), targetExists ? content : QByteArray());
        // The shared folder holds only the link: no lock or temporary file was left there.
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"bases.ini"_s});
        // Nothing was created next to the victim either.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden),
                 targetExists ? QStringList{u"victim.ini"_s} : QStringList());
    }

    // What another user may leave as the lock file: writers refuse it at
    // once, never create a link's target and never block on a FIFO.
    void PlantedLockFile_data()
    {
        QTest::addColumn<QStringList>("plant"); // run as nobody in the shared folder; %1 = the lock file
        // Whether a victim file owned by root exists for the link to point at.
        QTest::addColumn<bool>("victimExists");
        QTest::newRow("link to a missing file") << QStringList{u"ln"_s, u"-s"_s, u"@victim"_s, u"@lock"_s} << false;
        QTest::newRow("link to an existing file") << QStringList{u"ln"_s, u"-s"_s, u"@victim"_s, u"@lock"_s} << true;
        QTest::newRow("FIFO") << QStringList{u"mkfifo"_s, u"@lock"_s} << false;
    }

    void PlantedLockFile()
    {
        QFETCH(QStringList, plant);
        QFETCH(bool, victimExists);
        if (!IsRoot())
            QSKIP("needs root to act as another user");
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        const QString shared = Path(QStringLiteral("shared"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString victim = Path(QStringLiteral("victim"));
        if (victimExists)
            WriteBytes(victim, "root's");
        const QString file = shared + QStringLiteral("/config.ini");
        // Replaces the @victim and @lock placeholders with the victim's path and the path of the
        // lock file next to config.ini.
        for (QString &argument : plant)
            argument.replace(u"@victim"_s, victim).replace(u"@lock"_s, file + u".lock"_s);
        // The plant is made as another user in a sticky folder that everyone can write.
        QCOMPARE(RunAsNobody(plant), 0);

        TIniFile ini(file);
        try {
            // The write must refuse the planted lock without following it or opening a FIFO, which
            // would block.
            ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("x"));
            QFAIL("the write succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + file);
            QVERIFY(!e.Reason().isEmpty());
        }
        // config.ini itself was never created.
        QVERIFY(!QFile::exists(file));
        // A linked victim keeps its content, and a missing one is not created.
        QCOMPARE(ReadBytes(victim), victimExists ? QByteArray("root's") : QByteArray());
    }

    // Anyone who can open the lock file can hold it; a writer gives up after
    // a few seconds instead of waiting forever.
    void LockHeldByAnotherProgram()
    {
        const QByteArray content("[DB]\r\nServidor=srv\r\n");
        WriteBytes(Path(), content);
        const QString lock = Path() + u".lock"_s;
        // The lock file already exists before any TIniFile touches it.
        WriteBytes(lock, ""); // as an older version left it: readable by all
        // Readable by all, so a user without write access can still open it and take a shared
        // lock.
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
        // cat holds the lock until its input closes.
        const QStringList hold{u"flock"_s, u"--shared"_s, lock, u"cat"_s};
        QProcess holder;
        // As root, the holder runs through setpriv as another user, showing that read access alone
        // is enough to block writers.
        if (IsRoot())
            holder.start(QStringLiteral("setpriv"),
                         QStringList{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s} + hold);
        else
            holder.start(hold.first(), hold.mid(1));
        QVERIFY(holder.waitForStarted());
        // Wait until the holder has the lock.
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // A non-blocking exclusive attempt fails while any shared lock is held. When it succeeds
        // the holder has no lock yet, so it is released at once to let the holder take it.
        const auto heldByOther = [fd] {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return true;
            ::flock(fd, LOCK_UN);
            return false;
        };
        // Waits up to 60 s for the holder to start and take the lock before any writer is tried.
        QTRY_VERIFY_WITH_TIMEOUT(heldByOther(), 60000);
        ::close(fd);

        TIniFile ini(Path());
        // Both a write and a bare Locked must give up with the same message and reason.
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("x")); },
                 [&] { ini.Locked([] {}); }}) {
            try {
                write();
                QFAIL("the write succeeded");
            } catch (const EIniFileException &e) {
                QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + Path());
                QCOMPARE(e.Reason(), QStringLiteral("the file is locked by another program"));
            }
        }
        // The file was not touched while the lock was held.
        QCOMPARE(ReadBytes(Path()), content);
        // Closing cat's input ends it and releases the lock, so the next write succeeds.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Servidor"), QStringLiteral("x"));
        QCOMPARE(ini.ReadString(QStringLiteral("DB"), QStringLiteral("Servidor"), KDefault), QStringLiteral("x"));
    }

    void LockedNests()
    {
        TIniFile ini(Path());
        // The same file through a linked folder: the lock must know it.
        QVERIFY(QFile::link(FDir->path(), Path(QStringLiteral("link"))));
        TIniFile other(Path(QStringLiteral("link/config.ini")));
        ini.Locked([&] {
            // Read and write inside one Locked call form a single step; the key is missing, so n
            // starts at 0.
            const int n = ini.ReadInteger(QStringLiteral("C"), QStringLiteral("N"), 0);
            ini.WriteInteger(QStringLiteral("C"), QStringLiteral("N"), n + 1);
            // A nested Locked on the same object runs at once instead of waiting for the outer
            // call.
            ini.Locked([&] { ini.WriteInteger(QStringLiteral("C"), QStringLiteral("N"), n + 2); });
            // Another object on the same file must not wait for this one.
            other.Locked([&] { other.WriteInteger(QStringLiteral("C"), QStringLiteral("M"), 7); });
        });
        // The nested write of n + 2 was the last write to N, so it holds 2.
        QCOMPARE(ini.ReadInteger(QStringLiteral("C"), QStringLiteral("N"), 0), 2);
        // The write through the linked path reached the same file.
        QCOMPARE(ini.ReadInteger(QStringLiteral("C"), QStringLiteral("M"), 0), 7);
        // An exception thrown inside Locked leaves through Locked unchanged.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ini.Locked([] { throw EConvertError(QStringLiteral("x")); }));
        // Released after the exception: another thread gets the lock.
        bool written = false;
        // If the lock had stayed held after the exception, this thread's Locked would wait;
        // written shows that it finished.
        std::thread thread([&] {
            TIniFile third(Path());
            third.Locked([&] { third.WriteInteger(QStringLiteral("C"), QStringLiteral("N"), 3); });
            written = true;
        });
        thread.join();
        QVERIFY(written);
        // The other thread's write is visible, replacing 2 with 3.
        QCOMPARE(ini.ReadInteger(QStringLiteral("C"), QStringLiteral("N"), 0), 3);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
