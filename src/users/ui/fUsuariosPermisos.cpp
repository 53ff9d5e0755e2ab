/*
 * Builds the users and permissions window and routes the permission cards' navigator and double
 * clicks to the edit and copy actions. The window creates its own TdmUsuariosPermisos as a Qt
 * child and publishes it in the global dmUsuariosPermisos, which the edit window reads when it is
 * built. The controls are bound to the module's sources in the constructor, but nothing opens
 * until SetFDConnection. Editing puts fdqPermisos into insert or edit before the modal edit window
 * is shown and posts or cancels after it closes. Copying runs the module's duplicate and reopens
 * the permissions query.
 */
#include "fUsuariosPermisos.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDQuery.h"
#include "users/ui/dUsuariosPermisos.h"
#include "users/ui/fDuplicarPermisos.h"
#include "users/ui/fEditarPermiso.h"
#include "widgets/CardView.h"
#include "widgets/DBControls.h"
#include "widgets/DBNavigator.h"
#include "widgets/Pictures.h"
#include "widgets/Styles.h"
#include "widgets/TileView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <memory>

namespace {

// A borderless frame with the given object name, used as a plain container.
QFrame *Marco(QWidget *AParent, const char *AName)
{
    auto *frame = new QFrame(AParent);
    frame->setObjectName(QLatin1String(AName));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// A bold 13-point Segoe caption for a panel.
QLabel *Titulo(const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    QFont font = FuenteSegoe(13);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Full-width cards with inline editing off, so cells are never typed into and every change goes
// through the edit window.
void ConfigurarTarjetasPermisos(TCardView *AView)
{
    AView->SetLayout(TCardView::TLayout::FullWidth);
    AView->SetCardIndent(4);
    AView->SetCardBorder(9);
    AView->SetCellIndent(6);
    AView->SetFocusedCellColor(QColor(0xD6, 0xE8, 0xF5));
    AView->SetNoDataColor(QColor(0x6B, 0x6B, 0x6B));
    AView->SetInlineEditing(false);
    AView->AddRow(
        TCardRow(QStringLiteral("Opcion")).Bold().WithColor(QColor(StyleColors::FondoAzulContenido)));
    // Read as "Consultar: sí".
    AView->AddRow(TCardRow(QStringLiteral("Permiso"), QString(), TCardRowKind::Check)
                      .WithStateTexts(QStringLiteral("sí"), QStringLiteral("no")));
    AView->setAccessibleName(QStringLiteral("Permisos"));
    TDBNavigator *navigator = AView->Navigator();
    navigator->SetVisibleButtons(
        {TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbCustom});
    navigator->SetCustomButton(Pictures::Duplicar(), QStringLiteral("Copiar permiso de otro usuario"));
    navigator->SetButtonName(TNavigateBtn::nbInsert, QStringLiteral("Agregar permiso"));
    navigator->SetButtonName(TNavigateBtn::nbDelete, QStringLiteral("Quitar permiso"));
    navigator->SetButtonName(TNavigateBtn::nbEdit, QStringLiteral("Editar permiso"));
    navigator->SetInfoPanelPattern(QStringLiteral("[RecordIndex] de [RecordCount]"));
}

TfrmUsuariosPermisos::TfrmUsuariosPermisos(QWidget *AOwner)
    : TXeltaDialog(AOwner, QStringLiteral("Permisos de usuarios"), 824, 581)
{
    setObjectName(QStringLiteral("frmUsuariosPermisos"));
    // Set before any edit window can be built, because that window binds its controls to whatever
    // dmUsuariosPermisos points at.
    FDm = new TdmUsuariosPermisos(this);
    dmUsuariosPermisos = FDm;

    pnlUsuarios = Marco(this, "pnlUsuarios");
    pnlUsuarios->setFixedWidth(233);
    lblUsuarios = Titulo(QStringLiteral("Usuarios"), pnlUsuarios);
    grdUsuarios = Marco(pnlUsuarios, "grdUsuarios");
    grdUsuariosDBWEV = new TDBTileView(grdUsuarios);
    grdUsuariosDBWEV->setObjectName(QStringLiteral("grdUsuariosDBWEV"));
    auto *usersGrid = new QVBoxLayout(grdUsuarios);
    usersGrid->setContentsMargins(0, 0, 0, 0);
    usersGrid->addWidget(grdUsuariosDBWEV);
    auto *left = new QVBoxLayout(pnlUsuarios);
    left->setContentsMargins(8, 8, 4, 8);
    left->addWidget(lblUsuarios);
    left->addWidget(grdUsuarios, 1);

    auto *right = new QWidget(this);
    lblCategorias = Titulo(QStringLiteral("Categorias y permisos"), right);
    lcbCategorias = new TLookupComboBox(right);
    lcbCategorias->setObjectName(QStringLiteral("lcbCategorias"));
    lcbCategorias->SetKeyFieldNames(QStringLiteral("id_usuariocategoria"));
    lcbCategorias->SetListFieldName(QStringLiteral("Categoria"));
    lcbCategorias->SetSyncMode(true);
    grdPermisos = Marco(right, "grdPermisos");
    grdPermisosDBCV = new TCardView(grdPermisos);
    grdPermisosDBCV->setObjectName(QStringLiteral("grdPermisosDBCV"));
    ConfigurarTarjetasPermisos(grdPermisosDBCV);
    grdPermisosDBCV->Navigator()->SetOnButtonClick([this](QObject *Sender, int AButtonIndex, bool &ADone) {
        grdPermisosDBCVNavigatorButtonsButtonClick(Sender, AButtonIndex, ADone);
    });
    auto *cardsGrid = new QVBoxLayout(grdPermisos);
    cardsGrid->setContentsMargins(0, 0, 0, 0);
    cardsGrid->addWidget(grdPermisosDBCV);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 8, 8, 8);
    rightLayout->addWidget(lblCategorias);
    rightLayout->addWidget(lcbCategorias);
    rightLayout->addWidget(grdPermisos, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlUsuarios);
    layout->addWidget(right, 1);

    // The tiles show the module's users list, the categories chooser lists dtsPermisosCategorias
    // and the cards show fdqPermisos through dtsPermisos.
    grdUsuariosDBWEV->SetFields(QStringLiteral("id_usuario"), QStringLiteral("Nombre"), QStringLiteral("Usuario"),
                                QStringLiteral("Administrador"));
    grdUsuariosDBWEV->SetDataSource(FDm->dtsListaUsuarios);
    lcbCategorias->SetListSource(FDm->dtsPermisosCategorias);
    grdPermisosDBCV->SetDataSource(FDm->dtsPermisos);

    connect(grdPermisosDBCV, &TCardView::DblClick, this,
            [this] { EventoSeguro([this] { grdPermisosDBCVDblClick(); }); });
    grdUsuariosDBWEV->FindBox()->setAccessibleName(QStringLiteral("Buscar usuario"));
    grdUsuariosDBWEV->Tiles()->setAccessibleName(QStringLiteral("Usuarios"));
    lblUsuarios->setBuddy(grdUsuariosDBWEV->Tiles());
    lblCategorias->setBuddy(lcbCategorias);

    // Tab order follows the layout: search box, tiles, categories, cards.
    setTabOrder(grdUsuariosDBWEV->FindBox(), grdUsuariosDBWEV->Tiles());
    setTabOrder(grdUsuariosDBWEV->Tiles(), lcbCategorias);
    setTabOrder(lcbCategorias, grdPermisosDBCV);
}

TfrmUsuariosPermisos::~TfrmUsuariosPermisos()
{
    // Deleting the module in the body frees it before the base destructor deletes the child
    // controls bound to its sources.
    delete FDm.data();
}

void TfrmUsuariosPermisos::SetFDConnection(TFDConnection *AValue)
{
    // Order matters: the module needs the connection before AbrirTablas opens its queries, and the
    // category can be read only once they are open.
    FFDConnection = AValue;
    FDm->SetFDConnection(AValue);
    FDm->AbrirTablas();
    const TDataSet *categorias = FDm->fdqPermisosCategorias;
    // An empty categories query clears the chooser with a null value; otherwise the chooser
    // selects the id at the query's current row, read as a 64-bit integer.
    lcbCategorias->SetEditValue(
        categorias->IsEmpty()
            ? QVariant()
            : QVariant(categorias->FieldByName(QStringLiteral("id_usuariocategoria"))->AsLargeInt()));
}

void TfrmUsuariosPermisos::grdPermisosDBCVDblClick()
{
    ModificarPermiso();
}

void TfrmUsuariosPermisos::grdPermisosDBCVNavigatorButtonsButtonClick(QObject *, int AButtonIndex, bool &ADone)
{
    // ADone starts true, so Insert, Edit, the copy button and any other index replace the
    // navigator's own action. Only Delete is set false and left to the navigator, which also
    // serves the view's Delete key.
    ADone = true;
    switch (TNavigateBtn(AButtonIndex)) {
    case TNavigateBtn::nbInsert:
        NuevoPermiso();
        break;
    case TNavigateBtn::nbDelete:
        ADone = false;
        break;
    case TNavigateBtn::nbEdit:
        ModificarPermiso();
        break;
    case TNavigateBtn::nbCustom:
        CopiarPermisos();
        break;
    default:
        break;
    }
}

void TfrmUsuariosPermisos::NuevoPermiso()
{
    EditarPermiso(true);
}

void TfrmUsuariosPermisos::ModificarPermiso()
{
    EditarPermiso(false);
}

void TfrmUsuariosPermisos::EditarPermiso(bool ANuevo)
{
    TdmUsuariosPermisos *dm = FDm;
    // Created before the row changes state, and freed by unique_ptr on every path, the rethrow
    // included.
    const std::unique_ptr<TfrmEditarPermiso> window(new TfrmEditarPermiso(this));
    // The Categoria of the categories query's current row, or empty when that query is closed or
    // has no rows; with no categories, for example, the permission types are opened for an empty
    // category and a new row gets an empty Categoria.
    const QString categoria = dm->fdqPermisosCategorias->Active() && !dm->fdqPermisosCategorias->IsEmpty()
                                  ? dm->fdqPermisosCategorias->FieldByName(QStringLiteral("Categoria"))->AsString()
                                  : QString();
    dm->AbrirListaPermisos(categoria);
    if (ANuevo) {
        // The category is filled in before the window opens, so the window's category text already
        // shows it.
        dm->fdqPermisos->Append();
        dm->fdqPermisos->FieldByName(QStringLiteral("Categoria"))->SetAsString(categoria);
    } else {
        dm->fdqPermisos->Edit();
    }
    try {
        // Post runs inside the try, so a post the database rejects reaches the catch, which
        // cancels and rethrows.
        if (IsPositiveResult(ShowModal(window.get())))
            dm->fdqPermisos->Post();
        else
            dm->fdqPermisos->Cancel();
    } catch (...) {
        // A row left in insert or edit mode would be posted again, and fail
        // again, by every later Insert; drop it before the error is shown.
        dm->fdqPermisos->Cancel();
        throw;
    }
}

// The source is the user chosen in the dialog; the target is the current row of the users list,
// read after the dialog closes.
void TfrmUsuariosPermisos::CopiarPermisos()
{
    TdmUsuariosPermisos *dm = FDm;
    const std::unique_ptr<TfrmDuplicarPermisos> dialog(new TfrmDuplicarPermisos(this));
    if (!IsPositiveResult(ShowModal(dialog.get())))
        return;
    const qint64 destino = dm->fdqListaUsuarios->FieldByName(QStringLiteral("id_usuario"))->AsInteger();
    dm->EjecutarDuplicar(dialog->IDUsuario(), destino);
    // Closing and reopening the permissions query makes the cards show the copied rows.
    dm->fdqPermisos->Close();
    dm->fdqPermisos->Open();
}
