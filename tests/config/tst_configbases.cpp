// The multi-database list on real files: section Bases of config.ini,
// bases.ini loaded into and written from a memory table (passwords through
// the crypt library, logos as bytes), Windows-written files, the paths of
// the list file, and texts that do not fit the table.
#include "TestSupport.h"
#include "config/Xelta.Config.Base.h"
#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::S;

// An unopenable or missing file yields an empty array, so comparing against expected bytes fails
// on content instead of stopping the test.
QByteArray ReadAll(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; any previous content is truncated
// first.
bool WriteAll(const QString &APath, const QByteArray &AData)
{
    QFile f(APath);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size();
}

// One card of the list as the tests build and read it; the section name is the description.
struct TRow
{
    QString Descripcion, Servidor, Base, Usuario, Clave;
    // Defaults to empty so five-string brace lists build a row; AppendRow never sets it, while
    // Rows fills it from the table.
    QByteArray Logo = {};
};

// Walks from the first record to Eof, so it moves the table's cursor; checks of RecNo have to run
// before calling it.
QList<TRow> Rows(TFDMemTable &ATable)
{
    QList<TRow> rows;
    ATable.First();
    while (!ATable.Eof()) {
        // Member order follows TRow, so Logo is read as bytes and the rest as strings.
        rows.append({ATable.FieldByName(S("Descripcion"))->AsString(), ATable.FieldByName(S("Servidor"))->AsString(),
                     ATable.FieldByName(S("Base"))->AsString(), ATable.FieldByName(S("Usuario"))->AsString(),
                     ATable.FieldByName(S("Clave"))->AsString(), ATable.FieldByName(S("Logo"))->AsBytes()});
        ATable.Next();
    }
    return rows;
}

// The descriptions in table order, which is the order of sections in the file after a load.
QStringList Descripciones(TFDMemTable &ATable)
{
    QStringList result;
    for (const TRow &row : Rows(ATable))
        result << row.Descripcion;
    return result;
}

// Posts each row at once, so the table is back in browse state before the next append or a save.
void AppendRow(TFDMemTable &ATable, const TRow &ARow)
{
    ATable.Append();
    ATable.FieldByName(S("Descripcion"))->SetAsString(ARow.Descripcion);
    ATable.FieldByName(S("Servidor"))->SetAsString(ARow.Servidor);
    ATable.FieldByName(S("Base"))->SetAsString(ARow.Base);
    ATable.FieldByName(S("Usuario"))->SetAsString(ARow.Usuario);
    ATable.FieldByName(S("Clave"))->SetAsString(ARow.Clave);
    // Logo is left unset on purpose of the row's shape: only the five text fields are written.
    ATable.Post();
}

} // namespace

// init builds a fresh temporary settings folder, config, list object and open memory table for
// each test, and cleanup drops them, so no test sees another's files.
class TestConfigBases : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary folder holding config.ini, bases.ini and the logos; cleanup releases it
    // last.
    std::unique_ptr<TestSupport::TempSettingsDir> FSettings;
    std::unique_ptr<TXeltaConfigBase> FConfig;
    std::unique_ptr<TConfigBases> FBases;
    std::unique_ptr<TFDMemTable> FTable;
    QString FDir; // folder of bases.ini

    QString Ini() const { return FSettings->FilePath(S("config.ini")); }
    QString BasesIni() const { return FDir + S("/bases.ini"); }
    // Writes through this object land in config.ini, where TConfigBases reads section Bases.
    TIniFile &ConfigIni() { return *FConfig->INIConfig(); }

    // Sets the two keys a load consults: Multibase decides whether the list is read, BaseINI is
    // the folder of bases.ini.
    void UseList(bool AMultibase)
    {
        ConfigIni().WriteString(S("Bases"), S("Multibase"), AMultibase ? S("1") : S("0"));
        ConfigIni().WriteString(S("Bases"), S("BaseINI"), FDir);
    }
    // Lines are joined with CR LF and end with one, as the program writes them; the text goes out
    // as UTF-8, so the Windows-1252 test writes its own bytes instead.
    void WriteBases(const QStringList &ALines)
    {
        QVERIFY(WriteAll(BasesIni(), ALines.join(S("\r\n")).toUtf8() + "\r\n"));
    }

private slots:
    // The list folder lives inside the settings folder; DefinirCampos must define the fields
    // before Open.
    void init()
    {
        FSettings = std::make_unique<TestSupport::TempSettingsDir>();
        FDir = FSettings->FilePath(S("lista"));
        QVERIFY(QDir().mkpath(FDir));
        FConfig = std::make_unique<TXeltaConfigBase>(Ini());
        FBases = std::make_unique<TConfigBases>(FConfig.get());
        FTable = std::make_unique<TFDMemTable>();
        // The table gets the list's field layout from TConfigBases itself, so Rows and AppendRow
        // can rely on the field names.
        TConfigBases::DefinirCampos(FTable.get());
        FTable->Open();
    }
    // FBases goes first because it was given both the config and the table; the settings folder
    // goes last so no object outlives its files.
    void cleanup()
    {
        FBases.reset();
        FTable.reset();
        FConfig.reset();
        FSettings.reset();
    }

    // Any nonzero integer turns the list on, including a negative one and one written in $
    // hexadecimal; zero, text, empty and a missing key turn it off.
    void multiBaseReadRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << S("1") << true;
        QTest::newRow("-1") << S("-1") << true;
        QTest::newRow("hexadecimal $10") << S("$10") << true;
        QTest::newRow("0") << S("0") << false;
        QTest::newRow("no number") << S("Si") << false;
        QTest::newRow("empty") << S("") << false;
        // A null string marks the row where the key is never written, distinct from the empty
        // value above.
        QTest::newRow("absent") << QString() << false;
    }
    void multiBaseReadRule()
    {
        QFETCH(QString, stored);
        // Skipping the write keeps the key absent instead of storing an empty value.
        if (!stored.isNull())
            ConfigIni().WriteString(S("Bases"), S("Multibase"), stored);
        QTEST(FBases->MultiBase(), "expected");
    }

    // The file holds the keys in first-write order; turning Multibase off afterwards rewrites its
    // value in place, still as the first key.
    void propertiesWriteSectionBases()
    {
        FBases->SetMultiBase(true);
        FBases->SetRutaBases(S("/srv/corvana"));
        FBases->SetBaseActual(S("Matriz"));
        FBases->SetMultiBase(false);
        // The whole file is compared byte for byte, CR LF line ends included, so any extra key or
        // blank line fails.
        QCOMPARE(ReadAll(Ini()), QByteArray("[Bases]\r\nMultibase=0\r\nBaseINI=/srv/corvana\r\nActual=Matriz\r\n"));
        QCOMPARE(FBases->RutaBases(), S("/srv/corvana"));
        QCOMPARE(FBases->BaseActual(), S("Matriz"));
        QVERIFY(!FBases->MultiBase());
    }

    void loadEditSaveLoadKeepsPasswords()
    {
        UseList(true);
        // Passwords with separators, quotes, non-ASCII letters and an empty one, to show each
        // survives the cipher and the INI quoting.
        const QList<TRow> original{{S("Matriz"), S("srv1\\SQLEXPRESS"), S("Corvana"), S("sa"), S("Clave;con=signos\"'")},
                                   {S("Sucursal Año"), S("10.0.0.5,1433"), S("Sucursal"), S("admin"), S("ñandú€")},
                                   {S("Sin clave"), S("srv3"), S("Pruebas"), S("lector"), QString()}};
        FBases->SetDataSet(FTable.get()); // no bases.ini yet: empty
        for (const TRow &row : original)
            AppendRow(*FTable, row);
        FBases->GuardarINI();

        // Stored enciphered, never in clear.
        const QByteArray file = ReadAll(BasesIni());
        QVERIFY(!file.contains("Clave;con"));
        // Checked on the decoded text, so the non-ASCII password cannot hide behind its byte form.
        QVERIFY(!QString::fromUtf8(file).contains(S("ñandú€")));

        // Reloads the table from bases.ini, replacing the rows appended above.
        FBases->Actualizar();
        QList<TRow> loaded = Rows(*FTable);
        QCOMPARE(loaded.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(loaded.at(i).Descripcion, original.at(i).Descripcion);
            QCOMPARE(loaded.at(i).Servidor, original.at(i).Servidor);
            // Base and Usuario are not compared here; the description, server and password are the
            // round trip under test.
            QCOMPARE(loaded.at(i).Clave, original.at(i).Clave);
        }

        // Edit one password, save, load again: every password is kept.
        QVERIFY(FTable->Locate(S("Descripcion"), S("Sin clave")));
        // Only the empty password changes, so the save must keep the other two intact.
        FTable->Edit();
        FTable->FieldByName(S("Clave"))->SetAsString(S("nueva"));
        FTable->Post();
        FBases->GuardarINI();
        FBases->Actualizar();
        // A reload leaves the first record current, not the edited one.
        QCOMPARE(FTable->RecNo(), 1);
        loaded = Rows(*FTable);
        QCOMPARE(loaded.at(0).Clave, original.at(0).Clave);
        QCOMPARE(loaded.at(1).Clave, original.at(1).Clave);
        QCOMPARE(loaded.at(2).Clave, S("nueva"));
    }

    // No load happens with Multibase off, so the file's sections are not known as loaded and Vieja
    // is kept.
    void savedKeysInOrderAndDeletedSectionsStay()
    {
        UseList(false); // GuardarINI does not consult Multibase
        // Matriz already holds a Logo key that no card writes; Vieja has no card at all.
        WriteBases({S("[Vieja]"), S("Servidor=x"), S("Logo=/img/vieja.png"), S("[Matriz]"), S("Logo=/img/m.png")});
        FBases->SetDataSet(FTable.get());
        AppendRow(*FTable, {S("Matriz"), S("s1"), S("b1"), S("u1"), S("c1")});
        AppendRow(*FTable, {S("Nueva"), S("s2"), S("b2"), S("u2"), S("c2")});
        FBases->GuardarINI();

        const TIniFile bases(BasesIni());
        // Existing sections keep their place and the new card is appended after them.
        QCOMPARE(bases.ReadSections(), (QStringList{S("Vieja"), S("Matriz"), S("Nueva")}));
        QCOMPARE(bases.ReadSection(S("Vieja")), (QStringList{S("Servidor"), S("Logo")}));
        // Keys added to an existing section follow its own keys, in the order Servidor, Base,
        // Usuario, Clave; the description is the section name, never a key.
        QCOMPARE(bases.ReadSection(S("Matriz")), (QStringList{S("Logo"), S("Servidor"), S("Base"), S("Usuario"), S("Clave")}));
        QCOMPARE(bases.ReadSection(S("Nueva")), (QStringList{S("Servidor"), S("Base"), S("Usuario"), S("Clave")}));
        QCOMPARE(bases.ReadString(S("Matriz"), S("Logo"), QString()), S("/img/m.png"));
        // The file holds the cipher text; only Decrypt gives the typed password back.
        QCOMPARE(TXeltaCrypt::Decrypt(bases.ReadString(S("Nueva"), S("Clave"), QString())), S("c2"));
        // A save leaves the first record current.
        QCOMPARE(FTable->RecNo(), 1);
    }

    // A save writes only the cards that differ from their sections: a list
    // saved as it was loaded takes no lock and replaces nothing, and a
    // password that deciphers to the card's keeps its cipher text. The
    // answer names the sections that changed.
    void saveWritesOnlyWhatDiffers()
    {
        UseList(true);
        // Each cipher text is made once so the test can tell later whether a save kept it or wrote
        // a new one.
        const QString matriz = TXeltaCrypt::Encrypt(S("c1"));
        const QString norte = TXeltaCrypt::Encrypt(S("c2"));
        // Norte's server is written with spaces and quotes; the load reads it as s2, so the card
        // still counts as unchanged.
        WriteBases({S("[Matriz]"), S("Servidor=s1"), S("Base=b1"), S("Usuario=u1"), S("Clave=") + matriz, S("[Norte]"),
                    S("Servidor = \"s2\""), S("Base=b2"), S("Usuario=u2"), S("Clave=") + norte});
        // The loaded bytes, to prove later that reporting and an unchanged save leave the file as
        // it was.
        const QByteArray cargado = ReadAll(BasesIni());
        FBases->SetDataSet(FTable.get());
        // CambiosINIEn names the sections a save would write, without writing.
        QCOMPARE(FBases->CambiosINIEn(FDir), QStringList());
        QCOMPARE(FBases->GuardarINIEn(FDir), QStringList());
        QCOMPARE(ReadAll(BasesIni()), cargado);
        QVERIFY(!QFile::exists(BasesIni() + S(".lock")));

        QVERIFY(FTable->Locate(S("Descripcion"), S("Norte")));
        FTable->Edit();
        FTable->FieldByName(S("Usuario"))->SetAsString(S("otro"));
        FTable->Post();
        // The card differs now, yet reporting it writes nothing: the file is still the loaded
        // bytes.
        QCOMPARE(FBases->CambiosINIEn(FDir), QStringList{S("Norte")});
        QCOMPARE(ReadAll(BasesIni()), cargado);
        QCOMPARE(FBases->GuardarINIEn(FDir), QStringList{S("Norte")});
        const TIniFile bases(BasesIni());
        QCOMPARE(bases.ReadString(S("Norte"), S("Usuario"), QString()), S("otro"));
        // Norte's password was not touched, so its stored cipher text stays; Matriz is not written
        // at all.
        QCOMPARE(bases.ReadString(S("Norte"), S("Clave"), QString()), norte);
        QCOMPARE(bases.ReadString(S("Matriz"), S("Clave"), QString()), matriz);

        QVERIFY(FTable->Locate(S("Descripcion"), S("Matriz")));
        FTable->Edit();
        FTable->FieldByName(S("Descripcion"))->SetAsString(S("Central"));
        FTable->FieldByName(S("Clave"))->SetAsString(S("c3"));
        FTable->Post();
        // A rename with a new password names the old section first and then the new one.
        QCOMPARE(FBases->GuardarINIEn(FDir), (QStringList{S("Matriz"), S("Central")}));
        QCOMPARE(TXeltaCrypt::Decrypt(bases.ReadString(S("Central"), S("Clave"), QString())), S("c3"));
        QVERIFY(FTable->Locate(S("Descripcion"), S("Norte")));
        FTable->Delete();
        // Deleting a card names its section in the answer and removes it from the file.
        QCOMPARE(FBases->GuardarINIEn(FDir), QStringList{S("Norte")});
        QCOMPARE(bases.ReadSections(), QStringList{S("Central")});
    }

    // A save from an empty table leaves no section; ReadSections gives an empty list whether or
    // not the file exists.
    void emptyListWritesNoSection()
    {
        UseList(false);
        FBases->SetDataSet(FTable.get());
        FBases->GuardarINI();
        QCOMPARE(TIniFile(BasesIni()).ReadSections(), QStringList());
    }

    // Without a folder the list is refused, never written at the root.
    void listWithoutAFolderRefused()
    {
        // Neither Multibase nor BaseINI is set, so the folder of the list is empty.
        FBases->SetDataSet(FTable.get());
        AppendRow(*FTable, {S("Matriz"), S("s1"), S("b1"), S("u1"), S("c1")});
        QVERIFY_THROWS_EXCEPTION(EArgumentException, FBases->GuardarINI());
    }

    // The text is built in Unicode and encoded to Windows-1252, so accented letters are single
    // bytes that are not valid UTF-8; a comment line and a blank line sit between the sections.
    void windowsWrittenFileLoads()
    {
        UseList(true);
        const QString descripcion = S("Almacén Querétaro");
        const QString text = S("; lista de bases\r\n[") + descripcion
            + S("]\r\nServidor=SRV-CAFÉ\\SQL2019\r\nBase=Compañía\r\nUsuario=Núñez\r\nClave=")
            + TXeltaCrypt::Encrypt(S("contraseña")) + S("\r\n\r\n[Otra]\r\nServidor=b\r\n");
        const QByteArray bytes = Windows1252::Encode(text);
        QVERIFY(WriteAll(BasesIni(), bytes));

        FBases->SetDataSet(FTable.get());
        const QList<TRow> rows = Rows(*FTable);
        QCOMPARE(rows.size(), 2);
        // Decoded as Windows-1252, the accented description comes back whole.
        QCOMPARE(rows.at(0).Descripcion, descripcion);
        QCOMPARE(rows.at(0).Servidor, S("SRV-CAFÉ\\SQL2019"));
        QCOMPARE(rows.at(0).Base, S("Compañía"));
        QCOMPARE(rows.at(0).Usuario, S("Núñez"));
        // The password is deciphered on load, non-ASCII letters included.
        QCOMPARE(rows.at(0).Clave, S("contraseña"));
        QCOMPARE(rows.at(1).Descripcion, S("Otra"));

        // Saving keeps the file Windows-1252 with CR LF.
        FBases->GuardarINI();
        const QByteArray saved = ReadAll(BasesIni());
        QVERIFY(saved.contains(Windows1252::Encode(S("[Almacén Querétaro]\r\nServidor=SRV-CAFÉ"))));
        // In UTF-8 every accented letter used here would start with byte 0xC3, so its absence
        // shows no UTF-8 slipped into the save.
        QVERIFY(!saved.contains("\xC3"));
    }

    // Each value the read rule takes as off.
    void multiBaseOffLeavesTable_data()
    {
        QTest::addColumn<QString>("multibase");
        QTest::newRow("absent") << QString();
        QTest::newRow("0") << S("0");
        QTest::newRow("no number") << S("si");
    }
    void multiBaseOffLeavesTable()
    {
        QFETCH(QString, multibase);
        // The file holds a card, so an empty table after SetDataSet shows the list was not read.
        WriteBases({S("[Matriz]"), S("Servidor=a")});
        ConfigIni().WriteString(S("Bases"), S("BaseINI"), FDir);
        if (!multibase.isNull())
            ConfigIni().WriteString(S("Bases"), S("Multibase"), multibase);
        // Present before SetDataSet, to show that call empties the table.
        AppendRow(*FTable, {S("Antes"), S("s"), S("b"), S("u"), S("c")});

        FBases->SetDataSet(FTable.get()); // closes and opens: empty
        // Record count stays zero even though bases.ini exists.
        QCOMPARE(FTable->RecordCount(), 0);
        AppendRow(*FTable, {S("Editada"), S("s"), S("b"), S("u"), S("c")});
        FBases->Actualizar(); // changes nothing
        // Only the row appended after SetDataSet remains.
        QCOMPARE(Descripciones(*FTable), QStringList{S("Editada")});
    }

    void withoutDataset()
    {
        UseList(true);
        // With the list on, SetDataSet(nullptr) must throw the base Exception itself, which the
        // class name check tells apart from a subclass.
        try {
            FBases->SetDataSet(nullptr);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), S("Exception"));
            QCOMPARE(e.Message(), S("Asigne primero el dataset"));
        }
        UseList(false);
        FBases->SetDataSet(nullptr); // Actualizar does nothing with Multibase off
        // A save still needs the dataset and refuses before creating bases.ini.
        QVERIFY_THROWS_EXCEPTION(Exception, FBases->GuardarINI());
        QVERIFY(!QFile::exists(BasesIni()));
    }

    // ArchivoBases joins folder and name with a slash as they stand, doubling a trailing separator
    // and giving /bases.ini for an empty folder; ArchivoCargarDatos drops the doubled slash and
    // gives the bare name for an empty folder.
    void listFilePaths_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("cargarDatos");
        QTest::newRow("folder") << S("/srv/bases") << S("/srv/bases/bases.ini") << S("/srv/bases/bases.ini");
        QTest::newRow("trailing separator") << S("/srv/bases/") << S("/srv/bases//bases.ini") << S("/srv/bases/bases.ini");
        QTest::newRow("empty: the root / bare name") << S("") << S("/bases.ini") << S("bases.ini");
    }
    void listFilePaths()
    {
        QFETCH(QString, ruta);
        FBases->SetRutaBases(ruta);
        QTEST(FBases->ArchivoBases(), "archivo");
        QTEST(FBases->ArchivoCargarDatos(), "cargarDatos");
    }

    // BaseINI ends in a separator, yet the load still finds the list.
    void trailingSeparatorLoads()
    {
        ConfigIni().WriteString(S("Bases"), S("Multibase"), S("1"));
        ConfigIni().WriteString(S("Bases"), S("BaseINI"), FDir + S("/"));
        WriteBases({S("[Matriz]"), S("Servidor=a")});
        FBases->SetDataSet(FTable.get());
        QCOMPARE(Descripciones(*FTable), QStringList{S("Matriz")});
    }

    // No bases.ini was written, so the load finds no file.
    void missingListLoadsEmpty()
    {
        UseList(true);
        FBases->SetDataSet(FTable.get());
        // The appended row must go: a reload empties the table even when the file is missing.
        AppendRow(*FTable, {S("Antes"), S("s"), S("b"), S("u"), S("c")});
        FBases->Actualizar();
        QCOMPARE(FTable->RecordCount(), 0);
    }

    void logos()
    {
        UseList(true);
        const QByteArray defaultLogo("\xFF\xD8 logo por omision", 20);
        const QByteArray ownLogo("\x89PNG propio", 11);
        // Logo.jpg in the settings folder is the logo of cards with no Logo key.
        QVERIFY(WriteAll(FSettings->FilePath(S("Logo.jpg")), defaultLogo));
        QVERIFY(WriteAll(FDir + S("/propio.png"), ownLogo));
        // Sin logo 2 has no keys at all and still loads as a card; Vacio has the key with an empty
        // value.
        WriteBases({S("[Sin logo 1]"), S("Servidor=a"), S("[Sin logo 2]"), S("[Propio]"), S("Logo=") + FDir + S("/propio.png"),
                    S("[Falta]"), S("Logo=") + FDir + S("/no-existe.png"), S("[Vacio]"), S("Logo=")});
        FBases->SetDataSet(FTable.get());
        const QList<TRow> rows = Rows(*FTable);
        QCOMPARE(rows.size(), 5);
        // Both cards without a Logo key get the default file's bytes.
        QCOMPARE(rows.at(0).Logo, defaultLogo);
        QCOMPARE(rows.at(1).Logo, defaultLogo);
        QCOMPARE(rows.at(2).Logo, ownLogo);
        // A Logo path to a missing file loads no bytes, and so does an empty Logo value: neither
        // falls back to the default.
        QVERIFY(rows.at(3).Logo.isEmpty());
        QVERIFY(rows.at(4).Logo.isEmpty());

        // With the default file gone, the next load gives empty bytes, so the default is read anew
        // at each load.
        QVERIFY(QFile::remove(FSettings->FilePath(S("Logo.jpg"))));
        FBases->Actualizar();
        QVERIFY(Rows(*FTable).at(0).Logo.isEmpty());
    }

    // Texts the table cannot hold stop the load with the section and the
    // field named, never the value; nothing is cut and earlier rows stay.
    void textsThatDoNotFit_data()
    {
        QTest::addColumn<QStringList>("section");
        QTest::addColumn<QString>("expectedSection");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("secret");
        // A description one character longer per row's name, used both as section and as expected
        // text in the message.
        const QString name26 = QString(26, QLatin1Char('N'));
        QTest::newRow("name of 26 characters") << QStringList{S("[") + name26 + S("]"), S("Servidor=s")} << name26
                                               << S("Descripcion") << QString();
        QTest::newRow("server of 256 characters")
            << QStringList{S("[Larga]"), S("Servidor=") + QString(256, QLatin1Char('s'))} << S("Larga") << S("Servidor")
            << QString();
        QTest::newRow("database outside Windows-1252") << QStringList{S("[Griega]"), S("Base=Ωmega")} << S("Griega")
                                                       << S("Base") << QString();
        // For password rows the secret is given in clear; the test enciphers it, so the cipher
        // text itself is short enough and only the deciphered value breaks the limits.
        QTest::newRow("password of 256 characters") << QStringList{S("[Clave larga]"), S("Clave=@long")}
                                                     << S("Clave larga") << S("Clave") << QString(256, QLatin1Char('k'));
        QTest::newRow("password outside Windows-1252") << QStringList{S("[Clave rara]"), S("Clave=@rare")}
                                                        << S("Clave rara") << S("Clave") << S("clave✓secreta");
    }
    void textsThatDoNotFit()
    {
        QFETCH(QStringList, section);
        QFETCH(QString, expectedSection);
        QFETCH(QString, field);
        QFETCH(QString, secret);
        UseList(true);
        // Lines starting with Clave=@ are rewritten with the cipher text of the row's secret.
        for (QString &line : section)
            if (line.startsWith(S("Clave=@")))
                line = S("Clave=") + TXeltaCrypt::Encrypt(secret);
        // The card at fault sits between two good cards and one more after it, to show where the
        // load stops.
        WriteBases(QStringList{S("[Primera]"), S("Servidor=uno"), S("[Segunda]"), S("Servidor=dos")} + section
                   + QStringList{S("[Despues]"), S("Servidor=tres")});
        try {
            FBases->SetDataSet(FTable.get());
            QFAIL("no error");
        } catch (const Exception &e) {
            // The message quotes the section, names the field and the file, so the card can be
            // found without showing its value.
            QVERIFY2(e.Message().contains(S("\"") + expectedSection + S("\"")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(field), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(BasesIni()), qPrintable(e.Message()));
            // Only password rows carry a secret; its first eight characters must not appear in the
            // message.
            if (!secret.isEmpty())
                QVERIFY(!e.Message().contains(secret.left(8)));
        }
        // The failed load leaves the table in browse state, not half-edited.
        QCOMPARE(FTable->State(), TDataSetState::dsBrowse);
        // The cards read before the fault stay; neither the faulty card nor the one after it is
        // added.
        QCOMPARE(Descripciones(*FTable), (QStringList{S("Primera"), S("Segunda")}));
    }

    // A password that cannot be deciphered loads empty and is reported by
    // file, section and key, never by value; the other rows load whole. Left
    // empty it keeps its stored form; typed again it is replaced.
    void undecipherablePasswordLoadsEmpty()
    {
        UseList(true);
        // A stored value that Decrypt cannot read, so its card's password loads empty.
        const QString ajeno = S("XC1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        WriteBases({S("[Buena]"), S("Clave=") + TXeltaCrypt::Encrypt(S("x")), S("[Mala]"), S("Servidor=s2"),
                    S("Clave=") + ajeno, S("[Despues]"), S("Clave=") + TXeltaCrypt::Encrypt(S("y"))});
        FBases->SetDataSet(FTable.get());
        QList<TRow> rows = Rows(*FTable);
        QCOMPARE(Descripciones(*FTable), (QStringList{S("Buena"), S("Mala"), S("Despues")}));
        QCOMPARE(rows.at(0).Clave, S("x"));
        QCOMPARE(rows.at(1).Clave, QString());
        QCOMPARE(rows.at(1).Servidor, S("s2"));
        QCOMPARE(rows.at(2).Clave, S("y"));
        // One message per unreadable password.
        QCOMPARE(FBases->ClavesIlegibles().size(), 1);
        const QString message = FBases->ClavesIlegibles().constFirst();
        QVERIFY2(message.startsWith(S("%1, sección [Mala], entrada Clave: no se pudo descifrar").arg(BasesIni())),
                 qPrintable(message));
        // A piece of the stored text must not appear in the message.
        QVERIFY(!message.contains(ajeno.mid(4, 12)));

        // The password was left empty, so the save writes the stored text back as it was, not an
        // empty value.
        FBases->GuardarINI();
        QCOMPARE(TIniFile(BasesIni()).ReadString(S("Mala"), S("Clave"), QString()), ajeno);
        QCOMPARE(TXeltaCrypt::Decrypt(TIniFile(BasesIni()).ReadString(S("Buena"), S("Clave"), QString())), S("x"));

        // Also when its section is written anew under other letter case.
        QVERIFY(FTable->Locate(S("Descripcion"), S("Mala")));
        FTable->Edit();
        FTable->FieldByName(S("Descripcion"))->SetAsString(S("MALA"));
        FTable->Post();
        FBases->GuardarINI();
        // The section is renamed in place under the new letter case, not moved.
        QCOMPARE(TIniFile(BasesIni()).ReadSections(), (QStringList{S("Buena"), S("MALA"), S("Despues")}));
        QCOMPARE(TIniFile(BasesIni()).ReadString(S("MALA"), S("Clave"), QString()), ajeno);

        QVERIFY(FTable->Locate(S("Descripcion"), S("MALA")));
        FTable->Edit();
        // Typing a password replaces the stored text with the cipher of the new one.
        FTable->FieldByName(S("Clave"))->SetAsString(S("nueva"));
        FTable->Post();
        FBases->GuardarINI();
        QCOMPARE(TXeltaCrypt::Decrypt(TIniFile(BasesIni()).ReadString(S("MALA"), S("Clave"), QString())), S("nueva"));
        // The list of unreadable passwords is rebuilt at each load, so it empties once all
        // decipher.
        FBases->Actualizar();
        QVERIFY(FBases->ClavesIlegibles().isEmpty());
    }

    // Each rule of a description, the card named by its number and
    // description; a refused list writes nothing at all.
    void descriptionRules_data()
    {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<int>("refused"); // card number; 0 when all are good
        QTest::addColumn<QString>("fault");
        // A leading bracket, a semicolon and an equals sign are accepted in a description; only
        // the rules below refuse one.
        QTest::newRow("good names") << QStringList{S("Matriz"), S("Sucursal Año"), S("[Norte"), S("a;b=c")} << 0 << QString();
        QTest::newRow("empty") << QStringList{S("Matriz"), S("")} << 2 << S("la descripción está vacía");
        QTest::newRow("trailing blank") << QStringList{S("Sur ")} << 1
                                        << S("la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("leading blank") << QStringList{S("Matriz"), S(" Sur")} << 2
                                       << S("la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("trailing tab") << QStringList{S("Sur\t")} << 1
                                      << S("la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("vertical tab") << QStringList{S("\vSur")} << 1
                                      << S("la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("closing bracket") << QStringList{S("Sur]2")} << 1 << S("la descripción no puede tener ']'");
        QTest::newRow("line break") << QStringList{S("Sur\nServidor=x")} << 1
                                    << S("la descripción no puede tener saltos de línea");
        // Duplicates are found ignoring letter case, and the message names the earlier card by its
        // number.
        QTest::newRow("same ignoring case") << QStringList{S("Norte"), S("Matriz"), S("NORTE")} << 3
                                            << S("la base 1 (\"Norte\") ya tiene esa descripción");
    }
    void descriptionRules()
    {
        QFETCH(QStringList, cards);
        QFETCH(int, refused);
        QFETCH(QString, fault);
        UseList(true);
        // A loaded list with one card, so the Vieja section is known as loaded.
        WriteBases({S("[Vieja]"), S("Servidor=v")});
        FBases->SetDataSet(FTable.get());
        FTable->First();
        // Deleting it starts from an empty table while a save still removes the Vieja section.
        FTable->Delete();
        for (const QString &card : cards)
            AppendRow(*FTable, {card, S("s"), S("b"), S("u"), S("c")});
        // The file before the save, to compare after a refusal.
        const QByteArray before = ReadAll(BasesIni());
        if (refused == 0) {
            FBases->GuardarINI();
            // Good names are written in table order and Vieja is gone.
            QCOMPARE(TIniFile(BasesIni()).ReadSections(), cards);
            return;
        }
        try {
            FBases->GuardarINI();
            QFAIL("saved");
        } catch (const EDescripcionBase &e) {
            // Card numbers count from one in table order.
            const QString expected = S("La base %1 (\"%2\"): %3").arg(refused).arg(cards.at(refused - 1), fault);
            QVERIFY2(e.Message().startsWith(expected), qPrintable(e.Message()));
        }
        // A refused save leaves the file byte for byte as it was.
        QCOMPARE(ReadAll(BasesIni()), before);
    }

    // Sections of cards deleted or renamed since the load go; a name the
    // file held twice is written once; comments and untouched keys stay.
    void guardarRemovesDeletedAndRenamedSections()
    {
        UseList(true);
        // Sur appears twice, so it loads as two cards; a comment line precedes the first section.
        WriteBases({S("; lista de bases"), S("[Matriz]"), S("Servidor=m"), S("[Norte]"), S("Servidor=n"),
                    S("Logo=/img/n.png"), S("[Sur]"), S("Servidor=s"), S("[Oeste]"), S("Servidor=o"),
                    S("Logo=/img/o.png"), S("[Sur]"), S("Servidor=s-copia")});
        FBases->SetDataSet(FTable.get());
        // Both Sur sections load as cards, in file order.
        QCOMPARE(Descripciones(*FTable), (QStringList{S("Matriz"), S("Norte"), S("Sur"), S("Oeste"), S("Sur")}));
        const auto edit = [&](const QString &AFrom, const QString &ATo) {
            QVERIFY(FTable->Locate(S("Descripcion"), AFrom));
            FTable->Edit();
            FTable->FieldByName(S("Descripcion"))->SetAsString(ATo);
            FTable->Post();
        };
        edit(S("Matriz"), S("Central"));
        edit(S("Norte"), S("NORTE")); // only the letter case
        FTable->Last();
        FTable->Delete(); // the second Sur
        QVERIFY(FTable->Locate(S("Descripcion"), S("Oeste")));
        FTable->Edit();
        // Changing Oeste's server rewrites that section while its Logo key stays.
        FTable->FieldByName(S("Servidor"))->SetAsString(S("o2"));
        FTable->Post();
        FBases->GuardarINI();

        // A renamed card keeps its section, so its other keys too; the name
        // the file held twice is written anew as one section. Renamed
        // sections stay where they were.
        const TIniFile bases(BasesIni());
        // Sur, held twice, is written as one section after the others.
        QCOMPARE(bases.ReadSections(), (QStringList{S("Central"), S("NORTE"), S("Oeste"), S("Sur")}));
        QCOMPARE(bases.ReadString(S("Oeste"), S("Servidor"), QString()), S("o2"));
        QCOMPARE(bases.ReadString(S("Oeste"), S("Logo"), QString()), S("/img/o.png"));
        QCOMPARE(bases.ReadString(S("NORTE"), S("Logo"), QString()), S("/img/n.png"));
        // Central keeps the server Matriz had.
        QCOMPARE(bases.ReadString(S("Central"), S("Servidor"), QString()), S("m"));
        // The value of the first Sur survives; the copy's value is dropped.
        QCOMPARE(bases.ReadString(S("Sur"), S("Servidor"), QString()), S("s"));
        // The comment line before the first section is kept.
        QVERIFY(ReadAll(BasesIni()).startsWith("; lista de bases\r\n"));
        FBases->Actualizar();
        QCOMPARE(Descripciones(*FTable), (QStringList{S("Central"), S("NORTE"), S("Oeste"), S("Sur")}));

        // Saved again from the list just written: nothing more goes.
        QVERIFY(FTable->Locate(S("Descripcion"), S("Oeste")));
        // After the reload the loaded sections are those just written, so deleting Oeste removes
        // only that section.
        FTable->Delete();
        FBases->GuardarINI();
        QCOMPARE(TIniFile(BasesIni()).ReadSections(), (QStringList{S("Central"), S("NORTE"), S("Sur")}));
    }

    // A list file changed by someone else since the load is never
    // overwritten: the save says so and writes nothing; a new load saves.
    void guardarRefusesAfterAChangeOnDisk()
    {
        UseList(true);
        WriteBases({S("[Matriz]"), S("Servidor=m"), S("[Norte]"), S("Servidor=n")});
        FBases->SetDataSet(FTable.get());
        // A separate INI object adds a section after the load, as another administrator would.
        TIniFile(BasesIni()).WriteString(S("Otra"), S("Servidor"), S("de otro administrador"));
        const QByteArray changed = ReadAll(BasesIni());
        // Deleting Norte gives the save something to write.
        FTable->Last();
        FTable->Delete();
        try {
            FBases->GuardarINI();
            QFAIL("saved");
        } catch (const EBasesCambiadas &e) {
            QVERIFY2(e.Message().startsWith(S("%1 cambió desde que se cargó la lista").arg(BasesIni())),
                     qPrintable(e.Message()));
        }
        // The refusal writes nothing: the other writer's section stays.
        QCOMPARE(ReadAll(BasesIni()), changed);

        // Reloading picks up Otra, and a save from this load is accepted again.
        FBases->Actualizar();
        QCOMPARE(Descripciones(*FTable), (QStringList{S("Matriz"), S("Norte"), S("Otra")}));
        FTable->First();
        FTable->Delete();
        FBases->GuardarINI();
        QCOMPARE(TIniFile(BasesIni()).ReadSections(), (QStringList{S("Norte"), S("Otra")}));
    }

    void cargarDatos()
    {
        // CargarDatos reads the file at this path directly; Multibase is never set.
        FBases->SetRutaBases(FDir);
        WriteBases({S("[Matriz]"), S("Servidor=srv\\SQL"), S("Base=Corvana"), S("Usuario=sa"),
                    S("Clave=") + TXeltaCrypt::Encrypt(S("s3creto"))});
        TXeltaDatosBase datos(FConfig.get());
        // Set beforehand so the test can see CargarDatos leaves the description alone.
        datos.SetDescripcion(S("sin tocar"));
        // The section is found ignoring letter case.
        FBases->CargarDatos(S("matriz"), &datos);
        QCOMPARE(datos.Servidor(), S("srv\\SQL"));
        QCOMPARE(datos.Base(), S("Corvana"));
        QCOMPARE(datos.Usuario(), S("sa"));
        // The password comes back deciphered.
        QCOMPARE(datos.Clave(), S("s3creto"));
        QCOMPARE(datos.Descripcion(), S("sin tocar"));

        // An unknown section clears the earlier values instead of keeping them.
        FBases->CargarDatos(S("No existe"), &datos);
        QCOMPARE(datos.Servidor(), QString());
        QCOMPARE(datos.Clave(), QString());

        // A NUL inside the folder makes the path invalid.
        FBases->SetRutaBases(FDir + QChar(0) + S("x"));
        try {
            FBases->CargarDatos(S("Matriz"), &datos);
            QFAIL("no error");
        } catch (const EArgumentException &e) {
            QCOMPARE(e.Message(), S("Invalid characters in path"));
        }
    }

    // The list loaded again and again while a helper exchanges bases.ini
    // with a FIFO in a loop: its fingerprint (taken at every load) and its
    // read open the file once, without waiting, and never block. A load
    // that blocks is let go by a watchdog (which opens the FIFO for writing)
    // and counted. Bounded by time and by count.
    void listSwappedForAFifoNeverBlocks()
    {
        UseList(true);
        WriteBases({S("[Matriz]"), S("Servidor=srv1"), S("[Norte]"), S("Servidor=srv2")});
        FBases->SetDataSet(FTable.get());
        QCOMPARE(FTable->rowCount(), 2);
        // Bytes in the local file encoding, as the POSIX calls take them.
        const QByteArray path = QFile::encodeName(BasesIni());
        const QByteArray fifo = path + ".fifo";
        // The FIFO lives next to the list, readable and writable by the owner only.
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        // Counters shared by the test thread, the swapper and the watchdog.
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::atomic<long> loads{0};
        std::atomic<int> hung{0};
        // RENAME_EXCHANGE swaps both names in one step, so bases.ini always exists and is at any
        // moment either the list or the FIFO; each successful swap is counted.
        std::thread swapper([&] {
            while (!stop.load())
                if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, fifo.constData(), RENAME_EXCHANGE) == 0)
                    ++swaps;
        });
        // The load counter standing still for over three seconds means a load is blocked; the
        // watchdog counts it and lets it go.
        std::thread watchdog([&] {
            long seen = -1;
            QElapsedTimer still;
            still.start();
            while (!stop.load()) {
                QThread::msleep(50);
                // Any new load restarts the timer.
                if (loads.load() != seen) {
                    seen = loads.load();
                    still.restart();
                } else if (still.elapsed() > 3000) {
                    ++hung;
                    // A writer lets the blocked reader's open return.
                    for (const QByteArray &name : {path, fifo}) {
                        // O_NONBLOCK keeps the watchdog itself from blocking: on a FIFO with no
                        // reader the open fails and is ignored, and on the regular file a
                        // write-only open without truncation changes nothing.
                        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (fd >= 0)
                            ::close(fd);
                    }
                    still.restart();
                }
            }
        });
        QElapsedTimer elapsed;
        elapsed.start();
        // Bounded at 4000 loads or eight seconds, whichever comes first.
        for (int i = 0; i < 4000 && elapsed.elapsed() < 8000; ++i) {
            try {
                FBases->Actualizar();
            } catch (const Exception &) {
                // The FIFO in the list's place: refused, as it must be.
            }
            // Counted whether the load succeeded or threw, so a refused load still feeds the
            // watchdog.
            ++loads;
        }
        // Both threads are joined before their counters are read.
        stop = true;
        swapper.join();
        watchdog.join();
        struct stat st = {};
        // The swapper may stop with the names exchanged; lstat looks at the name itself, and a
        // FIFO there is swapped back so the final load reads the list.
        if (::lstat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, fifo.constData(), RENAME_EXCHANGE);
        // Without at least one swap the loads never met the FIFO.
        QVERIFY(swaps.load() > 0);
        QVERIFY2(hung.load() == 0, qPrintable(S("%1 loads of %2 blocked").arg(hung.load()).arg(loads.load())));
        FBases->Actualizar();
        // The final load still finds both cards, so the swaps left the list intact.
        QCOMPARE(FTable->rowCount(), 2);
    }
};

// Runs as a non-GUI application, so the wait cursor code never pushes an override cursor here.
QTEST_GUILESS_MAIN(TestConfigBases)
#include "tst_configbases.moc"
