#pragma once

#include "Xelta.Usuarios.h"

#include <QString>

#include <memory>

class TFDConnection;
class TFDUsuario;

// Whether the loaded user of its owner may do something. A column
// permission is a Boolean column of the user's row in Usuarios; a category
// permission a row of Usuarios_Permisos keyed by category and option. Every
// check reads the owner's id and administrator flag at the time of the call,
// runs its query (also for administrators) and answers its flag OR the
// administrator flag. A flag is the value read as text: a number counts as
// true when not zero; otherwise "True"/"False" in any letter case; anything
// else, Null and a missing row count as false. Database errors propagate.
class TPermisos
{
public:
    explicit TPermisos(TFDUsuario *AOwner);
    virtual ~TPermisos();
    TPermisos(const TPermisos &) = delete;
    TPermisos &operator=(const TPermisos &) = delete;

    // The column APermiso of Usuarios. The name reaches the statement only
    // as a delimited identifier ([name], every "]" doubled), so no text of
    // the caller becomes SQL; a name that is no column fails in the database.
    bool Permiso(const QString &APermiso) const;
    // The option APermiso of category ACategoria in Usuarios_Permisos; the
    // first row the server returns decides.
    bool Permiso(const QString &ACategoria, const QString &APermiso) const;

    // The delimited identifier of a column name.
    static QString NombreDelimitado(const QString &AColumna);

private:
    TFDUsuario *FOwner; // not owned: the user owns its checker
};

// A user kept in the database table Usuarios, reached through a connection.
// It is a Qt child of that connection, so destroying the connection frees it.
// Every operation runs its own query on the connection and releases it on
// every path; database errors propagate as EDatabaseError descendants. Name
// and password travel as parameters only.
//
// The interactive CambiarClave() and EditarPerfil() stay abstract here; the
// class with the windows supplies them. A descendant that overrides one of
// the two CambiarClave overloads adds "using TFDUsuario::CambiarClave;" to
// keep the other visible.
class TFDUsuario : public TUsuarioBase
{
    Q_OBJECT
public:
    explicit TFDUsuario(TFDConnection *AOwner);
    ~TFDUsuario() override;

    TFDConnection *FDConnection() const { return FFDConnection; }
    TPermisos *Permisos() const { return FPermisos.get(); }

    // Logs out first; then looks the name and stored password up (the
    // comparison of names is the database's). lrCorrecto loads the row's id
    // and keeps AUsuario exactly as passed.
    TLoginResult Login(const QString &AUsuario, const QString &AClave) override;

    // Whether AClave is the stored password of the row of IDUsuario (a row
    // with access). Asked by id, so a name changed since the login does not
    // matter; the user object is left as it is.
    bool EsClaveActual(const QString &AClave) const;

    using TUsuarioBase::CambiarClave;
    // Stores AClave (the stored form of the new password) in the row of
    // IDUsuario. True whenever the statement ran, also when no row has the id.
    virtual bool CambiarClave(const QString &AClave);

    bool Permiso(const QString &APermiso) const { return FPermisos->Permiso(APermiso); }
    bool Permiso(const QString &ACategoria, const QString &APermiso) const
    {
        return FPermisos->Permiso(ACategoria, APermiso);
    }

protected:
    // Nombre and Administrador of the row of IDUsuario; empty and false
    // when there is none.
    void CargarUsuario() override;

    TFDConnection *FFDConnection; // not owned: it owns the user

private:
    std::unique_ptr<TPermisos> FPermisos;
};
