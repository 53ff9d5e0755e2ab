// Renders the users windows to PNG files for review: "Permisos de usuarios"
// (also while searching), "Editar permiso", "Duplicar permisos", "Cambiar tu
// contraseña" and "Editar Mi Perfil de usuario", on a demo database. Run
// under an X server (scripts/screenshots-users uses Xvfb).
// usage: screenshots-users DATABASE.sqlite OUTPUT-FOLDER

#include "config/Xelta.Crypt.h"
#include "messages/Xelta.Mensajes.h"
#include "platform/DBEngineSettings.h"
#include "platform/DataSet.h"
#include "platform/FDConnection.h"
#include "platform/FDQuery.h"
#include "platform/Localizer.h"
#include "shell/AppStart.h"
#include "widgets/DBControls.h"
#include "widgets/CardView.h"
#include "widgets/DBNavigator.h"
#include "widgets/TileView.h"
#include "widgets/DialogSupport.h"
#include "users/ui/dUsuariosPermisos.h"
#include "users/ui/fCambiarPassword.h"
#include "users/ui/fDuplicarPermisos.h"
#include "users/ui/fEditarPerfil.h"
#include "users/ui/fEditarPermiso.h"
#include "users/ui/fUsuariosPermisos.h"
#include "users/ui/uERP.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QQueue>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

QString GOutDir;
int GFailures = 0;

void Settle(QWidget *AWindow)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000 && !(AWindow->windowHandle() && AWindow->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// The window's contents under a plain title strip with its caption: without
// a window manager the X server draws no title bar of its own.
void Save(QWidget *AWindow, const QString &AName)
{
    Settle(AWindow);
    const QPixmap contents = AWindow->grab();
    const int strip = 26;
    QPixmap image(contents.width(), contents.height() + strip);
    image.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&image);
    QFont font = AWindow->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, contents.width() - 20, strip), Qt::AlignVCenter | Qt::AlignLeft,
                     AWindow->windowTitle());
    painter.drawPixmap(0, strip, contents);
    painter.end();
    const QString path = QDir(GOutDir).filePath(AName + QLatin1String(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++GFailures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Each dialog that opens is shown and handed to the next step.
QQueue<std::function<void(QDialog *)>> GSteps;

TModalResult Run(QDialog *ADialog)
{
    ADialog->setResult(mrNone);
    ADialog->show();
    ADialog->activateWindow();
    Settle(ADialog);
    if (GSteps.isEmpty()) {
        std::fprintf(stderr, "unexpected window %s\n", qPrintable(ADialog->windowTitle()));
        ++GFailures;
    } else {
        GSteps.dequeue()(ADialog);
    }
    ADialog->hide();
    return ADialog->result();
}

void ElegirTexto(TLookupComboBox *ABox, const QString &APrefix)
{
    for (int i = 0; i < ABox->count(); ++i)
        if (ABox->itemText(i).startsWith(APrefix)) {
            ABox->Elegir(i);
            return;
        }
}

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
    CreateXeltaMsg();
    InitApplication(app, QStringLiteral("Usuarios y permisos"));
    // The grid and editor texts in Spanish, from cxsp.ini as the programs
    // of the suite load it.
    auto *localizer = new TcxLocalizer(&app);
    if (!localizer->CargarDelPrograma(QStringLiteral("cxsp.ini"), 2058))
        XeltaMsg->ShowMsgError(QStringLiteral("No se encontro el archivo de traducción."));
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshots-users DATABASE.sqlite OUTPUT-FOLDER\n");
        return 2;
    }
    GOutDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(GOutDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(GOutDir));
        return 1;
    }

    TFDConnection connection;
    TDBEngineSettings settings;
    settings.Motor = TDBEngine::SQLite;
    settings.Base = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    connection.SetEngineSettings(settings);
    auto *user = new TERPUsuario(&connection);
    try {
        connection.Open();
        if (user->Login(QStringLiteral("admin"), TXeltaCrypt::Md5(QStringLiteral("admin123"))) != lrCorrecto) {
            std::fprintf(stderr, "cannot log admin in\n");
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    SetModalRunner(Run);

    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmUsuariosPermisos *>(ADialog);
        ElegirUsuario(w->grdUsuariosDBWEV, QStringLiteral("Vendedor de Prueba"));
        ElegirTexto(w->lcbCategorias, QStringLiteral("Pedidos"));
        Save(w, QStringLiteral("usuarios-permisos"));

        GSteps.enqueue([](QDialog *AEdit) {
            auto *e = qobject_cast<TfrmEditarPermiso *>(AEdit);
            ElegirTexto(e->dlcOpcionPermiso, QStringLiteral("Cancelar"));
            e->dtsPermiso->click();
            Save(e, QStringLiteral("usuarios-editar-permiso"));
            e->done(mrCancel);
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbInsert)->click();

        GSteps.enqueue([](QDialog *ACopy) {
            auto *d = qobject_cast<TfrmDuplicarPermisos *>(ACopy);
            ElegirTexto(d->lcbUsuario, QStringLiteral("Administrador"));
            Save(d, QStringLiteral("usuarios-duplicar-permisos"));
            d->done(mrCancel);
        });
        w->grdPermisosDBCV->Navigator()->Button(TNavigateBtn::nbCustom)->click();

        w->grdUsuariosDBWEV->FindBox()->setText(QStringLiteral("prueba"));
        Save(w, QStringLiteral("usuarios-permisos-busqueda"));
        w->done(mrCancel);
    });
    user->EditarPermisos();

    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmCambiarPassword *>(ADialog);
        w->txtClave->setText(QStringLiteral("admin123"));
        w->txtNuevoPassword->setText(QStringLiteral("Nueva-Clave-1"));
        w->txtConfirmar->setText(QStringLiteral("Nueva-Clave-1"));
        w->txtClavePropertiesButtonClick(w->txtNuevoPassword);
        Save(w, QStringLiteral("usuarios-cambiar-password"));
        w->done(mrCancel);
    });
    user->CambiarClave();

    GSteps.enqueue([](QDialog *ADialog) {
        auto *w = qobject_cast<TfrmEditarPerfil *>(ADialog);
        Save(w, QStringLiteral("usuarios-editar-perfil"));
        w->done(mrCancel);
    });
    user->EditarPerfil();

    SetModalRunner(nullptr);
    FreeXeltaMsg();
    return GFailures == 0 && GSteps.isEmpty() ? 0 : 1;
}
