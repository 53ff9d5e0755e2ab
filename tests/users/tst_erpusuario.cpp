// The ERP user on the demo database (SQLite): the extra fields loaded with
// every load, the two setters that write the row but not the loaded value,
// and a failed login that clears the user's own fields but not these.
#include "DemoDatabase.h"

#include "config/Xelta.Crypt.h"
#include "users/ui/uERPUI.h"

#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;

// The user's extra fields taken together, so a whole set can be compared with one expected value.
struct Extras
{
    QString Oficina;
    bool Vendedor;
    bool MostrarNotificaciones;
    bool VerTodosMensajes;
    bool EditarPedidoAutorizado;
    QString Mail;
};

// Reads only through the public getters, the way a caller would see the values.
Extras Leer(const TERPUsuario &AUser)
{
    return {AUser.Oficina(), AUser.Vendedor(), AUser.MostrarNotificaciones(), AUser.VerTodosMensajes(),
            AUser.EditarPedidoAutorizado(), AUser.Mail()};
}

} // namespace

// Lets an Extras value be a QTest data column.
Q_DECLARE_METATYPE(Extras)

#define COMPARE_EXTRAS(actual, expected)                                       \
    do {                                                                       \
        const Extras a_ = (actual);                                            \
        const Extras e_ = (expected);                                          \
        QCOMPARE(a_.Oficina, e_.Oficina);                                      \
        QCOMPARE(a_.Vendedor, e_.Vendedor);                                    \
        QCOMPARE(a_.MostrarNotificaciones, e_.MostrarNotificaciones);          \
        QCOMPARE(a_.VerTodosMensajes, e_.VerTodosMensajes);                    \
        QCOMPARE(a_.EditarPedidoAutorizado, e_.EditarPedidoAutorizado);        \
        QCOMPARE(a_.Mail, e_.Mail);                                            \
    } while (false)

class TstERPUsuario : public QObject
{
    Q_OBJECT

private slots:
    // Creates a fresh demo database before every test function and row, so updates made in one
    // never reach the next.
    void init();
    void cleanup() { FDb.reset(); }

    void load_data();
    void load();
    void loginLoadsAndAFailedLoginKeepsTheExtras();
    void setters_data();
    void setters();
    void settersWithoutUserChangeNothing();

private:
    // Builds the UI variant on the current database's connection and hands it back as the base
    // type.
    TERPUsuario *Usuario() { return new TERPUsuarioUI(FDb->Connection()); }
    std::unique_ptr<TestSupport::DemoDatabase> FDb;
};

void TstERPUsuario::init()
{
    FDb = std::make_unique<TestSupport::DemoDatabase>();
    QVERIFY2(FDb->Error().isEmpty(), qPrintable(FDb->Error()));
}

// Each row gives optional SQL to run first, the id to load, the expected name and the expected
// extras. Null columns read as false or empty. An office id with no office gives an empty office
// while the other fields still load. An id without a row clears everything.
void TstERPUsuario::load_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<Extras>("expected");

    QTest::newRow("administrator at the head office")
        << QString() << 1 << S("Administrador del sistema")
        << Extras{S("Matriz"), false, true, true, true, S("admin@corvana.example")};
    QTest::newRow("salesperson at a branch")
        << QString() << 2 << S("Vendedor de Prueba")
        << Extras{S("Sucursal Norte"), true, true, false, false, S("ventas@corvana.example")};
    QTest::newRow("no office, Null flags and mail")
        << S("update Usuarios set id_oficina = null, Vendedor = null, MostrarNotificaciones = null, "
             "Ver_TodosMensajes = null, Editar_Pedidos_Autorizados = null, EMail = null where id_usuario = 2")
        << 2 << S("Vendedor de Prueba") << Extras{QString(), false, false, false, false, QString()};
    // With foreign keys switched off in load, user 3 can point at office 99, which does not exist;
    // the mail still loads.
    QTest::newRow("an office id that no office has")
        << S("update Usuarios set id_oficina = 99 where id_usuario = 3") << 3 << S("Usuario sin Acceso")
        << Extras{QString(), false, false, false, false, S("baja@corvana.example")};
    QTest::newRow("an id without row") << QString() << 99 << QString()
                                       << Extras{QString(), false, false, false, false, QString()};
}

void TstERPUsuario::load()
{
    QFETCH(QString, prepare);
    QFETCH(int, id);
    QFETCH(QString, nombre);
    QFETCH(Extras, expected);
    if (!prepare.isEmpty()) {
        FDb->Exec(S("PRAGMA foreign_keys = OFF"));
        FDb->Exec(prepare);
    }
    TERPUsuario *user = Usuario();
    // A new object starts with every extra empty or false.
    COMPARE_EXTRAS(Leer(*user), (Extras{QString(), false, false, false, false, QString()}));
    // A user loaded before shows that every field is replaced by the load.
    user->SetIDUsuario(1);
    user->SetIDUsuario(id);
    QCOMPARE(user->IDUsuario(), id);
    QCOMPARE(user->Nombre(), nombre);
    COMPARE_EXTRAS(Leer(*user), expected);
    // Loading by id never grants access, even for a row that exists.
    QVERIFY(!user->Acceso());
}

// A good login loads the extras. A wrong password returns lrNoExiste and clears the id, user name,
// name and access, but keeps the extras from the earlier login. A login refused for lack of access
// returns lrNoAcceso and keeps them too.
void TstERPUsuario::loginLoadsAndAFailedLoginKeepsTheExtras()
{
    TERPUsuario *user = Usuario();
    QCOMPARE(user->Login(S("vendedor"), TXeltaCrypt::Md5(S("ventas123"))), lrCorrecto);
    const Extras vendedor{S("Sucursal Norte"), true, true, false, false, S("ventas@corvana.example")};
    COMPARE_EXTRAS(Leer(*user), vendedor);

    QCOMPARE(user->Login(S("vendedor"), TXeltaCrypt::Md5(S("otra"))), lrNoExiste);
    QCOMPARE(user->IDUsuario(), 0);
    QCOMPARE(user->Usuario(), QString());
    QCOMPARE(user->Nombre(), QString());
    QVERIFY(!user->Acceso());
    COMPARE_EXTRAS(Leer(*user), vendedor);

    QCOMPARE(user->Login(S("baja"), TXeltaCrypt::Md5(S("baja123"))), lrNoAcceso);
    COMPARE_EXTRAS(Leer(*user), vendedor);
}

// Each row picks a user whose stored flag is the opposite of the value to be written; setters
// asserts this before writing.
void TstERPUsuario::setters_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("value");

    QTest::newRow("MostrarNotificaciones off") << 1 << S("MostrarNotificaciones") << false;
    QTest::newRow("MostrarNotificaciones on") << 3 << S("MostrarNotificaciones") << true;
    QTest::newRow("EditarPedidoAutorizado on") << 2 << S("Editar_Pedidos_Autorizados") << true;
    QTest::newRow("EditarPedidoAutorizado off") << 1 << S("Editar_Pedidos_Autorizados") << false;
}

// Reads both flag columns of every user before and after the write. The setter must change only
// its own column, and only in the loaded user's row. The object keeps showing the old value until
// SetIDUsuario loads the row again.
void TstERPUsuario::setters()
{
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(bool, value);
    const bool notificaciones = column == S("MostrarNotificaciones");
    const QString select = S("select id_usuario, MostrarNotificaciones, Editar_Pedidos_Autorizados from Usuarios "
                             "order by id_usuario");
    const QStringList before = FDb->Rows(select);

    TERPUsuario *user = Usuario();
    user->SetIDUsuario(id);
    const auto read = [&] { return notificaciones ? user->MostrarNotificaciones() : user->EditarPedidoAutorizado(); };
    QCOMPARE(read(), !value);
    if (notificaciones)
        user->SetMostrarNotificaciones(value);
    else
        user->SetEditarPedidoAutorizado(value);

    // Rows gives the stored flag as the text True or False.
    QCOMPARE(FDb->Rows(S("select ") + column + S(" from Usuarios where id_usuario = :id"), {id}),
             QStringList{value ? S("True") : S("False")});
    // Only that row and that column changed.
    const QStringList after = FDb->Rows(select);
    // Rows come ordered by id, and index i is matched with id - 1. This assumes the demo ids run
    // 1, 2, 3 without gaps.
    for (int i = 0; i < before.size(); ++i)
        if (i != id - 1)
            QCOMPARE(after.at(i), before.at(i));
    // A row's fields are joined with '|': 0 is the id, 1 is MostrarNotificaciones and 2 is
    // Editar_Pedidos_Autorizados. The field that was not written (2 when notifications were set,
    // otherwise 1) must match its value from before.
    QCOMPARE(after.at(id - 1).section(QLatin1Char('|'), notificaciones ? 2 : 1, notificaciones ? 2 : 1),
             before.at(id - 1).section(QLatin1Char('|'), notificaciones ? 2 : 1, notificaciones ? 2 : 1));

    // The setter wrote only the row. The loaded value is still the old one.
    QCOMPARE(read(), !value);
    user->SetIDUsuario(id);
    QCOMPARE(read(), value);
}

// With no user loaded, both setters leave every row of the table as it was, and the loaded value
// stays false.
void TstERPUsuario::settersWithoutUserChangeNothing()
{
    const QString select = S("select * from Usuarios order by id_usuario");
    const QStringList before = FDb->Rows(select);
    TERPUsuario *user = Usuario();
    user->SetMostrarNotificaciones(true);
    user->SetEditarPedidoAutorizado(true);
    user->SetMostrarNotificaciones(false);
    user->SetEditarPedidoAutorizado(false);
    QCOMPARE(FDb->Rows(select), before);
    QVERIFY(!user->MostrarNotificaciones());
}

QTEST_MAIN(TstERPUsuario)
#include "tst_erpusuario.moc"
