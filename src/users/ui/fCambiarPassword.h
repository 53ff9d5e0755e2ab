#pragma once

#include "widgets/DialogSupport.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TFDUsuario;
class TValidacion;

// "Cambiar tu contraseña": the current password, the new one and its
// confirmation, each hidden behind "•" with its own show / hide button.
// "Cambiar contraseña" checks that the three are filled in (in that order),
// that the current password is right and that the confirmation equals the new
// password (letter case counts); then it stores the digest of the new
// password for the user and closes with mrOk.
//
// Checking the current password leaves the user object as it was, logged in,
// whatever the answer: it is checked on a user object of its own on the same
// connection, which must find this very user (same id) with that password.
class TfrmCambiarPassword : public TXeltaDialog
{
    Q_OBJECT
public:
    // AOwner: the user whose password changes (not owned). AParent: the
    // window the dialog is centred on.
    explicit TfrmCambiarPassword(TFDUsuario *AOwner, QWidget *AParent = nullptr);
    ~TfrmCambiarPassword() override;

    void btnIniciarClick();
    // The show / hide button of one of the three boxes (ASender).
    void txtClavePropertiesButtonClick(QLineEdit *ASender);
    // The whole-input check (after the three boxes passed the emptiness check).
    void ValidarCambio(bool &ACorrecto);

    // Whether AUsuario's stored password is the digest AClave, asked without
    // touching AUsuario.
    static bool ClaveCorrecta(const TFDUsuario *AUsuario, const QString &AClave);

    QLabel *lblClave;
    QLineEdit *txtClave;
    QLabel *lblNuevoPassword;
    QLineEdit *txtNuevoPassword;
    QLabel *lblConfirmar;
    QLineEdit *txtConfirmar;
    QPushButton *btnIniciar;
    QPushButton *btnCancelar;

private:
    QLineEdit *CajaClave(const QString &AName, const QString &AHint);

    std::unique_ptr<TValidacion> FValidacion;
    TFDUsuario *FUsuario; // not owned
};
