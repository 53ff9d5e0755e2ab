// Tries the users windows by hand: logs a user of a demo database in and
// opens "Cambiar tu contraseña", "Editar Mi Perfil de usuario" and "Permisos
// de usuarios" from buttons.
// usage: usuarios-demo DATABASE.sqlite [USER [PASSWORD]]   (default: admin / admin123)
// Build the database with scripts/make-demo-db; scripts/usuarios-demo does it all.

#include "UsersDemo.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/data/FDConnection.h"
#include "shell/AppStart.h"
#include "users/ui/uERPUI.h"
#include "widgets/DialogSupport.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// Fills %1 and %2 with name and login, %3 with the id, then %4 to %6. For example, an
// administrator "Ana" with login "ana", id 7 and no office or mail gives "Ana (ana), id 7,
// administrador" and "Oficina: - · Mail: -"; for a user who is not an administrator, the line ends
// after the id.
QString Describir(const TERPUsuarioUI &AUser)
{
    return QStringLiteral("%1 (%2), id %3%4\nOficina: %5 · Mail: %6")
        .arg(AUser.Nombre(), AUser.Usuario())
        .arg(AUser.IDUsuario())
        .arg(AUser.Administrador() ? QStringLiteral(", administrador") : QString(),
             AUser.Oficina().isEmpty() ? QStringLiteral("-") : AUser.Oficina(),
             AUser.Mail().isEmpty() ? QStringLiteral("-") : AUser.Mail());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    IniciarDemoUsuarios(app, QStringLiteral("Usuarios y permisos"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: usuarios-demo DATABASE.sqlite [USER [PASSWORD]]\n");
        return 2;
    }
    // With one argument the login is admin and the password admin123; with two, only the password
    // keeps its default.
    const QString usuario = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("admin");
    const QString clave = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("admin123");

    // Declared before the window, so the window and its handlers, which use the user, are
    // destroyed first.
    TFDConnection connection;
    TERPUsuarioUI *user = EntrarDemoUsuarios(connection, QString::fromLocal8Bit(argv[1]), usuario, clave);
    if (!user)
        return 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Usuarios y permisos"));
    window.setFont(FuenteSegoe(12));
    auto *who = new QLabel(Describir(*user), &window);
    // Empty until the first dialog closes; then it says which dialog and whether it was accepted.
    auto *last = new QLabel(&window);
    auto *password = new QPushButton(QStringLiteral("Cambiar contraseña..."), &window);
    auto *profile = new QPushButton(QStringLiteral("Editar mi perfil..."), &window);
    auto *permissions = new QPushButton(QStringLiteral("Permisos de usuarios..."), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(who);
    layout->addWidget(password);
    layout->addWidget(profile);
    layout->addWidget(permissions);
    layout->addWidget(last);
    // The loaded values change only at the next load.
    const auto after = [&](const QString &AWhat, bool AAccepted) {
        // Setting the id to the value it already has is the load the comment above refers to, so
        // the next line's text shows what a dialog saved.
        user->SetIDUsuario(user->IDUsuario());
        who->setText(Describir(*user));
        last->setText(AWhat + (AAccepted ? QStringLiteral(": aceptado") : QStringLiteral(": cancelado")));
    };
    QObject::connect(password, &QPushButton::clicked, &window, [&] {
        EventoSeguro([&] { after(QStringLiteral("Contraseña"), user->CambiarClave()); });
    });
    QObject::connect(profile, &QPushButton::clicked, &window, [&] {
        EventoSeguro([&] { after(QStringLiteral("Perfil"), user->EditarPerfil()); });
    });
    QObject::connect(permissions, &QPushButton::clicked, &window, [&] {
        // EditarPermisos returns a modal result rather than a bool, so IsPositiveResult turns it
        // into the accepted flag.
        EventoSeguro([&] { after(QStringLiteral("Permisos"), IsPositiveResult(user->EditarPermisos())); });
    });
    window.resize(420, 220);
    window.show();
    // QApplication quits when its last window closes, so this returns once the demo window is
    // closed, and the message service is freed after that.
    const int code = app.exec();
    FreeXeltaMsg();
    return code;
}
