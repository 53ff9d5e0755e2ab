// TIniFile steps: writes inside Locked() change the text in memory and
// replace the file once, byte for byte as the same writes one by one would;
// an exception writes nothing. Also RenameSection, CheckWritable and
// UTF-16BE files.
#include "platform/ini/IniFiles.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void WriteBytes(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

QByteArray ReadBytes(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray Utf16(const QString &AText, bool ABigEndian)
{
    QByteArray bytes(ABigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : AText) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(ABigEndian ? high : low);
        bytes.append(ABigEndian ? low : high);
    }
    return bytes;
}

ino_t Inode(const QString &APath)
{
    struct stat st;
    return ::stat(QFile::encodeName(APath).constData(), &st) == 0 ? st.st_ino : 0;
}

// Every kind of edit, in an order where each depends on the ones before.
void EditAll(TIniFile &AIni)
{
    AIni.WriteString(u"DB"_s, u"Servidor"_s, u"nuevo"_s);
    AIni.WriteString(u"Nueva"_s, u"A"_s, u"1"_s);
    AIni.WriteString(u"db"_s, u"Extra"_s, u"x"_s);
    AIni.DeleteKey(u"DB"_s, u"Base"_s);
    AIni.EraseSection(u"Old"_s);
    AIni.RenameSection(u"Nombre"_s, u"Renombrado"_s);
    AIni.WriteString(u"Renombrado"_s, u"K"_s, u"v"_s);
    AIni.EraseSection(u"dup"_s);
    AIni.WriteString(u"DUP"_s, u"Z"_s, u"1"_s);
    AIni.WriteString(u"Ñandú"_s, u"Año"_s, u"€"_s);
    AIni.WriteString(u"Last"_s, u"L"_s, u"2"_s);
    AIni.WriteString(u"Nueva"_s, u"B"_s, u"2"_s);
    AIni.EraseSection(u"Nueva"_s);
    AIni.WriteString(u"Nueva"_s, u"C"_s, u"3"_s);
    AIni.WriteString(u"Ω"_s, u"x"_s, u"ω"_s);
}

} // namespace

class TestIniFileSteps : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> FDir;
    QString Path(const QString &AName = u"config.ini"_s) const { return FDir->filePath(AName); }

private slots:
    void init() { FDir.emplace(); }
    void cleanup() { FDir.reset(); }

    // The same edits as one step and one by one give the same bytes.
    void StepWritesAsSingleWrites_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        const QByteArray body("[DB]\r\nServidor=viejo\r\nBase=b\r\n; nota\r\n\r\n"
                              "[Old]\r\n; se queda\r\nA=1\r\nsuelta\r\n"
                              "[Nombre]\r\nX=1\r\n; c\r\nraro\r\n"
                              "[dup]\r\nY=1\r\n[Dup]\r\nY=2\r\n"
                              "[Last]\r\nL=1\r\n");
        QTest::newRow("CR LF") << body;
        QTest::newRow("LF") << QByteArray(body).replace("\r\n", "\n");
        QTest::newRow("CR") << QByteArray(body).replace("\r\n", "\r");
        QTest::newRow("no final line end") << body.chopped(2);
        QTest::newRow("lines before the first header") << QByteArray("orphan=1\r\n; c\r\n") + body;
        QTest::newRow("blank lines after the last section") << body + "\r\n\r\n";
        QTest::newRow("UTF-16LE") << Utf16(QString::fromLatin1(body), false);
        QTest::newRow("UTF-8") << (QStringLiteral("[Ñandú]\r\nAño=ya\r\n") + QString::fromLatin1(body)).toUtf8();
        // Erasing [Old] leaves plain ASCII, which one by one reads back as
        // Windows-1252: the later "Ñandú" is then written in that code page.
        QTest::newRow("UTF-8 that becomes ASCII")
            << QByteArray(body).replace("A=1\r\n", QStringLiteral("A=año\r\n").toUtf8());
        QTest::newRow("Windows-1252 bytes that would read as UTF-8")
            << QByteArray(body).replace("Y=1", "Y=\xC3");
        QTest::newRow("header alone without line end") << QByteArray("[DB]\r\nBase=1\r\n[Old]");
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("no file") << QByteArray();
    }

    void StepWritesAsSingleWrites()
    {
        QFETCH(QByteArray, content);
        const QString one = Path(u"one.ini"_s);
        if (!content.isNull()) {
            WriteBytes(one, content);
            WriteBytes(Path(), content);
        }
        TIniFile single(one);
        EditAll(single);

        TIniFile ini(Path());
        ini.Locked([&] {
            EditAll(ini);
            // Nothing reaches the file before the step ends; reads see the step.
            QCOMPARE(ReadBytes(Path()), content);
            QCOMPARE(ini.ReadString(u"Renombrado"_s, u"K"_s, QString()), u"v"_s);
            QCOMPARE(ini.ReadSection(u"Nueva"_s), QStringList{u"C"_s});
            QVERIFY(!ini.ReadSections().contains(u"Old"_s));
        });
        QCOMPARE(ReadBytes(Path()), ReadBytes(one));
        QVERIFY(!ReadBytes(Path()).isEmpty());
    }

    // An exception inside a step writes nothing, a nested one included; the
    // step's writes are seen through every name of the file.
    void StepIsAllOrNothing()
    {
        const QByteArray content("[DB]\r\nServidor=viejo\r\n[Bases]\r\nBaseINI=/srv\r\n");
        WriteBytes(Path(), content);
        QVERIFY(QFile::link(FDir->path(), Path(u"link"_s)));
        TIniFile ini(Path());
        TIniFile other(Path(u"link/config.ini"_s));

        QVERIFY_THROWS_EXCEPTION(EConvertError, ini.Locked([&] {
            ini.WriteString(u"DB"_s, u"Servidor"_s, u"nuevo"_s);
            QCOMPARE(other.ReadString(u"DB"_s, u"Servidor"_s, QString()), u"nuevo"_s);
            other.WriteString(u"Bases"_s, u"BaseINI"_s, u"/otra"_s);
            QCOMPARE(ini.ReadString(u"Bases"_s, u"BaseINI"_s, QString()), u"/otra"_s);
            throw EConvertError(u"x"_s);
        }));
        QCOMPARE(ReadBytes(Path()), content);

        // An inner step's failure, even when caught, voids the whole step.
        try {
            ini.Locked([&] {
                ini.WriteString(u"DB"_s, u"Servidor"_s, u"nuevo"_s);
                try {
                    other.Locked([&] {
                        other.WriteString(u"DB"_s, u"Clave"_s, u"c"_s);
                        throw EConvertError(u"x"_s);
                    });
                } catch (const EConvertError &) {
                }
            });
            QFAIL("the step succeeded");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.Message(), u"Unable to write to "_s + Path());
            QVERIFY(!e.Reason().isEmpty());
        }
        QCOMPARE(ReadBytes(Path()), content);

        // A step that changes nothing leaves the file alone.
        const ino_t inode = Inode(Path());
        ini.Locked([&] {
            ini.ReadSections();
            ini.DeleteKey(u"DB"_s, u"Missing"_s);
            ini.EraseSection(u"Missing"_s);
            ini.RenameSection(u"Missing"_s, u"Other"_s);
        });
        QCOMPARE(Inode(Path()), inode);

        // Nested steps write once, at the end of the outermost.
        ini.Locked([&] {
            other.Locked([&] { other.WriteString(u"DB"_s, u"Servidor"_s, u"uno"_s); });
            QCOMPARE(Inode(Path()), inode);
            ini.WriteString(u"DB"_s, u"Base"_s, u"dos"_s);
        });
        QVERIFY(Inode(Path()) != inode);
        QCOMPARE(ReadBytes(Path()), QByteArray("[DB]\r\nServidor=uno\r\nBase=dos\r\n[Bases]\r\nBaseINI=/srv\r\n"));
    }

    void RenameSection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("expected"); // null: the file untouched
        QTest::newRow("every line kept in order")
            << QByteArray("[A]\r\nx=1\r\n[Norte]\r\nServidor=s\r\n; nota\r\nLogo=l.jpg\r\nsuelta\r\nEmpresa=E\r\n\r\n[B]\r\ny=2")
            << "norte" << "Sur"
            << QByteArray("[A]\r\nx=1\r\n[Sur]\r\nServidor=s\r\n; nota\r\nLogo=l.jpg\r\nsuelta\r\nEmpresa=E\r\n\r\n[B]\r\ny=2");
        QTest::newRow("letter case only") << QByteArray("[norte]\nA=1\n") << "NORTE" << "Norte"
                                          << QByteArray("[Norte]\nA=1\n");
        QTest::newRow("only the first of a name")
            << QByteArray("[N]\r\nA=1\r\n[n]\r\nA=2\r\n") << "N" << "M" << QByteArray("[M]\r\nA=1\r\n[n]\r\nA=2\r\n");
        QTest::newRow("blanks and text after the header replaced")
            << QByteArray(" [ N ] resto\r\nA=1\r\n") << " N " << " M " << QByteArray("[M]\r\nA=1\r\n");
        QTest::newRow("last line without line end") << QByteArray("[A]\r\nx=1\r\n[N]") << "N" << "M"
                                                    << QByteArray("[A]\r\nx=1\r\n[M]");
        QTest::newRow("absent: nothing") << QByteArray("[A]\r\nx=1\r\n") << "N" << "M" << QByteArray();
        QTest::newRow("onto an existing name: both kept")
            << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n") << "B" << "A" << QByteArray("[A]\r\nx=1\r\n[A]\r\ny=2\r\n");
    }

    void RenameSection()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, expected);
        for (const bool inStep : {false, true}) {
            WriteBytes(Path(), content);
            const ino_t inode = Inode(Path());
            TIniFile ini(Path());
            if (inStep)
                ini.Locked([&] { ini.RenameSection(from, to); });
            else
                ini.RenameSection(from, to);
            QCOMPARE(ReadBytes(Path()), expected.isNull() ? content : expected);
            if (expected.isNull())
                QCOMPARE(Inode(Path()), inode);
        }
    }

    // A save renames and rewrites a card in one step: the renamed section
    // is found under its new name, and the old name under the next section.
    void RenameThenWriteInOneStep()
    {
        WriteBytes(Path(), "[Norte]\r\nServidor=a\r\nClave=secreta\r\nLogo=n.jpg\r\n[Norte]\r\nServidor=b\r\n");
        TIniFile ini(Path());
        ini.Locked([&] {
            ini.RenameSection(u"Norte"_s, u"Sur"_s);
            ini.WriteString(u"Sur"_s, u"Servidor"_s, u"c"_s);
            QCOMPARE(ini.ReadString(u"Norte"_s, u"Servidor"_s, QString()), u"b"_s);
            ini.EraseSection(u"Norte"_s);
            QVERIFY(!ini.ReadSections().contains(u"Norte"_s));
        });
        QCOMPARE(ReadBytes(Path()), QByteArray("[Sur]\r\nServidor=c\r\nClave=secreta\r\nLogo=n.jpg\r\n"));
    }

    void RenameRefusesLineBreaks()
    {
        const QByteArray content("[N]\r\nA=1\r\n");
        WriteBytes(Path(), content);
        TIniFile ini(Path());
        QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.RenameSection(u"N"_s, u"M]\r\n[X"_s));
        QCOMPARE(ReadBytes(Path()), content);
    }

    // A UTF-16BE file is read as such and stays UTF-16BE.
    void Utf16BigEndian()
    {
        const QString text = u"[Sección]\r\nClave=año Ω 😀\r\n"_s;
        WriteBytes(Path(), Utf16(text, true));
        TIniFile ini(Path());
        QCOMPARE(ini.ReadString(u"sección"_s, u"clave"_s, QString()), u"año Ω 😀"_s);
        ini.WriteString(u"Sección"_s, u"Otra"_s, u"€"_s);
        QCOMPARE(ReadBytes(Path()), Utf16(text + u"Otra=€\r\n"_s, true));
    }

    // The checks of a write, without the write: nothing is created or changed.
    void CheckWritable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fileMode"); // 0: no file
        QTest::addColumn<QString>("reasonHas"); // empty: writable
        QTest::newRow("ordinary file") << "config.ini" << 0600 << "";
        QTest::newRow("new file") << "config.ini" << 0 << "";
        QTest::newRow("missing folder") << "none/config.ini" << 0 << "no existe";
        QTest::newRow("others may write it") << "config.ini" << 0666 << "chmod o-w";
    }

    void CheckWritable()
    {
        QFETCH(QString, name);
        QFETCH(int, fileMode);
        QFETCH(QString, reasonHas);
        const QByteArray content("[DB]\r\nA=1\r\n");
        if (fileMode != 0) {
            WriteBytes(Path(name), content);
            QVERIFY(::chmod(QFile::encodeName(Path(name)).constData(), mode_t(fileMode)) == 0);
        }
        const QStringList before = QDir(FDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        TIniFile ini(Path(name));
        try {
            ini.CheckWritable();
            QVERIFY2(reasonHas.isEmpty(), "the check passed");
        } catch (const EIniFileException &e) {
            QVERIFY2(!reasonHas.isEmpty(), qPrintable(e.Reason()));
            QCOMPARE(e.Message(), u"Unable to write to "_s + Path(name));
            QVERIFY2(e.Reason().contains(reasonHas), qPrintable(e.Reason()));
            // As the write itself says.
            try {
                ini.WriteString(u"DB"_s, u"A"_s, u"2"_s);
                QFAIL("the write succeeded");
            } catch (const EIniFileException &w) {
                QCOMPARE(w.Reason(), e.Reason());
            }
        }
        QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        if (fileMode != 0)
            QCOMPARE(ReadBytes(Path(name)), content);
        // Inside a step too.
        if (reasonHas.isEmpty())
            ini.Locked([&] { ini.CheckWritable(); });
    }
};

QTEST_GUILESS_MAIN(TestIniFileSteps)
#include "tst_inifile_steps.moc"
