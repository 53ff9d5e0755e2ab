// TXeltaCrypt and the crypt library it loads: round trips, the enciphered
// form, rejection of altered or foreign texts, the key file, the other
// exports, and the errors of a missing library or export (in child programs
// copied to folders where the library is absent or incomplete).
#include "TestSupport.h"
#include "config/Xelta.Crypt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

using TestSupport::BinDir;
using TestSupport::FileMode;

namespace {

// The plain text most tests encipher; several checks also make sure that no error message ever
// contains it.
const QString kPassword = QStringLiteral("Secreto123");

// The real library built beside the test binary; tests copy it into temporary folders or load it
// directly with dlopen.
QString CryptLibraryPath() { return BinDir() + QStringLiteral("/libXeltaCrypt.so"); }

// Copies the child program (and optionally a library as libXeltaCrypt.so)
// into ADir, so that "the executable's folder" is ADir.
void PrepareFolder(const QString &ADir, const QString &ALibrary)
{
    // The child is started by its path inside ADir, so the library it loads, and the key beside it
    // when nothing else names one, come from that folder and not from BinDir().
    const QString exe = ADir + QStringLiteral("/helper_crypt");
    QVERIFY(QFile::copy(BinDir() + QStringLiteral("/helper_crypt"), exe));
    // Owner read, write and execute are set explicitly, so the copy can be started whatever
    // permissions it got from the copy.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An empty ALibrary leaves the folder with no library at all; the missing-library tests are
    // set up this way.
    if (!ALibrary.isEmpty())
        QVERIFY(QFile::copy(ALibrary, ADir + QStringLiteral("/libXeltaCrypt.so")));
}

// One parsed answer of helper_crypt, from a single run or from one line of a session.
struct ChildResult
{
    // ParseChild takes the process exit code; session calls always set 0 because the process is
    // still running then.
    int exitCode = -1;
    QString kind;    // "OK" or the exception's class name
    QString code;    // EOSError's code, "-" for other exceptions
    QString message; // result or exception message
};

// Reads the single-run output: the first line is the kind, then the code for anything but "OK",
// then the rest as the message. Example: "EOSError\n126\nSystem Error.  Code: 126.\npath:
// reason\n" gives kind EOSError, code 126 and a two-line message.
ChildResult ParseChild(QProcess &AProcess)
{
    ChildResult r;
    r.exitCode = AProcess.exitCode();
    QString out = QString::fromUtf8(AProcess.readAllStandardOutput());
    // Only the one line break the helper adds after its last line is dropped; a line break that
    // belongs to the message survives the split and join.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    QStringList lines = out.split(QLatin1Char('\n'));
    // split always returns at least one element, so takeFirst has something to take even when the
    // child wrote nothing; kind is then empty.
    r.kind = lines.takeFirst();
    // The emptiness check covers output that stops right after the kind line.
    if (r.kind != QLatin1String("OK") && !lines.isEmpty())
        r.code = lines.takeFirst();
    // Rejoining with '\n' restores the line breaks inside a message, which the helper prints
    // unescaped when it runs once.
    r.message = lines.join(QLatin1Char('\n'));
    return r;
}

// Starts one helper for each call, so every call gets a fresh process: a fresh library load and a
// fresh read of the key.
ChildResult RunChild(const QString &ADir, const QString &AOp, const QString &AInput,
                     const QProcessEnvironment &AEnv = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(AEnv);
    p.start(ADir + QStringLiteral("/helper_crypt"), {AOp, AInput});
    // qFatal ends the whole test run, not only this test, when the child runs for a minute without
    // finishing.
    if (!p.waitForFinished(60000))
        qFatal("helper_crypt did not finish");
    return ParseChild(p);
}

// One child process that runs several operations in turn, so that what a
// process keeps between calls (the library, the key) shows.
class ChildSession
{
public:
    // The "-" argument puts the helper in its one-request-per-line mode; only the start is awaited
    // here, and Call reads the answers.
    ChildSession(const QString &ADir, const QProcessEnvironment &AEnv = QProcessEnvironment::systemEnvironment())
    {
        FProcess.setProcessEnvironment(AEnv);
        FProcess.start(ADir + QStringLiteral("/helper_crypt"), {QStringLiteral("-")});
        if (!FProcess.waitForStarted(60000))
            qFatal("helper_crypt did not start");
    }
    // A session that Finish already ended is left alone; otherwise closing standard input ends the
    // helper's read loop so it exits by itself, and it is killed only if that takes over a minute.
    ~ChildSession()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(60000))
            FProcess.kill();
    }
    // Copying is deleted because each session owns its single QProcess.
    ChildSession(const ChildSession &) = delete;
    ChildSession &operator=(const ChildSession &) = delete;

    // Writes one request and blocks until a whole answer line arrives. The answers come back in
    // order, so calls must not overlap. AInput must hold no line break, since the helper reads one
    // request per line.
    ChildResult Call(const QString &AOp, const QString &AInput)
    {
        FProcess.write((AOp + QLatin1Char('\t') + AInput + QLatin1Char('\n')).toUtf8());
        // canReadLine can stay false after readyRead when only part of a line has arrived, hence
        // the loop.
        while (!FProcess.canReadLine())
            if (!FProcess.waitForReadyRead(60000))
                qFatal("helper_crypt did not answer");
        QString line = QString::fromUtf8(FProcess.readLine());
        // Drops the '\n' the helper writes after each answer.
        line.chop(1);
        // Example: "ECryptError\t-\tThe crypt key file ..." splits into kind, code and message; an
        // "OK" answer has an empty second field.
        const QStringList parts = line.split(QLatin1Char('\t'));
        ChildResult r;
        r.exitCode = 0;
        r.kind = parts.value(0);
        r.code = parts.value(1);
        // Fields past the second are joined again with tabs, so a message that holds tabs stays
        // whole, and the helper's "\n" escapes turn back into line breaks.
        r.message = parts.mid(2).join(QLatin1Char('\t')).replace(QLatin1String("\\n"), QLatin1String("\n"));
        return r;
    }
    // Ends the child; what it wrote on standard error.
    QString Finish()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(60000))
            qFatal("helper_crypt did not finish");
        // Standard error is read only after the child has exited, so it holds everything the child
        // wrote there, such as the key warnings keyReadableByOthers checks.
        return QString::fromUtf8(FProcess.readAllStandardError());
    }

private:
    // The one helper process of the session; the answers to all calls come from it.
    QProcess FProcess;
};

// Starts from this process's environment and only points the key file at APath, so every other
// setting the child sees stays the same.
QProcessEnvironment EnvWithKeyFile(const QString &APath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANA_CRYPT_KEY_FILE"), APath);
    return env;
}

// chmod runs after the write, so the file ends with exactly AMode whatever the process umask would
// have masked off at creation.
void WriteFile(const QString &APath, const QByteArray &ABytes, int AMode)
{
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(ABytes), ABytes.size());
    f.close();
    // AMode is an octal permission value, as in WriteFile(key, bytes, 0640).
    QCOMPARE(::chmod(QFile::encodeName(APath).constData(), mode_t(AMode)), 0);
}

// Neither the key file nor the settings folder named: the key's default place.
QProcessEnvironment EnvWithoutKeyFile()
{
    // Both variables are removed rather than set to empty, so the child has to fall back on its
    // default place for the key.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("CORVANA_CRYPT_KEY_FILE"));
    env.remove(QStringLiteral("CORVANA_CONFIG_DIR"));
    return env;
}

using TestSupport::KeyFileScope;

// Reads this process's own memory map and looks for the library's file name, which shows whether
// the library is loaded right now.
bool LibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/libXeltaCrypt.so");
}

// Runs AWork and returns the ECryptError message it raises; fails the test
// when it raises nothing or another error.
template <typename Work>
QString CryptErrorOf(Work AWork)
{
    // The lambda runs here, so each test names only the call it expects to raise.
    try {
        AWork();
    } catch (const ECryptError &e) {
        return e.Message();
    } catch (const Exception &e) {
        // This text never equals an expected message, so the caller's comparison fails and prints
        // what was raised instead.
        return QStringLiteral("unexpected %1: %2").arg(e.ClassName(), e.Message());
    }
    // Reached only when AWork returned normally; the caller's comparison then fails with this
    // text.
    return QStringLiteral("no error raised");
}

} // namespace

// Most tests call TXeltaCrypt in this process, with FSettings alive; tests that need another
// library folder, another environment or a fresh process use helper_crypt children.
class TestCrypt : public QObject
{
    Q_OBJECT

private:
    // Held for the whole run: made in initTestCase and released in cleanupTestCase.
    std::unique_ptr<TestSupport::TempSettingsDir> FSettings;

private slots:
    void initTestCase() { FSettings = std::make_unique<TestSupport::TempSettingsDir>(); }
    void cleanupTestCase() { FSettings.reset(); }

    // Rows cover empty text, two- and four-byte UTF-8, separators, quotes, every line break style,
    // blanks at the ends, and 5000 two-byte characters (10000 UTF-8 bytes).
    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("sa-Password1");
        QTest::newRow("accents") << QStringLiteral("Contraseña ÁÉÍÓÚ üÜ ¿¡");
        QTest::newRow("4-byte UTF-8") << QStringLiteral("clave 😀 𝄞 𠀋");
        QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c==;d");
        QTest::newRow("quotes") << QStringLiteral("\"entre comillas\" 'y' \"");
        QTest::newRow("line breaks") << QStringLiteral("uno\r\ndos\nres\rfin\n");
        QTest::newRow("blanks around") << QStringLiteral("  \t espacios  ");
        QTest::newRow("long") << QString(5000, QChar(0x00F1));
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        // Two encipherments of the same text must differ, so each call's output varies; both must
        // still decipher to the plain text.
        const QString first = TXeltaCrypt::Encrypt(plain);
        const QString second = TXeltaCrypt::Encrypt(plain);
        QVERIFY(first != second);
        for (const QString &enc : {first, second}) {
            QVERIFY(!enc.isEmpty());
            // Every character must lie between 0x21 and 0x7E, printable ASCII without the space,
            // and the text may neither start nor end with a quote.
            for (const QChar c : enc)
                QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(enc));
            QVERIFY(enc.front() != QLatin1Char('"') && enc.front() != QLatin1Char('\''));
            QVERIFY(enc.back() != QLatin1Char('"') && enc.back() != QLatin1Char('\''));
            QCOMPARE(TXeltaCrypt::Decrypt(enc), plain);
        }
    }

    // Empty input gives empty output, with no error.
    void decryptOfEmptyIsEmpty() { QCOMPARE(TXeltaCrypt::Decrypt(QString()), QString()); }

    // Every row is built from one real enciphered text: the tag is everything up to and including
    // the first colon, the body the rest.
    void alteredOrForeign_data()
    {
        QTest::addColumn<QString>("text");
        const QString good = TXeltaCrypt::Encrypt(kPassword);
        const qsizetype colon = good.indexOf(QLatin1Char(':'));
        QVERIFY(colon > 0);
        const QString tag = good.left(colon + 1);
        const QString body = good.mid(colon + 1);

        QString flipped = good;
        // Example: a 50-character text has mid 25; that character becomes 'A', or 'B' when it
        // already was 'A', so the text always changes.
        const qsizetype mid = good.size() / 2;
        flipped[mid] = flipped[mid] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("one character changed") << flipped;
        QString swapped = good;
        // Two body characters four places apart are swapped; when both are equal the swap changes
        // nothing, so one of them is replaced instead.
        std::swap(swapped[colon + 2], swapped[colon + 6]);
        if (swapped == good)
            swapped[colon + 2] = swapped[colon + 2] == QLatin1Char('z') ? QLatin1Char('y') : QLatin1Char('z');
        QTest::newRow("two characters swapped") << swapped;
        // Changes of length at the end: four characters cut off, or four appended.
        QTest::newRow("truncated") << good.left(good.size() - 4);
        QTest::newRow("block appended") << good + QStringLiteral("AAAA");
        // A valid body without its tag, or behind a different tag, must be refused too.
        QTest::newRow("without tag") << body;
        QTest::newRow("other tag") << QStringLiteral("XC9:") + body;
        // A blank inside, a line break after or quotes around the text must be refused, not
        // cleaned away first.
        QTest::newRow("blank inside") << good.left(mid) + QLatin1Char(' ') + good.mid(mid);
        QTest::newRow("trailing line break") << good + QStringLiteral("\r\n");
        QTest::newRow("quoted") << QLatin1Char('"') + good + QLatin1Char('"');
        // A tag with a body far too short, and a tag with no body at all.
        QTest::newRow("too short") << tag + QStringLiteral("AAAA");
        QTest::newRow("tag only") << tag;
        // Texts that were never enciphered: a bare password, and the password only Base64-encoded
        // behind the right tag.
        QTest::newRow("plain password") << QStringLiteral("hunter2");
        QTest::newRow("Base64 of the password")
            << tag + QString::fromLatin1(kPassword.toUtf8().toBase64());
        // Sixty bytes from a fixed formula, the same on every run; as Base64 they make 80 symbols
        // behind the real tag, a text of the right form that was never made with the key.
        QByteArray random(60, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 37 + 11) & 0xFF);
        QTest::newRow("foreign bytes of the right form") << tag + QString::fromLatin1(random.toBase64());
    }
    void alteredOrForeign()
    {
        QFETCH(QString, text);
        // Every row must raise ECryptError whose message starts with the same fixed phrase.
        const QString message = CryptErrorOf([&] { TXeltaCrypt::Decrypt(text); });
        QVERIFY2(message.startsWith(QLatin1String("The enciphered text")), qPrintable(message));
        // The message must not echo the input (trimmed, since some rows add blanks or line breaks
        // around it) nor the password.
        QVERIFY(!message.contains(text.trimmed()));
        QVERIFY(!message.contains(kPassword));
    }

    void otherKeyIsRejected()
    {
        // enc is made under the run's own key before the scope points to a key path in an empty
        // folder.
        const QString enc = TXeltaCrypt::Encrypt(kPassword);
        QTemporaryDir other;
        QString message;
        {
            KeyFileScope scope(other.filePath(QStringLiteral("crypt.key")));
            // Enciphering under the scope creates a second key at that path; deciphering enc with
            // it must then be refused with the fixed message.
            TXeltaCrypt::Encrypt(kPassword); // makes the other key
            message = CryptErrorOf([&] { TXeltaCrypt::Decrypt(enc); });
        }
        QCOMPARE(message, QStringLiteral("The enciphered text is damaged or was enciphered with another key"));
        // Once the scope has ended the first key is in use again, and enc deciphers.
        QCOMPARE(TXeltaCrypt::Decrypt(enc), kPassword);
    }

    // The facade raises the export's own text, unchanged.
    void exportErrorReachesCallerUnchanged()
    {
        // The library is loaded directly, to see what its own Decrypt export answers for a tag
        // with a body too short.
        void *lib = dlopen(QFile::encodeName(CryptLibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(lib, dlerror());
        auto decrypt = reinterpret_cast<int (*)(char **, const char *)>(dlsym(lib, "Decrypt"));
        QVERIFY(decrypt);
        // The export writes its text into raw and returns nonzero on failure; the caller releases
        // raw with free.
        char *raw = nullptr;
        const int rc = decrypt(&raw, "XC1:AAAA");
        const QString direct = QString::fromUtf8(raw);
        std::free(raw);
        dlclose(lib);
        QVERIFY(rc != 0);
        QVERIFY(!direct.isEmpty());
        // The facade must raise exactly that text as the ECryptError message.
        QCOMPARE(CryptErrorOf([] { TXeltaCrypt::Decrypt(QStringLiteral("XC1:AAAA")); }), direct);
    }

    // Code 0 and an unpaired surrogate have no place in a NUL-terminated UTF-8 string, so these
    // texts cannot be handed to the library.
    void textsThatCannotCross_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("code 0") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        QTest::newRow("unpaired surrogate") << QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    }
    void textsThatCannotCross()
    {
        QFETCH(QString, text);
        // EConvertError, not ECryptError, is expected from both Encrypt and Md5.
        QVERIFY_THROWS_EXCEPTION(EConvertError, TXeltaCrypt::Encrypt(text));
        QVERIFY_THROWS_EXCEPTION(EConvertError, TXeltaCrypt::Md5(text));
    }

    // The first two rows are the standard MD5 values of "abc" and of empty text; the others come
    // from QCryptographicHash over the UTF-8 bytes, so Md5 must hash UTF-8.
    void md5_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("empty") << QString() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        for (const QString &s : {QStringLiteral("Contraseña"), QStringLiteral("😀 clave")})
            QTest::newRow(qPrintable(s))
                << s << QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    void md5()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TXeltaCrypt::Md5(input), expected);
    }

    // The expected values are standard Base64 of the UTF-8 bytes, with '=' padding for one or two
    // leftover bytes. Last row: U+FFFF is EF BF BF in UTF-8 and 'ÿ' is C3 BF; these five bytes
    // encode to "77+/w78=", which holds both '+' and '/'.
    void base64Exports_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one byte") << QStringLiteral("a") << QStringLiteral("YQ==");
        QTest::newRow("two bytes") << QStringLiteral("ab") << QStringLiteral("YWI=");
        QTest::newRow("three bytes") << QStringLiteral("abc") << QStringLiteral("YWJj");
        QTest::newRow("accent") << QStringLiteral("ñ") << QStringLiteral("w7E=");
        QTest::newRow("4-byte UTF-8") << QStringLiteral("😀") << QStringLiteral("8J+YgA==");
        QTest::newRow("symbols + and /") << QString(QChar(0xFFFF)) + QStringLiteral("ÿ") << QStringLiteral("77+/w78=");
    }
    void base64Exports()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        // Both directions are checked against the same pair.
        QCOMPARE(TXeltaCrypt::EncodeBase64(plain), encoded);
        QCOMPARE(TXeltaCrypt::DecodeBase64(encoded), plain);
        // Text split into lines, as Encode gives it, decodes too.
        QCOMPARE(TXeltaCrypt::DecodeBase64(TXeltaCrypt::Encode(plain)), plain);
    }

    // "YW@j" has '@' outside the alphabet; "YQ==YWJj" has padding before more data; "YWJjY" leaves
    // one symbol, too few for a byte; "/w==" decodes to the single byte 0xFF, not UTF-8; "AA=="
    // decodes to byte 0.
    void decodeBase64Rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the alphabet") << QStringLiteral("YW@j");
        QTest::newRow("padding in the middle") << QStringLiteral("YQ==YWJj");
        QTest::newRow("one symbol left over") << QStringLiteral("YWJjY");
        QTest::newRow("not UTF-8") << QStringLiteral("/w==");
        QTest::newRow("byte 0") << QStringLiteral("AA==");
    }
    void decodeBase64Rejects()
    {
        QFETCH(QString, text);
        const QString message = CryptErrorOf([&] { TXeltaCrypt::DecodeBase64(text); });
        // Each refusal is an ECryptError whose message starts with "The " and never repeats the
        // input.
        QVERIFY2(message.startsWith(QLatin1String("The ")), qPrintable(message));
        QVERIFY(!message.contains(text));
    }

    // 57 bytes encode to exactly 76 symbols (57 / 3 × 4), one full line; 58 bytes encode to 80, so
    // a second line of 4 follows.
    void encodeLines_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("57 bytes: one full line") << QString(57, QLatin1Char('x'));
        QTest::newRow("58 bytes: two lines") << QString(58, QLatin1Char('x'));
        QTest::newRow("long, multi-byte") << QString(300, QChar(0x20AC)) + QStringLiteral("😀");
        QTest::newRow("line breaks inside") << QStringLiteral("a\r\nb\nc");
    }
    void encodeLines()
    {
        QFETCH(QString, plain);
        const QString encoded = TXeltaCrypt::Encode(plain);
        // Lines are separated by "\r\n"; all but the last must hold exactly 76 symbols, the last
        // at most 76, and none a stray '\r' or '\n'.
        const QStringList lines = encoded.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(!lines.at(i).contains(QLatin1Char('\n')) && !lines.at(i).contains(QLatin1Char('\r')));
            if (i + 1 < lines.size())
                QCOMPARE(lines.at(i).size(), 76);
            else
                QVERIFY(lines.at(i).size() <= 76);
        }
        // Joined again, the lines must equal plain Base64 of the UTF-8 bytes, and Decode must
        // restore the text.
        QCOMPARE(lines.join(QString()), QString::fromLatin1(plain.toUtf8().toBase64()));
        QCOMPARE(TXeltaCrypt::Decode(encoded), plain);
    }

    // Each expected character is the input character XOR a key character. Example with key "abc"
    // and input "WXYZW": positions 1 to 5 take b, c, a, b, c, that is the key index is the 1-based
    // position modulo the key length.
    void encriptaXOR_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Builds a QString from raw 16-bit codes, code 0 included.
        auto x = [](std::initializer_list<char16_t> ACodes) {
            QString s;
            for (char16_t c : ACodes)
                s += QChar(c);
            return s;
        };
        // The first input character meets the key's second one; the key's
        // first character meets every n-th one.
        QTest::newRow("one-character key") << QStringLiteral("abc") << QStringLiteral("k")
                                           << x({'a' ^ 'k', 'b' ^ 'k', 'c' ^ 'k'});
        QTest::newRow("two-character key") << QStringLiteral("abcd") << QStringLiteral("xy")
                                           << x({'a' ^ 'y', 'b' ^ 'x', 'c' ^ 'y', 'd' ^ 'x'});
        QTest::newRow("three-character key") << QStringLiteral("WXYZW") << QStringLiteral("abc")
                                             << x({'W' ^ 'b', 'X' ^ 'c', 'Y' ^ 'a', 'Z' ^ 'b', 'W' ^ 'c'});
        QTest::newRow("key longer than input") << QStringLiteral("A") << QStringLiteral("pqrs")
                                               << x({'A' ^ 'q'});
        // 0x20AC XOR 0x20AC gives 0, so the result may hold code 0, and XOR acts on whole 16-bit
        // codes, not on bytes.
        QTest::newRow("16-bit codes, result holds code 0")
            << x({0x00F1, 0x20AC}) << x({0x20AC}) << x({0x00F1 ^ 0x20AC, 0});
        // With empty input the key is never used, so even an empty key gives an empty result
        // without error.
        QTest::newRow("empty input, empty key") << QString() << QString() << QString();
        QTest::newRow("empty input") << QString() << QStringLiteral("k") << QString();
    }
    void encriptaXOR()
    {
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString result = TXeltaCrypt::EncriptaXOR(input, key);
        QCOMPARE(result, expected);
        // XOR with the same key undoes itself, so applying it to the result must give back the
        // input.
        QCOMPARE(TXeltaCrypt::EncriptaXOR(result, key), input);
    }

    // A nonempty input with an empty key raises EDivByZero with this message and class name; QFAIL
    // runs only when nothing was raised.
    void encriptaXOREmptyKey()
    {
        try {
            TXeltaCrypt::EncriptaXOR(QStringLiteral("abc"), QString());
            QFAIL("no error raised");
        } catch (const EDivByZero &e) {
            QCOMPARE(e.Message(), QStringLiteral("Division by zero"));
            QCOMPARE(e.ClassName(), QStringLiteral("EDivByZero"));
        }
    }

    // The library stays loaded after the first call, also after a failure.
    void libraryKeptLoaded()
    {
        // The first call loads the library; the failed Decrypt after it must not unload it, and a
        // later Decrypt still works.
        const QString enc = TXeltaCrypt::Encrypt(kPassword);
        QVERIFY(LibraryMapped());
        QVERIFY_THROWS_EXCEPTION(ECryptError, TXeltaCrypt::Decrypt(QStringLiteral("XC1:AAAA")));
        QVERIFY(LibraryMapped());
        QCOMPARE(TXeltaCrypt::Decrypt(enc), kPassword);
        QVERIFY(LibraryMapped());
    }

    // Calls from many threads at once all get the library and their results.
    void callsFromThreads()
    {
        // Eight threads, each with its own result slot, so the threads share no variable of their
        // own, only the library behind TXeltaCrypt.
        std::vector<QString> results(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&results, i] {
                try {
                    // Each thread has its own plain text and repeats 50 round trips, so the calls
                    // overlap; an exception's message lands in the slot and shows up in the
                    // comparison.
                    const QString plain = kPassword + QString::number(i);
                    for (int k = 0; k < 50; ++k)
                        results[i] = TXeltaCrypt::Decrypt(TXeltaCrypt::Encrypt(plain));
                } catch (const Exception &e) {
                    results[i] = e.Message();
                }
            });
        for (auto &t : threads)
            t.join();
        // Each slot must hold its own thread's text, so no result crossed between threads.
        for (size_t i = 0; i < results.size(); ++i)
            QCOMPARE(results[i], kPassword + QString::number(i));
    }

    // A library missing at the first call is found once it is installed,
    // without restarting; until then every call raises the same error.
    void failedLoadIsRetried()
    {
        // The folder starts with the helper but no library, and one session keeps the same process
        // for all three calls.
        QTemporaryDir dir;
        PrepareFolder(dir.path(), QString());
        ChildSession child(dir.path());
        const ChildResult first = child.Call(QStringLiteral("Md5"), QStringLiteral("abc"));
        QCOMPARE(first.kind, QStringLiteral("EOSError"));
        // 126 is the code a missing library file gives, as missingLibrary checks too.
        QCOMPARE(first.code, QStringLiteral("126"));
        // A different operation must get the identical error.
        const ChildResult second = child.Call(QStringLiteral("Encrypt"), kPassword);
        QCOMPARE(second.kind, first.kind);
        QCOMPARE(second.code, first.code);
        QCOMPARE(second.message, first.message);
        // The library is installed while the process runs; the next call must succeed, so a failed
        // load is tried again later.
        QVERIFY(QFile::copy(CryptLibraryPath(), dir.filePath(QStringLiteral("libXeltaCrypt.so"))));
        const ChildResult third = child.Call(QStringLiteral("Md5"), QStringLiteral("abc"));
        QCOMPARE(third.kind, QStringLiteral("OK"));
        QCOMPARE(third.message, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void keyFileCreated()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("sub.key"));
        KeyFileScope scope(key);
        // With umask 0 nothing is masked off, so the 0600 result must come from the mode the key
        // file is created with. The old mask is restored right after the call, before any check
        // that could end the test early.
        const mode_t oldMask = ::umask(0); // the file is private even so
        const QString enc = TXeltaCrypt::Encrypt(kPassword);
        ::umask(oldMask);
        QFile f(key);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        // The key holds 32 bytes and is private to the owner.
        QCOMPARE(bytes.size(), 32);
        QCOMPARE(FileMode(key), 0600);
        QCOMPARE(TXeltaCrypt::Decrypt(TXeltaCrypt::Encrypt(kPassword)), kPassword);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes must be unchanged after more calls: the file is made once and only read
        // afterwards.
        QCOMPARE(f.readAll(), bytes); // created once, then only read
        f.close();
        // Only sub.key is in the folder: no temporary or lock file is left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sub.key")});
        QCOMPARE(TXeltaCrypt::Decrypt(enc), kPassword);
    }

    void invalidKeyFileIsKept()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("short.key"));
        QFile f(key);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(31, 'k'));
        f.close();
        KeyFileScope scope(key);
        // A 31-byte key is refused with a message naming the path and the length rule, and the
        // file keeps its 31 bytes.
        const QString message = CryptErrorOf([] { TXeltaCrypt::Encrypt(kPassword); });
        QCOMPARE(message, QStringLiteral("The crypt key file %1 is not a valid key (it must hold exactly 32 bytes)").arg(key));
        QCOMPARE(QFileInfo(key).size(), 31);
    }

    void keyPathNotAFile()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.key"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A folder and a FIFO at the key path must both give "not a regular file".
        for (const QString &key : {dir.path(), fifo}) {
            KeyFileScope scope(key);
            QCOMPARE(CryptErrorOf([] { TXeltaCrypt::Encrypt(kPassword); }),
                     QStringLiteral("The crypt key file %1 is not a regular file").arg(key));
        }
    }

    void keyFolderMissing()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("no/such/folder/crypt.key"));
        KeyFileScope scope(key);
        const QString message = CryptErrorOf([] { TXeltaCrypt::Encrypt(kPassword); });
        // Missing parent folders are not made; the message starts with the path and then gives the
        // system's reason.
        QVERIFY2(message.startsWith(QStringLiteral("The crypt key file %1 cannot be created: ").arg(key)),
                 qPrintable(message));
    }

    // Without CORVANA_CRYPT_KEY_FILE the key lives beside the library.
    void keyBesideLibrary()
    {
        QTemporaryDir dir;
        // The helper and a copy of the real library go into the same empty folder.
        PrepareFolder(dir.path(), CryptLibraryPath());
        const ChildResult enc = RunChild(dir.path(), QStringLiteral("Encrypt"), kPassword, EnvWithoutKeyFile());
        QCOMPARE(enc.kind, QStringLiteral("OK"));
        const QString key = dir.filePath(QStringLiteral("crypt.key"));
        // The key must appear in that folder, 32 bytes and mode 0600.
        QCOMPARE(QFileInfo(key).size(), 32);
        QCOMPARE(FileMode(key), 0600);
        // A second process, which reads the key from the folder again, deciphers the first one's
        // text.
        const ChildResult dec = RunChild(dir.path(), QStringLiteral("Decrypt"), enc.message, EnvWithoutKeyFile());
        QCOMPARE(dec.kind, QStringLiteral("OK"));
        QCOMPARE(dec.message, kPassword);
    }

    // Without CORVANA_CRYPT_KEY_FILE but with a settings folder named, the
    // key lives in that folder, not beside the library.
    void keyInSettingsFolder()
    {
        QTemporaryDir dir;
        QTemporaryDir settings;
        PrepareFolder(dir.path(), CryptLibraryPath());
        QProcessEnvironment env = EnvWithoutKeyFile();
        // With the settings folder named, the key must be made there, 32 bytes and 0600.
        env.insert(QStringLiteral("CORVANA_CONFIG_DIR"), settings.path());
        const ChildResult enc = RunChild(dir.path(), QStringLiteral("Encrypt"), kPassword, env);
        QCOMPARE(enc.kind, QStringLiteral("OK"));
        const QString key = settings.filePath(QStringLiteral("crypt.key"));
        QCOMPARE(QFileInfo(key).size(), 32);
        QCOMPARE(FileMode(key), 0600);
        // The library's folder must stay without a key.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("crypt.key"))));
        const ChildResult dec = RunChild(dir.path(), QStringLiteral("Decrypt"), enc.message, env);
        QCOMPARE(dec.kind, QStringLiteral("OK"));
        QCOMPARE(dec.message, kPassword);
    }

    // Processes that need the key at the same time all end with the same one.
    void keyCreationRace()
    {
        QTemporaryDir dir;
        PrepareFolder(dir.path(), CryptLibraryPath());
        std::vector<std::unique_ptr<QProcess>> children;
        // Eight children start at once, none awaited before all have started, and all need a key
        // that doesn't exist yet.
        for (int i = 0; i < 8; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(EnvWithoutKeyFile());
            p->start(dir.filePath(QStringLiteral("helper_crypt")), {QStringLiteral("Encrypt"), kPassword});
            children.push_back(std::move(p));
        }
        // Set only after the children have started, so this process reads whatever key the
        // children left.
        KeyFileScope scope(dir.filePath(QStringLiteral("crypt.key")));
        for (auto &p : children) {
            QVERIFY(p->waitForFinished(60000));
            const ChildResult r = ParseChild(*p);
            QCOMPARE(r.kind, QStringLiteral("OK"));
            // Every child's text must decipher under that one key, so no child enciphered with a
            // key that was replaced afterwards.
            QCOMPARE(TXeltaCrypt::Decrypt(r.message), kPassword);
        }
        // Only crypt.key may match "crypt.key*": nothing left over from creating the key stays
        // behind.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("crypt.key*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("crypt.key")});
    }

    void missingLibrary_data()
    {
        QTest::addColumn<QString>("op");
        // One row per helper operation: each needs the library, so each must fail the same way.
        for (const char *op : {"Encrypt", "Decrypt", "Md5", "EncodeBase64", "DecodeBase64"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void missingLibrary()
    {
        QFETCH(QString, op);
        QTemporaryDir dir;
        PrepareFolder(dir.path(), QString());
        const ChildResult r = RunChild(dir.path(), op, QStringLiteral("abc"));
        // The helper exits with 1 when an operation raised.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.kind, QStringLiteral("EOSError"));
        QCOMPARE(r.code, QStringLiteral("126"));
        // The two spaces after "Error." belong to the expected text.
        const QString head = QStringLiteral("System Error.  Code: 126.\n");
        QVERIFY2(r.message.startsWith(head), qPrintable(r.message));
        // The system's text names the full path in the executable's folder.
        const QString system = r.message.mid(head.size());
        // The path is compared in canonical form, as the message holds it; the system's reason
        // follows ": " on the same line.
        QVERIFY2(system.startsWith(QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/libXeltaCrypt.so: ")),
                 qPrintable(system));
        QVERIFY(!system.contains(QLatin1Char('\n')));
    }

    void incompleteLibrary_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // Exports the partial library lacks must give code 127 and "undefined symbol". arg("%1",
        // op) keeps a "%1" for the folder path, which only the test function knows. Example:
        // "…%1/libXeltaCrypt.so: undefined symbol: Decrypt".
        const QString missing = QStringLiteral("System Error.  Code: 127.\n%1/libXeltaCrypt.so: undefined symbol: %2");
        for (const char *op : {"Decrypt", "EncodeBase64", "DecodeBase64"})
            QTest::newRow(op) << QString::fromLatin1(op) << QStringLiteral("EOSError") << QStringLiteral("127")
                              << missing.arg(QStringLiteral("%1"), QString::fromLatin1(op));
        // The library that answers is the one in the executable's folder.
        QTest::newRow("Md5 present") << QStringLiteral("Md5") << QStringLiteral("OK") << QString()
                                     << QStringLiteral("partial-library");
        // The partial library's Encrypt returns 7 with its own text; the facade raises it as
        // ECryptError (code "-", as it is no EOSError) with its accents, quotes and line break
        // intact, also through the session's "\n" escaping.
        QTest::newRow("Encrypt fails with its own message")
            << QStringLiteral("Encrypt") << QStringLiteral("ECryptError") << QStringLiteral("-")
            << QStringLiteral("Clave rechazada por la biblioteca de prueba: ñ € \"x\"\nlínea 2");
    }
    void incompleteLibrary()
    {
        QFETCH(QString, op);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The partial library is copied in under the real library's name.
        PrepareFolder(dir.path(), BinDir() + QStringLiteral("/testlibs/libtestlib_cryptpartial.so"));
        // Only the 127 rows hold a "%1"; it becomes the folder's canonical path.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(QFileInfo(dir.path()).canonicalFilePath());
        // The same answer on every call of one process.
        ChildSession child(dir.path());
        // Two calls in one process must give the same answer, field by field.
        for (int call = 0; call < 2; ++call) {
            const ChildResult r = child.Call(op, QStringLiteral("abc"));
            QCOMPARE(r.kind, kind);
            QCOMPARE(r.code, code);
            QCOMPARE(r.message, message);
        }
    }

    // Deciphering never creates a key: without the key file it fails and
    // names the file. Enciphering then creates it.
    void decipherWithoutKeyFile()
    {
        // enc is made with the run's key; the scope then points to a path where no key exists.
        const QString enc = TXeltaCrypt::Encrypt(kPassword);
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("crypt.key"));
        KeyFileScope scope(key);
        // Deciphering must fail and name the path, and must not create the file.
        QCOMPARE(CryptErrorOf([&] { TXeltaCrypt::Decrypt(enc); }),
                 QStringLiteral("The crypt key file %1 does not exist; without it no password can be deciphered").arg(key));
        QVERIFY(!QFileInfo::exists(key));
        // Empty text needs no key, so it succeeds and still creates nothing.
        QCOMPARE(TXeltaCrypt::Decrypt(QString()), QString()); // nothing to decipher: no key needed
        QVERIFY(!QFileInfo::exists(key));
        // Enciphering creates the key, 32 bytes, and the new text deciphers with it.
        const QString mine = TXeltaCrypt::Encrypt(kPassword);
        QCOMPARE(QFileInfo(key).size(), 32);
        QCOMPARE(TXeltaCrypt::Decrypt(mine), kPassword);
    }

    // A key that someone else could have put there or could change is not
    // used, neither to encipher nor to decipher, and is left as it is.
    void keyFileRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each row names a setup and the reason expected after the path; both link rows give the
        // same reason, whether the target exists or not.
        QTest::newRow("link to a valid key") << QStringLiteral("link")
                                             << QStringLiteral("is a symbolic link; the key is only read from a regular file");
        QTest::newRow("dangling link") << QStringLiteral("dangling")
                                       << QStringLiteral("is a symbolic link; the key is only read from a regular file");
        QTest::newRow("writable by the group") << QStringLiteral("0620")
                                               << QStringLiteral("can be written by other users (mode 0620); it must be 0600");
        QTest::newRow("writable by everyone") << QStringLiteral("0606")
                                              << QStringLiteral("can be written by other users (mode 0606); it must be 0600");
        QTest::newRow("another user's") << QStringLiteral("nobody")
                                        << QStringLiteral("belongs to another user; it must belong to this user or to root");
    }
    void keyFileRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("crypt.key"));
        const QString real = dir.filePath(QStringLiteral("real.key"));
        const QByteArray bytes(32, 'k');
        // "link" points to a valid 0600 key in real.key; "dangling" points to a real.key that
        // doesn't exist; "nobody" hands a valid key to that user; the mode rows write a valid key
        // with that mode.
        if (kind == QLatin1String("link")) {
            WriteFile(real, bytes, 0600);
            QVERIFY(QFile::link(real, key));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(real, key));
        } else if (kind == QLatin1String("nobody")) {
            // Giving a file to another user needs root, so the row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            const passwd *nobody = ::getpwnam("nobody");
            QVERIFY(nobody);
            WriteFile(key, bytes, 0600);
            QCOMPARE(::chown(QFile::encodeName(key).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        } else {
            // The row name is read as octal: "0620" gives 0620.
            WriteFile(key, bytes, kind.toInt(nullptr, 8));
        }
        const QString expected = QStringLiteral("The crypt key file %1 %2").arg(key, reason);
        // Both operations must refuse the key with the same text; the input is a tag followed by a
        // body of A's.
        for (const QString &op : {QStringLiteral("Encrypt"), QStringLiteral("Decrypt")}) {
            // Run from BinDir, beside the real library, with only the key path changed.
            const ChildResult r = RunChild(BinDir(), op, QStringLiteral("XC1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
                                           EnvWithKeyFile(key));
            QCOMPARE(r.kind, QStringLiteral("ECryptError"));
            QCOMPARE(r.message, expected);
        }
        // Nothing was created or replaced.
        QCOMPARE(QFileInfo(key).isSymLink(), kind == QLatin1String("link") || kind == QLatin1String("dangling"));
        QCOMPARE(QFileInfo::exists(real), kind == QLatin1String("link"));
        if (!QFileInfo(key).isSymLink()) {
            QFile f(key);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
    }

    // A key that others can read still works, with a warning on standard
    // error; the private modes give none.
    void keyReadableByOthers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("warned");
        // 0600 and 0400 are private; 0644 and 0604 let others read; 0640 lets a group read that is
        // not the suite's group, so it warns too.
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0400") << 0400 << false;
        QTest::newRow("0644") << 0644 << true;
        QTest::newRow("0604") << 0604 << true;
        QTest::newRow("0640, group not corvana") << 0640 << true;
    }
    void keyReadableByOthers()
    {
        QFETCH(int, mode);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("crypt.key"));
        // A valid 32-byte key each time; only its mode varies.
        WriteFile(key, QByteArray(32, 'q'), mode);
        ChildSession child(BinDir(), EnvWithKeyFile(key));
        // Both calls must work, warning or not.
        const ChildResult enc = child.Call(QStringLiteral("Encrypt"), kPassword);
        QCOMPARE(enc.kind, QStringLiteral("OK"));
        const ChildResult dec = child.Call(QStringLiteral("Decrypt"), enc.message);
        QCOMPARE(dec.kind, QStringLiteral("OK"));
        QCOMPARE(dec.message, kPassword);
        // Once per process, as the key is read once.
        const QString expected = warned ? QStringLiteral("Warning: the crypt key file %1 can be read by other users "
                                                         "(mode %2); it should be 0600, or 0640 root:corvana\n")
                                              .arg(key, QStringLiteral("0") + QString::number(mode, 8))
                                        : QString();
        // Finish ends the session and returns all of standard error, compared in full.
        QCOMPARE(child.Finish(), expected);
    }

    // The suite's group is found by its entry however long that is (a group
    // of many members): an installed key is created 0640 in it and read
    // without a warning. The entry lives in a private /etc/group, mounted
    // over the real one in a mount namespace of the child alone.
    void corvanaGroupOfManyMembers_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("existing");
        // 3 members make a short entry, 150 one past 1024 bytes, 9000 one past 64 KiB. With names
        // of 11 characters plus commas, 150 names take 150 × 12 − 1 = 1799 bytes, 9000 take
        // 107999.
        QTest::newRow("few members, key created") << 3 << false;
        QTest::newRow("entry past 1024 bytes, key created") << 150 << false;
        QTest::newRow("entry past 1024 bytes, 0640 key read") << 150 << true;
        QTest::newRow("entry past 64 KiB, key created") << 9000 << false;
    }
    void corvanaGroupOfManyMembers()
    {
        QFETCH(int, members);
        QFETCH(bool, existing);
        // Bind mounts and handing files to root and another group need root.
        if (::geteuid() != 0)
            QSKIP("mounting a private /etc/group needs root");
        // A trial bind of /etc/group onto itself in a throwaway namespace; if that is refused, the
        // test is skipped rather than failed.
        if (QProcess::execute(QStringLiteral("unshare"),
                              {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("--bind"),
                               QStringLiteral("/etc/group"), QStringLiteral("/etc/group")})
            != 0)
            QSKIP("no mount namespace may be made here (unshare -m and mount --bind were refused)");
        QTemporaryDir dir;
        // The first group id from 47000 up that no group uses, so the new entry clashes with none.
        gid_t gid = 47000;
        while (::getgrgid(gid))
            ++gid;
        QFile system(QStringLiteral("/etc/group"));
        QVERIFY(system.open(QIODevice::ReadOnly));
        QByteArray entries;
        // The real entries are copied except any existing entry of that group, which the new one
        // replaces.
        for (const QByteArray &line : system.readAll().split('\n'))
            if (!line.isEmpty() && !line.startsWith("corvana:"))
                entries += line + '\n';
        QByteArrayList names;
        for (int i = 0; i < members; ++i)
            names << "miembro" + QByteArray::number(i).rightJustified(4, '0');
        const QByteArray corvana = "corvana:x:" + QByteArray::number(gid) + ':' + names.join(',');
        // Checks the row sizes: with a five-digit gid the prefix "corvana:x:47000:" is 16 bytes,
        // so 3 members make 51 bytes and 150 make 1815.
        QCOMPARE(corvana.size() > 1024, members > 10);
        const QString groupFile = dir.filePath(QStringLiteral("group"));
        WriteFile(groupFile, entries + corvana + '\n', 0644);

        // The installed settings folder: root:corvana 2750.
        const QString folder = dir.filePath(QStringLiteral("corvana"));
        // Mode 02750 sets the setgid bit, so files made in the folder take its group; owner root
        // and the test group complete the installed layout.
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02750), 0);
        const QString key = folder + QStringLiteral("/crypt.key");
        // In this row a root-owned 0640 key in that group already exists and must be read without
        // a warning.
        if (existing) {
            WriteFile(key, QByteArray(32, 'g'), 0640);
            QCOMPARE(::chown(QFile::encodeName(key).constData(), 0, gid), 0);
        }

        QProcess child;
        child.setProcessEnvironment(EnvWithKeyFile(key));
        // unshare -m gives the child its own mount namespace; the shell binds the private group
        // file over /etc/group only there, then execs the helper. "sh" fills $0, so the group
        // file, the helper and the password become $1, $2 and $3.
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" /etc/group && exec \"$2\" Encrypt \"$3\""), QStringLiteral("sh"),
                     groupFile, BinDir() + QStringLiteral("/helper_crypt"), kPassword});
        QVERIFY(child.waitForFinished(60000));
        // Standard error is read here because ParseChild reads only standard output.
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const ChildResult r = ParseChild(child);
        QVERIFY2(r.kind == QLatin1String("OK"), qPrintable(r.kind + QLatin1Char(' ') + r.message + errors));
        // No warning: a 0640 key in that group counts as private.
        QCOMPARE(errors, QString());
        // The key, created or already there, must end 0640 in that group.
        QCOMPARE(FileMode(key), 0640);
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(key).constData(), &st), 0);
        QCOMPARE(st.st_gid, gid);
    }

    // The key file is read once per process: a key replaced underneath a
    // running program does not change the key that program uses.
    void keyReadOncePerProcess()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("crypt.key"));
        // The key path starts empty; the session's first Encrypt creates the key there.
        ChildSession child(BinDir(), EnvWithKeyFile(key));
        const ChildResult enc = child.Call(QStringLiteral("Encrypt"), kPassword);
        QCOMPARE(enc.kind, QStringLiteral("OK"));
        // Replaced by a different 32-byte 0600 key while the session keeps running.
        QVERIFY(QFile::remove(key));
        WriteFile(key, QByteArray(32, 'z'), 0600);
        // The session still deciphers with the key it read first.
        const ChildResult dec = child.Call(QStringLiteral("Decrypt"), enc.message);
        QCOMPARE(dec.kind, QStringLiteral("OK"));
        QCOMPARE(dec.message, kPassword);
        // A new process reads the new key, under which the text is foreign.
        const ChildResult fresh = RunChild(BinDir(), QStringLiteral("Decrypt"), enc.message, EnvWithKeyFile(key));
        // A new process reads the replaced key, under which enc is foreign.
        QCOMPARE(fresh.message, QStringLiteral("The enciphered text is damaged or was enciphered with another key"));
    }
};

// Builds main on a QCoreApplication, with no GUI, and runs every private slot of TestCrypt.
QTEST_GUILESS_MAIN(TestCrypt)
#include "tst_crypt.moc"
