#pragma once

#include "widgets/DialogSupport.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class TDBEdit;
class TFDConnection;
class TUsuarioBase;
class TdmUsuariosPermisos;
class TValidacion;

// "Editar Mi Perfil de usuario": the user's own row of Usuarios (display
// name, initials, user name, mail, mobile) through the profile query of a
// permissions data module of its own (dmUsuariosPermisos). "Guardar" requires
// the display name and the user name, posts and closes with mrOk; every
// close drops what was not posted. The user object's loaded values are not
// refreshed.
class TfrmEditarPerfil : public TXeltaDialog
{
    Q_OBJECT
public:
    // AOwner: the user whose profile is edited (not owned). AParent: the
    // window the dialog is centred on.
    explicit TfrmEditarPerfil(TUsuarioBase *AOwner, QWidget *AParent = nullptr);
    ~TfrmEditarPerfil() override;

    TFDConnection *FDConnection() const { return FFDConnection; }
    // Gives the connection to the data module and opens the owner's profile;
    // without the owner's row the window is read-only.
    void SetFDConnection(TFDConnection *AValue);
    // The owner's row was found: there is a profile to edit.
    bool TienePerfil() const;

    void btnGuardarClick();
    // On every close: cancels what was not posted, then commits a running
    // transaction keeping its context.
    void FormClose();

    // Every way of closing (buttons, Escape, the close button) ends here.
    void done(int AResult) override;

    QLabel *lblNombre;
    TDBEdit *dbtNombre;
    QLabel *lblIniciales;
    TDBEdit *dntIniciales;
    QLabel *lblUsuario;
    TDBEdit *dbtUsuario;
    QLabel *lblAviso;
    QLabel *lblMail;
    TDBEdit *dbtMail;
    QLabel *lblCelular;
    TDBEdit *dbtCelular;
    QPushButton *btnGuardar;
    QPushButton *btnCancelar;

private:
    TUsuarioBase *FOwner; // not owned
    QPointer<TdmUsuariosPermisos> FDm; // owned (a Qt child)
    TFDConnection *FFDConnection = nullptr; // not owned
    std::unique_ptr<TValidacion> FValidacion;
};
