// The category/key settings store, one suite run three times: on the table
// config of either engine (SQLite, and SQL Server through the TDS
// stand-in), and on the INI file. Stored forms are checked through a second
// connection or a second file object, as another program sees them.
#include "DosMotores.h"
#include "TestSupport.h"
#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Config.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDQuery.h"
#include "platform/ini/IniFiles.h"
#include "platform/text/FormatSettings.h"

#include <QTest>

#include <limits>
#include <memory>

namespace {

using TestSupport::MessageOf;

// Coma sets ',' as the decimal separator and '.' as the thousands separator on top of the
// invariant settings. The currency rows and the default-value read use it to show that numbers are
// written and formatted with the active separator, e.g. raw 1600 stored as "0,16".
TFormatSettings Coma()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    return s;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

public:
    // AMotor picks the engine whose config table the store gets. When AIni is true the store is
    // switched to the settings file, although the table is still created and assigned.
    TestStore(TestSupport::TMotor AMotor, bool AIni)
        : FMotor(AMotor)
        , FIni(AIni)
    {
    }

protected:
    bool INI() const { return FIni; }
    bool SqlServer() const { return FMotor == TestSupport::TMotor::SqlServer; }

    // The value as another program finds it: the Valor texts of every row of
    // the category and key in id_config order (Null as "<null>"), or the
    // key's line value in the file ("<absent>" when missing).
    QStringList Stored(const QString &ACategoria, const QString &AClave)
    {
        QStringList values;
        if (INI()) {
            // A new TIniFile reads the file from disk, so what FStore writes is seen only once it
            // has reached the file.
            TIniFile other(FIniFile);
            if (other.ValueExists(ACategoria, AClave))
                values << other.ReadString(ACategoria, AClave, QString());
            return values;
        }
        // FOther is a second connection on the same database. The query sees only what FMine's
        // connection has made visible to other connections.
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        query.SetSQL(QStringLiteral("select Valor from config where Categoria = :c and Clave = :k order by id_config"));
        query.ParamByName(QStringLiteral("c")).SetAsString(ACategoria);
        query.ParamByName(QStringLiteral("k")).SetAsString(AClave);
        query.Open();
        for (; !query.Eof(); query.Next())
            values << (query.Fields(0)->IsNull() ? QStringLiteral("<null>") : query.Fields(0)->AsString());
        return values;
    }

    // Another program changes the value.
    void ChangeElsewhere(const QString &ACategoria, const QString &AClave, const QString &AValor)
    {
        if (INI()) {
            TIniFile(FIniFile).WriteString(ACategoria, AClave, AValor);
            return;
        }
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        query.SetSQL(QStringLiteral("update config set Valor = :v where Categoria = :c and Clave = :k"));
        query.ParamByName(QStringLiteral("v")).SetAsString(AValor);
        query.ParamByName(QStringLiteral("c")).SetAsString(ACategoria);
        query.ParamByName(QStringLiteral("k")).SetAsString(AClave);
        // ExecSQL returns the affected row count. Requiring 1 checks that the row existed and was
        // the only match.
        QCOMPARE(query.ExecSQL(), 1);
    }

    TestSupport::TMotor FMotor;
    bool FIni;
    std::unique_ptr<TestSupport::TempSettingsDir> FDir;
    QString FIniFile;
    std::unique_ptr<TestSupport::TBaseMotor> FBase;
    // FMine provides the table the store works on. FOther is the separate connection used to look
    // at and change stored values as another program would.
    std::unique_ptr<TestSupport::TTablaConfig> FMine;
    std::unique_ptr<TestSupport::TTablaConfig> FOther;
    std::unique_ptr<TXeltaDBConfig> FStore;
    // Each test runs under invariant format settings, so decimal separators do not depend on the
    // machine's locale.
    std::unique_ptr<TFormatSettingsScope> FLocale;

private slots:
    // Every test gets a new folder, a new empty database (Vacia) and a new store. No row, file or
    // lock carries over.
    void init()
    {
        FLocale = std::make_unique<TFormatSettingsScope>(TFormatSettings::Invariant());
        FDir = std::make_unique<TestSupport::TempSettingsDir>();
        FIniFile = FDir->FilePath(QStringLiteral("config.ini"));
        FBase = std::make_unique<TestSupport::TBaseMotor>(FMotor, TestSupport::TBaseMotor::Vacia, FDir->Path());
        // If the database cannot be built, the test stops here with the engine's message.
        QVERIFY2(FBase->Error().isEmpty(), qPrintable(FBase->Error()));
        FMine = std::make_unique<TestSupport::TTablaConfig>(*FBase);
        FOther = std::make_unique<TestSupport::TTablaConfig>(*FBase);
        FStore = std::make_unique<TXeltaDBConfig>(FIniFile);
        FStore->SetDataset(&FMine->Table());
        FStore->SetUsarINI(INI());
    }

    // The objects are released in dependency order: the store before the tables it points at, the
    // tables before the database, and the folder last. The locale is restored at the very end.
    void cleanup()
    {
        FStore.reset();
        FOther.reset();
        FMine.reset();
        FBase.reset();
        FDir.reset();
        FLocale.reset();
    }

    void construction()
    {
        // A freshly built store starts in table mode, with no dataset and an empty Pase. It owns
        // its DatosBase record and points its INI object at the given path without creating the
        // file.
        TXeltaDBConfig store(FIniFile);
        QVERIFY(!store.UsarINI());
        QVERIFY(!store.Dataset());
        QVERIFY(store.Pase().isEmpty());
        QCOMPARE(store.DatosBase()->Owner(), &store);
        QCOMPARE(store.INIConfig()->FileName(), FIniFile);
        QVERIFY(!QFile::exists(FIniFile));
        // The connection record reads section DB of the same file.
        TIniFile(FIniFile).WriteString(QStringLiteral("DB"), QStringLiteral("Base"), QStringLiteral("Corvana"));
        store.DatosBase()->CargarConfig();
        QCOMPARE(store.DatosBase()->Base(), QStringLiteral("Corvana"));
    }

    void writeThenRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("number");
        // Currency rows give raw in ten-thousandths: 1600 is 0.16, -12345678 is -1234.5678 and
        // 160000 is 16.
        QTest::addColumn<qint64>("raw"); // currency, ten-thousandths
        QTest::addColumn<bool>("flag");
        const bool ini = INI();
        // The enum order must match the case labels 0 to 3 in writeThenRead.
        enum { Text, Unsigned, Money, Flag };
        QTest::newRow("text") << int(Text) << "C:\\Ruta; con = y \"comillas\"" << false
                              << "C:\\Ruta; con = y \"comillas\"" << quint64(0) << qint64(0) << false;
        QTest::newRow("text, non-Latin") << int(Text) << "Año ñ € 漢" << false << "Año ñ € 漢" << quint64(0) << qint64(0)
                                         << false;
        QTest::newRow("text outside the BMP")
            << int(Text) << "clave 𝄞 😀" << false << "clave 𝄞 😀" << quint64(0) << qint64(0) << false;
        QTest::newRow("empty text") << int(Text) << "" << false << "" << quint64(0) << qint64(0) << false;
        QTest::newRow("UInt64 0") << int(Unsigned) << "0" << false << "" << quint64(0) << qint64(0) << false;
        QTest::newRow("UInt64 max") << int(Unsigned) << "18446744073709551615" << false << ""
                                    << std::numeric_limits<quint64>::max() << qint64(0) << false;
        QTest::newRow("currency, point") << int(Money) << "0.16" << false << "" << quint64(0) << qint64(1600) << false;
        QTest::newRow("currency, comma") << int(Money) << "0,16" << true << "" << quint64(0) << qint64(1600) << false;
        QTest::newRow("currency, negative, comma")
            << int(Money) << "-1234,5678" << true << "" << quint64(0) << qint64(-12345678) << false;
        QTest::newRow("currency, whole") << int(Money) << "16" << false << "" << quint64(0) << qint64(160000) << false;
        // True is stored as "-1" in the table but as "1" in the file; false is "0" in both.
        QTest::newRow("Boolean true") << int(Flag) << (ini ? "1" : "-1") << false << "" << quint64(0) << qint64(0)
                                      << true;
        QTest::newRow("Boolean false") << int(Flag) << "0" << false << "" << quint64(0) << qint64(0) << false;
    }

    void writeThenRead()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(bool, comma);
        QFETCH(QString, text);
        QFETCH(quint64, number);
        QFETCH(qint64, raw);
        QFETCH(bool, flag);
        // The row's format settings apply only while this scope lives, so the next row starts from
        // the invariant settings set in init.
        TFormatSettingsScope locale(comma ? Coma() : TFormatSettings::Invariant());
        const QString cat = QStringLiteral("Categoría");
        const QString key = QStringLiteral("Clave de prueba");
        switch (kind) {
        case 0:
            FStore->Escribir(cat, key, text);
            break;
        case 1:
            // The quint64 overload must write all 20 digits of the maximum without going through a
            // floating type.
            FStore->Escribir(cat, key, number);
            break;
        case 2:
            // FromRaw takes the ten-thousandths count directly, so no decimal rounding enters the
            // written value.
            FStore->Escribir(cat, key, Currency::FromRaw(raw));
            break;
        default:
            FStore->Escribir(cat, key, flag);
            break;
        }
        // A list of exactly one element means one row in the table or one line in the file.
        QCOMPARE(Stored(cat, key), QStringList{stored});
        // Reads give the stored text back, in either mode.
        const QVariant value = FStore->Leer(cat, key);
        QCOMPARE(value.typeId(), QMetaType::QString);
        QCOMPARE(value.toString(), stored);
    }

    void missingValue()
    {
        // In file mode a missing key reads as an empty but non-null QString and does not create
        // the file.
        if (INI()) {
            const QVariant value = FStore->Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio"));
            QCOMPARE(value.typeId(), QMetaType::QString);
            QCOMPARE(value.toString(), QString());
            QVERIFY(!value.isNull());
            QVERIFY(!QFile::exists(FIniFile));
            return;
        }
        QCOMPARE(MessageOf<EConfigNoExistente>([&] { FStore->Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio")); }),
                 QStringLiteral("Valor de configuracion (Pedidos: Folio) no encontrado"));
        // Placeholders in the texts stay as they are.
        QCOMPARE(MessageOf<EConfigNoExistente>([&] { FStore->Leer(QStringLiteral("100%s"), QStringLiteral("%d")); }),
                 QStringLiteral("Valor de configuracion (100%s: %d) no encontrado"));
        EConfigNoExistente e(QString{});
        QCOMPARE(e.ClassName(), QStringLiteral("EConfigNoExistente"));
    }

    void twoWritesLeaveOneValue()
    {
        const QString cat = QStringLiteral("Pedidos");
        const QString key = QStringLiteral("Folio");
        FStore->Escribir(cat, key, QStringLiteral("primero"));
        // The second write updates the existing value instead of adding another row or line.
        FStore->Escribir(cat, key, QStringLiteral("segundo"));
        QCOMPARE(Stored(cat, key), QStringList{QStringLiteral("segundo")});
        QCOMPARE(FStore->Leer(cat, key).toString(), QStringLiteral("segundo"));
        // Other keys of the category stay apart.
        FStore->Escribir(cat, QStringLiteral("Folio Entregas"), quint64(9));
        QCOMPARE(FStore->Leer(cat, key).toString(), QStringLiteral("segundo"));
    }

    void categoryAndKeyIgnoreLetterCase()
    {
        // The system's databases compare texts without letter case, and so do INI files.
        FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), quint64(5));
        // The second write differs only in letter case, so it replaces the first value rather than
        // adding a second.
        FStore->Escribir(QStringLiteral("PEDIDOS"), QStringLiteral("folio"), quint64(6));
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringList{QStringLiteral("6")});
        QCOMPARE(FStore->Leer(QStringLiteral("pedidos"), QStringLiteral("FOLIO")).toString(), QStringLiteral("6"));
    }

    void readTakesTheFirstRowOfDuplicates()
    {
        if (INI())
            QSKIP("one key per section in a file");
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        // The 'Otra' row with the same key comes first by id_config. Leer must therefore also
        // filter on Categoria and not just take the first row matching Clave.
        query.ExecSQL(QStringLiteral("insert into config (Categoria, Clave, Valor) values "
                                     "('Otra', 'Folio', 'x'), ('Pedidos', 'Folio', '1'), ('Pedidos', 'Folio', '2')"));
        QCOMPARE(FStore->Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio")).toString(), QStringLiteral("1"));
        FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), QStringLiteral("3"));
        // Escribir updates only the first matching row ("1" becomes "3") and leaves the duplicate
        // "2" as it is.
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")),
                 (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
        // A Null Valor reads as Null.
        query.ExecSQL(QStringLiteral("insert into config (Categoria, Clave, Valor) values ('Nula', 'K', null)"));
        const QVariant value = FStore->Leer(QStringLiteral("Nula"), QStringLiteral("K"));
        // A Null Valor is accepted either as an invalid QVariant or as a null one.
        QVERIFY(!value.isValid() || value.isNull());
    }

    void updateThatReportsNoCountAddsNoRow()
    {
        if (INI())
            QSKIP("no statements in a file");
        if (SqlServer())
            QSKIP("the view and its triggers are SQLite's");
        // As on a SQL Server connection with NOCOUNT on: the table is a view
        // whose writes go through INSTEAD OF triggers, which SQLite leaves
        // out of the changed-row count.
        TFDQuery query;
        query.SetConnection(&FOther->Connection());
        // These statements rename the table and put a view with INSTEAD OF triggers in its place.
        // Writes still reach config_filas, but SQLite reports no changed rows for them.
        for (const char *sql : {
                 "alter table config rename to config_filas",
                 "create view config as select id_config, Categoria, Clave, Valor from config_filas",
                 "create trigger config_update instead of update on config begin "
                 "update config_filas set Valor = new.Valor where id_config = old.id_config; end",
                 "create trigger config_insert instead of insert on config begin "
                 "insert into config_filas (Categoria, Clave, Valor) values (new.Categoria, new.Clave, new.Valor); end"})
            query.ExecSQL(QString::fromLatin1(sql));
        query.ExecSQL(QStringLiteral("insert into config (Categoria, Clave, Valor) values ('Otra', 'K', '1')"));
        // The update reports 0 rows even though it changed one, as the next check shows.
        QCOMPARE(query.ExecSQL(QStringLiteral("update config set Valor = '2' where Categoria = 'Otra'")), 0);
        QCOMPARE(Stored(QStringLiteral("Otra"), QStringLiteral("K")), QStringList{QStringLiteral("2")});

        const QString cat = QStringLiteral("Pedidos");
        const QString key = QStringLiteral("Folio");
        // With every update reporting 0 rows, the store must still not insert a new row on each
        // write. Three writes leave a single row holding "3".
        FStore->Escribir(cat, key, QStringLiteral("primero"));
        FStore->Escribir(cat, key, QStringLiteral("segundo"));
        FStore->Escribir(cat, key, quint64(3));
        QCOMPARE(Stored(cat, key), QStringList{QStringLiteral("3")});
        QCOMPARE(FStore->Leer(cat, key).toString(), QStringLiteral("3"));
    }

    void changeByAnotherProgramIsSeen()
    {
        // Both directions are checked, so neither the store nor the file object may answer from a
        // stale copy.
        FStore->Escribir(QStringLiteral("General"), QStringLiteral("Ruta Server"), QStringLiteral("/uno"));
        QCOMPARE(FStore->Leer(QStringLiteral("General"), QStringLiteral("Ruta Server")).toString(), QStringLiteral("/uno"));
        ChangeElsewhere(QStringLiteral("General"), QStringLiteral("Ruta Server"), QStringLiteral("/dos"));
        QCOMPARE(FStore->Leer(QStringLiteral("General"), QStringLiteral("Ruta Server")).toString(), QStringLiteral("/dos"));
        // And the other way round: the other program sees a write at once.
        FStore->Escribir(QStringLiteral("General"), QStringLiteral("Ruta Server"), QStringLiteral("/tres"));
        QCOMPARE(Stored(QStringLiteral("General"), QStringLiteral("Ruta Server")), QStringList{QStringLiteral("/tres")});
    }

    // Writing "ana" straight to the file and "luis" through the store separates the two places. In
    // table mode the store's write goes to the table, so the three-argument Leer returning "ana"
    // shows it reads the file whatever the mode.
    void readWithDefaultAlwaysReadsTheFile()
    {
        TIniFile(FIniFile).WriteString(QStringLiteral("Login"), QStringLiteral("Usuario"), QStringLiteral("ana"));
        FStore->Escribir(QStringLiteral("Login"), QStringLiteral("Usuario"), QStringLiteral("luis"));
        const QVariant value = FStore->Leer(QStringLiteral("Login"), QStringLiteral("Usuario"), QVariant(QStringLiteral("x")));
        QCOMPARE(value.toString(), INI() ? QStringLiteral("luis") : QStringLiteral("ana"));
        // When the key is missing, the default comes back as text: 42 gives "42", an empty
        // QVariant gives an empty text, and 1.5 under Coma gives "1,5".
        QCOMPARE(FStore->Leer(QStringLiteral("Login"), QStringLiteral("Otra"), QVariant(qlonglong(42))).toString(),
                 QStringLiteral("42"));
        QCOMPARE(FStore->Leer(QStringLiteral("Login"), QStringLiteral("Otra"), QVariant()).toString(), QString());
        {
            TFormatSettingsScope locale(Coma());
            QCOMPARE(FStore->Leer(QStringLiteral("Login"), QStringLiteral("Otra"), QVariant(1.5)).toString(),
                     QStringLiteral("1,5"));
        }
        // Even without a table.
        FStore->SetDataset(nullptr);
        QCOMPARE(FStore->Leer(QStringLiteral("Login"), QStringLiteral("Usuario"), QVariant(QString())).toString(),
                 INI() ? QStringLiteral("luis") : QStringLiteral("ana"));
    }

    void readWithTextArgumentLeavesItAlone()
    {
        FStore->Escribir(QStringLiteral("CxC"), QStringLiteral("Ruta Facturas"), QStringLiteral("/facturas"));
        QString value = QStringLiteral("sin cambio");
        // With a QString third argument the read follows the mode: in table mode it returns the
        // value Escribir put in the table. The argument itself is left unchanged.
        QCOMPARE(FStore->Leer(QStringLiteral("CxC"), QStringLiteral("Ruta Facturas"), value).toString(),
                 QStringLiteral("/facturas"));
        QCOMPARE(value, QStringLiteral("sin cambio"));
        // Unlike the QVariant default, the QString argument gives no fallback: a missing key still
        // throws in table mode.
        if (!INI())
            QVERIFY_THROWS_EXCEPTION(EConfigNoExistente, FStore->Leer(QStringLiteral("CxC"), QStringLiteral("Otra"), value));
    }

    void fieldOperationsUseTheFirstRow()
    {
        // These always go to the table, whatever the mode.
        QVERIFY(!FStore->Leer(QStringLiteral("Valor")).isValid());
        FStore->Escribir(QStringLiteral("Valor"), QStringLiteral("primero"));
        FStore->Escribir(QStringLiteral("Categoria"), QStringLiteral("General"));
        // Field names match without letter case, so "valor" finds the Valor field.
        QCOMPARE(FStore->Leer(QStringLiteral("valor")).toString(), QStringLiteral("primero"));
        QCOMPARE(FStore->Leer(QStringLiteral("Categoria")).toString(), QStringLiteral("General"));
        FStore->EscribirVar(QStringLiteral("Z"), QStringLiteral("Z"), QVariant(QStringLiteral("segundo")));
        FStore->Escribir(QStringLiteral("Valor"), qint64(-7));
        // After EscribirVar, a write and read by field name still give back the value just
        // written, -7.
        QCOMPARE(FStore->Leer(QStringLiteral("Valor")).toString(), QStringLiteral("-7"));
        TFDQuery count;
        count.SetConnection(&FOther->Connection());
        count.Open(QStringLiteral("select count(*) from config"));
        // The table ends with two rows in either mode, so the field writes did not add one row per
        // write.
        QCOMPARE(count.Fields(0)->AsInteger(), 2);
        // An unknown field name fails on both read and write with EDatabaseError.
        QCOMPARE(MessageOf<EDatabaseError>([&] { FStore->Leer(QStringLiteral("NoExiste")); }),
                 QStringLiteral("Field 'NoExiste' not found"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FStore->Escribir(QStringLiteral("NoExiste"), QStringLiteral("x")));
    }

    void withoutDataset()
    {
        FStore->SetDataset(nullptr);
        // Field reads and EscribirVar need a dataset in both modes and fail with the same message.
        QCOMPARE(MessageOf<Exception>([&] { FStore->Leer(QStringLiteral("Valor")); }),
                 QStringLiteral("Asigne primero el dataset"));
        QCOMPARE(MessageOf<Exception>([&] { FStore->EscribirVar(QStringLiteral("A"), QStringLiteral("B"), QVariant()); }),
                 QStringLiteral("Asigne primero el dataset"));
        // The settings file needs no table.
        if (INI()) {
            // In file mode the two-key calls work without a table; true reads back as "1".
            FStore->Escribir(QStringLiteral("A"), QStringLiteral("B"), true);
            QCOMPARE(FStore->Leer(QStringLiteral("A"), QStringLiteral("B")).toString(), QStringLiteral("1"));
        } else {
            QCOMPARE(MessageOf<Exception>([&] { FStore->Leer(QStringLiteral("A"), QStringLiteral("B")); }),
                     QStringLiteral("Asigne primero el dataset"));
        }
    }

    // Each engine gives back what it stores, through the data layer: texts
    // outside the BMP, texts longer than 4000 characters, Null apart from
    // the empty text.
    void textsComeBackAsStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the BMP") << QStringLiteral("clave 𝄞 😀 𠜎");
        // 4999 'ñ' characters followed by a final 'z' make a text past 4000 characters whose last
        // character shows whether the end was cut off.
        QTest::newRow("5000 characters") << QString(QString(4999, QChar(0xF1)) + QLatin1Char('z'));
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("Null") << QString();
    }

    void textsComeBackAsStored()
    {
        QFETCH(QString, text);
        TFDQuery query;
        query.SetConnection(&FMine->Connection());
        query.SetSQL(SqlServer()
                         ? QStringLiteral("create table Textos (id int not null primary key, Valor nvarchar(max) null)")
                         : QStringLiteral("create table Textos (id integer not null primary key, Valor text null)"));
        query.ExecSQL();
        query.SetSQL(QStringLiteral("insert into Textos (id, Valor) values (1, :v)"));
        if (text.isNull()) {
            // The type is set before Clear so the parameter is sent as a typed Null rather than as
            // an empty text.
            query.ParamByName(QStringLiteral("v")).SetDataType(TFieldType::ftWideString);
            query.ParamByName(QStringLiteral("v")).Clear();
        } else {
            query.ParamByName(QStringLiteral("v")).SetAsString(text);
        }
        QCOMPARE(query.ExecSQL(), 1);
        TFDQuery read;
        read.SetConnection(&FOther->Connection());
        read.SetSQL(QStringLiteral("select Valor from Textos where id = 1"));
        read.Open();
        QVERIFY(!read.Eof());
        // Checking IsNull separately from AsString tells Null apart from the empty text, which
        // AsString alone would not.
        QCOMPARE(read.Fields(0)->IsNull(), text.isNull());
        QCOMPARE(read.Fields(0)->AsString(), text);
    }

    void lockedStepIsOneUnit()
    {
        FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), quint64(41));
        // The read, the increment and the write run as one step, so 41 becomes 42 with no write by
        // another program in between.
        FStore->Bloqueado([&] {
            const quint64 n = FStore->Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio")).toULongLong() + 1;
            FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), n);
        });
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringList{QStringLiteral("42")});

        // A failing step writes nothing: undone in the table, never
        // written to the file.
        QVERIFY_THROWS_EXCEPTION(EConfigNoExistente, FStore->Bloqueado([&] {
            FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), quint64(43));
            throw EConfigNoExistente(QStringLiteral("x"));
        }));
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringList{QStringLiteral("42")});
        if (INI())
            return;
        // After the failed step, no transaction is left open on the store's connection.
        QVERIFY(!FMine->Connection().InTransaction());

        // Once a step has read its value, another program cannot write it
        // until the step ends (SQLite's step holds the file's write lock
        // from its start; SQL Server's read locks the row it finds); the
        // other program's write gives up after its TiempoEspera.
        FStore->Bloqueado([&] {
            QCOMPARE(FStore->Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio")).toString(), QStringLiteral("42"));
            // The second store works on its own TTablaConfig from the same database. It can still
            // read the value, but its write is refused while this step holds the value.
            TestSupport::TTablaConfig blocked(*FBase, 1);
            TXeltaDBConfig other(FIniFile);
            other.SetDataset(&blocked.Table());
            QCOMPARE(other.Leer(QStringLiteral("Pedidos"), QStringLiteral("Folio")).toString(), QStringLiteral("42"));
            QVERIFY_THROWS_EXCEPTION(EFDDBEngineException,
                                     other.Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), quint64(99)));
        });

        // A transaction the caller opened is used as it is.
        FMine->Connection().StartTransaction();
        FStore->Bloqueado([&] { FStore->Escribir(QStringLiteral("Pedidos"), QStringLiteral("Folio"), quint64(50)); });
        QVERIFY(FMine->Connection().InTransaction());
        FMine->Connection().Rollback();
        QCOMPARE(Stored(QStringLiteral("Pedidos"), QStringLiteral("Folio")), QStringList{QStringLiteral("42")});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // EnCadaMotor runs the suite in table mode on each engine. One more run on SQLite then
    // switches the store to the settings file.
    int status = TestSupport::EnCadaMotor(
        argc, argv, [](TestSupport::TMotor AMotor) { return std::make_unique<TestStore>(AMotor, false); });
    std::printf("********* Settings file *********\n");
    TestStore ini(TestSupport::TMotor::SQLite, true);
    // The exit statuses are combined with '|', so the program returns non-zero if any run failed.
    status |= QTest::qExec(&ini, argc, argv);
    return status;
}

#include "tst_xeltaconfig.moc"
