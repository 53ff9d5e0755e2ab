// The database-backed user: login, loading by id, password change, its
// ownership by the connection, and the column and category permission
// checks, on the demo database, on both engines (SQL Server through the
// TDS stand-in).
#include "DemoDatabase.h"

#include "config/Xelta.Crypt.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/text/FormatSettings.h"
#include "users/Xelta.Usuarios.FireDac.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;
// Gives the digest form that Login and CambiarClave are handed.
QString Md5(const char *APassword) { return TXeltaCrypt::Md5(S(APassword)); }

// The interactive operations belong to the class with the windows; the loads
// are counted to show that the most derived one runs.
class TUsuarioPrueba : public TFDUsuario
{
public:
    using TFDUsuario::TFDUsuario;
    using TFDUsuario::CambiarClave;
    // The interactive forms answer false, so no test opens a window. The using declaration keeps
    // the one-argument CambiarClave callable.
    bool CambiarClave() override { return false; }
    bool EditarPerfil() override { return false; }
    // Tests reset this after their setup, so it counts only the call under test.
    int Cargas = 0;

protected:
    // Counts the load, then runs the base load unchanged.
    void CargarUsuario() override
    {
        ++Cargas;
        TFDUsuario::CargarUsuario();
    }
};

// The base user's visible login state, compared as a whole by COMPARE_STATE.
struct Estado
{
    int ID;
    QString Usuario;
    QString Nombre;
    bool Acceso;
    bool Administrador;
};

Estado Leer(const TUsuarioBase &AUser)
{
    return {AUser.IDUsuario(), AUser.Usuario(), AUser.Nombre(), AUser.Acceso(), AUser.Administrador()};
}

// The state before any login and after a logout.
const Estado LoggedOut{0, QString(), QString(), false, false};

} // namespace

// Lets a login result be a QTest data column.
Q_DECLARE_METATYPE(TLoginResult)

#define COMPARE_STATE(actual, expected)                          \
    do {                                                         \
        const Estado a_ = (actual);                              \
        const Estado e_ = (expected);                            \
        QCOMPARE(a_.ID, e_.ID);                                  \
        QCOMPARE(a_.Usuario, e_.Usuario);                        \
        QCOMPARE(a_.Nombre, e_.Nombre);                          \
        QCOMPARE(a_.Acceso, e_.Acceso);                          \
        QCOMPARE(a_.Administrador, e_.Administrador);            \
    } while (false)

class TstUsuarios : public QObject
{
    Q_OBJECT

public:
    explicit TstUsuarios(TestSupport::TMotor AMotor)
        : FMotor(AMotor)
    {
    }

private slots:
    void init();
    void cleanup() { FDb.reset(); }

    void login_data();
    void login();
    void loginDuplicateRowsFirstDecides();
    void idUsuario_data();
    void idUsuario();
    void cambiarClave();
    void cambiarClaveWithoutUser();
    void databaseFailures();
    void ownedByConnection();
    void permisos_data();
    void permisos();
    void categoryPermissionFirstRowWhateverThePlan_data();
    void categoryPermissionFirstRowWhateverThePlan();
    void checkerFollowsLoadedUser();
    void textFlagReadsNumbersWithTheDecimalSeparator();
    void columnNameIsDelimited_data();
    void columnNameIsDelimited();

private:
    // Some login rows expect a different outcome on SQL Server.
    bool SqlServer() const { return FMotor == TestSupport::TMotor::SqlServer; }

    TestSupport::TMotor FMotor;
    std::unique_ptr<TestSupport::DemoDatabase> FDb;
};

void TstUsuarios::init()
{
    // Each test function and row gets a fresh demo database on this engine, so inserts, updates
    // and drops never carry over.
    FDb = std::make_unique<TestSupport::DemoDatabase>(FMotor);
    QVERIFY2(FDb->Error().isEmpty(), qPrintable(FDb->Error()));
}

// The rows show that letter case in the name and an upper-case digest are accepted, and that a
// password not turned into a digest is refused. Quotes and SQL text find no user. A row without
// access gives lrNoAcceso with id 0.
void TstUsuarios::login_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave"); // the stored form
    QTest::addColumn<TLoginResult>("result");
    QTest::addColumn<int>("id");

    QTest::newRow("right name and password") << S("admin") << Md5("admin123") << lrCorrecto << 1;
    QTest::newRow("non-administrator") << S("vendedor") << Md5("ventas123") << lrCorrecto << 2;
    QTest::newRow("name in other letter case") << S("VenDEDor") << Md5("ventas123") << lrCorrecto << 2;
    // SQL Server's usual collation compares without trailing blanks; SQLite does not.
    QTest::newRow("trailing blank in the name")
        << S("admin ") << Md5("admin123") << (SqlServer() ? lrCorrecto : lrNoExiste) << (SqlServer() ? 1 : 0);
    QTest::newRow("digest in upper case") << S("admin") << Md5("admin123").toUpper() << lrCorrecto << 1;
    QTest::newRow("wrong password") << S("admin") << Md5("ventas123") << lrNoExiste << 0;
    QTest::newRow("password typed, not digested") << S("admin") << S("admin123") << lrNoExiste << 0;
    QTest::newRow("unknown name") << S("nadie") << Md5("admin123") << lrNoExiste << 0;
    QTest::newRow("empty name and password") << QString() << QString() << lrNoExiste << 0;
    QTest::newRow("row without access") << S("baja") << Md5("baja123") << lrNoAcceso << 0;
    // Quotes and SQL fragments are plain values here. They match no user, and login checks that
    // the table is unchanged afterwards.
    QTest::newRow("quote in the name") << S("admin' --") << Md5("x") << lrNoExiste << 0;
    QTest::newRow("SQL text in the password") << S("admin") << S("' or '1'='1") << lrNoExiste << 0;
    QTest::newRow("SQL text in both") << S("' or 1=1 --") << S("') or ('1'='1") << lrNoExiste << 0;
    QTest::newRow("statement in the name")
        << S("x'); update Usuarios set Clave = ''; --") << S("x") << lrNoExiste << 0;
}

// Every row first logs in as vendedor, so each outcome starts from a logged-in object. A success
// must load exactly once and take the name and administrator flag from the row. Any failure must
// end in LoggedOut with no load. The table must be unchanged either way.
void TstUsuarios::login()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(TLoginResult, result);
    QFETCH(int, id);

    const QStringList before = FDb->Rows(S("select * from Usuarios order by id_usuario"));
    auto *user = new TUsuarioPrueba(FDb->Connection());
    COMPARE_STATE(Leer(*user), LoggedOut);

    // Logged in as somebody else first: every outcome starts logged out.
    QCOMPARE(user->Login(S("vendedor"), Md5("ventas123")), lrCorrecto);
    COMPARE_STATE(Leer(*user), (Estado{2, S("vendedor"), S("Vendedor de Prueba"), true, false}));
    user->Cargas = 0;

    QCOMPARE(user->Login(usuario, clave), result);
    if (result == lrCorrecto) {
        const QStringList row = FDb->Rows(S("select Nombre, Administrador from Usuarios where id_usuario = :id"), {id});
        QCOMPARE(row.size(), 1);
        const QStringList fields = row.first().split(QLatin1Char('|'));
        // The user name is kept as typed, not as stored, so the letter-case row expects
        // "VenDEDor". The fields of the row are Nombre and then Administrador, written as True or
        // False.
        COMPARE_STATE(Leer(*user), (Estado{id, usuario, fields.at(0), true, fields.at(1) == QLatin1String("True")}));
        QCOMPARE(user->Cargas, 1);
    } else {
        COMPARE_STATE(Leer(*user), LoggedOut);
        QCOMPARE(user->Cargas, 0);
    }
    QCOMPARE(FDb->Rows(S("select * from Usuarios order by id_usuario")), before);
}

// Two rows share the same name and digest, and only the first has access. The test asks the
// database which row comes first for the same condition and expects Login to follow that row. If
// it has access, the result is lrCorrecto with its id; if not, lrNoAcceso with id 0.
void TstUsuarios::loginDuplicateRowsFirstDecides()
{
    const QString clave = Md5("doble");
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso) values (10, 'doble', :c, 'Primero', 1)"),
              {clave});
    FDb->Exec(S("insert into Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso) values (11, 'doble', :c, 'Segundo', 0)"),
              {clave});
    const QStringList rows =
        FDb->Rows(S("select id_usuario, Acceso from Usuarios where (Usuario = :u) and (Clave = :c)"), {S("doble"), clave});
    QCOMPARE(rows.size(), 2);
    const QStringList first = rows.first().split(QLatin1Char('|'));

    auto *owned = new TUsuarioPrueba(FDb->Connection());
    const TLoginResult result = owned->Login(S("doble"), clave);
    if (first.at(1) == QLatin1String("True")) {
        QCOMPARE(result, lrCorrecto);
        QCOMPARE(owned->IDUsuario(), first.at(0).toInt());
    } else {
        QCOMPARE(result, lrNoAcceso);
        QCOMPARE(owned->IDUsuario(), 0);
    }
}

// Zero and negative ids behave like a missing id: no name and no administrator flag.
void TstUsuarios::idUsuario_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("administrador");

    QTest::newRow("existing administrator") << 1 << S("Administrador del sistema") << true;
    QTest::newRow("existing user") << 3 << S("Usuario sin Acceso") << false;
    QTest::newRow("missing id") << 99 << QString() << false;
    QTest::newRow("zero") << 0 << QString() << false;
    QTest::newRow("negative") << -1 << QString() << false;
}

// Loads the same id three times: logged out, logged in, and after the table changes. The id is
// kept as given even when no row has it.
void TstUsuarios::idUsuario()
{
    QFETCH(int, id);
    QFETCH(QString, nombre);
    QFETCH(bool, administrador);

    auto *user = new TUsuarioPrueba(FDb->Connection());
    // Logged out: the load does not log in.
    user->SetIDUsuario(id);
    COMPARE_STATE(Leer(*user), (Estado{id, QString(), nombre, false, administrador}));
    QCOMPARE(user->Cargas, 1);

    // Logged in: user name and access stay as the login set them.
    QCOMPARE(user->Login(S("vendedor"), Md5("ventas123")), lrCorrecto);
    user->SetIDUsuario(id);
    COMPARE_STATE(Leer(*user), (Estado{id, S("vendedor"), nombre, true, administrador}));

    // A snapshot: later changes reach it at the next load only.
    FDb->Exec(S("update Usuarios set Nombre = 'Cambiado', Administrador = 1"));
    // The update has not reached the object yet.
    COMPARE_STATE(Leer(*user), (Estado{id, S("vendedor"), nombre, true, administrador}));
    user->SetIDUsuario(id);
    // Only the rows without a row in the table expect an empty name. After the update every user
    // is an administrator, so every existing id loads with that flag.
    const bool exists = !nombre.isEmpty();
    COMPARE_STATE(Leer(*user), (Estado{id, S("vendedor"), exists ? S("Cambiado") : QString(), true, exists}));
}

// Changing the password writes only row 2. The object stays logged in, and only the new digest
// logs in afterwards.
void TstUsuarios::cambiarClave()
{
    auto *user = new TUsuarioPrueba(FDb->Connection());
    QCOMPARE(user->Login(S("vendedor"), Md5("ventas123")), lrCorrecto);
    const QStringList others = FDb->Rows(S("select * from Usuarios where id_usuario not in (2) order by id_usuario"));

    QVERIFY(user->CambiarClave(Md5("nueva'); --")));
    QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 2")), QStringList{Md5("nueva'); --")});
    QCOMPARE(FDb->Rows(S("select * from Usuarios where id_usuario not in (2) order by id_usuario")), others);
    // The object stays logged in; the old password no longer logs in.
    COMPARE_STATE(Leer(*user), (Estado{2, S("vendedor"), S("Vendedor de Prueba"), true, false}));
    QCOMPARE(user->Login(S("vendedor"), Md5("ventas123")), lrNoExiste);
    QCOMPARE(user->Login(S("vendedor"), Md5("nueva'); --")), lrCorrecto);

    // A loaded id without a login is enough.
    auto *other = new TUsuarioPrueba(FDb->Connection());
    // User 3 has no access, yet loading it by id is enough to change its password.
    other->SetIDUsuario(3);
    QVERIFY(other->CambiarClave(Md5("otra")));
    QCOMPARE(FDb->Rows(S("select Clave from Usuarios where id_usuario = 3")), QStringList{Md5("otra")});
}

// With no user, after a failed login, and with an id that has no row, CambiarClave returns true
// each time and no row changes.
void TstUsuarios::cambiarClaveWithoutUser()
{
    const QStringList before = FDb->Rows(S("select * from Usuarios order by id_usuario"));
    auto *user = new TUsuarioPrueba(FDb->Connection());
    QVERIFY(user->CambiarClave(Md5("nadie")));
    // After a failed login too.
    QCOMPARE(user->Login(S("admin"), Md5("mal")), lrNoExiste);
    QVERIFY(user->CambiarClave(Md5("nadie")));
    user->SetIDUsuario(99);
    QVERIFY(user->CambiarClave(Md5("nadie")));
    QCOMPARE(FDb->Rows(S("select * from Usuarios order by id_usuario")), before);
}

// Usuarios is dropped inside a transaction, so each operation on it fails. The test checks which
// state changes happen before each failure. After the rollback the table is back, and dropping
// Usuarios_Permisos then makes category checks fail as well.
void TstUsuarios::databaseFailures()
{
    auto *user = new TUsuarioPrueba(FDb->Connection());
    QCOMPARE(user->Login(S("admin"), Md5("admin123")), lrCorrecto);
    // The table is gone until the rollback below (both engines drop a table
    // inside a transaction).
    FDb->Connection()->StartTransaction();
    FDb->Exec(S("drop table Usuarios"));

    // The login has logged out before its query failed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->Login(S("admin"), Md5("admin123")));
    COMPARE_STATE(Leer(*user), LoggedOut);

    // The new id is stored before the load fails.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->SetIDUsuario(2));
    // The stored id is 2 even though loading that row failed.
    QCOMPARE(user->IDUsuario(), 2);

    QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->CambiarClave(Md5("x")));
    // No fallback answer, not even for administrators.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->Permiso(S("Vendedor")));
    FDb->Connection()->Rollback();
    // After the rollback, loading id 1 makes the object an administrator. The next failure shows
    // that an administrator gets no answer without the permissions table either.
    user->SetIDUsuario(1);
    QVERIFY(user->Administrador());
    FDb->Exec(S("drop table Usuarios_Permisos"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->Permiso(S("Pedidos"), S("Consultar")));
}

// The connection becomes the user's QObject parent. Destroying the connection deletes the user,
// which the QPointer then reports as null. The permission checker exists from construction.
void TstUsuarios::ownedByConnection()
{
    auto connection = std::make_unique<TFDConnection>();
    QPointer<TFDUsuario> user = new TUsuarioPrueba(connection.get());
    QCOMPARE(user->FDConnection(), connection.get());
    QCOMPARE(user->parent(), connection.get());
    QVERIFY(user->Permisos() != nullptr);
    connection.reset();
    QVERIFY(user.isNull());
}

// A null categoria makes it a column check. For the Permiso columns, valor is written to every
// user's row first, and a default QVariant writes NULL. The stored text is checked only on SQLite.
void TstUsuarios::permisos_data()
{
    QTest::addColumn<int>("id");            // the loaded user; 0 none
    QTest::addColumn<QString>("categoria"); // null: a column permission
    QTest::addColumn<QString>("permiso");
    QTest::addColumn<QVariant>("valor");    // written to the column first when valid
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("stored"); // the column's value as SQLite quotes it

    const QString columna;
    const QVariant keep;
    // With no user loaded every check is false, even when the column holds 1 in every row.
    QTest::newRow("no user: column") << 0 << columna << S("Vendedor") << keep << false << QString();
    QTest::newRow("no user: column holding 1 for every row") << 0 << columna << S("PermisoEntero") << QVariant(1) << false << S("1");
    QTest::newRow("no user: category") << 0 << S("Pedidos") << S("Consultar") << keep << false << QString();
    // An administrator passes every check, including false, null and missing values.
    QTest::newRow("administrator: column false") << 1 << columna << S("Vendedor") << keep << true << QString();
    QTest::newRow("administrator: column null") << 1 << columna << S("PermisoEntero") << QVariant() << true << S("NULL");
    QTest::newRow("administrator: category without row") << 1 << S("Pedidos") << S("Consultar") << keep << true << QString();
    QTest::newRow("administrator: category with false") << 1 << S("Pedidos") << S("Falso") << keep << true << QString();

    QTest::newRow("category true") << 2 << S("Pedidos") << S("Consultar") << keep << true << QString();
    QTest::newRow("category false") << 2 << S("Pedidos") << S("Autorizar") << keep << false << QString();
    QTest::newRow("category null") << 2 << S("Pedidos") << S("Nulo") << keep << false << QString();
    QTest::newRow("category without row") << 2 << S("Compras") << S("Consultar") << keep << false << QString();
    QTest::newRow("option of another category") << 2 << S("Compras") << S("Imprimir") << keep << false << QString();
    QTest::newRow("category of another user") << 3 << S("Pedidos") << S("Imprimir") << keep << false << QString();
    // The two Clientes/Doble rows are inserted with 0 first and 1 second. The first decides, so
    // the check is false.
    QTest::newRow("two rows: the first decides") << 2 << S("Clientes") << S("Doble") << keep << false << QString();
    QTest::newRow("quotes in category and option") << 2 << S("Pedidos' or '1'='1") << S("x' or '1'='1") << keep << false << QString();

    QTest::newRow("bit column true") << 2 << columna << S("Vendedor") << keep << true << QString();
    QTest::newRow("bit column false") << 2 << columna << S("Ver_TodosMensajes") << keep << false << QString();
    // A column name matches whatever its letter case.
    QTest::newRow("column name in other letter case") << 2 << columna << S("VENDEDOR") << keep << true << QString();
    // In an integer column any nonzero value is true; 0 and NULL are false.
    QTest::newRow("integer 1") << 2 << columna << S("PermisoEntero") << QVariant(1) << true << S("1");
    QTest::newRow("integer -1") << 2 << columna << S("PermisoEntero") << QVariant(-1) << true << S("-1");
    QTest::newRow("integer 0") << 2 << columna << S("PermisoEntero") << QVariant(0) << false << S("0");
    QTest::newRow("integer null") << 2 << columna << S("PermisoEntero") << QVariant() << false << S("NULL");
    // In a text column, "true" in any letter case and nonzero numbers are true. Empty text,
    // "FALSE", "0.0" and other words such as "Si" are false.
    QTest::newRow("text empty") << 2 << columna << S("PermisoTexto") << QVariant(QStringLiteral("")) << false << S("''");
    QTest::newRow("text True") << 2 << columna << S("PermisoTexto") << QVariant(S("true")) << true << S("'true'");
    QTest::newRow("text FALSE") << 2 << columna << S("PermisoTexto") << QVariant(S("FALSE")) << false << S("'FALSE'");
    QTest::newRow("text 2") << 2 << columna << S("PermisoTexto") << QVariant(S("2")) << true << S("'2'");
    QTest::newRow("text 0.0") << 2 << columna << S("PermisoTexto") << QVariant(S("0.0")) << false << S("'0.0'");
    QTest::newRow("text Si") << 2 << columna << S("PermisoTexto") << QVariant(S("Si")) << false << S("'Si'");
    // No thousands separator is taken, with either reading of the comma.
    QTest::newRow("text 1,000") << 2 << columna << S("PermisoTexto") << QVariant(S("1,000")) << false << S("'1,000'");
    // Read with a decimal comma, "0,001" would be nonzero, and with a thousands comma "1,000"
    // would be 1000. Both still expect false.
    QTest::newRow("text 0,001") << 2 << columna << S("PermisoTexto") << QVariant(S("0,001")) << false << S("'0,001'");
}

// Adds two flag columns and four permission rows. When a Permiso column is checked, it writes the
// row's value to every user and, on SQLite, confirms the stored form. It then loads the user, or
// none for id 0, and asks the same question through the user and through its checker; both must
// give the expected answer.
void TstUsuarios::permisos()
{
    QFETCH(int, id);
    QFETCH(QString, categoria);
    QFETCH(QString, permiso);
    QFETCH(QVariant, valor);
    QFETCH(bool, expected);
    QFETCH(QString, stored);

    FDb->Exec(S("alter table Usuarios add PermisoEntero int"));
    FDb->Exec(S("alter table Usuarios add PermisoTexto varchar(20)"));
    const char *rows[] = {
        "insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (2, 'Pedidos', 'Nulo', null)",
        "insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (1, 'Pedidos', 'Falso', 0)",
        "insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (2, 'Clientes', 'Doble', 0)",
        "insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (2, 'Clientes', 'Doble', 1)",
    };
    for (const char *sql : rows)
        FDb->Exec(S(sql));
    if (categoria.isNull() && permiso.startsWith(QLatin1String("Permiso"))) {
        FDb->Exec(S("update Usuarios set %1 = :v").arg(permiso), {valor});
        // quote() is an SQLite function, so the stored form is checked only there.
        if (!SqlServer())
            QCOMPARE(FDb->Rows(S("select quote(%1) from Usuarios where id_usuario = 2").arg(permiso)),
                     QStringList{stored});
    }

    auto *user = new TUsuarioPrueba(FDb->Connection());
    if (id != 0)
        user->SetIDUsuario(id);
    if (categoria.isNull()) {
        QCOMPARE(user->Permiso(permiso), expected);
        QCOMPARE(user->Permisos()->Permiso(permiso), expected);
    } else {
        QCOMPARE(user->Permiso(categoria, permiso), expected);
        QCOMPARE(user->Permisos()->Permiso(categoria, permiso), expected);
    }
}

void TstUsuarios::categoryPermissionFirstRowWhateverThePlan_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("order"); // of the covering index's last column
    // 0 is inserted first, but the descending index lists 1 first; the answer must still be false.
    QTest::newRow("false first, index reads true first") << 0 << 1 << S("desc");
    QTest::newRow("true first, index reads false first") << 1 << 0 << S("asc");
}

// Usuarios_Permisos has no unique key on user, category and option: with two
// rows, the one added first decides, also when the engine's plan (here an
// index that covers the query) would read the other one first.
void TstUsuarios::categoryPermissionFirstRowWhateverThePlan()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, order);
    for (int permiso : {first, second})
        FDb->Exec(S("insert into Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) values (2, 'Clientes', "
                    "'Doble', :p)"),
                  {permiso});
    // All four queried columns are in the index, so the engine can answer from the index alone and
    // return rows in index order. The direction on Permiso makes that order the opposite of the
    // order of insertion.
    FDb->Exec(S("create index IX_Permisos_Cubre on Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso %1)")
                  .arg(order));
    auto *user = new TUsuarioPrueba(FDb->Connection());
    user->SetIDUsuario(2);
    QCOMPARE(user->Permiso(S("Clientes"), S("Doble")), first != 0);
}

// The checker is fetched once and keeps following whoever is loaded. Its answers are false before
// login, vendedor's after the login, the administrator's after id 1 is loaded, and false again
// once a failed login has logged out.
void TstUsuarios::checkerFollowsLoadedUser()
{
    auto *user = new TUsuarioPrueba(FDb->Connection());
    TPermisos *checker = user->Permisos();
    QVERIFY(!checker->Permiso(S("Vendedor")));
    QCOMPARE(user->Login(S("vendedor"), Md5("ventas123")), lrCorrecto);
    QVERIFY(checker->Permiso(S("Vendedor")));
    QVERIFY(checker->Permiso(S("Pedidos"), S("Imprimir")));
    QVERIFY(!checker->Permiso(S("Compras"), S("Imprimir")));
    user->SetIDUsuario(1);
    QVERIFY(checker->Permiso(S("Compras"), S("Imprimir")));
    QCOMPARE(user->Login(S("vendedor"), Md5("mal")), lrNoExiste);
    QVERIFY(!checker->Permiso(S("Vendedor")));
    QVERIFY(!checker->Permiso(S("Pedidos"), S("Imprimir")));
}

// Numbers in a text flag are read with the current decimal separator. With the default, "0.5" is
// true and "0,5" is not a number, so it is false. Under the scope, with a decimal comma and a
// thousands period, "0,5" is true while "0,0" and "0.5" are false. The scope covers the rest of
// the function.
void TstUsuarios::textFlagReadsNumbersWithTheDecimalSeparator()
{
    FDb->Exec(S("alter table Usuarios add PermisoTexto varchar(20)"));
    auto *user = new TUsuarioPrueba(FDb->Connection());
    user->SetIDUsuario(2);
    const auto check = [&](const char *AText) {
        FDb->Exec(S("update Usuarios set PermisoTexto = :v"), {S(AText)});
        return user->Permiso(S("PermisoTexto"));
    };
    QVERIFY(check("0.5"));
    QVERIFY(!check("0,5"));
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    TFormatSettingsScope scope(comma);
    QVERIFY(check("0,5"));
    QVERIFY(!check("0,0"));
    QVERIFY(!check("0.5"));
}

void TstUsuarios::columnNameIsDelimited_data()
{
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("delimitado");

    QTest::newRow("plain") << S("Vendedor") << S("[Vendedor]");
    QTest::newRow("blank") << S("Ver Todo") << S("[Ver Todo]");
    QTest::newRow("closing bracket") << S("Ver]Todo") << S("[Ver]]Todo]");
    QTest::newRow("bracket pair") << S("[x]") << S("[[x]]]");
    QTest::newRow("statement after a bracket")
        << S("Vendedor] from Usuarios; update Usuarios set Clave = ''; --")
        << S("[Vendedor]] from Usuarios; update Usuarios set Clave = ''; --]");
    QTest::newRow("quote and parameter") << S("a' :id") << S("[a' :id]");
}

void TstUsuarios::columnNameIsDelimited()
{
    QFETCH(QString, columna);
    QFETCH(QString, delimitado);

    QCOMPARE(TPermisos::NombreDelimitado(columna), delimitado);

    // None of them is a column here: every check fails in the database and
    // nothing changes, also for an administrator.
    const QStringList before = FDb->Rows(S("select * from Usuarios order by id_usuario"));
    auto *user = new TUsuarioPrueba(FDb->Connection());
    user->SetIDUsuario(1);
    // Vendedor is a real bit column, so the administrator gets true for it. Every other name
    // throws from the database.
    if (columna != QLatin1String("Vendedor"))
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, user->Permiso(columna));
    else
        QVERIFY(user->Permiso(columna));
    QCOMPARE(FDb->Rows(S("select * from Usuarios order by id_usuario")), before);
}

// The factory gives EnCadaMotor a fresh test object for each engine it runs; its result is the
// exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return TestSupport::EnCadaMotor(argc, argv,
                                    [](TestSupport::TMotor AMotor) { return std::make_unique<TstUsuarios>(AMotor); });
}
#include "tst_usuarios.moc"
