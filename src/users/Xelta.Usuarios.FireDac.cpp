/*
 * Reads and writes a user's row in Usuarios and its category permissions in Usuarios_Permisos,
 * each operation through its own short-lived query on the owner's connection. Login clears the
 * state, finds the row by name and password and, on success, sets the id, which reloads Nombre and
 * Administrador through CargarUsuario. Permission checks read the owner's id and administrator
 * flag at the time of the call. Every permission flag read from the database passes through the
 * same text rule in LeerFlag.
 */
#include "Xelta.Usuarios.FireDac.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDQuery.h"
#include "platform/text/FormatSettings.h"

#include <QLocale>

#include <cmath>

namespace {

// The platform's text-to-Boolean rule with false as the default.
bool LeerFlag(const TField *AField)
{
    // Worked through: with a comma decimal separator, "0,5" becomes "0.5" and reads as 0.5, so
    // true. "1.5" skips the number test because it holds a period the locale does not use, then
    // fails the "True" test, so it is false. With a period separator, "1.5" is true and "0" is
    // false.
    const QString text = AField->AsString().trimmed();
    const QChar separator = FormatSettings().DecimalSeparator;
    if (separator == QLatin1Char('.') || !text.contains(QLatin1Char('.'))) {
        QString number = text;
        number.replace(separator, QLatin1Char('.'));
        // The platform's rule takes no thousands separators: "1,000" is not a number.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = c.toDouble(number, &ok);
        if (ok && std::isfinite(value))
            return value != 0.0;
    }
    // Reached when the text is no finite number, including the empty text of a Null; only "True"
    // in any letter case counts, so "False", "yes" or "-" all give false.
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TPermisos

TPermisos::TPermisos(TFDUsuario *AOwner)
    : FOwner(AOwner)
{
}

TPermisos::~TPermisos() = default;

QString TPermisos::NombreDelimitado(const QString &AColumna)
{
    // Doubling each "]" keeps the whole name inside one bracketed identifier: "a]b" becomes
    // "[a]]b]".
    QString name = AColumna;
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

bool TPermisos::Permiso(const QString &APermiso) const
{
    TFDQuery query;
    query.SetConnection(FOwner->FDConnection());
    query.SetSQL(QStringLiteral("select top 1 ") + NombreDelimitado(APermiso)
                 + QStringLiteral(" from Usuarios [with nolock] where (id_usuario = :id)"));
    query.Params()[0].SetAsInteger(FOwner->IDUsuario());
    query.Open();
    // The result column is looked up by the undelimited name, which is the name the column carries
    // in the result.
    const bool result = LeerFlag(query.FieldByName(APermiso));
    query.Close();
    // The administrator flag is OR'd only after the query has run, so an unknown column or a
    // database error still raises for administrators.
    return result || FOwner->Administrador();
}

bool TPermisos::Permiso(const QString &ACategoria, const QString &APermiso) const
{
    TFDQuery query;
    query.SetConnection(FOwner->FDConnection());
    // Nothing keeps a user's category and option unique: the row added
    // first decides, whatever plan the server picks.
    query.SetSQL(
        QStringLiteral("select top 1 Permiso from Usuarios_Permisos [with nolock] where ( (id_usuario = :id) "
                       "and ( (Categoria = :Categoria) and (Opcion = :Opcion) ) ) order by id_usuariopermiso"));
    // Parameters are set by position, in the order :id, :Categoria, :Opcion appear in the
    // statement.
    query.Params()[0].SetAsInteger(FOwner->IDUsuario());
    query.Params()[1].SetAsString(ACategoria);
    query.Params()[2].SetAsString(APermiso);
    query.Open();
    const bool result = LeerFlag(query.FieldByName(QStringLiteral("Permiso")));
    query.Close();
    return result || FOwner->Administrador();
}

// ---------------------------------------------------------------------------
// TFDUsuario

TFDUsuario::TFDUsuario(TFDConnection *AOwner)
    : TUsuarioBase(AOwner)
    , FFDConnection(AOwner)
    , FPermisos(std::make_unique<TPermisos>(this))
{
}

TFDUsuario::~TFDUsuario()
{
    FPermisos.reset();
}

void TFDUsuario::CargarUsuario()
{
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(QStringLiteral("select Nombre, Administrador from Usuarios [with nolock] where (id_usuario = :id)"));
    query.Params()[0].SetAsInteger(FIDUsuario);
    query.Open();
    FNombre = query.FieldByName(QStringLiteral("Nombre"))->AsString();
    FAdministrador = query.FieldByName(QStringLiteral("Administrador"))->AsBoolean();
    query.Close();
}

TLoginResult TFDUsuario::Login(const QString &AUsuario, const QString &AClave)
{
    // Clearing first means every early return below leaves the user logged out with id 0.
    Inicializar();
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(QStringLiteral(
        "select id_usuario, Acceso from Usuarios [with nolock] where (Usuario = :usuario) and (Clave = :Clave)"));
    query.Params()[0].SetAsString(AUsuario);
    query.Params()[1].SetAsString(AClave);
    query.Open();
    if (query.IsEmpty())
        return lrNoExiste;
    query.First();
    if (!query.FieldByName(QStringLiteral("Acceso"))->AsBoolean())
        return lrNoAcceso;
    // The id is read before Close, since the fields are gone once the dataset is closed.
    // SetIDUsuario then runs the most derived CargarUsuario, and Usuario and Acceso are set only
    // after it.
    const int id = query.FieldByName(QStringLiteral("id_usuario"))->AsInteger();
    query.Close();
    SetIDUsuario(id);
    FUsuario = AUsuario;
    FAcceso = true;
    return lrCorrecto;
}

bool TFDUsuario::EsClaveActual(const QString &AClave) const
{
    // Id 0 is the logged-out state, so no query runs and the answer is false.
    if (FIDUsuario == 0)
        return false;
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(QStringLiteral("select Acceso from Usuarios [with nolock] where (id_usuario = :id) and (Clave = :Clave)"));
    query.Params()[0].SetAsInteger(FIDUsuario);
    query.Params()[1].SetAsString(AClave);
    query.Open();
    const bool result = !query.IsEmpty() && query.FieldByName(QStringLiteral("Acceso"))->AsBoolean();
    query.Close();
    return result;
}

bool TFDUsuario::CambiarClave(const QString &AClave)
{
    TFDQuery query;
    query.SetConnection(FFDConnection);
    query.SetSQL(QStringLiteral("update Usuarios set Clave = :Clave where id_usuario = :id"));
    // Position 0 is :Clave and position 1 is :id, matching their order in the statement.
    query.Params()[0].SetAsString(AClave);
    query.Params()[1].SetAsInteger(FIDUsuario);
    query.ExecSQL();
    return true;
}
