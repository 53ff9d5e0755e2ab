// The shared objects of the base data module: the audit log on its query, the
// user on the module's connection (released before it), the company record
// (empty until asked), IDUsuario and the program's version text.
#include "RecordingPresenter.h"
#include "ShellSettings.h"

#include "config/Xelta.Config.DatosBase.h"
#include "config/Xelta.Crypt.h"
#include "dbconfig/dBase.h"
#include "erp/uEmpresa.h"
#include "erp/uGral.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "shell/AppStart.h"
#include "users/uBitacora.h"
#include "users/uERP.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {


// Opens a fresh query on AConnection, runs ASql and returns the first field of the first row as an
// integer. With a "select count(*)" this is the table's row count. It uses its own query, so a
// dataset under test, such as fdqBitacora, is never opened by counting.
int CountRows(TFDConnection *AConnection, const QString &ASql)
{
    TFDQuery query;
    query.SetConnection(AConnection);
    query.SetSQL(ASql);
    query.Open();
    return query.Fields(0)->AsInteger();
}

} // namespace

// Each test builds its own TdmBase on a freshly prepared settings folder, so no test depends on
// the state another one left behind.
class TestDBaseObjetos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The application title and the message object are set up once, before any test, and the
        // message object is freed only after the last test.
        InitApplication(*qApp, S("Configurar Conexión a Base de datos"));
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    void createdAndNothingOpened()
    {
        TShellSettings settings;
        // The settings folder is prepared before TdmBase is constructed, in every test of this
        // class.
        settings.CopyCxsp();
        settings.UseSQLite();
        TdmBase dm;
        TBitacora *bitacora = dm.Bitacora();
        QVERIFY(bitacora);
        // The log is bound to the module's own fdqBitacora, whose SQL and key field are compared
        // literally.
        QCOMPARE(bitacora->FDQuery(), dm.fdqBitacora);
        QCOMPARE(dm.fdqBitacora->SQL(), S("select * from Bitacora WITH (NOLOCK)"));
        QCOMPARE(dm.fdqBitacora->KeyFields(), S("id_bitacora"));

        TERPUsuario *user = dm.Usuario();
        QVERIFY(user);
        // The user is both a child of fdcMain and works on it; releaseOrder relies on that parent
        // link.
        QCOMPARE(user->parent(), dm.fdcMain);
        QCOMPARE(user->FDConnection(), dm.fdcMain);
        QCOMPARE(dm.IDUsuario(), 0);
        QCOMPARE(user->Usuario(), QString());
        QVERIFY(!user->Acceso());

        TERPEmpresa *empresa = dm.Empresa();
        QVERIFY(empresa);
        // Every company text is compared with an empty string, since nothing has been loaded yet.
        for (const QString &text : {empresa->RazonComercial(), empresa->RazonSocial(), empresa->RFC(),
                                    empresa->Calle(), empresa->Pais(), empresa->Telefonos(), empresa->Logo()})
            QCOMPARE(text, QString());

        // Creating them touched no database.
        QVERIFY(!dm.fdcMain->Connected());
        QVERIFY(!dm.fdqBitacora->Active());
    }

    void versionOfTheRunningProgram()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        TdmBase dm;
        // The expected text is "v", then the build's version macro, then one trailing space. A
        // second call must give the same text.
        QCOMPARE(dm.Version(), S("v") + QStringLiteral(CORVANA_VERSION_STRING) + S(" "));
        QCOMPARE(dm.Version(), dm.Version());
    }

    void sharedObjectsOnTheOpenDatabase()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        settings.UseSQLite();
        RecordingPresenter boxes;
        TdmBase dm;
        // The connection values are built on the module's Config(); the server is set to "local"
        // before AbrirDB, which must succeed.
        TXeltaDatosBase datos(dm.Config());
        datos.SetServidor(S("local"));
        QVERIFY(dm.AbrirDB(&datos));

        // Login takes the MD5 of the password. A good login sets IDUsuario to 2 and loads the
        // office; a wrong password gives lrNoExiste and sets IDUsuario back to 0.
        QCOMPARE(dm.Usuario()->Login(S("vendedor"), TXeltaCrypt::Md5(S("ventas123"))), lrCorrecto);
        QCOMPARE(dm.IDUsuario(), 2);
        QCOMPARE(dm.Usuario()->Oficina(), S("Sucursal Norte"));
        QCOMPARE(dm.Usuario()->Login(S("vendedor"), TXeltaCrypt::Md5(S("otra"))), lrNoExiste);
        QCOMPARE(dm.IDUsuario(), 0);

        // The company stays empty until asked.
        QCOMPARE(dm.Empresa()->RazonComercial(), QString());
        // Only Actualizar fills the company record from the open database.
        dm.Empresa()->Actualizar();
        QCOMPARE(dm.Empresa()->RazonComercial(), S("Corvana Demo"));

        // Recording is off: the table and the query stay untouched.
        dm.Bitacora()->Agregar(2, S("Pruebas"), S("Entrada"));
        // The count uses a query of its own on fdcMain, so fdqBitacora can still be checked as
        // inactive below.
        QCOMPARE(CountRows(dm.fdcMain, S("select count(*) from Bitacora")), 0);
        QVERIFY(!dm.fdqBitacora->Active());
        // Agregar showed no message box either.
        QVERIFY(boxes.Boxes().isEmpty());
    }

    // The user goes before the connection that also owns it, and with the
    // module; nothing of the module outlives it.
    void releaseOrder()
    {
        TShellSettings settings;
        settings.CopyCxsp();
        QStringList order;
        // The module is kept on the heap so that reset() chooses the moment it is released. The
        // QPointer turns null when the user is destroyed.
        auto dm = std::make_unique<TdmBase>();
        QPointer<TERPUsuario> user = dm->Usuario();
        user->setObjectName(S("usuario"));
        // Each name is taken when the signal is connected, so the name recorded does not depend on
        // the object while it is being destroyed.
        for (QObject *object : {static_cast<QObject *>(user.data()), static_cast<QObject *>(dm->fdcMain),
                                static_cast<QObject *>(dm->fdqBitacora)})
            connect(object, &QObject::destroyed, this, [&order, name = object->objectName()] { order << name; });
        // Releasing the module destroys all three watched objects within this call.
        dm.reset();
        QVERIFY(!user);
        QCOMPARE(order.size(), 3);
        QCOMPARE(order.first(), S("usuario"));
        // "usuario" is first of the three, so it goes before fdcMain, which also owns it.
        QVERIFY(order.indexOf(S("usuario")) < order.indexOf(S("fdcMain")));
    }
};

QTEST_MAIN(TestDBaseObjetos)
#include "tst_dbaseobjetos.moc"
