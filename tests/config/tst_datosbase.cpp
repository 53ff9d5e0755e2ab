// The settings file object and the connection record on real config.ini
// files: the keys of section DB and their order, the stored (enciphered)
// password, Asignar between records, and failures of the file and the crypt
// library.
#include "TestSupport.h"
#include "config/Xelta.Config.Base.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "platform/ini/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray ReadAll(const QString &APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteAll(const QString &APath, const QByteArray &AData)
{
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(AData), AData.size());
}

using TestSupport::KeyFileScope;

} // namespace

class TestDatosBase : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TempSettingsDir> FSettings;
    QString FIni;
    QString FBadKey; // a key file the crypt library refuses

private slots:
    // initTestCase runs once, so the settings folder and bad.key are shared by every test in the
    // class. bad.key holds five 'k' bytes, and the password tests point KeyFileScope at it to make
    // the crypt library fail.
    void initTestCase()
    {
        FSettings = std::make_unique<TestSupport::TempSettingsDir>();
        FBadKey = FSettings->FilePath(QStringLiteral("bad.key"));
        WriteAll(FBadKey, QByteArray(5, 'k'));
    }
    void cleanupTestCase() { FSettings.reset(); }
    // Removing config.ini before each test keeps a file saved by one test from being read by the
    // next test's loads.
    void init()
    {
        FIni = FSettings->FilePath(QStringLiteral("config.ini"));
        QFile::remove(FIni);
    }

    // Constructing the settings object and reaching its INI object must create nothing on disk,
    // not even a hidden file.
    void configBaseTouchesNothing()
    {
        {
            TXeltaConfigBase config(FIni);
            QCOMPARE(config.Archivo(), FIni);
            QVERIFY(config.INIConfig());
            QCOMPARE(config.INIConfig()->FileName(), FIni);
        }
        // The pattern config.ini*, with hidden files included, matches any file whose name starts
        // with config.ini. An empty list therefore means nothing was written.
        QCOMPARE(QDir(FSettings->Path()).entryList({QStringLiteral("config.ini*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A new record hashes by default, keeps the owner it was given and has empty texts. The
    // owner-less TXeltaDatosBaseCustom also starts with hashing on.
    void newRecordDefaults()
    {
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        QVERIFY(datos.UsarHASH());
        QCOMPARE(datos.Owner(), &config);
        QVERIFY(datos.Servidor().isEmpty() && datos.Base().isEmpty() && datos.Usuario().isEmpty());
        QVERIFY(datos.Descripcion().isEmpty());
        QCOMPARE(datos.Clave(), QString());
        TXeltaDatosBaseCustom custom;
        QVERIFY(custom.UsarHASH());
    }

    // Only setting Clave enciphers: a record saved untouched writes four empty keys.
    void saveUntouchedWritesFourEmptyKeys()
    {
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        // An empty password is stored as "Clave=" here because SetClave was never called. Keys
        // come out in save order, Clave first, with CRLF line ends.
        datos.GuardarConfig();
        QCOMPARE(ReadAll(FIni), QByteArray("[DB]\r\nClave=\r\nServidor=\r\nBase=\r\nUsuario=\r\n"));
    }

    // Each row must survive both the cipher and the file. The rows cover text the INI format
    // treats specially (=, ;, quotes, CR LF, leading and trailing blanks) and non-ASCII text up to
    // 4-byte UTF-8.
    void saveAndLoad_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::newRow("empty password") << QString();
        QTest::newRow("ascii") << QStringLiteral("sa-Password1");
        QTest::newRow("equals, semicolon, quotes") << QStringLiteral("=a;b \"c\" 'd'=");
        QTest::newRow("accents") << QStringLiteral("Contraseña Ñandú");
        QTest::newRow("4-byte UTF-8") << QStringLiteral("😀𝄞");
        QTest::newRow("line break and blanks") << QStringLiteral("  uno\r\ndos  ");
    }
    void saveAndLoad()
    {
        QFETCH(QString, clave);
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        datos.SetServidor(QStringLiteral("SRV-01\\SQLEXPRESS"));
        datos.SetBase(QStringLiteral("Corvaña"));
        datos.SetUsuario(QStringLiteral("sa"));
        datos.SetClave(clave);
        datos.GuardarConfig();

        // The file holds the keys in their order, the password only enciphered.
        const QString text = QString::fromLatin1(ReadAll(FIni));
        // SkipEmptyParts drops the empty piece after the final CRLF. Five lines therefore means
        // the header and exactly four keys.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QStringLiteral("[DB]"));
        QVERIFY(lines.at(1).startsWith(QLatin1String("Clave=")));
        QCOMPARE(lines.at(2), QStringLiteral("Servidor=SRV-01\\SQLEXPRESS"));
        QCOMPARE(lines.at(3), QStringLiteral("Base=Corvaña"));
        QCOMPARE(lines.at(4), QStringLiteral("Usuario=sa"));
        // mid(6) strips the six characters of "Clave=".
        const QString stored = lines.at(1).mid(6);
        QVERIFY(!stored.isEmpty()); // the empty password is enciphered too
        // The check uses the trimmed password because the text still contains blanks and line
        // breaks elsewhere. The blank-only case is skipped since an empty string is found in any
        // text. For "  uno\r\ndos  " the file must not contain "uno\r\ndos".
        if (!clave.trimmed().isEmpty())
            QVERIFY(!text.contains(clave.trimmed()));

        // A second record on the same settings object reads from the file, not from the first
        // record's memory.
        TXeltaDatosBase leido(&config);
        leido.CargarConfig();
        QCOMPARE(leido.Servidor(), QStringLiteral("SRV-01\\SQLEXPRESS"));
        QCOMPARE(leido.Base(), QStringLiteral("Corvaña"));
        QCOMPARE(leido.Usuario(), QStringLiteral("sa"));
        // CargarConfig fills Descripcion from the loaded Base.
        QCOMPARE(leido.Descripcion(), QStringLiteral("Corvaña"));
        QCOMPARE(leido.Clave(), clave);
    }

    void load_data()
    {
        // An empty content means WriteAll is skipped, so the "no file" row runs with no config.ini
        // at all.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("usuario");
        QTest::newRow("no file") << QByteArray() << QString() << QString() << QString();
        QTest::newRow("no DB section") << QByteArray("[Bases]\r\nMultiBase=1\r\n") << QString() << QString() << QString();
        QTest::newRow("only Base") << QByteArray("[DB]\r\nBase=Ventas\r\n") << QString() << QStringLiteral("Ventas") << QString();
        // This file is written by hand. It has LF line ends, a comment line, a lower-case section,
        // a key of mixed case with blanks around it, a quoted value and a ';' inside a value. The
        // expected results show that names match without case, blanks are trimmed, the quotes are
        // dropped and "op;1" is kept whole.
        QTest::newRow("written by hand on Linux")
            << QByteArray("; config\n[db]\n  servidor = host,1433 \nBASE=\"Compras\"\nUsuario=op;1\n")
            << QStringLiteral("host,1433") << QStringLiteral("Compras") << QStringLiteral("op;1");
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, servidor);
        QFETCH(QString, base);
        QFETCH(QString, usuario);
        if (!content.isEmpty())
            WriteAll(FIni, content);
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        // Descripcion is set first to show that loading overwrites it with Base, even when Base is
        // empty.
        datos.SetDescripcion(QStringLiteral("antes"));
        datos.CargarConfig();
        QCOMPARE(datos.Servidor(), servidor);
        QCOMPARE(datos.Base(), base);
        QCOMPARE(datos.Usuario(), usuario);
        QCOMPARE(datos.Descripcion(), base);
        QCOMPARE(datos.Clave(), QString()); // Decrypt of the empty text
        // Loading never creates the file.
        QCOMPARE(QFile::exists(FIni), !content.isEmpty());
    }

    // Saving into an existing file updates DB in place and keeps the rest.
    void saveIntoExistingFile()
    {
        // Section DB holds only Servidor here, between another section with a comment and a blank
        // line followed by [Login].
        WriteAll(FIni, "[Bases]\r\nMultiBase=1\r\n; comentario\r\n[DB]\r\nServidor=viejo\r\n\r\n[Login]\r\nUsuario=x\r\n");
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        datos.SetServidor(QStringLiteral("nuevo"));
        datos.SetBase(QStringLiteral("B"));
        datos.SetUsuario(QStringLiteral("U"));
        datos.GuardarConfig();
        // Servidor is updated where it stood, and the missing Clave, Base and Usuario are appended
        // after it in save order. The blank line, the comment and the other sections come through
        // unchanged.
        QCOMPARE(ReadAll(FIni), QByteArray("[Bases]\r\nMultiBase=1\r\n; comentario\r\n[DB]\r\nServidor=nuevo\r\n"
                                           "Clave=\r\nBase=B\r\nUsuario=U\r\n\r\n[Login]\r\nUsuario=x\r\n"));
    }

    // No deciphered password is kept: every read goes to the library again.
    void everyReadDeciphersAgain()
    {
        // No owner is needed here, because SetClave and Clave only use the crypt library, not the
        // file.
        TXeltaDatosBase datos(nullptr);
        datos.SetClave(QStringLiteral("secreta"));
        QCOMPARE(datos.Clave(), QStringLiteral("secreta"));
        // While otherKey is alive, reading Clave fails. This shows the value is deciphered afresh
        // on each call rather than cached.
        KeyFileScope otherKey(FSettings->FilePath(QStringLiteral("otra.key")));
        QVERIFY_THROWS_EXCEPTION(ECryptError, datos.Clave());
    }

    // The library fails inside SetClave("dos"), and the earlier stored form of "uno" must survive.
    // Once badKey's scope ends, "uno" deciphers again.
    void failedSetClaveKeepsStoredForm()
    {
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        datos.SetClave(QStringLiteral("uno"));
        {
            KeyFileScope badKey(FBadKey);
            QVERIFY_THROWS_EXCEPTION(ECryptError, datos.SetClave(QStringLiteral("dos")));
        }
        QCOMPARE(datos.Clave(), QStringLiteral("uno"));
    }

    // Without hashing the text passes through and the library is not called.
    void withoutHashNoLibrary()
    {
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase datos(&config);
        datos.SetUsarHASH(false);
        // The refusing key is in force through SetClave and Clave, so a call into the library
        // would throw. The test passes only if neither method calls it.
        KeyFileScope badKey(FBadKey);
        datos.SetClave(QStringLiteral("plano=1"));
        QCOMPARE(datos.Clave(), QStringLiteral("plano=1"));
        datos.GuardarConfig();
        // The plain password is written as-is, including its '='.
        QVERIFY(ReadAll(FIni).contains("\r\nClave=plano=1\r\n"));
    }

    void asignar()
    {
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase origen(&config);
        origen.SetServidor(QStringLiteral("S"));
        origen.SetBase(QStringLiteral("B"));
        origen.SetUsuario(QStringLiteral("U"));
        origen.SetDescripcion(QStringLiteral("Empresa"));
        origen.SetClave(QStringLiteral("compartida"));

        // The target has no owner. Asignar copies data only, so the target keeps nullptr as its
        // Owner.
        TXeltaDatosBase destino(nullptr);
        destino.Asignar(origen);
        QCOMPARE(destino.Servidor(), QStringLiteral("S"));
        QCOMPARE(destino.Base(), QStringLiteral("B"));
        QCOMPARE(destino.Usuario(), QStringLiteral("U"));
        QCOMPARE(destino.Descripcion(), QStringLiteral("Empresa"));
        QCOMPARE(destino.Clave(), QStringLiteral("compartida"));
        // Asignar leaves the source's password readable, so the source's stored form is untouched.
        QCOMPARE(origen.Clave(), QStringLiteral("compartida"));
        QCOMPARE(destino.Owner(), nullptr);

        // Through the base class: no Descripcion.
        TXeltaDatosBase otro(&config);
        // The cast selects TXeltaDatosBaseCustom::Asignar. That version copies the password but
        // not Descripcion, which the derived record's Asignar does copy.
        static_cast<TXeltaDatosBaseCustom &>(otro).Asignar(origen);
        QCOMPARE(otro.Descripcion(), QString());
        QCOMPARE(otro.Clave(), QStringLiteral("compartida"));
    }

    // The password is deciphered by the source's rule and enciphered by the target's.
    void asignarAcrossRules()
    {
        TXeltaDatosBaseCustom plano;
        plano.SetUsarHASH(false);
        plano.SetClave(QStringLiteral("sin cifrar"));
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase cifrado(&config);
        cifrado.Asignar(plano);
        // UsarHASH is not copied: each record keeps its own rule.
        QVERIFY(cifrado.UsarHASH());
        QCOMPARE(cifrado.Clave(), QStringLiteral("sin cifrar"));
        cifrado.GuardarConfig();
        // The saved file lacks the plain text, so the password copied from the unhashed record was
        // enciphered under the target's rule.
        QVERIFY(!ReadAll(FIni).contains("sin cifrar"));

        TXeltaDatosBaseCustom copia;
        copia.SetUsarHASH(false);
        copia.Asignar(cifrado);
        QVERIFY(!copia.UsarHASH());
        QCOMPARE(copia.Clave(), QStringLiteral("sin cifrar"));
    }

    // A stored password the library cannot read stops Asignar at the password.
    void asignarFromDamagedPassword()
    {
        // "no-cifrada" was never produced by the library, so deciphering it fails.
        WriteAll(FIni, "[DB]\r\nClave=no-cifrada\r\nServidor=S2\r\nBase=B2\r\nUsuario=U2\r\n");
        TXeltaConfigBase config(FIni);
        TXeltaDatosBase origen(&config);
        origen.CargarConfig();
        TXeltaDatosBase destino(nullptr);
        destino.SetClave(QStringLiteral("previa"));
        // Asignar throws at the password, after Servidor has already been copied (S2). The
        // target's earlier password "previa" stays in place.
        QVERIFY_THROWS_EXCEPTION(ECryptError, destino.Asignar(origen));
        QCOMPARE(destino.Servidor(), QStringLiteral("S2"));
        QCOMPARE(destino.Clave(), QStringLiteral("previa"));
    }

    void saveToUnwritablePlace()
    {
        // A regular file stands where the folder should be.
        const QString blocker = FSettings->FilePath(QStringLiteral("archivo"));
        // A regular file named "archivo" makes blocker/config.ini a path whose folder cannot
        // exist.
        WriteAll(blocker, "x");
        const QString path = blocker + QStringLiteral("/config.ini");
        TXeltaConfigBase config(path);
        TXeltaDatosBase datos(&config);
        datos.SetServidor(QStringLiteral("S"));
        try {
            datos.GuardarConfig();
            QFAIL("no error raised");
        } catch (const EIniFileException &e) {
            // The failure surfaces as EIniFileException, whose message names the full target path.
            QCOMPARE(e.Message(), QStringLiteral("Unable to write to %1").arg(path));
        }
        // The failed save leaves the blocking file's content unchanged.
        QCOMPARE(ReadAll(blocker), QByteArray("x"));
    }

    // Loading and saving need the owner's file, so both throw on a record built with nullptr.
    void recordWithoutOwner()
    {
        TXeltaDatosBase datos(nullptr);
        QVERIFY_THROWS_EXCEPTION(Exception, datos.CargarConfig());
        QVERIFY_THROWS_EXCEPTION(Exception, datos.GuardarConfig());
    }
};

QTEST_GUILESS_MAIN(TestDatosBase)
#include "tst_datosbase.moc"
