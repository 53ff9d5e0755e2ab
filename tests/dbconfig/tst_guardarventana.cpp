// "Guardar" of the configurator's window on real settings folders, the
// controls reached by their object names as a user reaches them: a single
// database saved without touching any list, a renamed card that keeps its
// section, cards changed before the mode was turned off, and the mode
// turned on without a folder refused before anything is written.
#include "RecordingPresenter.h"
#include "ShellSettings.h"

#include "config/Xelta.Crypt.h"
#include "dbconfig/dDBConfig.h"
#include "dbconfig/fDBConfig.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/IniFiles.h"
#include "service/ServicioConfiguracion.h"
#include "shell/AppStart.h"
#include "widgets/ToggleSwitch.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString CTitle = S("Configurar Conexión a Base de datos");

// The data module and the window as the program creates them.
struct TProgram
{
    std::unique_ptr<TdmDBConfig> Dm;
    std::unique_ptr<TfrmDBConfig> Frm;

    TProgram()
    {
        ApplicationResetTerminated();
        Dm = std::make_unique<TdmDBConfig>();
        dmDBConfig = Dm.get();
        Frm = std::make_unique<TfrmDBConfig>();
        frmDBConfig = Frm.get();
    }
    ~TProgram()
    {
        Frm.reset();
        frmDBConfig = nullptr;
        Dm.reset();
        dmDBConfig = nullptr;
        ApplicationResetTerminated();
    }
    template <typename T>
    T *Control(const char *AName) const
    {
        return Frm->findChild<T *>(QLatin1String(AName));
    }
    void Type(const char *ABox, const QString &AText) const
    {
        QLineEdit *box = Control<QLineEdit>(ABox);
        QVERIFY2(box, ABox);
        box->setText(AText);
    }
    void Guardar() const
    {
        QPushButton *button = Control<QPushButton>("btnGuardar");
        QVERIFY(button);
        button->click();
    }
    // Renames the card of that description in the data module's table,
    // as the card editor does.
    void RenameCard(const QString &AFrom, const QString &ATo) const
    {
        TFDMemTable *mem = Dm->memBases;
        for (mem->First(); !mem->Eof(); mem->Next())
            if (mem->FieldByName(S("Descripcion"))->AsString() == AFrom) {
                mem->Edit();
                mem->FieldByName(S("Descripcion"))->SetAsString(ATo);
                mem->Post();
                return;
            }
        QFAIL("no such card");
    }
    void DeleteCard(const QString &ADescripcion) const
    {
        TFDMemTable *mem = Dm->memBases;
        for (mem->First(); !mem->Eof(); mem->Next())
            if (mem->FieldByName(S("Descripcion"))->AsString() == ADescripcion) {
                mem->Delete();
                return;
            }
        QFAIL("no such card");
    }
};

QStringList RootEntries()
{
    return QDir(S("/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ABytes);
}

} // namespace

class TestGuardarVentana : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitApplication(*qApp, CTitle);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    // With the toggle off, "Guardar" saves section DB and section Bases as
    // they are, never opening, locking or creating a list file, even when
    // the stored folder cannot hold one; nothing appears in "/" (run as
    // root, the lock of "/bases.ini" would).
    void singleDatabase_data()
    {
        QTest::addColumn<QByteArray>("bases"); // section Bases of config.ini
        QTest::addColumn<QString>("ruta");     // BaseINI after the save
        QTest::newRow("no section Bases") << QByteArray() << QString();
        QTest::newRow("folder that does not exist")
            << QByteArray("[Bases]\r\nMultibase=0\r\nBaseINI=/no-existe/corvana\r\n") << S("/no-existe/corvana");
        QTest::newRow("a Windows share") << QByteArray("[Bases]\r\nMultibase=0\r\nBaseINI=\\\\SRV\\Corvana\r\n")
                                         << S("\\\\SRV\\Corvana");
    }
    void singleDatabase()
    {
        QFETCH(QByteArray, bases);
        QFETCH(QString, ruta);
        TShellSettings settings;
        settings.CopyCxsp();
        WriteFile(settings.ConfigIni(), "[DB]\r\nServidor=viejo\r\nBase=Corvana\r\nUsuario=sa\r\nClave=\r\n" + bases);
        const QStringList root = RootEntries();
        RecordingPresenter boxes;
        {
            TProgram program;
            QVERIFY(!program.Control<TToggleSwitch>("swiMultibase")->Checked());
            program.Type("txtServidor", S("nuevo"));
            program.Guardar();
            QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Last().Text));
            QVERIFY(ApplicationTerminated());
        }
        const TIniFile config(settings.ConfigIni());
        QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("nuevo"));
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), S("0"));
        QCOMPARE(config.ReadString(S("Bases"), S("BaseINI"), QString()), ruta);
        const QStringList files = QDir(settings.Path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(files.filter(S("bases"), Qt::CaseInsensitive).isEmpty(), qPrintable(files.join(u' ')));
        QVERIFY(!QFile::exists(settings.BasesIni()));
        QCOMPARE(RootEntries(), root);
    }

    // The mode on without a folder: refused before anything is written, in
    // the same words as the command line's.
    void multibaseWithoutAFolder()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        const QByteArray before = ReadAll(settings.ConfigIni());
        const QStringList root = RootEntries();
        RecordingPresenter boxes;
        TProgram program;
        program.Control<TToggleSwitch>("swiMultibase")->SetChecked(true);
        program.Type("bedBasesINI", QString());
        program.Type("txtServidor", S("otro"));
        program.Guardar();
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Text, TServicioConfiguracion::TextoSinCarpeta());
        QCOMPARE(ReadAll(settings.ConfigIni()), before);
        QCOMPARE(RootEntries(), root);
    }

    // A renamed card keeps its section: every key, known or not, in its
    // order, and the stored password when its box is empty; a deleted card
    // loses its section.
    void renamedCardKeepsItsSection_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("ilegible"); // the password cannot be deciphered: the box is empty
        QTest::newRow("another name") << S("Norte Nuevo") << false;
        QTest::newRow("letter case only") << S("NORTE") << false;
        QTest::newRow("password of another key, box left empty") << S("Norte Nuevo") << true;
    }
    void renamedCardKeepsItsSection()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, ilegible);
        TShellSettings settings;
        settings.CopyCxsp();
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {});
        const QByteArray clave = ilegible ? QByteArray("v1:otra-llave-no-descifra") : TXeltaCrypt::Encrypt(S("n-1")).toLatin1();
        WriteFile(settings.BasesIni(), "[Sur]\r\nServidor=s2\r\nBase=b2\r\nUsuario=u2\r\nClave=\r\n"
                                       "[Norte]\r\nServidor=s1\r\nBase=b1\r\nUsuario=u1\r\nClave="
                                           + clave + "\r\nLogo=norte.jpg\r\nEmpresa=7\r\nDesconocida=z\r\n"
                                                     "[Oeste]\r\nServidor=s3\r\n");
        RecordingPresenter boxes;
        {
            TProgram program;
            QCOMPARE(boxes.Boxes().size(), ilegible ? 1 : 0);
            program.RenameCard(S("Norte"), nombre);
            program.DeleteCard(S("Oeste"));
            program.Guardar();
            QVERIFY2(ApplicationTerminated(), qPrintable(boxes.Last().Text));
        }
        const TIniFile bases(settings.BasesIni());
        QCOMPARE(bases.ReadSections(), (QStringList{S("Sur"), nombre}));
        QCOMPARE(bases.ReadSection(nombre), (QStringList{S("Servidor"), S("Base"), S("Usuario"), S("Clave"), S("Logo"),
                                                         S("Empresa"), S("Desconocida")}));
        QCOMPARE(bases.ReadString(nombre, S("Servidor"), QString()), S("s1"));
        QCOMPARE(bases.ReadString(nombre, S("Logo"), QString()), S("norte.jpg"));
        QCOMPARE(bases.ReadString(nombre, S("Empresa"), QString()), S("7"));
        QCOMPARE(bases.ReadString(nombre, S("Desconocida"), QString()), S("z"));
        if (ilegible)
            QCOMPARE(bases.ReadString(nombre, S("Clave"), QString()).toLatin1(), clave);
        else
            QCOMPARE(TXeltaCrypt::Decrypt(bases.ReadString(nombre, S("Clave"), QString())), S("n-1"));
    }

    // Cards changed before the mode was turned off are saved all the same;
    // a list left as it was loaded is not written at all.
    void cardsChangedBeforeTheModeWasTurnedOff_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("a card changed") << true;
        QTest::newRow("nothing changed") << false;
    }
    void cardsChangedBeforeTheModeWasTurnedOff()
    {
        QFETCH(bool, changed);
        TShellSettings settings;
        settings.CopyCxsp();
        settings.SetDB(S("srv"), S("Corvana"), S("sa"), S("x"));
        settings.SetBases(true, {{S("Norte"), S("s1"), S("b1"), S("u1"), S("n-1")}});
        const QByteArray before = ReadAll(settings.BasesIni());
        RecordingPresenter boxes;
        {
            TProgram program;
            if (changed) {
                TFDMemTable *mem = program.Dm->memBases;
                mem->First();
                mem->Edit();
                mem->FieldByName(S("Servidor"))->SetAsString(S("otro"));
                mem->Post();
            }
            program.Control<TToggleSwitch>("swiMultibase")->SetChecked(false);
            program.Guardar();
            QVERIFY2(ApplicationTerminated(), qPrintable(boxes.Last().Text));
        }
        QCOMPARE(TIniFile(settings.ConfigIni()).ReadString(S("Bases"), S("Multibase"), QString()), S("0"));
        if (changed)
            QCOMPARE(TIniFile(settings.BasesIni()).ReadString(S("Norte"), S("Servidor"), QString()), S("otro"));
        else
            QCOMPARE(ReadAll(settings.BasesIni()), before);
    }
};

QTEST_MAIN(TestGuardarVentana)
#include "tst_guardarventana.moc"
