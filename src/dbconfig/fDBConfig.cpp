/*
 * Drives the connection configuration window. The constructor fills the "Base por defecto" boxes
 * from TServicioConfiguracion::Guardado and reports unreadable settings and passwords. The
 * multi-database cards show dmDBConfig's memBases and become available only while the toggle is
 * on. The typed connection is tested through a modal wait with its own event loop, and cards are
 * tested through TPruebasBases, whose results appear as each card's note. dmDBConfig must exist
 * before the window is built. "Guardar" writes everything with TServicioConfiguracion::Guardar and
 * ends the application only when that succeeds; every handler runs through EventoSeguro.
 */
#include "fDBConfig.h"

#include "AvisoAjustes.h"
#include "config/Xelta.Config.Bases.h"
#include "config/Xelta.Config.DatosBase.h"
#include "dDBConfig.h"
#include "erp/uGral.h"
#include "messages/Xelta.Mensajes.h"
#include "messages/fWait.h"
#include "platform/ini/Application.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Format.h"
#include "service/DiagnosticoConexion.h"
#include "service/PruebaConexion.h"
#include "service/PruebasBases.h"
#include "service/ServicioConfiguracion.h"
#include "shell/AppStart.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CardView.h"
#include "widgets/DBNavigator.h"
#include "widgets/DialogSupport.h"
#include "widgets/Pictures.h"
#include "widgets/Styles.h"
#include "widgets/ToggleSwitch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStringListModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

// The destructor resets it only when it still points at the window being destroyed, so it never
// clears a newer window's pointer.
TfrmDBConfig *frmDBConfig = nullptr;

namespace {

// The least client size; AjustarTamano widens it to whatever the layout needs.
constexpr int ClientWidth = 576;
constexpr int ClientHeight = 511;
constexpr int TopPanelHeight = 73;
// Below the pages: 60 = 11 of top margin + 41 of "Guardar" + 8 of bottom margin, as set in the
// footer's margins.
constexpr int BottomSpace = 60;
constexpr int EditHeight = 23;
constexpr int MinBoxWidth = 160;

// The text's "&" marks its Alt key (shown underlined, not as a character).
QLabel *Label(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    return label;
}

// Where the folder dialog keeps its last folder, per client identifier.
QSettings DialogSettings()
{
    // An INI file in the user's scope, separate from config.ini, keyed under IdDialogoBases.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvana"),
                     QStringLiteral("Dialogos"));
}

} // namespace

// ConexionTarjeta reads the Servidor, Base, Usuario and Clave values by these field names, and
// gets an empty value for any name the view's Columna does not find.
void ConfigurarTarjetasBases(TCardView *AView)
{
    // The first row's field, Descripcion, is the key the cards are listed by.
    AView->AddRow(TCardRow(QStringLiteral("Descripcion")).WithFont(FuenteSegoe(19)));
    AView->AddRow(TCardRow(QStringLiteral("Servidor"), QStringLiteral("Servidor")));
    AView->AddRow(TCardRow(QStringLiteral("Base"), QStringLiteral("Base")));
    AView->AddRow(TCardRow(QStringLiteral("Usuario"), QStringLiteral("Usuario")));
    AView->AddRow(TCardRow(QStringLiteral("Clave"), QStringLiteral("Clave"), TCardRowKind::Masked));
    TDBNavigator *navigator = AView->Navigator();
    // The navigator fills the bracketed placeholders, e.g. "3 de 7" for the third of seven cards.
    navigator->SetInfoPanelPattern(QStringLiteral("[RecordIndex] de [RecordCount]"));
    navigator->SetVisibleButtons({TNavigateBtn::nbAppend, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                                  TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    navigator->SetButtonName(TNavigateBtn::nbAppend, QStringLiteral("Agregar base"));
    navigator->SetButtonName(TNavigateBtn::nbDelete, QStringLiteral("Quitar base"));
    navigator->SetButtonName(TNavigateBtn::nbEdit, QStringLiteral("Editar base"));
    navigator->SetButtonName(TNavigateBtn::nbPost, QStringLiteral("Aceptar cambios de la base"));
    navigator->SetButtonName(TNavigateBtn::nbCancel, QStringLiteral("Cancelar cambios de la base"));
    // Its click does not reach the navigator's own handling: CrearComponentes routes nbCustom to
    // btnProbarBaseClick.
    navigator->SetCustomButton(Pictures::ProbarConexion(), QStringLiteral("Probar la conexión de esta base"));
    navigator->SetButtonName(TNavigateBtn::nbCustom, QStringLiteral("Probar base"));
    navigator->SetButtonVisible(TNavigateBtn::nbCustom, true);
}

// FPruebasBases is created in the initializer list because CrearComponentes connects to it and the
// card note calls it.
TfrmDBConfig::TfrmDBConfig(QWidget *AOwner)
    : QWidget(AOwner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FPruebasBases(new TPruebasBases(this))
{
    CrearComponentes();

    // The window always opens on the default-connection tab, even when multibase is on.
    pclConfiguracion->setCurrentWidget(tabBaseDefault);
    TConfig &config = *dmDBConfig->Config();
    const TServicioConfiguracion::TGuardado guardado = TServicioConfiguracion::Guardado(config);
    // Turning the toggle on runs its handler, as a click would; the list
    // itself the data module has just loaded from the same settings.
    FCreando = true;
    // Starting unchecked, the toggle signals only when the saved value is true; with FCreando set,
    // swiMultibaseClick enables the folder box and the tab but skips ActualizarBases.
    swiMultibase->SetChecked(guardado.MultiBase);
    FCreando = false;
    bedBasesINI->setText(guardado.RutaBases);
    txtServidor->setText(guardado.Servidor);
    txtBase->setText(guardado.Base);
    txtUsuario->setText(guardado.Usuario);
    // A password that cannot be deciphered here (another key file, a copied
    // config.ini) must not keep the administrator from typing it again.
    try {
        txtClave->setText(TServicioConfiguracion::ClaveDB(config, guardado));
    } catch (const EClaveIlegible &e) {
        // Remembered so that btnGuardarClick leaves the stored password alone if the box stays
        // empty.
        FClaveIlegible = true;
        dmDBConfig->ClavesIlegibles() << e.Message();
    }
    // Empty boxes from settings that could not be read would pass for
    // "nothing configured": say so first.
    if (const QString aviso = AvisoAjustesIlegibles(Application::SettingsDir()); !aviso.isEmpty())
        XeltaMsg->ShowMsgWarning(aviso);
    // All warnings in one box, one per line.
    if (const QStringList avisos = TServicioConfiguracion::Avisos(config); !avisos.isEmpty())
        XeltaMsg->ShowMsgWarning(avisos.join(QStringLiteral("\r\n")));
    // These messages come from the base module's start and from loading bases.ini. Clearing them
    // afterwards keeps them from being shown again.
    AvisarClavesIlegibles(dmDBConfig->ClavesIlegibles());
    dmDBConfig->ClavesIlegibles().clear();
    // Runs last so the engine decides which boxes stay enabled after they have been filled.
    MostrarMotor();
}

void TfrmDBConfig::MostrarMotor()
{
    try {
        // Read again on each call, so the engine in the settings at that moment decides.
        FSQLite = TDBEngineSettings::Load().Motor == TDBEngine::SQLite;
    } catch (const Exception &) {
        // An unknown engine: "Probar" names the fault.
        FSQLite = false;
    }
    // Only the base box stays enabled for SQLite, where it holds a file name.
    for (QLineEdit *sinUso : {static_cast<QLineEdit *>(txtServidor), static_cast<QLineEdit *>(txtUsuario),
                              static_cast<QLineEdit *>(txtClave)})
        sinUso->setEnabled(!FSQLite);
    lblNotaMotor->setVisible(FSQLite);
    txtBase->setToolTip(FSQLite ? QStringLiteral("Archivo de la base de datos SQLite, relativo a la carpeta de "
                                                 "config.ini")
                                : QString());
    // Also resets the base box's button for the engine that was just read.
    OfrecerBasesServidor({});
}

void TfrmDBConfig::OfrecerBasesServidor(const QStringList &ABases)
{
    // The cast holds because CrearComponentes gave the completer a QStringListModel.
    static_cast<QStringListModel *>(FBasesServidor->model())->setStringList(ABases);
    // Example: a server engine with no names yet gives false, so the button below is hidden and no
    // completer is set; SQLite always shows the button as a file picker.
    const bool lista = !FSQLite && !ABases.isEmpty();
    if (FSQLite) {
        txtBase->SetButtonIcon(Pictures::Folder());
        txtBase->SetButtonHint(QStringLiteral("Elegir el archivo de la base de datos"));
        txtBase->SetButtonName(QStringLiteral("Elegir archivo de la base de datos"));
    } else {
        txtBase->SetButtonIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        txtBase->SetButtonHint(QStringLiteral("Las bases del servidor que este usuario puede abrir"));
        txtBase->SetButtonName(QStringLiteral("Elegir base del servidor"));
    }
    txtBase->Button()->setVisible(FSQLite || lista);
    // Typed names are completed from the list; without one, nothing pops up.
    txtBase->setCompleter(lista ? FBasesServidor : nullptr);
}

TServicioConfiguracion::TConexion TfrmDBConfig::ConexionTarjeta(int ACard) const
{
    const auto valor = [&](const char *ACampo) {
        const int columna = grdBases->Columna(QString::fromLatin1(ACampo));
        // EditRole gives the value as stored in the field, not as the card displays it.
        return columna < 0 ? QString() : grdBases->model()->index(ACard, columna).data(Qt::EditRole).toString();
    };
    // Same order as the boxes in btnProbarClick: server, base, user, password.
    return {valor("Servidor"), valor("Base"), valor("Usuario"), valor("Clave")};
}

TfrmDBConfig::~TfrmDBConfig()
{
    if (frmDBConfig == this)
        frmDBConfig = nullptr;
}

// Reads dmDBConfig->dtsBases, so the data module must already exist.
void TfrmDBConfig::CrearComponentes()
{
    setObjectName(QStringLiteral("frmDBConfig"));
    setWindowTitle(QStringLiteral("Configurar Conexión a Base de datos"));
    setFont(FuenteSegoe(12));
    FondoDelTema(this);

    // Created first: first in the window's tab order.
    btnGuardar = new QPushButton(Pictures::Guardar(), QStringLiteral("&Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setIconSize(QSize(24, 24));

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setMinimumHeight(TopPanelHeight);
    swiMultibase = new TToggleSwitch(QStringLiteral("Es multibase"), pnlTop);
    swiMultibase->setObjectName(QStringLiteral("swiMultibase"));
    swiMultibase->SetChecked(false);
    lblBasesINI = Label(QStringLiteral("lblBasesINI"), QStringLiteral("Bases.&ini"), pnlTop);
    bedBasesINI = new TButtonEdit(pnlTop);
    bedBasesINI->setObjectName(QStringLiteral("bedBasesINI"));
    bedBasesINI->setMinimumHeight(EditHeight);
    bedBasesINI->SetButtonIcon(Pictures::Folder());
    bedBasesINI->SetButtonHint(QStringLiteral("Elegir la carpeta de bases.ini"));
    bedBasesINI->SetButtonName(QStringLiteral("Elegir carpeta de bases.ini"));
    // Enabled only while the toggle is on, by swiMultibaseClick.
    bedBasesINI->setEnabled(false);
    lblBasesINI->setBuddy(bedBasesINI);
    // Toggle at 16, 8; the folder box at 90, 43 and 8 from the right edge.
    auto *top = new QGridLayout(pnlTop);
    top->setContentsMargins(16, 8, 8, 7);
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(8);
    // 16 of margin + 66 + 8 of spacing puts the box at 90 from the panel's left edge.
    top->setColumnMinimumWidth(0, 90 - 16 - 8);
    top->setColumnStretch(1, 1);
    top->addWidget(swiMultibase, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(lblBasesINI, 1, 0);
    top->addWidget(bedBasesINI, 1, 1);

    pclConfiguracion = new QTabWidget(this);
    pclConfiguracion->setObjectName(QStringLiteral("pclConfiguracion"));
    pclConfiguracion->setAccessibleName(QStringLiteral("Conexiones"));

    // Created without a parent; addTab makes it the tab widget's page.
    tabBaseDefault = new QWidget;
    tabBaseDefault->setObjectName(QStringLiteral("tabBaseDefault"));
    lblServidor = Label(QStringLiteral("lblServidor"), QStringLiteral("&Servidor:"), tabBaseDefault);
    lblBase = Label(QStringLiteral("lblBase"), QStringLiteral("&Base:"), tabBaseDefault);
    lblUsuario = Label(QStringLiteral("lblUsuario"), QStringLiteral("&Usuario:"), tabBaseDefault);
    lblClave = Label(QStringLiteral("lblClave"), QStringLiteral("C&lave:"), tabBaseDefault);
    txtServidor = new QLineEdit(tabBaseDefault);
    txtServidor->setObjectName(QStringLiteral("txtServidor"));
    txtBase = new TButtonEdit(tabBaseDefault);
    txtBase->setObjectName(QStringLiteral("txtBase"));
    txtBase->SetButtonIcon(Pictures::Folder());
    txtBase->SetButtonHint(QStringLiteral("Elegir el archivo de la base de datos"));
    txtBase->SetButtonName(QStringLiteral("Elegir archivo de la base de datos"));
    // Hidden until OfrecerBasesServidor decides, which MostrarMotor calls once the engine is
    // known.
    txtBase->Button()->setVisible(false);
    // The form owns the model; the completer is attached to txtBase only while there is a list to
    // offer.
    FBasesServidor = new QCompleter(new QStringListModel(this), this);
    FBasesServidor->setObjectName(QStringLiteral("cmpBasesServidor"));
    FBasesServidor->setCaseSensitivity(Qt::CaseInsensitive);
    FBasesServidor->setCompletionMode(QCompleter::PopupCompletion);
    FBasesServidor->popup()->setAccessibleName(QStringLiteral("Bases del servidor"));
    txtUsuario = new QLineEdit(tabBaseDefault);
    txtUsuario->setObjectName(QStringLiteral("txtUsuario"));
    txtClave = new TButtonEdit(tabBaseDefault);
    txtClave->setObjectName(QStringLiteral("txtClave"));
    txtClave->setEchoMode(QLineEdit::Password);
    txtClave->SetButtonIcon(Pictures::Eye(true));
    txtClave->SetButtonHint(QStringLiteral("Mostrar u ocultar la clave"));
    txtClave->SetButtonName(QStringLiteral("Mostrar clave"));
    // A screen reader announces each box by its label.
    const std::pair<QLabel *, QLineEdit *> etiquetas[]{
        {lblServidor, txtServidor}, {lblBase, txtBase}, {lblUsuario, txtUsuario}, {lblClave, txtClave}};
    for (const auto &[etiqueta, caja] : etiquetas) {
        etiqueta->setBuddy(caja);
        caja->setMinimumSize(MinBoxWidth, EditHeight);
    }
    btnProbar = new QPushButton(Pictures::ProbarConexion(), QStringLiteral("&Probar"), tabBaseDefault);
    btnProbar->setObjectName(QStringLiteral("btnProbar"));
    btnProbar->setIconSize(QSize(32, 32));
    lblNotaMotor = new QLabel(QStringLiteral("Servidor, usuario y clave no se usan con la base de datos local "
                                             "(SQLite)."),
                              tabBaseDefault);
    lblNotaMotor->setObjectName(QStringLiteral("lblNotaMotor"));
    lblNotaMotor->setWordWrap(true);
    lblNotaMotor->setVisible(false);
    // Labels at 16, the boxes at 68 and 333 wide, "Probar" at the top right
    // corner, 8 from the edge; the rows 40 to 48 apart as designed.
    auto *datos = new QGridLayout(tabBaseDefault);
    datos->setContentsMargins(16, 16, 8, 8);
    datos->setHorizontalSpacing(8);
    datos->setVerticalSpacing(17);
    // 16 + 44 + 8 puts the boxes at 68 from the page's left edge.
    datos->setColumnMinimumWidth(0, 68 - 16 - 8);
    datos->setColumnStretch(1, 1);
    // 14 plus the spacing on each side leaves 30 between the boxes and "Probar".
    datos->setColumnMinimumWidth(2, 30 - 2 * 8);
    // The rows follow etiquetas: Servidor, Base, Usuario, Clave.
    for (int fila = 0; fila < 4; ++fila) {
        datos->addWidget(etiquetas[fila].first, fila, 0);
        datos->addWidget(etiquetas[fila].second, fila, 1);
    }
    // Spans the first two rows in the fourth column.
    datos->addWidget(btnProbar, 0, 3, 2, 1, Qt::AlignTop | Qt::AlignRight);
    datos->addWidget(lblNotaMotor, 4, 0, 1, 4);
    // An empty stretching row keeps the rows packed at the top.
    datos->setRowStretch(5, 1);
    pclConfiguracion->addTab(tabBaseDefault, QStringLiteral("Base por &defecto"));

    tabBases = new QWidget;
    tabBases->setObjectName(QStringLiteral("tabBases"));
    grdBases = new TCardView(tabBases);
    grdBases->setObjectName(QStringLiteral("grdBases"));
    grdBases->setAccessibleName(QStringLiteral("Bases de datos"));
    grdBases->setFrameShape(QFrame::NoFrame);
    ConfigurarTarjetasBases(grdBases);
    grdBases->SetDataSource(dmDBConfig->dtsBases);
    // Each card's last line: the result of its test.
    grdBases->SetCardNote(QStringLiteral("Prueba"),
                          [this](int ACard) { return FPruebasBases->Linea(ConexionTarjeta(ACard)); });
    // Each change in a test's state repaints the notes of the cards.
    connect(FPruebasBases, &TPruebasBases::Cambio, grdBases, &TCardView::NotesChanged);
    btnProbarTodas = new QPushButton(Pictures::ProbarConexion(), QStringLiteral("Probar &todas"), tabBases);
    btnProbarTodas->setObjectName(QStringLiteral("btnProbarTodas"));
    btnProbarTodas->setToolTip(QStringLiteral("Probar la conexión de cada base de la lista a la vez"));
    pclConfiguracion->addTab(tabBases, QStringLiteral("&Mult Base"));
    // Disabled until the toggle turns on.
    pclConfiguracion->setTabEnabled(pclConfiguracion->indexOf(tabBases), false);
    auto *margins = new QVBoxLayout(tabBases);
    margins->setContentsMargins(3, 3, 3, 3);
    margins->addWidget(grdBases, 1);
    auto *pruebas = new QHBoxLayout;
    pruebas->addStretch(1);
    pruebas->addWidget(btnProbarTodas);
    margins->addLayout(pruebas);

    // The panel on top, the pages, and "Guardar" in the bottom right corner
    // of the 60 pixels left below them.
    auto *ventana = new QVBoxLayout(this);
    ventana->setContentsMargins(0, 0, 0, 0);
    ventana->setSpacing(0);
    ventana->addWidget(pnlTop);
    ventana->addWidget(pclConfiguracion, 1);
    auto *pie = new QHBoxLayout;
    // 60 - 41 - 8 = 11 of top margin, so that a 41-high button with 8 below fills BottomSpace.
    pie->setContentsMargins(8, BottomSpace - 41 - 8, 8, 8);
    pie->addStretch(1);
    pie->addWidget(btnGuardar);
    ventana->addLayout(pie);

    // Tab order: "Guardar" first; in the first tab Base, Servidor, Clave,
    // Usuario, "Probar"; each picture button right after its box.
    const QList<QWidget *> orden{btnGuardar,
                                 swiMultibase,
                                 bedBasesINI,
                                 bedBasesINI->ButtonWidget(),
                                 pclConfiguracion,
                                 txtBase,
                                 txtBase->ButtonWidget(),
                                 txtServidor,
                                 txtClave,
                                 txtClave->ButtonWidget(),
                                 txtUsuario,
                                 btnProbar,
                                 grdBases};
    // Consecutive pairs are linked, and a null entry is skipped along with both its pairs, so the
    // widgets on either side of it are not linked to each other.
    for (qsizetype i = 1; i < orden.size(); ++i)
        if (orden.at(i - 1) && orden.at(i))
            QWidget::setTabOrder(orden.at(i - 1), orden.at(i));

    // Every handler runs guarded: an error reaches the application's error box.
    const auto guarded = [this](void (TfrmDBConfig::*AHandler)()) {
        // Each signal runs the member function inside EventoSeguro.
        return [this, AHandler] { EventoSeguro([this, AHandler] { (this->*AHandler)(); }); };
    };
    connect(btnProbar, &QPushButton::clicked, this, guarded(&TfrmDBConfig::btnProbarClick));
    connect(btnGuardar, &QPushButton::clicked, this, guarded(&TfrmDBConfig::btnGuardarClick));
    // toggled is also emitted by SetChecked, which is why the constructor sets FCreando around it.
    connect(swiMultibase, &QAbstractButton::toggled, this, guarded(&TfrmDBConfig::swiMultibaseClick));
    connect(bedBasesINI, &TButtonEdit::ButtonClick, this, guarded(&TfrmDBConfig::bedBasesINIPropertiesButtonClick));
    connect(txtClave, &TButtonEdit::ButtonClick, this, guarded(&TfrmDBConfig::txtClavePropertiesButtonClick));
    connect(txtBase, &TButtonEdit::ButtonClick, this, guarded(&TfrmDBConfig::txtBasePropertiesButtonClick));
    connect(btnProbarTodas, &QPushButton::clicked, this, guarded(&TfrmDBConfig::btnProbarTodasClick));
    grdBases->Navigator()->SetOnButtonClick([this](QObject *, int ABoton, bool &AHecho) {
        // Any other button returns without setting AHecho and so gets the navigator's own
        // handling.
        if (ABoton != int(TNavigateBtn::nbCustom))
            return;
        AHecho = true;
        btnProbarBaseClick();
    });
    // The list belongs to the login that read it.
    for (QLineEdit *caja : {static_cast<QLineEdit *>(txtServidor), static_cast<QLineEdit *>(txtUsuario),
                            static_cast<QLineEdit *>(txtClave)})
        connect(caja, &QLineEdit::textChanged, this, [this] { OfrecerBasesServidor({}); });

    // Sized before centring, so size() below is final.
    AjustarTamano();
    // Centred on the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmDBConfig::AjustarTamano()
{
    // The buttons' designed sizes are their least; a longer caption widens them.
    btnGuardar->setMinimumSize(btnGuardar->sizeHint().expandedTo(QSize(137, 41)));
    btnProbar->setMinimumSize(btnProbar->sizeHint().expandedTo(QSize(137, 63)));
    // Fixed size: e.g. a layout that needs 600 wide and 400 high gives 600 × 511.
    setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(layout()->totalMinimumSize()));
}

bool TfrmDBConfig::event(QEvent *AEvent)
{
    // A longer text or another font after construction: grow to fit it.
    if ((AEvent->type() == QEvent::LayoutRequest || AEvent->type() == QEvent::Show) && layout())
        AjustarTamano();
    return QWidget::event(AEvent);
}

void TfrmDBConfig::swiMultibaseClick()
{
    const bool on = swiMultibase->Checked();
    bedBasesINI->setEnabled(on);
    pclConfiguracion->setTabEnabled(pclConfiguracion->indexOf(tabBases), on);
    // Not while the constructor sets the toggle, because the data module has just loaded the list.
    if (on && !FCreando)
        ActualizarBases();
}

void TfrmDBConfig::ActualizarBases()
{
    // Reloads the list from the settings, then reports the passwords this load could not decipher.
    dmDBConfig->Config()->Bases()->Actualizar();
    AvisarClavesIlegibles(dmDBConfig->Config()->Bases()->ClavesIlegibles());
}

void TfrmDBConfig::AvisarClavesIlegibles(const QStringList &AMensajes)
{
    // Nothing is shown when every password could be read.
    if (AMensajes.isEmpty())
        return;
    XeltaMsg->ShowMsgWarning(QStringLiteral("No se pudieron descifrar estas claves guardadas; se dejan vacías y se "
                                            "cargó todo lo demás:\r\n\r\n")
                             + AMensajes.join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n\r\nEscriba cada clave de nuevo y pulse Guardar; una clave que "
                                              "deje vacía conserva lo guardado."));
}

void TfrmDBConfig::bedBasesINIPropertiesButtonClick()
{
    QFileDialog fopBases(this, QStringLiteral("Abrir bases.ini"));
    fopBases.setObjectName(QStringLiteral("fopBases"));
    fopBases.setOption(QFileDialog::DontUseNativeDialog);
    fopBases.setFileMode(QFileDialog::Directory);
    fopBases.setLabelText(QFileDialog::FileName, QStringLiteral("Bases.ini"));
    // A directory is chosen; the name filter only shows which file is looked for in it.
    fopBases.setNameFilter(QStringLiteral("Bases.ini (bases.ini)"));
    fopBases.setDefaultSuffix(QStringLiteral("ini"));
    QSettings settings = DialogSettings();
    const QString key = IdDialogoBases() + QStringLiteral("/UltimaCarpeta");
    // The folder of the bases.ini in use, else the one chosen last, else the
    // settings folder; never the working directory of whoever started us.
    const QString last = settings.value(key).toString();
    const QString current = bedBasesINI->text();
    if (!current.isEmpty() && QDir(current).exists())
        fopBases.setDirectory(current);
    else if (!last.isEmpty() && QDir(last).exists())
        fopBases.setDirectory(last);
    else
        fopBases.setDirectory(Application::SettingsDir());
    // Wide enough for the name, size, type and date columns.
    fopBases.resize(fopBases.sizeHint().expandedTo(QSize(780, 480)));
    // The detail view is found by its object name in Qt's own dialog, which DontUseNativeDialog
    // makes sure of; when it is not there, the columns keep their widths.
    if (auto *detalle = fopBases.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        detalle->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        detalle->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // A cancelled dialog leaves the box and the remembered folder as they were.
    if (ShowModal(&fopBases) == QDialog::Accepted && !fopBases.selectedFiles().isEmpty()) {
        const QString folder = QDir::cleanPath(fopBases.selectedFiles().constFirst());
        bedBasesINI->setText(folder);
        settings.setValue(key, folder);
    }
    // Reloads even when the dialog was cancelled.
    ActualizarBases();
}

void TfrmDBConfig::txtClavePropertiesButtonClick()
{
    const bool masked = txtClave->echoMode() == QLineEdit::Password;
    txtClave->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    // The icon and the accessible name follow the mode just set.
    txtClave->SetButtonIcon(Pictures::Eye(!masked));
    txtClave->SetButtonName(masked ? QStringLiteral("Ocultar clave") : QStringLiteral("Mostrar clave"));
}

void TfrmDBConfig::txtBasePropertiesButtonClick()
{
    if (!FSQLite) {
        // The box takes what is chosen only while it has the focus.
        txtBase->setFocus(Qt::PopupFocusReason);
        // An empty prefix makes the popup list every name offered.
        FBasesServidor->setCompletionPrefix(QString());
        FBasesServidor->complete();
        return;
    }
    const QDir carpeta(Application::SettingsDir());
    QFileDialog dialogo(this, QStringLiteral("Archivo de la base de datos SQLite"));
    dialogo.setObjectName(QStringLiteral("fopArchivoBase"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilters({QStringLiteral("Bases de datos SQLite (*.sqlite *.sqlite3 *.db)"),
                            QStringLiteral("Todos los archivos (*)")});
    // A relative name is resolved against the settings folder, the same folder the tooltip names.
    const QFileInfo actual(carpeta, txtBase->text().trimmed());
    dialogo.setDirectory(!txtBase->text().trimmed().isEmpty() && actual.absoluteDir().exists()
                             ? actual.absolutePath()
                             : carpeta.absolutePath());
    if (ShowModal(&dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    // Inside the settings folder the name stays relative, so the folder can move.
    const QString elegido = QDir::cleanPath(dialogo.selectedFiles().constFirst());
    const QString relativo = carpeta.relativeFilePath(elegido);
    // Example: with settings in /cfg, /cfg/data/a.db becomes "data/a.db", while /otra/a.db gives
    // "../otra/a.db", which starts with "..", so the full path is kept.
    txtBase->setText(relativo.startsWith(QStringLiteral("..")) ? elegido : relativo);
}

void TfrmDBConfig::btnProbarClick()
{
    // The values are read once, so typing during the test does not change what is tested.
    const TServicioConfiguracion::TConexion conexion{txtServidor->text(), txtBase->text(), txtUsuario->text(),
                                                     txtClave->text()};
    const QString &servidor = conexion.Servidor;
    std::optional<TDatosPrueba> prueba;
    try {
        // When this raises, prueba stays empty: the failure is shown here, and the notification
        // below still says "Error al conectarse".
        prueba = TServicioConfiguracion::DatosPrueba(*dmDBConfig->Config(), conexion);
    } catch (const Exception &e) {
        // As a failure to connect: shown, and the test failed.
        dmDBConfig->MostrarFalloConexion(DetalleFalloConexion(e, servidor, conexion.Base, conexion.Usuario),
                                         e.ClassName(), servidor);
    }

    bool conectada = false;
    QString texto = QStringLiteral("Error al conectarse");
    if (prueba) {
        // Only a server engine is asked for its list of databases.
        prueba->ListarBases = prueba->Motor.Motor != TDBEngine::SQLite;
        // What the wait window names: the SQLite file, or else the server.
        const QString objetivo = prueba->Motor.Motor == TDBEngine::SQLite
            ? prueba->Motor.ArchivoSQLite(prueba->Base)
            : servidor;
        // The window can be destroyed while Probar waits in its own event loop; this pointer turns
        // null then.
        const QPointer<TfrmDBConfig> self(this);
        const std::optional<TResultadoPrueba> resultado = Probar(self, *prueba, objetivo);
        if (!self)
            return;
        // No result means the wait ended before the test finished, e.g. "Cancelar"; nothing is
        // announced.
        if (!resultado) {
            dmDBConfig->CerrarDB();
            return;
        }
        conectada = resultado->Conectada;
        if (!conectada)
            dmDBConfig->MostrarFalloConexion(resultado->Mensaje, resultado->Clase, servidor);
        else
            texto = TServicioConfiguracion::LineasExito(*resultado).join(QStringLiteral("\r\n"));
        // Offered for the values tested; typed over meanwhile, they are not theirs.
        if (resultado->BasesServidor && txtServidor->text() == conexion.Servidor
            && txtUsuario->text() == conexion.Usuario && txtClave->text() == conexion.Clave)
            OfrecerBasesServidor(*resultado->BasesServidor);
    }
    // Shown for success and failure alike, under the same name.
    dmDBConfig->MostrarNotificacion(QStringLiteral("Base correcta"), Application::Title(), texto);
    // Every completed test closes the module's connection.
    dmDBConfig->CerrarDB();
}

void TfrmDBConfig::btnProbarBaseClick()
{
    const QModelIndex actual = grdBases->currentIndex();
    if (!actual.isValid())
        return;
    // The result reaches the card's note through the Cambio signal.
    FPruebasBases->Probar(*dmDBConfig->Config(), ConexionTarjeta(actual.row()));
}

// A view with no model has no cards to test.
void TfrmDBConfig::btnProbarTodasClick()
{
    if (!grdBases->model())
        return;
    for (int tarjeta = 0; tarjeta < grdBases->model()->rowCount(); ++tarjeta)
        FPruebasBases->Probar(*dmDBConfig->Config(), ConexionTarjeta(tarjeta));
}

std::optional<TResultadoPrueba> TfrmDBConfig::Probar(const QPointer<TfrmDBConfig> &ASelf, const TDatosPrueba &ADatos,
                                                     const QString &AObjetivo)
{
    // The module owns the test, so the pointer turns null if the module destroys it first.
    const QPointer<TPruebaConexion> prueba = dmDBConfig->IniciarPrueba(ADatos);
    const QString texto = Format(QStringLiteral("Probando la conexión con %s…"), {AObjetivo});
    // Starts at "0 s"; the timer below updates the seconds.
    QPointer<TfrmWait> wait = XeltaMsg->ShowWait(texto + QStringLiteral("\n0 s"), QString(), pbstMarquee, pbsNormal,
                                                 ASelf.data());
    // A child of the wait window, so it goes away with it.
    auto *btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), wait);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    if (auto *filas = qobject_cast<QBoxLayout *>(wait->layout())) {
        auto *fila = new QHBoxLayout;
        fila->setContentsMargins(0, 12, 0, 0);
        fila->addStretch();
        fila->addWidget(btnCancelar);
        fila->addStretch();
        filas->addLayout(fila);
    }
    wait->SetMsg(wait->Msg()); // fits the window to the button too
    btnCancelar->show();
    btnCancelar->setAutoDefault(false);
    btnCancelar->setFocus(Qt::OtherFocusReason);

    QEventLoop espera;
    QElapsedTimer reloj;
    reloj.start();
    QTimer segundos;
    segundos.setInterval(1000);
    // Whole seconds by integer division: after 3500 ms the text ends in "3 s".
    QObject::connect(&segundos, &QTimer::timeout, &espera, [&] {
        if (wait)
            wait->SetMsg(texto + QStringLiteral("\n%1 s").arg(reloj.elapsed() / 1000));
    });
    // A test that finishes before exec emits this with no loop to quit, hence the Lista check
    // below before exec.
    QObject::connect(prueba, &TPruebaConexion::Terminada, &espera, &QEventLoop::quit);
    QObject::connect(btnCancelar, &QPushButton::clicked, &espera, &QEventLoop::quit);
    QObject::connect(wait, &TfrmWait::Cancelado, &espera, &QEventLoop::quit);
    // Another test or "Guardar" meanwhile would act on a window that waits.
    // Disabling the focused "Probar" moves the focus on: it comes back to
    // where it was, so the next key does not land on another control.
    QPointer<QWidget> foco = ASelf ? ASelf->focusWidget() : nullptr;
    if (ASelf) {
        ASelf->btnProbar->setEnabled(false);
        ASelf->btnGuardar->setEnabled(false);
        // Set so that closeEvent can quit this loop when the window is closed during the wait.
        ASelf->FEsperaPrueba = &espera;
    }
    segundos.start();
    if (!prueba->Lista())
        espera.exec();
    segundos.stop();
    XeltaMsg->HideWait(wait.data());
    // The window under the closed wait window gets the keyboard back.
    if (ASelf && !QApplication::activeWindow())
        ASelf->activateWindow();

    // The result is taken only when the test has finished and the window still exists; that test
    // is then deleted here.
    const bool lista = prueba && prueba->Lista() && ASelf;
    std::optional<TResultadoPrueba> resultado;
    if (lista) {
        resultado = prueba->Resultado();
        delete prueba.data();
    } else if (prueba) {
        // Cancelled: the attempt ends by itself within the login limit.
        prueba->Abandonar();
    }
    if (ASelf) {
        ASelf->FEsperaPrueba = nullptr;
        ASelf->btnProbar->setEnabled(true);
        ASelf->btnGuardar->setEnabled(true);
        // Only when the focused widget still exists, is enabled and is visible within the window.
        if (foco && foco->isEnabled() && foco->isVisibleTo(ASelf))
            foco->setFocus(Qt::OtherFocusReason);
    }
    return resultado;
}

void TfrmDBConfig::closeEvent(QCloseEvent *AEvent)
{
    // Ends a waiting Probar, which then takes the result if the test is ready and abandons it
    // otherwise.
    if (FEsperaPrueba)
        FEsperaPrueba->quit();
    QWidget::closeEvent(AEvent);
}

void TfrmDBConfig::btnGuardarClick()
{
    TServicioConfiguracion::TCambios cambios;
    cambios.MultiBase = swiMultibase->Checked();
    cambios.RutaBases = bedBasesINI->text();
    // Both flags are set on every save from this window.
    cambios.Lista = true;
    cambios.GuardarDB = true;
    cambios.Servidor = txtServidor->text();
    cambios.Base = txtBase->text();
    cambios.Usuario = txtUsuario->text();
    // Left empty, a password that could not be deciphered keeps its stored
    // form (it may be readable with the right key file).
    if (!(FClaveIlegible && txtClave->text().isEmpty()))
        cambios.Clave = txtClave->text();
    try {
        // Any other exception leaves this handler for EventoSeguro's error box.
        TServicioConfiguracion::Guardar(*dmDBConfig->Config(), cambios);
    } catch (const EIniFileException &e) {
        // The message stays as peers know it; the reason and what to do follow.
        const QString consejo = ConsejoEscritura(e.Reason());
        // When ConsejoEscritura gives text, it follows the message after a blank line.
        XeltaMsg->ShowMsgError(consejo.isEmpty() ? e.Message() : e.Message() + QStringLiteral("\r\n\r\n") + consejo);
        return;
    }
    // Reached only after a successful save; after an error the window stays open for another try.
    ApplicationTerminate();
}
