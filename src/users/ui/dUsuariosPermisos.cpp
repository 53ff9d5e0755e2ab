/*
 * Builds in code the queries, data sources and work table of the users-and-permissions module, and
 * wires their events. The users query drives the categories query through its master source. A
 * scroll in either list runs fdqListaUsuariosAfterScroll, which reopens fdqPermisos with the
 * current user and category. The permission types and the profile are opened on demand with a
 * parameter. EjecutarDuplicar reuses one query, first for the origin user and then for the
 * destination, and holds the origin rows in a memory table between the two. The queries get their
 * connection only through SetFDConnection, which the owner calls before opening anything.
 */
#include "dUsuariosPermisos.h"

#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDMemTable.h"
#include "platform/data/FDQuery.h"
#include "tools/ui/Xelta.Tools.h"

QPointer<TdmUsuariosPermisos> dmUsuariosPermisos;

namespace {

// A field of the current row; Null while the dataset is closed, as the
// platform reads persistent fields of a closed dataset.
QVariant ValorActual(const TDataSet *ADataSet, const QString &AField)
{
    if (!ADataSet->Active())
        return QVariant();
    return ADataSet->FieldByName(AField)->Value();
}

// Creates a T owned by AOwner, so Qt frees it with the owner, and gives it the object name that
// dialogs search for and that errors report.
template <typename T>
T *Componente(QObject *AOwner, const char *AName)
{
    auto *component = new T(AOwner);
    component->setObjectName(QLatin1String(AName));
    return component;
}

// A data source bound to ADataSet. With AAutoEdit false, typing in a bound control does not put
// the dataset into edit by itself.
TDataSource *Fuente(QObject *AOwner, const char *AName, TDataSet *ADataSet, bool AAutoEdit = true)
{
    auto *source = Componente<TDataSource>(AOwner, AName);
    source->SetDataSet(ADataSet);
    source->SetAutoEdit(AAutoEdit);
    return source;
}

// Marks a field read-only if the open dataset has it. A missing name is ignored.
void SoloLectura(TDataSet *ADataSet, const char *AField)
{
    if (TField *field = ADataSet->FindField(QLatin1String(AField)))
        field->SetReadOnly(true);
}

} // namespace

TdmUsuariosPermisos::TdmUsuariosPermisos(QObject *AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmUsuariosPermisos"));

    fdqListaUsuarios = Componente<TFDQuery>(this, "fdqListaUsuarios");
    fdqListaUsuarios->SetSQL(QStringLiteral("select * from Usuarios u with (nolock) order by Nombre"));
    // Views that show users sort by name themselves.
    fdqListaUsuarios->SetIndexFieldNames(QStringLiteral("id_usuario"));
    // The password digest stays in the database: these rows feed views,
    // their models and the accessibility tree.
    fdqListaUsuarios->SetExcludedFields(QStringLiteral("Clave"));
    dtsListaUsuarios = Fuente(this, "dtsListaUsuarios", fdqListaUsuarios);

    fdqPermisosCategorias = Componente<TFDQuery>(this, "fdqPermisosCategorias");
    // Total is a subquery, not a join, so a category where the user has no permission rows still
    // appears, with 0.
    fdqPermisosCategorias->SetSQL(QStringLiteral(
        "select c.id_usuariocategoria, c.Categoria, \r\n"
        "  ( select count(*) from Usuarios_Permisos p with (nolock) where p.Categoria = c.Categoria and id_usuario = "
        ":id_usuario) as Total\r\n"
        "from Usuarios_Categorias c with (nolock)\r\n"
        "order by c.Categoria  "));
    fdqPermisosCategorias->SetKeyFields(QStringLiteral("id_usuariocategoria"));
    // The :id_usuario parameter comes from the current row of dtsListaUsuarios, so the categories
    // and their totals follow the selected user.
    fdqPermisosCategorias->SetMasterSource(dtsListaUsuarios, QStringLiteral("id_usuario"));
    // Runs after each open, when the fields are there to be found. The key and the computed Total
    // become read-only, and Categoria gets the handler that appends the total.
    fdqPermisosCategorias->SetAfterOpen([this](TDataSet *ADataSet) {
        SoloLectura(ADataSet, "id_usuariocategoria");
        SoloLectura(ADataSet, "Total");
        if (TField *field = ADataSet->FindField(QStringLiteral("Categoria")))
            field->SetOnGetText([this](TField *ASender, QString &AText) {
                fdqPermisosCategoriasCategoriaGetText(ASender, AText);
            });
    });
    dtsPermisosCategorias = Fuente(this, "dtsPermisosCategorias", fdqPermisosCategorias, false);

    fdqPermisos = Componente<TFDQuery>(this, "fdqPermisos");
    // Both parameters are set, and the query opened, by fdqListaUsuariosAfterScroll.
    fdqPermisos->SetSQL(
        QStringLiteral("select * from Usuarios_Permisos where id_usuario = :id_usuario and Categoria = :Categoria"));
    fdqPermisos->SetKeyFields(QStringLiteral("id_usuariopermiso"));
    fdqPermisos->SetAfterOpen([](TDataSet *ADataSet) { SoloLectura(ADataSet, "id_usuariopermiso"); });
    // A new row takes its id_usuario from the current user. Categoria is not filled here.
    fdqPermisos->SetOnNewRecord([this](TDataSet *ADataSet) { fdqPermisosNewRecord(ADataSet); });
    dtsPermisos = Fuente(this, "dtsPermisos", fdqPermisos);

    fdqListaPermisos = Componente<TFDQuery>(this, "fdqListaPermisos");
    // Rows with a null or empty Categoria are general types, so they come back for every category
    // asked for.
    fdqListaPermisos->SetSQL(QStringLiteral(
        "select * from Usuarios_TiposPermisos with (nolock) where ( (Categoria is null) or (Categoria = '') ) or "
        "(Categoria = :Categoria) order by Categoria"));
    dtsListaPermisos = Fuente(this, "dtsListaPermisos", fdqListaPermisos, false);

    // Holds the origin rows, already given the destination id, while fdqDuplicar is reopened for
    // the destination. Its own autoincrement id_usuariopermiso is never copied back.
    memDuplicar = Componente<TFDMemTable>(this, "memDuplicar");
    memDuplicar->AddFieldDef(QStringLiteral("id_usuariopermiso"), TFieldType::ftAutoInc);
    memDuplicar->AddFieldDef(QStringLiteral("id_usuario"), TFieldType::ftLargeint);
    memDuplicar->AddFieldDef(QStringLiteral("Categoria"), TFieldType::ftString, 50);
    memDuplicar->AddFieldDef(QStringLiteral("Opcion"), TFieldType::ftString, 50);
    memDuplicar->AddFieldDef(QStringLiteral("Permiso"), TFieldType::ftBoolean);

    fdqDuplicar = Componente<TFDQuery>(this, "fdqDuplicar");
    // Used twice in each EjecutarDuplicar: first for the origin user, then for the destination.
    fdqDuplicar->SetSQL(QStringLiteral("select * from Usuarios_Permisos where id_usuario = :id_usuario"));
    fdqDuplicar->SetKeyFields(QStringLiteral("id_usuariopermiso"));

    fdqPerfil = Componente<TFDQuery>(this, "fdqPerfil");
    fdqPerfil->SetSQL(QStringLiteral("select * from Usuarios where id_usuario = :id_usuario"));
    fdqPerfil->SetKeyFields(QStringLiteral("id_usuario"));
    fdqPerfil->SetExcludedFields(QStringLiteral("Clave"));
    dtsPerfil = Fuente(this, "dtsPerfil", fdqPerfil);

    // The reload is hooked only now that every dataset it touches exists.
    EnlazarRecarga(true);
}

TdmUsuariosPermisos::~TdmUsuariosPermisos()
{
    // The details go before their masters, so no close of a master reaches
    // a half-destroyed module.
    EnlazarRecarga(false);
    fdqPermisosCategorias->SetMasterSource(nullptr, QString());
}

// Sets the same AfterScroll handler on both lists, or clears it when AEnlazar is false, because
// the handler is then left empty.
void TdmUsuariosPermisos::EnlazarRecarga(bool AEnlazar)
{
    TDataSet::TDataSetNotifyEvent handler;
    if (AEnlazar)
        handler = [this](TDataSet *ADataSet) { fdqListaUsuariosAfterScroll(ADataSet); };
    fdqListaUsuarios->SetAfterScroll(handler);
    fdqPermisosCategorias->SetAfterScroll(handler);
}

void TdmUsuariosPermisos::SetFDConnection(TFDConnection *AValue)
{
    FFDConnection = AValue;
    // memDuplicar lives in memory and gets no connection.
    for (TFDQuery *query :
         {fdqListaUsuarios, fdqPermisosCategorias, fdqPermisos, fdqListaPermisos, fdqDuplicar, fdqPerfil})
        query->SetConnection(AValue);
}

void TdmUsuariosPermisos::AbrirTablas()
{
    // Users come first, because the categories read :id_usuario from the current user through the
    // master source.
    fdqListaUsuarios->Open();
    fdqPermisosCategorias->Open();
}

void TdmUsuariosPermisos::AbrirListaPermisos(const QString &ACategoria)
{
    // Closed before the parameter changes so the new value applies on the next open. An empty
    // ACategoria selects only the types that have no category.
    fdqListaPermisos->Close();
    fdqListaPermisos->ParamByName(QStringLiteral("Categoria")).SetAsString(ACategoria);
    fdqListaPermisos->Open();
}

void TdmUsuariosPermisos::AbrirPerfil(qint64 AIDUsuario)
{
    // An id with no row leaves fdqPerfil open and empty, which TfrmEditarPerfil checks through
    // TienePerfil.
    fdqPerfil->Close();
    fdqPerfil->ParamByName(QStringLiteral("id_usuario")).SetAsLargeInt(AIDUsuario);
    fdqPerfil->Open();
}

void TdmUsuariosPermisos::fdqListaUsuariosAfterScroll(TDataSet *)
{
    // The cursor and the hooks are restored on both paths; the error path rethrows after restoring
    // them.
    CursorEspera();
    // Unhooked while reloading, so nothing done here that moves either list can run the reload
    // again inside itself.
    EnlazarRecarga(false);
    try {
        fdqPermisos->Close();
        // With the users closed the id is 0. The category comes through ValorActual, which gives
        // Null while the categories are closed.
        const int usuario = fdqListaUsuarios->Active()
                                ? fdqListaUsuarios->FieldByName(QStringLiteral("id_usuario"))->AsInteger()
                                : 0;
        fdqPermisos->ParamByName(QStringLiteral("id_usuario")).SetAsInteger(usuario);
        fdqPermisos->ParamByName(QStringLiteral("Categoria"))
            .SetAsString(TField::VariantToText(ValorActual(fdqPermisosCategorias, QStringLiteral("Categoria"))));
        fdqPermisos->Open();
    } catch (...) {
        EnlazarRecarga(true);
        CursorNormal();
        throw;
    }
    EnlazarRecarga(true);
    CursorNormal();
}

void TdmUsuariosPermisos::fdqPermisosCategoriasCategoriaGetText(TField *Sender, QString &Text)
{
    // Reads Total from the same row as the Categoria being drawn. For example, Categoria "Ventas"
    // with Total 3 shows as "Ventas (3)".
    const TField *total = Sender->DataSet()->FieldByName(QStringLiteral("Total"));
    // One arg call: a "%1" in the stored name must stay as it is.
    Text = QStringLiteral("%1 (%2)").arg(Sender->AsString(), QString::number(total->AsInteger()));
}

void TdmUsuariosPermisos::fdqPermisosNewRecord(TDataSet *DataSet)
{
    // Null while the users are closed, so the row then has no user.
    DataSet->FieldByName(QStringLiteral("id_usuario"))
        ->SetValue(ValorActual(fdqListaUsuarios, QStringLiteral("id_usuario")));
}

void TdmUsuariosPermisos::EjecutarDuplicar(qint64 AIDOrigen, qint64 AIDDestino)
{
    memDuplicar->Close();
    memDuplicar->Open();

    fdqDuplicar->Close();
    fdqDuplicar->ParamByName(QStringLiteral("id_usuario")).SetAsLargeInt(AIDOrigen);
    fdqDuplicar->Open();
    // Field objects are taken once from the open origin query and read on every row of the loop.
    // They are used only until fdqDuplicar is closed.
    TField *categoria = fdqDuplicar->FieldByName(QStringLiteral("Categoria"));
    TField *opcion = fdqDuplicar->FieldByName(QStringLiteral("Opcion"));
    TField *permiso = fdqDuplicar->FieldByName(QStringLiteral("Permiso"));
    for (fdqDuplicar->First(); !fdqDuplicar->Eof(); fdqDuplicar->Next()) {
        // Each origin row becomes a work row that already carries the destination id.
        memDuplicar->Append();
        memDuplicar->FieldByName(QStringLiteral("id_usuario"))->SetAsLargeInt(AIDDestino);
        memDuplicar->FieldByName(QStringLiteral("Categoria"))->SetAsString(categoria->AsString());
        memDuplicar->FieldByName(QStringLiteral("Opcion"))->SetAsString(opcion->AsString());
        memDuplicar->FieldByName(QStringLiteral("Permiso"))->SetAsBoolean(permiso->AsBoolean());
        memDuplicar->Post();
    }

    // Rewound for the second pass. fdqDuplicar can now be reopened, because the origin rows are
    // held in memDuplicar.
    memDuplicar->First();
    fdqDuplicar->Close();
    fdqDuplicar->ParamByName(QStringLiteral("id_usuario")).SetAsLargeInt(AIDDestino);
    fdqDuplicar->Open();
    for (; !memDuplicar->Eof(); memDuplicar->Next()) {
        const QString workCategoria = memDuplicar->FieldByName(QStringLiteral("Categoria"))->AsString();
        const QString workOpcion = memDuplicar->FieldByName(QStringLiteral("Opcion"))->AsString();
        // A destination row with the same category and option is left as it is. Example: origin
        // (Ventas, Alta) and (Ventas, Baja) against destination (Ventas, Alta) appends only
        // (Ventas, Baja). When origin and destination are the same user, every row is found and
        // nothing is added.
        if (fdqDuplicar->Locate(QStringLiteral("Categoria;Opcion"), QVariantList{workCategoria, workOpcion}))
            continue;
        fdqDuplicar->Append();
        fdqDuplicar->FieldByName(QStringLiteral("id_usuario"))
            ->SetValue(memDuplicar->FieldByName(QStringLiteral("id_usuario"))->Value());
        fdqDuplicar->FieldByName(QStringLiteral("Categoria"))->SetAsString(workCategoria);
        fdqDuplicar->FieldByName(QStringLiteral("Opcion"))->SetAsString(workOpcion);
        fdqDuplicar->FieldByName(QStringLiteral("Permiso"))
            ->SetValue(memDuplicar->FieldByName(QStringLiteral("Permiso"))->Value());
        fdqDuplicar->Post();
    }
}
