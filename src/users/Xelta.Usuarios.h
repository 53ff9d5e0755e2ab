#pragma once

#include <QObject>
#include <QString>

// Outcome of a login.
enum TLoginResult {
    lrCorrecto, // a row matched the name and password and has access: logged in
    lrNoExiste, // no row matched the name and password together
    lrNoAcceso  // a row matched but has no access: still logged out
};

// The person who works with the program: login, the loaded data of a user id,
// password change and the interactive profile operations. Owned through Qt's
// parent/child relation, so its owner frees it.
//
// Logged out (after construction and after a failed Login): IDUsuario 0,
// Usuario and Nombre empty, both flags false. Writing IDUsuario loads
// Nombre and Administrador (and what descendants add) for that id and keeps
// Usuario and Acceso; Login is the only way that sets those two.
class TUsuarioBase : public QObject
{
    Q_OBJECT
public:
    explicit TUsuarioBase(QObject *AOwner = nullptr);
    ~TUsuarioBase() override;

    int IDUsuario() const { return FIDUsuario; }
    // Stores the id, then runs the most derived CargarUsuario.
    void SetIDUsuario(int AValue);
    const QString &Nombre() const { return FNombre; }
    const QString &Usuario() const { return FUsuario; }
    bool Acceso() const { return FAcceso; }
    bool Administrador() const { return FAdministrador; }

    // AClave is the stored form of the password (TXeltaCrypt::Md5 of it).
    virtual TLoginResult Login(const QString &AUsuario, const QString &AClave) = 0;
    // The interactive password change and profile editor; true when accepted.
    virtual bool CambiarClave() = 0;
    virtual bool EditarPerfil() = 0;

protected:
    // Loads the data of the current IDUsuario.
    virtual void CargarUsuario() = 0;
    // Logs out: both flags false, id 0, both texts empty.
    void Inicializar();

    bool FAdministrador = false;
    bool FAcceso = false;
    QString FNombre;
    QString FUsuario;
    int FIDUsuario = 0;
};
