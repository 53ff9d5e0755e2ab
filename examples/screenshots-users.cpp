// Renders the users windows to PNG files for review: "Permisos de usuarios"
// (also while searching), "Editar permiso", "Duplicar permisos", "Cambiar tu
// contraseña" and "Editar Mi Perfil de usuario", on a demo database. Run
// under an X server (scripts/screenshots-users uses Xvfb).
// usage: screenshots-users DATABASE.sqlite OUTPUT-FOLDER

#include "Screenshots.h"
#include "UsersDemo.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "shell/AppStart.h"
#include "users/ui/dUsuariosPermisos.h"
#include "users/ui/fCambiarPassword.h"
#include "users/ui/fDuplicarPermisos.h"
#include "users/ui/fEditarPerfil.h"
#include "users/ui/fEditarPermiso.h"
#include "users/ui/fUsuariosPermisos.h"
#include "users/ui/uERPUI.h"
#include "widgets/CardView.h"
#include "widgets/DBControls.h"
#include "widgets/DBNavigator.h"
#include "widgets/DialogSupport.h"
#include "widgets/TileView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QQueue>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Optional so it is built only after the argument count is checked, on the output folder from
// argv[2]; the step lambdas capture nothing and reach it as a global.
std::optional<TScreenshots> GShots;
int GFailures = 0; // windows that opened with no step for them

// Each dialog that opens is shown and handed to the next step.
QQueue<std::function<void(QDialog *)>> GSteps;

// Installed through SetModalRunner, so it stands in for each modal run: it shows the dialog, lets
// it settle, hands it to the next queued step and returns whatever result that step set with
// done(). The result is reset to mrNone first, so a dialog shown again does not return its earlier
// result; a step that never calls done() yields mrNone.
TModalResult Run(QDialog *ADialog)
{
    ADialog->setResult(mrNone);
    ADialog->show();
    ADialog->activateWindow();
    TScreenshots::Settle(ADialog);
    // A window with no step is still shown and hidden, and counted in GFailures, so the run ends
    // with exit code 1.
    if (GSteps.isEmpty()) {
        std::fprintf(stderr, "unexpected window %s\n", qPrintable(ADialog->windowTitle()));
        ++GFailures;
    } else {
        GSteps.dequeue()(ADialog);
    }
    ADialog->hide();
    return ADialog->result();
}

// Picks the first item whose text starts with APrefix; with no match the box is left as it was.
void ElegirTexto(TLookupComboBox *ABox, const QString &APrefix)
{
    for (int i = 0; i < ABox->count(); ++i)
        if (ABox->itemText(i).startsWith(APrefix)) {
            ABox->Elegir(i);
            return;
        }
}

// Selects the row whose Nombre cell equals ANombre by sending a press and a release to the
// viewport at that cell's centre, so the view's own mouse handling makes the choice, as a click
// would. With no such row nothing is sent.
void ElegirUsuario(TDBTileView *AView, const QString &ANombre)
{
    const QAbstractItemModel *model = AView->Tiles()->model();
    const int column = AView->Columna(QStringLiteral("Nombre"));
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, column).data().toString() == ANombre) {
            const QRect rect = AView->Tiles()->visualRect(model->index(r, column));
            QMouseEvent press(QEvent::MouseButtonPress, rect.center(), AView->Tiles()->viewport()->mapToGlobal(rect.center()),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(AView->Tiles()->viewport(), &press);
            // The release reports no buttons held, since the left button is no longer down once it
            // is released.
            QMouseEvent release(QEvent::MouseButtonRelease, rect.center(),
                                AView->Tiles()->viewport()->mapToGlobal(rect.center()), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(AView->Tiles()->viewport(), &release);
            return;
        }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    IniciarDemoUsuarios(app, QStringLiteral("Usuarios y permisos"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshots-users DATABASE.sqlite OUTPUT-FOLDER\n");
        return 2;
    }
    GShots.emplace(QString::fromLocal8Bit(argv[2]), 26);
    if (!GShots->MakeOutDir())
        return 1;

    // Declared before the user is created, so it outlives the user that belongs to it.
    TFDConnection connection;
    TERPUsuarioUI *user = EntrarDemoUsuarios(connection, QString::fromLocal8Bit(argv[1]), QStringLiteral("admin"),
                                             QStringLiteral("admin123"));
    if (!user)
        return 1;
    // From here on, each dialog the user object opens modally goes through Run and takes the next
    // queued step.
    SetModalRunner(Run);

    // This step enqueues the step for each dialog it opens just before the click that opens it.
    // Run takes a step from the queue as the dialog shows, inside that click, so each inner step
    // has run by the time the click returns.
    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmUsuariosPermisos *>(ADialog);
        ElegirUsuario(w->grdUsuariosDBWEV, QStringLiteral("Vendedor de Prueba"));
        ElegirTexto(w->lcbCategorias, QStringLiteral("Pedidos"));
        GShots->Save(w, QStringLiteral("usuarios-permisos"));

        GSteps.enqueue([](QDialog *AEdit) {
            auto *e = qobject_cast<TfrmEditarPermiso *>(AEdit);
            ElegirTexto(e->dlcOpcionPermiso, QStringLiteral("Cancelar"));
            e->dtsPermiso->click();
            GShots->Save(e, QStringLiteral("usuarios-editar-permiso"));
            e->done(mrCancel);
        });
        // The insert button opens "Editar permiso", which the step just queued cancels.
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();

        GSteps.enqueue([](QDialog *ACopy) {
            auto *d = qobject_cast<TfrmDuplicarPermisos *>(ACopy);
            ElegirTexto(d->lcbUsuario, QStringLiteral("Administrador"));
            GShots->Save(d, QStringLiteral("usuarios-duplicar-permisos"));
            d->done(mrCancel);
        });
        // The custom button opens "Duplicar permisos", handled by the step queued just above.
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbCustom)->click();

        w->grdUsuariosDBWEV->FindBox()->setText(QStringLiteral("prueba"));
        GShots->Save(w, QStringLiteral("usuarios-permisos-busqueda"));
        w->done(mrCancel);
    });
    // Opens the permissions window, which Run hands to the first step.
    user->EditarPermisos();

    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmCambiarPassword *>(ADialog);
        w->txtClave->setText(QStringLiteral("admin123"));
        w->txtNuevoPassword->setText(QStringLiteral("Nueva-Clave-1"));
        w->txtConfirmar->setText(QStringLiteral("Nueva-Clave-1"));
        w->txtClavePropertiesButtonClick(w->txtNuevoPassword);
        GShots->Save(w, QStringLiteral("usuarios-cambiar-password"));
        w->done(mrCancel);
    });
    user->CambiarClave();

    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmEditarPerfil *>(ADialog);
        GShots->Save(w, QStringLiteral("usuarios-editar-perfil"));
        w->done(mrCancel);
    });
    user->EditarPerfil();

    SetModalRunner(nullptr);
    FreeXeltaMsg();
    // Passes only if no window came without a step, every save succeeded, and every queued step
    // was taken; a step left over means its window never opened.
    return GFailures == 0 && GShots->Failures() == 0 && GSteps.isEmpty() ? 0 : 1;
}
