#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TDataSet;
class TDataSource;
class TFDConnection;
class TFDMemTable;
class TFDQuery;
class TField;

// The datasets behind the users-and-permissions window and the profile
// window: the users, the permission categories of the current user with a
// count, the permission rows of the current user and category, the
// permission types of a category, the copy of one user's permissions to
// another and the profile row of one user.
//
// Created by the window that needs it (its Qt parent), which stores it in
// dmUsuariosPermisos, writes FDConnection and then opens what it shows.
// Nothing is opened before. Its components are public and named as below
// (object names too, so dialogs can find the module and errors name the
// dataset).
//
// The users and the profile leave out Clave (the password digest), so it
// reaches no view, model or accessibility tree.
//
// fdqPermisosCategorias follows dtsListaUsuarios by id_usuario; a move in
// either list reloads fdqPermisos (fdqListaUsuariosAfterScroll). The
// Categoria field of the categories shows "name (count)"; a new row of
// fdqPermisos takes the current user's id_usuario.
class TdmUsuariosPermisos : public QObject
{
    Q_OBJECT
public:
    explicit TdmUsuariosPermisos(QObject *AOwner = nullptr);
    ~TdmUsuariosPermisos() override;

    TFDConnection *FDConnection() const { return FFDConnection; }
    // Stores the connection and gives it to the six queries; opens nothing.
    void SetFDConnection(TFDConnection *AValue);

    // Opens the users, then the categories of the current user (each opening
    // reloads the permission rows).
    void AbrirTablas();
    // The permission types of ACategoria plus those of no category, first.
    void AbrirListaPermisos(const QString &ACategoria);
    // The row of Usuarios of that user in fdqPerfil.
    void AbrirPerfil(qint64 AIDUsuario);
    // Adds to user AIDDestino every permission (category and option, letter
    // case significant) of user AIDOrigen that it lacks, with the origin's
    // Permiso; rows the destination has are left as they are. Each row is
    // written at once; there is no transaction of its own.
    void EjecutarDuplicar(qint64 AIDOrigen, qint64 AIDDestino);

    // Handlers as the module wires them.
    void fdqListaUsuariosAfterScroll(TDataSet *DataSet);
    void fdqPermisosCategoriasCategoriaGetText(TField *Sender, QString &Text);
    void fdqPermisosNewRecord(TDataSet *DataSet);

    // Users ("select * from Usuarios ... order by Nombre"), rows in id order,
    // without Clave.
    TFDQuery *fdqListaUsuarios;
    TDataSource *dtsListaUsuarios;
    // id_usuariocategoria, Categoria, Total (permission rows of the user).
    TFDQuery *fdqPermisosCategorias;
    TDataSource *dtsPermisosCategorias; // no automatic edit
    // Usuarios_Permisos rows of the current user and category.
    TFDQuery *fdqPermisos;
    TDataSource *dtsPermisos;
    // Usuarios_TiposPermisos of one category (AbrirListaPermisos).
    TFDQuery *fdqListaPermisos;
    TDataSource *dtsListaPermisos; // no automatic edit
    // Work table and query of EjecutarDuplicar.
    TFDMemTable *memDuplicar;
    TFDQuery *fdqDuplicar;
    // One row of Usuarios (AbrirPerfil), without Clave.
    TFDQuery *fdqPerfil;
    TDataSource *dtsPerfil;

private:
    void EnlazarRecarga(bool AEnlazar);

    TFDConnection *FFDConnection = nullptr; // not owned
};

// The one instance while a window that uses it lives; that window stores it
// here and frees it. Cleared by itself when the module is destroyed.
extern QPointer<TdmUsuariosPermisos> dmUsuariosPermisos;
