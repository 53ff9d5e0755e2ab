// The permissions data module on the demo database, on both engines (SQL
// Server through the TDS stand-in): its lists, the
// reload of the permission rows on every move, the category display text,
// the new-row rule, the profile and the copy of permissions.
#include "DemoDatabase.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDMemTable.h"
#include "platform/data/FDQuery.h"
#include "users/ui/dUsuariosPermisos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;

// The engine may return rows of equal order keys in any order.
QStringList Sorted(QStringList AList)
{
    AList.sort();
    return AList;
}

// Reads one field from every row, first to last, as the stored string or, with ADisplay, as the
// display text, which for a category carries the count, e.g. "Pedidos (3)".
QStringList Column(TDataSet *ADataSet, const QString &AField, bool ADisplay = false)
{
    QStringList values;
    // The walk leaves the set at its end, so the current record number is kept and restored
    // afterwards; later checks read the current row and expect it unchanged.
    const int keep = ADataSet->RecNo();
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const TField *field = ADataSet->FieldByName(AField);
        values << (ADisplay ? field->DisplayText() : field->AsString());
    }
    // Only a positive record number is restored; on an empty set there is no row to go back to.
    if (keep > 0)
        ADataSet->SetRecNo(keep);
    return values;
}

} // namespace

// Runs the same slots for the one engine given at construction; init gives every slot a fresh demo
// database and a fresh module.
class TstUsuariosPermisos : public QObject
{
    Q_OBJECT

public:
    explicit TstUsuariosPermisos(TestSupport::TMotor AMotor)
        : FMotor(AMotor)
    {
    }

private slots:
    void init();
    void cleanup();

    void connectionOpensNothing();
    void listsAndReloadOnEveryMove();
    void reloadRunsUnderTheWaitCursorWithoutReentry();
    void failedReloadRestoresLinksAndCursor();
    void userWithoutRowsAndEmptyCategories();
    void newPermissionRow();
    void listaPermisosGenericFirst();
    void perfil();
    void duplicar_data();
    void duplicar();
    void duplicarStopsAtAValueThatDoesNotFit();
    void freedModuleDiscardsUnpostedRowsAndClearsItsVariable();

private:
    // Chooses the engine-specific branch of the overlong-option test.
    bool SqlServer() const { return FMotor == TestSupport::TMotor::SqlServer; }

    TestSupport::TMotor FMotor;
    // Recreated by init and dropped by cleanup, so no slot sees another slot's writes.
    std::unique_ptr<TestSupport::DemoDatabase> FDb;
    std::unique_ptr<QObject> FWindow; // stands for the window that owns the module
    // Not owning: the module is a child of FWindow and dies with it, so this is set to null
    // whenever the window is freed.
    TdmUsuariosPermisos *FDm = nullptr;
};

void TstUsuariosPermisos::init()
{
    FDb = std::make_unique<TestSupport::DemoDatabase>(FMotor);
    // On failure init stops here with the database's own error text as the message.
    QVERIFY2(FDb->Error().isEmpty(), qPrintable(FDb->Error()));
    FWindow = std::make_unique<QObject>();
    // The window is the parent, so freeing FWindow is what frees the module.
    FDm = new TdmUsuariosPermisos(FWindow.get());
    // The global is a guarded pointer (it has data() and isNull()), so it clears itself once the
    // module is deleted; the last slot checks exactly that.
    dmUsuariosPermisos = FDm;
}

void TstUsuariosPermisos::cleanup()
{
    // The window, and with it the module, goes before the database, so the module is freed while
    // its connection still exists.
    FWindow.reset();
    FDm = nullptr;
    FDb.reset();
    // Every slot must leave no override cursor behind, including the ones where a reload fails.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TstUsuariosPermisos::connectionOpensNothing()
{
    QCOMPARE(FDm->objectName(), S("dmUsuariosPermisos"));
    QCOMPARE(FWindow->findChild<TdmUsuariosPermisos *>(S("dmUsuariosPermisos")), FDm);
    // Setting the connection only passes it on to the queries; none of them is opened by it.
    FDm->SetFDConnection(FDb->Connection());
    QCOMPARE(FDm->FDConnection(), FDb->Connection());
    // All six queries share the one connection and stay closed until an Abrir method runs.
    for (TFDQuery *q : {FDm->fdqListaUsuarios, FDm->fdqPermisosCategorias, FDm->fdqPermisos, FDm->fdqListaPermisos,
                        FDm->fdqDuplicar, FDm->fdqPerfil}) {
        QCOMPARE(q->Connection(), FDb->Connection());
        QVERIFY(!q->Active());
    }
    QVERIFY(!FDm->memDuplicar->Active());
    QCOMPARE(FDm->dtsListaUsuarios->DataSet(), FDm->fdqListaUsuarios);
    QCOMPARE(FDm->dtsPermisosCategorias->DataSet(), FDm->fdqPermisosCategorias);
    QCOMPARE(FDm->dtsPermisos->DataSet(), FDm->fdqPermisos);
    QCOMPARE(FDm->dtsListaPermisos->DataSet(), FDm->fdqListaPermisos);
    QCOMPARE(FDm->dtsPerfil->DataSet(), FDm->fdqPerfil);
    // With AutoEdit off, typing into a bound control does not put the category or option lists
    // into edit mode; only the permission rows edit on their own.
    QVERIFY(!FDm->dtsPermisosCategorias->AutoEdit());
    QVERIFY(!FDm->dtsListaPermisos->AutoEdit());
    QVERIFY(FDm->dtsPermisos->AutoEdit());
}

void TstUsuariosPermisos::listsAndReloadOnEveryMove()
{
    // A user whose name sorts first but whose id is last: the list is in id order.
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Nombre, Acceso) values (7, 'aaa', 'Aaa Primero', 1)"));
    FDm->SetFDConnection(FDb->Connection());
    // Opens the user list and, through the current user, his categories and the permission rows of
    // the current category.
    FDm->AbrirTablas();

    // Users 1, 2 and 3 come from the demo data, 7 is the row inserted above.
    QCOMPARE(Column(FDm->fdqListaUsuarios, S("id_usuario")), (QStringList{S("1"), S("2"), S("3"), S("7")}));
    // Column restored the position, so the first user is still current.
    QCOMPARE(FDm->fdqListaUsuarios->FieldByName(S("id_usuario"))->AsInteger(), 1);
    QCOMPARE(Column(FDm->fdqPermisosCategorias, S("Categoria"), true),
             (QStringList{S("Almacen (0)"), S("Clientes (0)"), S("Compras (0)"), S("Pedidos (0)")}));
    // The permission rows are open even when the administrator has none.
    QVERIFY(FDm->fdqPermisos->Active());
    QVERIFY(FDm->fdqPermisos->IsEmpty());

    // Another user: the categories follow with his counts and the permission
    // rows are those of his first category.
    QVERIFY(FDm->fdqListaUsuarios->Locate(S("id_usuario"), 2));
    QCOMPARE(Column(FDm->fdqPermisosCategorias, S("Categoria"), true),
             (QStringList{S("Almacen (0)"), S("Clientes (2)"), S("Compras (0)"), S("Pedidos (3)")}));
    // The stored name and the display text of the same field.
    FDm->fdqPermisosCategorias->Last();
    const TField *categoria = FDm->fdqPermisosCategorias->FieldByName(S("Categoria"));
    QCOMPARE(categoria->AsString(), S("Pedidos"));
    QCOMPARE(categoria->DisplayText(), S("Pedidos (3)"));
    // The model's DisplayRole goes through the same display text; row 3 is the last of the four
    // categories.
    const QModelIndex cell = FDm->fdqPermisosCategorias->index(3, categoria->Index());
    QCOMPARE(FDm->fdqPermisosCategorias->data(cell, Qt::DisplayRole).toString(), S("Pedidos (3)"));
    // Moving to the last category reloaded the permission rows for Pedidos; the three options can
    // come back in any order.
    QCOMPARE(Sorted(Column(FDm->fdqPermisos, S("Opcion"))), (QStringList{S("Autorizar"), S("Consultar"), S("Imprimir")}));
    // The parameters show the reload is keyed by the current category and the current user.
    QCOMPARE(FDm->fdqPermisos->ParamByName(S("Categoria")).Value().toString(), S("Pedidos"));
    QCOMPARE(FDm->fdqPermisos->ParamByName(S("id_usuario")).Value().toInt(), 2);

    // One step back is Compras, where user 2 has no rows.
    FDm->fdqPermisosCategorias->Prior();
    QCOMPARE(FDm->fdqPermisos->RecordCount(), 0);
    // Two steps back is Clientes; Permiso reads as the text True or False.
    FDm->fdqPermisosCategorias->Prior();
    QStringList pairs;
    for (FDm->fdqPermisos->First(); !FDm->fdqPermisos->Eof(); FDm->fdqPermisos->Next())
        pairs << FDm->fdqPermisos->FieldByName(S("Opcion"))->AsString() + QLatin1Char('=')
                     + FDm->fdqPermisos->FieldByName(S("Permiso"))->AsString();
    QCOMPARE(Sorted(pairs), (QStringList{S("Consultar=True"), S("Editar Credito=False")}));

    // Back to the administrator: his (empty) rows again.
    FDm->fdqListaUsuarios->First();
    QCOMPARE(Column(FDm->fdqPermisosCategorias, S("Total")), (QStringList{S("0"), S("0"), S("0"), S("0")}));
    QVERIFY(FDm->fdqPermisos->IsEmpty());
    QCOMPARE(FDm->fdqPermisos->ParamByName(S("id_usuario")).Value().toInt(), 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TstUsuariosPermisos::reloadRunsUnderTheWaitCursorWithoutReentry()
{
    FDm->SetFDConnection(FDb->Connection());
    FDm->AbrirTablas();
    FDm->fdqListaUsuarios->Locate(S("id_usuario"), 2);

    QStringList seen;
    // The handler runs when the permission rows open, i.e. inside the reload, and records the
    // cursor shape and whether both scroll handlers are still attached.
    FDm->fdqPermisos->SetAfterOpen([&](TDataSet *) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        seen << (cursor && cursor->shape() == Qt::WaitCursor ? S("wait") : S("no wait"));
        seen << (FDm->fdqListaUsuarios->AfterScroll() ? S("users linked") : S("users detached"));
        seen << (FDm->fdqPermisosCategorias->AfterScroll() ? S("categories linked") : S("categories detached"));
    });
    // One move gives one reload, hence exactly three entries.
    FDm->fdqPermisosCategorias->Last();
    // During the reload the wait cursor is shown and both masters' scroll handlers are detached,
    // so the moves the reload itself makes start no second reload.
    QCOMPARE(seen, (QStringList{S("wait"), S("users detached"), S("categories detached")}));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Both handlers are attached again once the reload is done.
    QVERIFY(FDm->fdqListaUsuarios->AfterScroll());
    QVERIFY(FDm->fdqPermisosCategorias->AfterScroll());
}

void TstUsuariosPermisos::failedReloadRestoresLinksAndCursor()
{
    FDm->SetFDConnection(FDb->Connection());
    FDm->AbrirTablas();
    // The table is gone until the rollback below.
    FDb->Connection()->StartTransaction();
    FDb->Exec(S("drop table Usuarios_Permisos"));
    // The move on the categories starts a reload whose query fails; the error reaches the caller
    // as EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FDm->fdqPermisosCategorias->Next());
    // Even after the failure the cursor is gone and both handlers are back, while the permission
    // rows stay closed.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(FDm->fdqListaUsuarios->AfterScroll());
    QVERIFY(FDm->fdqPermisosCategorias->AfterScroll());
    QVERIFY(!FDm->fdqPermisos->Active());

    // Once the table is back, the next move reloads again.
    FDb->Connection()->Rollback();
    // With the table back, a move on the users reloads and opens the permission rows again.
    FDm->fdqListaUsuarios->Locate(S("id_usuario"), 2);
    QVERIFY(FDm->fdqPermisos->Active());
}

void TstUsuariosPermisos::userWithoutRowsAndEmptyCategories()
{
    // With no categories the category list opens empty for every user.
    FDb->Exec(S("delete from Usuarios_Categorias"));
    FDm->SetFDConnection(FDb->Connection());
    FDm->AbrirTablas();
    FDm->fdqListaUsuarios->Locate(S("id_usuario"), 2);
    QVERIFY(FDm->fdqPermisosCategorias->Active());
    QVERIFY(FDm->fdqPermisosCategorias->IsEmpty());
    // Loaded with an empty category, which matches none of his rows.
    QVERIFY(FDm->fdqPermisos->Active());
    QVERIFY(FDm->fdqPermisos->IsEmpty());
    // The category parameter is an empty string rather than a category name.
    QCOMPARE(FDm->fdqPermisos->ParamByName(S("Categoria")).Value().toString(), QString());
    QCOMPARE(FDm->fdqPermisos->ParamByName(S("id_usuario")).Value().toInt(), 2);
}

void TstUsuariosPermisos::newPermissionRow()
{
    FDm->SetFDConnection(FDb->Connection());
    FDm->AbrirTablas();
    // User 3 in his last category, Pedidos, holds one row.
    FDm->fdqListaUsuarios->Locate(S("id_usuario"), 3);
    FDm->fdqPermisosCategorias->Last();
    QCOMPARE(FDm->fdqPermisos->RecordCount(), 1);

    // Append fills id_usuario from the current user; the key stays null until the row is posted.
    FDm->fdqPermisos->Append();
    QCOMPARE(FDm->fdqPermisos->FieldByName(S("id_usuario"))->AsInteger(), 3);
    QVERIFY(FDm->fdqPermisos->FieldByName(S("id_usuariopermiso"))->IsNull());
    FDm->fdqPermisos->FieldByName(S("Categoria"))->SetAsString(S("Pedidos"));
    FDm->fdqPermisos->FieldByName(S("Opcion"))->SetAsString(S("Imprimir"));
    FDm->fdqPermisos->FieldByName(S("Permiso"))->SetAsBoolean(true);
    FDm->fdqPermisos->Post();
    // After Post the key generated by the database is read back, and the key field cannot be
    // written.
    QVERIFY(!FDm->fdqPermisos->FieldByName(S("id_usuariopermiso"))->IsNull());
    QVERIFY(FDm->fdqPermisos->FieldByName(S("id_usuariopermiso"))->ReadOnly());
    // In key order: his existing Consultar row first, then the row just posted.
    QCOMPARE(FDb->Rows(S("select Categoria, Opcion, Permiso from Usuarios_Permisos where id_usuario = 3 order by "
                         "id_usuariopermiso")),
             (QStringList{S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True")}));

    // A row appended and cancelled writes nothing.
    FDm->fdqPermisos->Append();
    FDm->fdqPermisos->Cancel();
    // Still two rows for user 3: the cancelled append wrote nothing.
    QCOMPARE(FDb->Rows(S("select count(*) from Usuarios_Permisos where id_usuario = 3")), QStringList{S("2")});
}

void TstUsuariosPermisos::listaPermisosGenericFirst()
{
    FDm->SetFDConnection(FDb->Connection());
    // Lists the options of one category: the three common ones first, then the category's own.
    FDm->AbrirListaPermisos(S("Pedidos"));
    QStringList permisos = Column(FDm->fdqListaPermisos, S("Permiso"));
    QCOMPARE(permisos.size(), 5);
    // The first three and the rest are sorted apart, since the engine may order rows of equal keys
    // freely within each part.
    QStringList generic = permisos.mid(0, 3);
    QStringList own = permisos.mid(3);
    generic.sort();
    own.sort();
    QCOMPARE(generic, (QStringList{S("Consultar"), S("Exportar"), S("Imprimir")}));
    QCOMPARE(own, (QStringList{S("Autorizar"), S("Cancelar")}));

    FDm->AbrirListaPermisos(S("Almacen"));
    // Almacen has a single option of its own after the three common ones.
    QCOMPARE(Column(FDm->fdqListaPermisos, S("Permiso")).mid(3), QStringList{S("Salidas Negativas")});
    // The category text, quotes included, is matched as a plain value: no category has that name,
    // so only the three common options are listed.
    FDm->AbrirListaPermisos(S("x' or '1'='1"));
    QCOMPARE(FDm->fdqListaPermisos->RecordCount(), 3);
}

void TstUsuariosPermisos::perfil()
{
    FDm->SetFDConnection(FDb->Connection());
    // Loads the profile of one user by id; user 2 has one row.
    FDm->AbrirPerfil(2);
    QCOMPARE(FDm->fdqPerfil->RecordCount(), 1);
    QCOMPARE(FDm->fdqPerfil->FieldByName(S("Nombre"))->AsString(), S("Vendedor de Prueba"));
    QCOMPARE(FDm->fdqPerfil->FieldByName(S("EMail"))->AsString(), S("ventas@corvana.example"));

    // The profile is edited through its data source and written at once.
    QVERIFY(FDm->dtsPerfil->RequestEdit());
    FDm->fdqPerfil->FieldByName(S("Iniciales"))->SetAsString(S("VP"));
    FDm->fdqPerfil->Post();
    QCOMPARE(FDb->Rows(S("select Iniciales from Usuarios where id_usuario = 2")), QStringList{S("VP")});

    // An unknown id gives an open, empty set, not an error.
    FDm->AbrirPerfil(99);
    QVERIFY(FDm->fdqPerfil->Active());
    QVERIFY(FDm->fdqPerfil->IsEmpty());
}

void TstUsuariosPermisos::duplicar_data()
{
    QTest::addColumn<QStringList>("extra"); // rows added first: "user|category|option|permission"
    QTest::addColumn<int>("origen");
    QTest::addColumn<int>("destino");
    QTest::addColumn<QStringList>("expected"); // destination afterwards, in any order

    const QStringList demo2{S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True"), S("Pedidos|Autorizar|False"),
                            S("Clientes|Consultar|True"), S("Clientes|Editar Credito|False")};

    // Copying a user onto himself adds nothing: all his pairs already exist.
    QTest::newRow("to himself") << QStringList() << 2 << 2 << demo2;
    // User 4 keeps his own false value for Clientes|Consultar: an existing pair is not
    // overwritten, only missing pairs are added.
    QTest::newRow("onto a user holding the option as false")
        << QStringList{S("4|Clientes|Consultar|0")} << 2 << 4
        << QStringList{S("Clientes|Consultar|False"), S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True"),
                       S("Pedidos|Autorizar|False"), S("Clientes|Editar Credito|False")};
    // User 3 already holds Pedidos|Consultar, so the other four pairs are added beside it.
    QTest::newRow("onto a user with some of them")
        << QStringList() << 2 << 3
        << QStringList{S("Pedidos|Consultar|True"), S("Pedidos|Imprimir|True"), S("Pedidos|Autorizar|False"),
                       S("Clientes|Consultar|True"), S("Clientes|Editar Credito|False")};
    // User 1 has no rows, so user 2 stays as in the demo data.
    QTest::newRow("from a user with no rows") << QStringList() << 1 << 2 << demo2;
    // A missing origin has no rows: user 3 keeps only his one row.
    QTest::newRow("from a missing user") << QStringList() << 99 << 3 << QStringList{S("Pedidos|Consultar|True")};
    // Both origin rows have the same pair; only the first, with True, reaches the destination.
    QTest::newRow("origin rows repeated: the first is added")
        << QStringList{S("1|Compras|Cerrar Orden|1"), S("1|Compras|Cerrar Orden|0")} << 1 << 3
        << QStringList{S("Pedidos|Consultar|True"), S("Compras|Cerrar Orden|True")};
    // A pair that differs only in letter case counts as a new pair.
    QTest::newRow("letter case is significant")
        << QStringList{S("1|pedidos|consultar|0")} << 1 << 3
        << QStringList{S("Pedidos|Consultar|True"), S("pedidos|consultar|False")};
    QTest::newRow("a null permission is copied as false")
        << QStringList{S("1|Almacen|Salidas Negativas|")} << 1 << 3
        << QStringList{S("Pedidos|Consultar|True"), S("Almacen|Salidas Negativas|False")};
}

void TstUsuariosPermisos::duplicar()
{
    QFETCH(QStringList, extra);
    QFETCH(int, origen);
    QFETCH(int, destino);
    QFETCH(QStringList, expected);

    // User 4 is inserted for every row, so the destination of the second row exists.
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Nombre, Acceso) values (4, 'nuevo', 'Nuevo', 1)"));
    for (const QString &row : extra) {
        const QStringList f = row.split(QLatin1Char('|'));
        // An empty permission field is inserted as null, not as zero.
        FDb->Exec(S("insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (:u, :c, :o, :p)"),
                  {f.at(0).toInt(), f.at(1), f.at(2), f.at(3).isEmpty() ? QVariant() : QVariant(f.at(3).toInt())});
    }
    const QString origin = S("select Categoria, Opcion, Permiso from Usuarios_Permisos where id_usuario = :id "
                             "order by id_usuariopermiso");
    // Snapshots taken before the copy: the origin's rows and those of every other user.
    const QStringList originBefore = FDb->Rows(origin, {origen});
    const QStringList othersBefore = FDb->Rows(
        S("select * from Usuarios_Permisos where id_usuario not in (:o, :d) order by id_usuariopermiso"),
        {origen, destino});

    FDm->SetFDConnection(FDb->Connection());
    FDm->EjecutarDuplicar(origen, destino);

    // Compared sorted, since the expected rows are given in any order.
    QCOMPARE(Sorted(FDb->Rows(origin, {destino})), Sorted(expected));
    // When origin and destination are the same user, the expected list already covers his rows.
    if (origen != destino)
        QCOMPARE(FDb->Rows(origin, {origen}), originBefore);
    // The copy touches no user other than the destination.
    QCOMPARE(FDb->Rows(S("select * from Usuarios_Permisos where id_usuario not in (:o, :d) order by "
                         "id_usuariopermiso"),
                       {origen, destino}),
             othersBefore);
    // The work table held the origin's rows, for the destination.
    QCOMPARE(FDm->memDuplicar->RecordCount(), originBefore.size());
    // Every row in the work table, including pairs the destination already had, carries the
    // destination's id.
    for (FDm->memDuplicar->First(); !FDm->memDuplicar->Eof(); FDm->memDuplicar->Next())
        QCOMPARE(FDm->memDuplicar->FieldByName(S("id_usuario"))->AsInteger(), destino);
}

void TstUsuariosPermisos::duplicarStopsAtAValueThatDoesNotFit()
{
    // The work table holds 50 characters of 8-bit text: a longer option
    // stops the copy before anything is written, never cut short. SQL
    // Server's column (varchar(50)) takes no such option in the first place.
    if (SqlServer()) {
        // SQL Server rejects the 51-character option at insert with its truncation message;
        // MessageOf yields the text of the exception the lambda throws.
        QVERIFY(TestSupport::MessageOf<EFDDBEngineException>([&] {
                    FDb->Exec(S("insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) "
                                "values (1, 'Pedidos', :o, 1)"),
                              {QString(51, QLatin1Char('x'))});
                }).contains(S("String or binary data would be truncated")));
        return;
    }
    // On the other engine the 51-character option is stored as given.
    FDb->Exec(S("insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (1, 'Pedidos', :o, 1)"),
              {QString(51, QLatin1Char('x'))});
    FDm->SetFDConnection(FDb->Connection());
    // Copying from user 1, who holds that option, raises EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FDm->EjecutarDuplicar(1, 3));
    // User 3 still has only his demo row, so nothing was written before the failure.
    QCOMPARE(FDb->Rows(S("select count(*) from Usuarios_Permisos where id_usuario = 3")), QStringList{S("1")});
}

void TstUsuariosPermisos::freedModuleDiscardsUnpostedRowsAndClearsItsVariable()
{
    FDm->SetFDConnection(FDb->Connection());
    FDm->AbrirTablas();
    FDm->fdqListaUsuarios->Locate(S("id_usuario"), 2);
    // An appended row left unposted when the module is freed.
    FDm->fdqPermisos->Append();
    FDm->fdqPermisos->FieldByName(S("Opcion"))->SetAsString(S("Sin guardar"));
    QCOMPARE(dmUsuariosPermisos.data(), FDm);
    const QStringList before = FDb->Rows(S("select * from Usuarios_Permisos order by id_usuariopermiso"));
    // Freeing the window deletes the module along with the pending row.
    FWindow.reset();
    FDm = nullptr;
    // The guarded global cleared itself when the module was deleted.
    QVERIFY(dmUsuariosPermisos.isNull());
    // The table is unchanged: the pending row was discarded, not posted on the way out.
    QCOMPARE(FDb->Rows(S("select * from Usuarios_Permisos order by id_usuariopermiso")), before);
}

int main(int argc, char **argv)
{
    // QApplication is needed for the override cursor the reloads set.
    QApplication app(argc, argv);
    // The factory builds a fresh test object for each engine the helper runs.
    return TestSupport::EnCadaMotor(
        argc, argv, [](TestSupport::TMotor AMotor) { return std::make_unique<TstUsuariosPermisos>(AMotor); });
}
#include "tst_usuariospermisos.moc"
