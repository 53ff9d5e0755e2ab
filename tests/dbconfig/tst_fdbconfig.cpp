// The configurator's window and its start on real settings folders, on the
// offscreen platform with the boxes answered by the test presenter, under a
// private session bus (the program re-runs itself under dbus-run-session) so
// that a test notification service can receive the notifications.
#include "ModalScript.h"
#include "PrivateBus.h"
#include "RecordingPresenter.h"
#include "ShellSettings.h"
#include "TdsServer.h"
#include "TdsStandIns.h"

#include "config/Xelta.Crypt.h"
#include "dbconfig/dDBConfig.h"
#include "dbconfig/fDBConfig.h"
#include "messages/fWait.h"
#include "platform/data/DataSet.h"
#include "platform/data/FDConnection.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/Application.h"
#include "platform/ini/IniFiles.h"
#include "service/PruebaConexion.h"
#include "shell/AppStart.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CardView.h"
#include "widgets/DBNavigator.h"
#include "widgets/DialogSupport.h"
#include "widgets/ToggleSwitch.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The title passed to InitApplication. The window title, the box captions and the helper program's
// output are all compared with it.
const QString CTitle = S("Configurar Conexión a Base de datos");

// Three cards, each with its five fields in memBases' order: description, server, database, user
// and password. The last field is the password, e.g. "m-1" for Matriz.
const QList<QStringList> CThreeBases{{S("Matriz"), S("srv1\\SQLEXPRESS"), S("Corvana"), S("sa"), S("m-1")},
                                     {S("Sucursal Norte"), S("10.0.0.5,1433"), S("Norte"), S("norte"), S("n-2")},
                                     {S("Pruebas"), S("localhost"), S("Pruebas"), S("lector"), S("p-3")}};

// The data module and the window as the program creates them.
struct TProgram
{
    // The data module; it owns memBases, the table behind the cards.
    std::unique_ptr<TdmDBConfig> Dm;
    std::unique_ptr<TfrmDBConfig> Frm;

    // Resets the terminated flag first, so ApplicationTerminated reports only on this program. The
    // module is published through the global dmDBConfig before the window is constructed, and the
    // window goes to frmDBConfig.
    TProgram()
    {
        ApplicationResetTerminated();
        Dm = std::make_unique<TdmDBConfig>();
        dmDBConfig = Dm.get();
        Frm = std::make_unique<TfrmDBConfig>();
        frmDBConfig = Frm.get();
    }
    // Releases the window before the data module, then clears dmDBConfig so that no later code
    // reaches a released module through it.
    ~TProgram()
    {
        Frm.reset();
        Dm.reset();
        dmDBConfig = nullptr;
    }
    // Reads the text the card view shows in the memBases column "Descripcion", one entry per model
    // row, in the model's row order.
    QStringList Cards() const
    {
        QStringList result;
        const QAbstractItemModel *model = Control<TCardView>(Frm.get(), "grdBases")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            result << model->index(r, Dm->memBases->FieldByName(S("Descripcion"))->Index()).data().toString();
        return result;
    }
    // Looks up tabBases' index in pclConfiguracion and asks the tab widget whether that tab is
    // enabled.
    bool TabBasesEnabled() const { return Control<QTabWidget>(Frm.get(), "pclConfiguracion")->isTabEnabled(Control<QTabWidget>(Frm.get(), "pclConfiguracion")->indexOf(Control<QWidget>(Frm.get(), "tabBases"))); }
};

// The tests' notification service, started and listening.
std::unique_ptr<QProcess> StartNotificationService()
{
    // Starts helper_notifyservice from the build folder with its error output passed through. It
    // must print "ready" as its first line within 30 s. Otherwise the function returns null and
    // the QProcess is destroyed with its unique_ptr.
    auto service = std::make_unique<QProcess>();
    service->setProgram(BinDir() + S("/helper_notifyservice"));
    service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service->start();
    if (!service->waitForStarted() || !service->waitForReadyRead(30000)
        || service->readLine().trimmed() != QByteArray("ready"))
        return nullptr;
    return service;
}

// A light desktop palette and a dark one with KDE's Breeze Dark colours.
QPalette DesktopPalette(bool ADark)
{
    // The light palette is simply the style's standard palette. The dark one is set role by role
    // from the fixed table below.
    if (!ADark)
        return QApplication::style()->standardPalette();
    QPalette p;
    const QColor text(0xFC, 0xFC, 0xFC);
    const QColor disabled(0x6E, 0x71, 0x75);
    const std::pair<QPalette::ColorRole, QColor> roles[]{
        {QPalette::Window, QColor(0x2A, 0x2E, 0x32)},
        {QPalette::WindowText, text},
        {QPalette::Base, QColor(0x1B, 0x1E, 0x20)},
        {QPalette::AlternateBase, QColor(0x23, 0x26, 0x29)},
        {QPalette::Text, text},
        {QPalette::Button, QColor(0x31, 0x36, 0x3B)},
        {QPalette::ButtonText, text},
        {QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9)},
        {QPalette::HighlightedText, text},
        {QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3B)},
        {QPalette::ToolTipText, text},
        {QPalette::PlaceholderText, QColor(0xA1, 0xA9, 0xB1)},
        {QPalette::Light, QColor(0x40, 0x46, 0x4C)},
        {QPalette::Midlight, QColor(0x36, 0x3B, 0x40)},
        {QPalette::Mid, QColor(0x1E, 0x21, 0x24)},
        {QPalette::Dark, QColor(0x14, 0x16, 0x18)},
        {QPalette::Shadow, QColor(0x0F, 0x10, 0x11)},
        {QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF)},
        {QPalette::Link, QColor(0x1D, 0x99, 0xF3)},
    };
    for (const auto &[role, color] : roles)
        p.setColor(role, color);
    // The three text roles get their own disabled colour, so disabled boxes differ visibly from
    // enabled ones.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// What one sees of a text in AArea of an image: its background (the
// commonest colour there) and the contrast against it of the pixel that
// stands out most, which is the core of the text's strokes.
struct TLectura
{
    // Fondo is the commonest colour in the area. Contraste starts at 1, the ratio of a colour with
    // itself, so an area of a single colour reads 1.
    QColor Fondo;
    double Contraste = 1;
};

// The contrast of two colours by the accessibility guidelines' formula,
// computed here rather than trusting the program's own.
double ContrasteMedido(const QColor &AUno, const QColor &AOtro)
{
    // Relative luminance: each channel from 0 to 1 is made linear, with the 0.03928 threshold,
    // then weighted. The ratio (lighter + 0.05) / (darker + 0.05) runs from 1 to 21; white on
    // black gives 1.05 / 0.05 = 21.
    const auto luminancia = [](const QColor &AColor) {
        const auto lineal = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * lineal(AColor.redF()) + 0.7152 * lineal(AColor.greenF()) + 0.0722 * lineal(AColor.blueF());
    };
    const double a = luminancia(AUno);
    const double b = luminancia(AOtro);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The area is first clipped to the image. Pixel colours are counted with alpha forced opaque, so
// transparency does not split one colour into several. With strict ">", a tie for the commonest
// colour goes to whichever comes first in the hash's unspecified order. A fully clipped area
// leaves Fondo an invalid colour and Contraste 1.
TLectura Leer(const QImage &AImage, const QRect &AArea)
{
    QHash<QRgb, int> counts;
    const QRect area = AArea.intersected(AImage.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[AImage.pixel(x, y) | 0xFF000000];
    TLectura lectura;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            lectura.Fondo = QColor(it.key());
        }
    // Contraste is the highest ratio of any colour present against the background, i.e. the
    // strongest stroke pixel.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lectura.Contraste = std::max(lectura.Contraste, ContrasteMedido(QColor(it.key()), lectura.Fondo));
    return lectura;
}

// Every text AWindow shows in AAreas (name and area in the window's pixels)
// reads on its background.
void VerifyReadable(QWidget *AWindow, const QList<std::pair<QString, QRect>> &AAreas)
{
    // The window is rendered to an image, and logical areas are scaled by the device pixel ratio.
    // At ratio 2, the area (10,5 40x12) becomes (20,10 80x24).
    const QImage image = AWindow->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    for (const auto &[name, area] : AAreas) {
        const QRect pixels((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize());
        QVERIFY2(!pixels.isEmpty(), qPrintable(name));
        const TLectura lectura = Leer(image, pixels);
        // 4.5 is the required minimum. The message names the text, its background and the ratio
        // measured, to two decimals.
        QVERIFY2(
            lectura.Contraste >= 4.5,
            qPrintable(S("%1 on %2: contrast %3").arg(name, lectura.Fondo.name()).arg(lectura.Contraste, 0, 'f', 2)));
    }
}

// The area of AWidget's own texts in its window: every visible label.
QList<std::pair<QString, QRect>> LabelAreas(QWidget *AWindow)
{
    // Collects each label that is visible relative to AWindow and has non-empty text. Its area is
    // the label's rectangle mapped into the window's coordinates.
    QList<std::pair<QString, QRect>> areas;
    for (QLabel *label : AWindow->findChildren<QLabel *>())
        if (label->isVisibleTo(AWindow) && !label->text().isEmpty())
            areas.append({label->text(), QRect(label->mapTo(AWindow, QPoint(0, 0)), label->size())});
    return areas;
}

// Plays the next file dialog that the window opens through ShowModal.
void OnNextDialog(ModalScript &AScript, const std::function<void(QFileDialog *)> &AWork)
{
    // Queues one step on the script. If the dialog is not a QFileDialog, QVERIFY leaves the
    // lambda, so AWork does not run and the test is marked failed.
    AScript.Then([AWork](QDialog *ADialog) {
        auto *dialog = qobject_cast<QFileDialog *>(ADialog);
        QVERIFY(dialog);
        AWork(dialog);
    });
}

// The start of the program copied into a folder of its own, with or without
// the crypt library: its output and exit code.
struct TStartRun
{
    // Output is the child's standard output. ExitCode stays -1 when the run did not end within the
    // bound, and becomes -2 when the child did not exit normally.
    QString Output;
    int ExitCode = -1;
};

TStartRun RunStart(const TShellSettings &ASettings, bool AWithLibrary, const QString &AKeyFile = QString(),
                   bool AWithCxsp = false, int ACloseDuringProbarMs = 0, int ABoundMs = 120000,
                   const QStringList &ARunAs = {}, const QString &AFolder = QString())
{
    // The temporary folder is removed when this function returns, after the child has ended or
    // been killed.
    QTemporaryDir dir;
    // Another user runs it from there too.
    if (!ARunAs.isEmpty())
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // Only the files chosen by the flags are placed beside the copied helper: the crypt library
    // and cxsp.ini each on request.
    const QString exe = dir.filePath(S("helper_dbconfigstart"));
    QFile::copy(BinDir() + S("/helper_dbconfigstart"), exe);
    if (AWithLibrary)
        QFile::copy(BinDir() + S("/libXeltaCrypt.so"), dir.filePath(S("libXeltaCrypt.so")));
    if (AWithCxsp)
        QFile::copy(BinDir() + S("/cxsp.ini"), dir.filePath(S("cxsp.ini")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits this process's environment, plus the settings folder (AFolder when
    // given), the offscreen platform, and the key file and close delay only when given.
    env.insert(S("CORVANA_CONFIG_DIR"), AFolder.isEmpty() ? ASettings.Path() : AFolder);
    env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
    if (!AKeyFile.isEmpty())
        env.insert(S("CORVANA_CRYPT_KEY_FILE"), AKeyFile);
    if (ACloseDuringProbarMs > 0)
        env.insert(S("CORVANA_HELPER_CLOSE_DURING_PROBAR"), QString::number(ACloseDuringProbarMs));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // ARunAs is a command prefix: its first item is the program, the rest are its arguments, and
    // the helper's path comes last, e.g. setpriv --reuid=65534 … <folder>/helper_dbconfigstart.
    if (ARunAs.isEmpty())
        child.start(exe, {});
    else
        child.start(ARunAs.constFirst(), ARunAs.mid(1) + QStringList{exe});
    TStartRun run;
    // On timeout the child is killed and reaped, and the run is returned with no output and
    // ExitCode -1.
    if (!child.waitForFinished(ABoundMs)) { // bounds a hang, not a speed
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.Output = QString::fromUtf8(child.readAllStandardOutput());
    // The exit code counts only for a normal exit; a crash reads -2.
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    return run;
}

// A key file of other bytes than the settings folder's: what a lost
// crypt.key or a config.ini copied from another machine amounts to.
QString OtherKeyFile(const TShellSettings &ASettings)
{
    // Writes 32 'k' bytes to otra.key in the settings folder and leaves it readable and writable
    // by the owner only. The path is returned even if the file could not be opened.
    const QString path = ASettings.FilePath(S("otra.key"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(32, 'k'));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Types ATexto into the focused cell of the current card, replacing it.
void TypeInCell(TCardView *ACards, int ARow, const QString &ATexto)
{
    // Selects the card row, opens its editor (the test fails if none opens), clears the text with
    // select-all and Delete, then types ATexto key by key.
    ACards->SetFocusedRow(ARow);
    QVERIFY(ACards->ShowEditor());
    ACards->Editor()->selectAll();
    QTest::keyClick(ACards->Editor(), Qt::Key_Delete);
    QTest::keyClicks(ACards->Editor(), ATexto);
}

// The cards as bases.ini gives them at a new start: description, server,
// database, user and password.
QList<QStringList> CardsOfANewStart()
{
    // A new TProgram loads memBases from the files, as a fresh start would. The first five fields
    // of every record are read in order. The program is released on return.
    TProgram program;
    QList<QStringList> cards;
    TFDMemTable *mem = program.Dm->memBases;
    for (mem->First(); !mem->Eof(); mem->Next()) {
        QStringList card;
        for (int i = 0; i < 5; ++i)
            card << mem->Fields(i)->AsString();
        cards << card;
    }
    return cards;
}

} // namespace

class TestFDBConfig : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() before each test and released by cleanup() after it, so every test
    // starts on a settings folder of its own.
    std::unique_ptr<TShellSettings> FSettings;

private slots:
    void initTestCase()
    {
        // Every test assumes the private session bus; without it the run stops here.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        InitApplication(*qApp, CTitle);
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }
    void init()
    {
        // The stored database values include non-ASCII letters, so the tests also show that they
        // survive loading and saving.
        FSettings = std::make_unique<TShellSettings>();
        FSettings->CopyCxsp();
        FSettings->SetDB(S("SRV-01\\SQL2019"), S("Corvaña"), S("admin"), S("Clave-Ñ-01"));
    }
    void cleanup() { FSettings.reset(); }

    // The window must reflect config.ini and bases.ini as stored: first tab, list switched on,
    // bases folder, the four boxes, the masked password, and the three cards in file order.
    void startShowsStoredValues()
    {
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        QVERIFY(boxes.Boxes().isEmpty());
        QCOMPARE(frm->windowTitle(), CTitle);
        // The designed size at scale 1.
        QCOMPARE(frm->size(), QSize(576, 511));
        QCOMPARE(Control<QTabWidget>(frm, "pclConfiguracion")->currentWidget(), Control<QWidget>(frm, "tabBaseDefault"));
        QVERIFY(Control<TToggleSwitch>(frm, "swiMultibase")->Checked());
        QVERIFY(Control<TButtonEdit>(frm, "bedBasesINI")->isEnabled());
        QCOMPARE(Control<TButtonEdit>(frm, "bedBasesINI")->text(), FSettings->BasesDir());
        QVERIFY(program.TabBasesEnabled());
        QCOMPARE(Control<QLineEdit>(frm, "txtServidor")->text(), S("SRV-01\\SQL2019"));
        QCOMPARE(Control<TButtonEdit>(frm, "txtBase")->text(), S("Corvaña"));
        QCOMPARE(Control<QLineEdit>(frm, "txtUsuario")->text(), S("admin"));
        QCOMPARE(Control<TButtonEdit>(frm, "txtClave")->text(), S("Clave-Ñ-01"));
        QCOMPARE(Control<TButtonEdit>(frm, "txtClave")->echoMode(), QLineEdit::Password);
        QCOMPARE(program.Cards(), (QStringList{S("Matriz"), S("Sucursal Norte"), S("Pruebas")}));
        // The current record is the first card, Matriz, and its password reads back in clear from
        // memBases.
        QCOMPARE(program.Dm->memBases->FieldByName(S("Clave"))->AsString(), S("m-1"));
    }

    // When the list is off at start, turning it on enables the folder box and the tab but shows no
    // cards, since none were loaded.
    void multibaseOffShowsNoListEvenWhenTurnedOn()
    {
        FSettings->SetBases(false, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        QVERIFY(!Control<TToggleSwitch>(frm, "swiMultibase")->Checked());
        QVERIFY(!Control<TButtonEdit>(frm, "bedBasesINI")->isEnabled());
        QVERIFY(!program.TabBasesEnabled());
        Control<TToggleSwitch>(frm, "swiMultibase")->click();
        QVERIFY(Control<TButtonEdit>(frm, "bedBasesINI")->isEnabled());
        QVERIFY(program.TabBasesEnabled());
        QCOMPARE(program.Cards(), QStringList());
        Control<TToggleSwitch>(frm, "swiMultibase")->click();
        QVERIFY(!program.TabBasesEnabled());
        QVERIFY(boxes.Boxes().isEmpty());
    }

    void tabOrder()
    {
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        // Before the window is shown, btnGuardar follows the window itself in the focus chain.
        QCOMPARE(frm->nextInFocusChain(), static_cast<QWidget *>(Control<QPushButton>(frm, "btnGuardar")));
        frm->show();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        Control<TButtonEdit>(frm, "txtBase")->setFocus();
        // "Mostrar clave" is a stop of its own, right after its box.
        const QList<QWidget *> expected{Control<QLineEdit>(frm, "txtServidor"), Control<TButtonEdit>(frm, "txtClave"),
                                        Control<TButtonEdit>(frm, "txtClave")->ButtonWidget(),
                                        Control<QLineEdit>(frm, "txtUsuario"), Control<QPushButton>(frm, "btnProbar")};
        // Each Tab is sent to whatever holds the focus, starting from txtBase, and must land on
        // the next expected widget.
        for (QWidget *next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // Every action has a tab stop: Tab alone reaches the boxes' picture
    // buttons and the navigator's buttons.
    void everyActionReachedByTab()
    {
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        QApplication::setActiveWindow(frm);
        QVERIFY(QTest::qWaitForWindowActive(frm));
        // Starts at btnGuardar and follows Tab, recording the accessible name or else the object
        // name. It stops when no widget has focus, when the first name comes round again, or after
        // 40 steps, which bounds a chain that never closes.
        const auto reached = [&] {
            QStringList names;
            Control<QPushButton>(frm, "btnGuardar")->setFocus();
            for (int i = 0; i < 40; ++i) {
                QWidget *focus = QApplication::focusWidget();
                if (!focus)
                    break;
                const QString name = focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName();
                if (!names.isEmpty() && name == names.constFirst())
                    break;
                names << name;
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            return names;
        };
        // Each picture button right after its box.
        const QStringList first = reached();
        for (const auto &[box, button] : {std::pair{S("bedBasesINI"), S("Elegir carpeta de bases.ini")},
                                          std::pair{S("txtClave"), S("Mostrar clave")}})
            QVERIFY2(first.contains(box) && first.indexOf(button) == first.indexOf(box) + 1,
                     qPrintable(first.join(S(", "))));
        // On the bases tab, the navigator's buttons must be reached by their accessible names.
        Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
        const QStringList second = reached();
        for (const QString &name : {S("Agregar base"), S("Quitar base"), S("Editar base"), S("Probar base")})
            QVERIFY2(second.contains(name), qPrintable(second.join(S(", "))));
    }

    // Alt and the underlined letter reach each box and button; the texts
    // read the same.
    void mnemonics_data()
    {
        // Each row: the key pressed with Alt, the widget that must receive the focus, and the
        // accessible name it must have.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Servidor") << int(Qt::Key_S) << S("txtServidor") << S("Servidor:");
        QTest::newRow("Base") << int(Qt::Key_B) << S("txtBase") << S("Base:");
        QTest::newRow("Usuario") << int(Qt::Key_U) << S("txtUsuario") << S("Usuario:");
        QTest::newRow("Clave") << int(Qt::Key_L) << S("txtClave") << S("Clave:");
        QTest::newRow("Bases.ini") << int(Qt::Key_I) << S("bedBasesINI") << S("Bases.ini");
    }
    void mnemonics()
    {
        QFETCH(int, key);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        QApplication::setActiveWindow(frm);
        QVERIFY(QTest::qWaitForWindowActive(frm));
        Control<QPushButton>(frm, "btnGuardar")->setFocus();
        // The focus starts on btnGuardar so that the move to the target is caused by Alt and the
        // key alone.
        QTest::keyClick(frm, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), frm->findChild<QWidget *>(target));
        QCOMPARE(QAccessible::queryAccessibleInterface(frm->findChild<QWidget *>(target))->text(QAccessible::Name),
                 shown);
        // The buttons' keys.
        const std::pair<const char *, QKeySequence> buttons[]{{"btnGuardar", QKeySequence(Qt::ALT | Qt::Key_G)},
                                                              {"btnProbar", QKeySequence(Qt::ALT | Qt::Key_P)},
                                                              {"btnProbarTodas", QKeySequence(Qt::ALT | Qt::Key_T)}};
        for (const auto &[name, keys] : buttons)
            QCOMPARE(Control<QPushButton>(frm, name)->shortcut(), keys);
    }

    // Insert and Supr add and remove cards as the navigator's buttons do.
    void cardKeysAddAndRemove()
    {
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
        auto *cards = Control<TCardView>(frm, "grdBases");
        // Insert puts memBases into insert state; Cancel drops that record before the delete part.
        QTest::keyClick(cards, Qt::Key_Insert);
        QCOMPARE(program.Dm->memBases->State(), TDataSetState::dsInsert);
        program.Dm->memBases->Cancel();
        cards->SetCurrentCard(1);
        // The answer is set before Delete, so the confirmation box gets OK and the second card,
        // Sucursal Norte, is removed.
        boxes.Answer(IDOK);
        QTest::keyClick(cards, Qt::Key_Delete);
        QCOMPARE(program.Cards(), (QStringList{S("Matriz"), S("Pruebas")}));
    }

    void revealButtonFlipsTheMask()
    {
        TProgram program;
        TButtonEdit *txtClave = Control<TButtonEdit>(program.Frm.get(), "txtClave");
        // Each trigger of the button's action flips the echo mode, so two triggers bring back the
        // mask.
        txtClave->Button()->trigger();
        QCOMPARE(txtClave->echoMode(), QLineEdit::Normal);
        txtClave->Button()->trigger();
        QCOMPARE(txtClave->echoMode(), QLineEdit::Password);
    }

    void probarOnTheDemoDatabase()
    {
        // The demo database is the SQLite file. config.ini is captured so the check below proves
        // Probar writes nothing, and the notification service is started before the program so
        // that it is already listening.
        FSettings->UseSQLite();
        FSettings->SetDB(S("SRV-01\\SQL2019"), S("demo.sqlite"), S("admin"), S("Clave-Ñ-01"));
        const QByteArray before = ReadAll(FSettings->ConfigIni());
        auto service = StartNotificationService();
        QVERIFY(service);
        RecordingPresenter boxes;
        TProgram program;
        Control<QPushButton>(program.Frm.get(), "btnProbar")->click();
        QCOMPARE(boxes.Boxes().size(), 1);
        // What was found follows, as it applies to SQLite: no server, login
        // or encryption lines.
        const QStringList lines = boxes.Last().Text.split(S("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), S("Conexión existora"));
        QVERIFY2(QRegularExpression(S("^Motor: SQLite 3\\.\\d+\\.\\d+$")).match(lines.at(1)).hasMatch(),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), S("Archivo: ") + QFileInfo(FSettings->DemoDatabase()).absoluteFilePath());
        QVERIFY2(QRegularExpression(S("^Tiempo: \\d+ ms$")).match(lines.at(3)).hasMatch(), qPrintable(lines.at(3)));
        QCOMPARE(boxes.Last().Caption, CTitle);
        QCOMPARE(boxes.Last().Flags, MB_OK);
        // The connection is closed again after the test.
        QVERIFY(!program.Dm->fdcMain->Connected());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), before);
        // The service prints one line per notification. Its body shows the box lines joined by the
        // two-character escapes \r\n, not by real line breaks; app and summary are both the title.
        QVERIFY(service->waitForReadyRead(30000));
        const QString line = QString::fromUtf8(service->readLine()).trimmed();
        QVERIFY2(line.startsWith(S("notify app=%1 summary=%1 body=%2 ").arg(CTitle, lines.join(S("\\r\\n")))),
                 qPrintable(line));
        service->kill();
        service->waitForFinished();
    }

    // On SQL Server the box says what the server told; the same login
    // listed the databases it may open, which "Base" then offers from its
    // button and while typing, until the login's values change.
    void probarOnSqlServerOffersItsDatabases()
    {
        FSettings->UseSqlServer(2);
        QTemporaryDir serverDir;
        QVERIFY(serverDir.isValid());
        TTdsServer::TOptions options;
        options.Database = serverDir.filePath(S("servidor.sqlite"));
        TTdsServer server(options);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        TButtonEdit *txtBase = Control<TButtonEdit>(frm, "txtBase");
        // Before any test the Base box has neither a button nor a completer.
        QVERIFY(!txtBase->Button()->isVisible());
        QVERIFY(!txtBase->completer());
        Control<QLineEdit>(frm, "txtServidor")->setText(S("127.0.0.1,%1").arg(server.Port()));
        Control<QPushButton>(frm, "btnProbar")->click();

        QCOMPARE(boxes.Boxes().size(), 1);
        const QStringList lines = boxes.Last().Text.split(S("\r\n"));
        // For SQL Server there are seven lines: result, server name, engine, database, user,
        // encryption and time.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), S("Conexión existora"));
        QCOMPARE(lines.at(1), S("Servidor: STANDIN"));
        QVERIFY2(lines.at(2).startsWith(S("Motor: Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64)")),
                 qPrintable(lines.at(2)));
        // The login's database and name, as the server knows them.
        QCOMPARE(lines.at(3), S("Base: Corvaña"));
        QCOMPARE(lines.at(4), S("Usuario: admin"));
        // The stand-in says whether the link is encrypted (connectionproperty).
        QCOMPARE(lines.at(5), S("Cifrada: no"));
        QVERIFY2(QRegularExpression(S("^Tiempo: \\d+ ms$")).match(lines.at(6)).hasMatch(), qPrintable(lines.at(6)));
        // The password typed never appears in the box.
        QVERIFY(!boxes.Last().Text.contains(S("Clave-Ñ-01")));

        // After a successful test the box gains its button and a completer holding the four
        // databases listed by the server, in this order.
        QVERIFY(txtBase->Button()->isVisible());
        QCOMPARE(txtBase->Button()->text(), S("Elegir base del servidor"));
        QCompleter *completer = txtBase->completer();
        QVERIFY(completer);
        QStringList offered;
        for (int r = 0; r < completer->model()->rowCount(); ++r)
            offered << completer->model()->index(r, 0).data().toString();
        QCOMPARE(offered, (QStringList{S("Corvaña"), S("master"), S("msdb"), S("tempdb")}));

        // Dropped down from the button, every database whatever is typed;
        // one chosen goes into the box.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm));
        // Triggering the button focuses the box and drops the popup down with all four rows
        // whatever is typed. The popup shows asynchronously, hence QTRY. Row 2 with Return puts
        // "msdb" in the box.
        txtBase->Button()->trigger();
        QVERIFY(txtBase->hasFocus());
        QAbstractItemView *popup = completer->popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->rowCount(), 4);
        popup->setCurrentIndex(popup->model()->index(2, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(txtBase->text(), S("msdb"));
        QTRY_VERIFY(!popup->isVisible());

        // Another login: the list was not its.
        Control<QLineEdit>(frm, "txtUsuario")->setText(S("otro"));
        QVERIFY(!txtBase->Button()->isVisible());
        QVERIFY(!txtBase->completer());
    }

    void probarOnAClosedPort()
    {
        FSettings->UseSqlServer(2);
        const QByteArray before = ReadAll(FSettings->ConfigIni());
        RecordingPresenter boxes;
        TProgram program;
        // Nothing listens on that port. Two boxes follow: the error, with the server in
        // parentheses and the system's message, and then "Error al conectarse" with MB_OK.
        const QString server = S("127.0.0.1,%1").arg(ClosedPort());
        Control<QLineEdit>(program.Frm.get(), "txtServidor")->setText(server);
        Control<QPushButton>(program.Frm.get(), "btnProbar")->click();
        QCOMPARE(boxes.Boxes().size(), 2);
        const RecordingPresenter::Box error = boxes.Boxes().at(0);
        QCOMPARE(error.Flags, MB_ICONERROR);
        QVERIFY2(error.Text.startsWith(S("Ocurrio un problema al conectarse a la base de datos (%1)\r\n\r\n"
                                         "Mensaje de error (sistema): \"Nada escucha en el puerto")
                                           .arg(server)),
                 qPrintable(error.Text));
        // The password is kept out of the error text; the connection stays closed and config.ini
        // is byte for byte unchanged.
        QVERIFY(!error.Text.contains(S("Clave-Ñ-01")));
        QCOMPARE(boxes.Boxes().at(1).Text, S("Error al conectarse"));
        QCOMPARE(boxes.Boxes().at(1).Flags, MB_OK);
        QVERIFY(!program.Dm->fdcMain->Connected());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), before);
    }

    // With the embedded engine the window shows what it uses: Base is the
    // database file, with a file button; server, user and password are
    // disabled, with a note. With SQL Server all boxes are in use.
    void engineShownAsItIs()
    {
        // The block releases the SQL Server program before the SQLite one is built.
        FSettings->UseSqlServer(2);
        {
            TProgram program;
            TfrmDBConfig *frm = program.Frm.get();
            for (QLineEdit *box : std::initializer_list<QLineEdit *>{Control<QLineEdit>(frm, "txtServidor"), Control<TButtonEdit>(frm, "txtBase"), Control<QLineEdit>(frm, "txtUsuario"),
                                                                     Control<TButtonEdit>(frm, "txtClave")})
                QVERIFY(box->isEnabled());
            QVERIFY(!Control<QLabel>(frm, "lblNotaMotor")->isVisibleTo(frm));
            QVERIFY(!Control<TButtonEdit>(frm, "txtBase")->Button()->isVisible());
        }

        // A copy of the demo database is placed under datos/ in the settings folder, so that the
        // path chosen below can be kept relative.
        FSettings->UseSQLite();
        QVERIFY(QDir(FSettings->Path()).mkpath(S("datos")));
        const QString other = FSettings->FilePath(S("datos/otra.sqlite"));
        QVERIFY(QFile::copy(FSettings->DemoDatabase(), other));
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        for (QLineEdit *box : std::initializer_list<QLineEdit *>{Control<QLineEdit>(frm, "txtServidor"), Control<QLineEdit>(frm, "txtUsuario"), Control<TButtonEdit>(frm, "txtClave")})
            QVERIFY(!box->isEnabled());
        QVERIFY(Control<TButtonEdit>(frm, "txtBase")->isEnabled());
        QVERIFY(Control<QLabel>(frm, "lblNotaMotor")->isVisibleTo(frm));
        QCOMPARE(Control<QLabel>(frm, "lblNotaMotor")->text(), S("Servidor, usuario y clave no se usan con la base de datos local (SQLite)."));
        QVERIFY(Control<TButtonEdit>(frm, "txtBase")->Button()->isVisible());

        // A file in the settings folder is kept relative to it.
        ModalScript dialogs;
        // The dialog must be in ExistingFile mode. The copy is selected and accepted; the box then
        // holds "datos/otra.sqlite", and Probar reports the absolute path.
        OnNextDialog(dialogs, [&](QFileDialog *ADialog) {
            QCOMPARE(ADialog->fileMode(), QFileDialog::ExistingFile);
            ADialog->selectFile(other);
            static_cast<QDialog *>(ADialog)->done(QDialog::Accepted);
        });
        Control<TButtonEdit>(frm, "txtBase")->Button()->trigger();
        QCOMPARE(dialogs.Shown(), QStringList{S("Archivo de la base de datos SQLite")});
        QCOMPARE(Control<TButtonEdit>(frm, "txtBase")->text(), S("datos/otra.sqlite"));
        Control<QPushButton>(frm, "btnProbar")->click();
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY2(boxes.Last().Text.startsWith(S("Conexión existora\r\n")), qPrintable(boxes.Last().Text));
        QVERIFY2(boxes.Last().Text.contains(S("\r\nArchivo: ") + QFileInfo(other).absoluteFilePath() + S("\r\n")),
                 qPrintable(boxes.Last().Text));
    }

    // "Probar" with the embedded engine opens the file read-only and wants
    // the table config; what is wrong is said in words, and a missing file
    // is never created.
    void probarSqliteFailures_data()
    {
        // content: empty means no file is made; text starting with "schema:" makes a SQLite
        // database holding only the named table; anything else is written as the file. In
        // diagnosis, %1 becomes the settings folder.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("content"); // "schema:" a database with that table only
        QTest::addColumn<QString>("diagnosis");
        QTest::newRow("missing file") << S("no-existe.sqlite") << QByteArray()
                                      << S("No existe el archivo de la base de datos SQLite \"%1/no-existe.sqlite\".");
        QTest::newRow("not a database") << S("texto.sqlite") << QByteArray("Servidor=sql01\r\n").repeated(200)
                                        << S("El archivo \"%1/texto.sqlite\" no es una base de datos SQLite.");
        QTest::newRow("database without config") << S("otra.sqlite") << QByteArray("schema:otra")
                                                 << S("El archivo \"%1/otra.sqlite\" es una base de datos SQLite sin "
                                                      "la tabla config: no es una base de datos de Corvana.");
        QTest::newRow("no file given") << QString() << QByteArray()
                                       << S("No se indicó el archivo de la base de datos SQLite (Base).");
    }
    void probarSqliteFailures()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, content);
        QFETCH(QString, diagnosis);
        FSettings->UseSQLite();
        const QString file = FSettings->FilePath(base);
        // Each row uses a connection name of its own. The inner block destroys the QSqlDatabase
        // handle before removeDatabase, which needs no handle left in use. mid(7) drops "schema:",
        // so "schema:otra" creates table otra.
        if (content.startsWith("schema:")) {
            const QString name = S("crear-") + S(QTest::currentDataTag());
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(S("QSQLITE"), name);
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(S("create table %1 (id integer)").arg(QString::fromUtf8(content.mid(7)))));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        } else if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = ReadAll(file);
        RecordingPresenter boxes;
        TProgram program;
        Control<TButtonEdit>(program.Frm.get(), "txtBase")->setText(base);
        Control<QPushButton>(program.Frm.get(), "btnProbar")->click();
        QCOMPARE(boxes.Boxes().size(), 2);
        // The server in the parentheses is the one init() stored, even with SQLite.
        const QString expected = S("Ocurrio un problema al conectarse a la base de datos (SRV-01\\SQL2019)\r\n\r\n"
                                   "Mensaje de error (sistema): \"")
                                 + QString(diagnosis).replace(S("%1"), FSettings->Path());
        QVERIFY2(boxes.Boxes().at(0).Text.startsWith(expected), qPrintable(boxes.Boxes().at(0).Text));
        QCOMPARE(boxes.Boxes().at(1).Text, S("Error al conectarse"));
        // A missing file must not be created, and an existing one must keep its bytes. With no
        // file given, the path is the folder itself, so the check is skipped.
        if (!base.isEmpty()) {
            QCOMPARE(QFileInfo::exists(file), !content.isEmpty());
            QCOMPARE(ReadAll(file), before);
        }
    }

    // "Probar" against a server that never answers: the wait window says
    // what is tried, the window keeps serving events, and "Cancelar" returns
    // at once, while the attempt goes on by itself; its result is dropped,
    // no box ever shows.
    void probarCancelledWhileTheServerIsSilent_data()
    {
        // Cancelling by the button and by Escape must behave the same.
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Cancelar clicked") << false;
        QTest::newRow("Escape") << true;
    }
    void probarCancelledWhileTheServerIsSilent()
    {
        QFETCH(bool, byKey);
        FSettings->UseSqlServer(4);
        const QByteArray before = ReadAll(FSettings->ConfigIni());
        TSilentListener silent;
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        // The listener's port goes into the server box, so the attempt reaches a server that
        // accepts but never answers.
        const QString server = S("127.0.0.1,%1").arg(silent.Port());
        Control<QLineEdit>(frm, "txtServidor")->setText(server);

        // The timer counts ticks every 50 ms while the click is in progress; a count above zero at
        // cancel time shows that the event loop kept running during the wait.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        QString shown;
        bool buttonsOff = false;
        int ticksAtCancel = -1;
        bool waitIsADialog = false;
        // Runs 500 ms into the click, inside its wait. The results go into locals that are checked
        // after the click returns, since a QVERIFY here would only leave the lambda. It cancels
        // last.
        QTimer::singleShot(500, frm, [&] {
            TfrmWait *wait = frm->findChild<TfrmWait *>();
            QVERIFY(wait);
            QVERIFY(wait->isVisible());
            shown = wait->Msg();
            buttonsOff = !Control<QPushButton>(frm, "btnProbar")->isEnabled() && !Control<QPushButton>(frm, "btnGuardar")->isEnabled();
            ticksAtCancel = ticks;
            auto *cancel = wait->findChild<QPushButton *>(S("btnCancelar"));
            QVERIFY(cancel);
            QCOMPARE(cancel->text().remove(QLatin1Char('&')), S("Cancelar"));
            // A modal dialog with the focus on "Cancelar" and its bar named.
            waitIsADialog = QAccessible::queryAccessibleInterface(wait)->role() == QAccessible::Dialog
                            && wait->windowModality() == Qt::ApplicationModal
                            && QApplication::activeModalWidget() == wait && wait->focusWidget() == cancel
                            && !wait->pbrWait->accessibleName().isEmpty();
            if (byKey)
                QTest::keyClick(wait->focusWidget(), Qt::Key_Escape);
            else
                cancel->click();
        });
        // The click returns only once the wait has been cancelled.
        Control<QPushButton>(frm, "btnProbar")->click();
        ticker.stop();

        QVERIFY2(shown.startsWith(S("Probando la conexión con %1…\n").arg(server)), qPrintable(shown));
        QVERIFY(buttonsOff);
        QVERIFY(waitIsADialog);
        QVERIFY2(ticksAtCancel > 0, "no timer fired while the test waited");
        QVERIFY(boxes.Boxes().isEmpty());
        QVERIFY(!frm->findChild<TfrmWait *>());
        QVERIFY(Control<QPushButton>(frm, "btnProbar")->isEnabled());
        QVERIFY(Control<QPushButton>(frm, "btnGuardar")->isEnabled());
        // Returned before the attempt ended: it is still running, abandoned.
        const QList<TPruebaConexion *> running = program.Dm->findChildren<TPruebaConexion *>();
        QCOMPARE(running.size(), 1);
        QVERIFY(!running.first()->Lista());

        // It ends by itself within the login limit, and nothing shows.
        QTRY_VERIFY_WITH_TIMEOUT(program.Dm->findChildren<TPruebaConexion *>().isEmpty(), 30000);
        QTest::qWait(50);
        QVERIFY(boxes.Boxes().isEmpty());
        QVERIFY(!program.Dm->fdcMain->Connected());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), before);
    }

    // Closing the window while a test runs ends the wait as "Cancelar" does;
    // releasing the window and the data module does not wait for the
    // attempt, which runs out by itself within the login limit.
    void closingTheWindowDuringATest()
    {
        // The window is closed 300 ms into the click. The click returns with the window hidden and
        // the wait gone, while one attempt is still running.
        FSettings->UseSqlServer(3);
        TSilentListener silent;
        FSettings->SetDB(S("127.0.0.1,%1").arg(silent.Port()), S("Corvana"), S("sa"), S("x"));
        RecordingPresenter boxes;
        {
            TProgram program;
            TfrmDBConfig *frm = program.Frm.get();
            frm->show();
            QTimer::singleShot(300, frm, [frm] { frm->close(); });
            Control<QPushButton>(frm, "btnProbar")->click();
            QVERIFY(!frm->isVisible());
            QVERIFY(!frm->findChild<TfrmWait *>());
            QCOMPARE(program.Dm->findChildren<TPruebaConexion *>().size(), 1);
        }
        // The attempt outlives the released program and module; the counter must drop to zero
        // within 30 s and no box may appear.
        QCOMPARE(TPruebaConexion::EnCurso(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(TPruebaConexion::EnCurso(), 0, 30000);
        QVERIFY(boxes.Boxes().isEmpty());
    }

    // The program as it runs: closing the window during "Probar" against a
    // server that never answers ends the process without waiting out the
    // login limit (here far beyond the wait below), with its exit status, and
    // the private freetds.conf folder (made for Cifrado=require) is removed.
    void closingDuringProbarEndsTheProcess_data()
    {
        QTest::addColumn<QString>("cifrado");
        QTest::newRow("request") << S("request");
        QTest::newRow("require, private freetds.conf") << S("require");
    }
    void closingDuringProbarEndsTheProcess()
    {
        QFETCH(QString, cifrado);
        FSettings->UseSqlServer(600);
        // Cifrado is written under Conexion. For "require" a certificate file holding only the PEM
        // delimiters is also written, and its path stored as CertificadoCA.
        TIniFile(FSettings->ConfigIni()).WriteString(S("Conexion"), S("Cifrado"), cifrado);
        if (cifrado == S("require")) {
            const QString ca = FSettings->FilePath(S("ca.pem"));
            QFile f(ca);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
            f.close();
            TIniFile(FSettings->ConfigIni()).WriteString(S("Conexion"), S("CertificadoCA"), ca);
        }
        TSilentListener silent;
        FSettings->SetDB(S("127.0.0.1,%1").arg(silent.Port()), S("Corvana"), S("sa"), S("x"));
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // TMPDIR is set here and passed to the child through the inherited environment, so any
        // folder the program makes lands in a folder the test can inspect.
        const EnvScope tmpdir("TMPDIR", tmp.path().toLocal8Bit());
        // The run has the crypt library, no key file and no cxsp.ini beside it. The helper closes
        // the window 1500 ms into Probar, and the whole run is bounded at 60 s.
        const TStartRun run = RunStart(*FSettings, true, QString(), false, 1500, 60000);
        QCOMPARE(run.Output, S("window\nclosed\nexit=0\n"));
        QCOMPARE(run.ExitCode, 0);
        // At least one connection reached the listener, so the test really started. No
        // corvana-freetds-* entry, hidden ones included, is left in TMPDIR.
        QTRY_VERIFY(silent.Connections() >= 1);
        QCOMPARE(QDir(tmp.path()).entryList({S("corvana-freetds-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // The window on its layouts: every label and control lies inside its
    // parent, has room for its text (its size hint) and neither overlaps
    // nor touches another control; at the designed size with scale 1, 1.5
    // and 2 (this test run again as a child with QT_SCALE_FACTOR), and grown
    // to fit longer texts.
    void layoutFitsEveryControl_data()
    {
        // Each row gives the scale factor the checks run under, and whether longer texts are put
        // in first.
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<bool>("longTexts");
        QTest::newRow("scale 1") << QByteArray("1") << false;
        QTest::newRow("scale 1.5") << QByteArray("1.5") << false;
        QTest::newRow("scale 2") << QByteArray("2") << false;
        QTest::newRow("long texts") << QByteArray("1") << true;
    }
    void layoutFitsEveryControl()
    {
        QFETCH(QByteArray, scale);
        QFETCH(bool, longTexts);
        // When the running scale differs from the row's, this executable runs itself with
        // QT_SCALE_FACTOR set and only this function and row. For row "scale 1.5" without the
        // variable, "1" differs from "1.5", so a child runs with 1.5 and there the checks below
        // run.
        const QByteArray current = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR") : "1";
        if (current != scale) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(S("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {S("layoutFitsEveryControl:") + S(QTest::currentDataTag())});
            QVERIFY(child.waitForFinished(120000)); // bounds a hang, not a speed
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            // Exit code 0 alone could come from running no test, so the PASS line of this function
            // must be in the output.
            QVERIFY2(output.contains("PASS   : TestFDBConfig::layoutFitsEveryControl("), output.constData());
            return;
        }
        // SQLite shows the note, and the list switched on fills the bases tab.
        FSettings->UseSQLite(); // the note below the boxes shows
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        // The longer texts replace labels and buttons before the window is shown, and the window
        // must then grow wider than its designed 576.
        if (longTexts) {
            Control<QLabel>(frm, "lblServidor")->setText(S("Nombre o dirección del servidor de SQL Server, con su instancia:"));
            Control<QLabel>(frm, "lblBasesINI")->setText(S("Carpeta de la lista de bases (bases.ini):"));
            Control<QPushButton>(frm, "btnProbar")->setText(S("Probar la conexión ahora"));
            Control<QPushButton>(frm, "btnGuardar")->setText(S("Guardar todo y salir del configurador"));
            Control<QLabel>(frm, "lblNotaMotor")->setText(Control<QLabel>(frm, "lblNotaMotor")->text().repeated(3));
        }
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm));
        QApplication::processEvents();
        if (longTexts)
            QVERIFY2(frm->width() > 576, qPrintable(QString::number(frm->width())));
        else
            QCOMPARE(frm->size(), QSize(576, 511));
        // Equal minimum and maximum sizes keep the window at one size.
        QVERIFY(frm->minimumSize() == frm->maximumSize()); // not resizable

        auto *pages = Control<QTabWidget>(frm, "pclConfiguracion");
        // On each page, the widgets checked are the visible ones whose names start with one of the
        // prefixes followed by a capital letter, plus the navigator's visible tool buttons. There
        // must be at least 9 on the bases page and 15 on the first.
        for (const char *page : {"tabBaseDefault", "tabBases"}) {
            pages->setCurrentWidget(Control<QWidget>(frm, page));
            QApplication::processEvents();
            QList<QWidget *> shown;
            for (QWidget *w : frm->findChildren<QWidget *>()) {
                static const QRegularExpression ours(S("^(pnl|pcl|tab|lbl|txt|bed|btn|swi|grd)[A-Z]"));
                if (w->isVisible() && ours.match(w->objectName()).hasMatch())
                    shown << w;
            }
            for (QToolButton *b : Control<TCardView>(frm, "grdBases")->Navigator()->findChildren<QToolButton *>())
                if (b->isVisible())
                    shown << b;
            QVERIFY(shown.size() >= (QByteArray(page) == "tabBases" ? 9 : 15));
            for (QWidget *w : shown) {
                const QString what = S("%1 %2 at scale %3").arg(w->objectName(), w->toolTip(), QString::fromLatin1(scale));
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(what + S(" lies outside its parent")));
                auto *label = qobject_cast<QLabel *>(w);
                // A wrapped label needs the height its text takes at its width; other labels and
                // buttons need their full size hint; any other widget needs its minimum size hint,
                // when it has one.
                if (label && label->wordWrap()) {
                    QVERIFY2(w->height() >= label->heightForWidth(w->width()), qPrintable(what + S(" is cut")));
                } else if (label || qobject_cast<QAbstractButton *>(w)) {
                    QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                             qPrintable(what + S(" is cut")));
                } else if (w->minimumSizeHint().isValid()) {
                    QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                             qPrintable(what + S(" is cut")));
                }
                // Containers may meet their neighbours; controls keep apart.
                const bool container = w->objectName().startsWith(S("pnl")) || w->objectName().startsWith(S("pcl"))
                    || w->objectName().startsWith(S("tab"));
                for (QWidget *other : shown) {
                    if (other == w || other->parentWidget() != w->parentWidget())
                        continue;
                    const QRect area = container ? w->geometry() : w->geometry().adjusted(-1, -1, 1, 1);
                    QVERIFY2(!area.intersects(other->geometry()),
                             qPrintable(what + S(" overlaps or touches ") + other->objectName() + S(" ")
                                        + other->toolTip()));
                }
            }
        }
        QVERIFY(boxes.Boxes().isEmpty());
    }

    void guardarWritesEverythingAndEnds()
    {
        // No list and no config.ini: the start shows one box, which is checked and cleared before
        // the new values are entered.
        FSettings->SetBases(false, {});
        QFile::remove(FSettings->ConfigIni());
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        // Said at start: there is no config.ini yet.
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY2(
            boxes.Last().Text.startsWith(
                S("No se puede leer la configuración %1: no existe.").arg(QDir::cleanPath(FSettings->ConfigIni()))),
            qPrintable(boxes.Last().Text));
        boxes.Clear();
        Control<TToggleSwitch>(frm, "swiMultibase")->SetChecked(true);
        Control<TButtonEdit>(frm, "bedBasesINI")->setText(FSettings->BasesDir());
        TFDMemTable *mem = program.Dm->memBases;
        // Each card is appended directly on memBases with its five fields in order, then posted.
        for (const QStringList &b : CThreeBases) {
            mem->Append();
            for (int i = 0; i < 5; ++i)
                mem->Fields(i)->SetAsString(b.at(i));
            mem->Post();
        }
        Control<QLineEdit>(frm, "txtServidor")->setText(S("nuevo\\SQL"));
        Control<TButtonEdit>(frm, "txtBase")->setText(S("Base2"));
        Control<QLineEdit>(frm, "txtUsuario")->setText(S("usuario2"));
        Control<TButtonEdit>(frm, "txtClave")->setText(S("nueva-clave"));
        Control<QPushButton>(frm, "btnGuardar")->click();
        // Guardar showed no box and ended the program.
        QVERIFY(boxes.Boxes().isEmpty());
        QVERIFY(ApplicationTerminated());

        const TIniFile config(FSettings->ConfigIni());
        // Section and key order are compared exactly; in DB, Clave comes first.
        QCOMPARE(config.ReadSections(), (QStringList{S("Bases"), S("DB")}));
        QCOMPARE(config.ReadSection(S("Bases")), (QStringList{S("Multibase"), S("BaseINI")}));
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), S("1"));
        QCOMPARE(config.ReadString(S("Bases"), S("BaseINI"), QString()), FSettings->BasesDir());
        QCOMPARE(config.ReadSection(S("DB")), (QStringList{S("Clave"), S("Servidor"), S("Base"), S("Usuario")}));
        QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("nuevo\\SQL"));
        // The password is stored enciphered: Decrypt gives back the text typed, and the plain text
        // is nowhere in the file's bytes.
        QCOMPARE(TXeltaCrypt::Decrypt(config.ReadString(S("DB"), S("Clave"), QString())), S("nueva-clave"));
        QVERIFY(!ReadAll(FSettings->ConfigIni()).contains("nueva-clave"));

        // bases.ini gets one section per card, in card order, with each password enciphered too.
        const TIniFile bases(FSettings->BasesIni());
        QCOMPARE(bases.ReadSections(), (QStringList{S("Matriz"), S("Sucursal Norte"), S("Pruebas")}));
        QCOMPARE(TXeltaCrypt::Decrypt(bases.ReadString(S("Pruebas"), S("Clave"), QString())), S("p-3"));
        QVERIFY(!ReadAll(FSettings->BasesIni()).contains("p-3"));
    }

    void guardarWithToggleOff()
    {
        // Saving with the list off still writes Multibase "0", keeps BaseINI, saves the stored
        // password again, and leaves bases.ini without sections.
        FSettings->SetBases(false, {});
        RecordingPresenter boxes;
        TProgram program;
        Control<QPushButton>(program.Frm.get(), "btnGuardar")->click();
        QVERIFY(ApplicationTerminated());
        const TIniFile config(FSettings->ConfigIni());
        QCOMPARE(config.ReadString(S("Bases"), S("Multibase"), QString()), S("0"));
        QCOMPARE(config.ReadString(S("Bases"), S("BaseINI"), QString()), FSettings->BasesDir());
        QCOMPARE(TXeltaCrypt::Decrypt(config.ReadString(S("DB"), S("Clave"), QString())), S("Clave-Ñ-01"));
        QCOMPARE(TIniFile(FSettings->BasesIni()).ReadSections(), QStringList());
    }

    // "Probar todas": every card at once, each on a connection and a thread
    // of its own, so the click returns at once; each card's last line then
    // tells its own result, and no box is shown. A card changed since its
    // test shows none. Released while a test runs, the window leaves it to
    // end by itself within the login limit.
    void probarTodasShowsEachResultOnItsCard()
    {
        // One card points at a closed port and one at a listener that never answers, so the two
        // results arrive at different times.
        FSettings->UseSqlServer(2);
        TSilentListener silent;
        const quint16 closed = ClosedPort();
        FSettings->SetBases(true, {{S("Cerrado"), S("127.0.0.1,%1").arg(closed), S("b1"), S("u1"), S("c1")},
                                   {S("Mudo"), S("127.0.0.1,%1").arg(silent.Port()), S("b2"), S("u2"), S("c2")}});
        RecordingPresenter boxes;
        auto program = std::make_unique<TProgram>();
        TCardView *cards = Control<TCardView>(program->Frm.get(), "grdBases");
        QCOMPARE(program->Cards(), (QStringList{S("Cerrado"), S("Mudo")}));
        QCOMPARE(cards->CardNote(0), QString());
        QCOMPARE(cards->CardNote(1), QString());

        // The click returns at once with "Probando…" on both cards; each result arrives later,
        // within 30 s.
        Control<QPushButton>(program->Frm.get(), "btnProbarTodas")->click();
        QCOMPARE(cards->CardNote(0), S("Probando…"));
        QCOMPARE(cards->CardNote(1), S("Probando…"));
        QTRY_VERIFY_WITH_TIMEOUT(cards->CardNote(0).startsWith(S("Nada escucha en el puerto %1").arg(closed)), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(cards->CardNote(1), S("El servidor \"127.0.0.1\" no respondió en 2 s."), 30000);
        // The card's description ends with ", Prueba: " followed by its note.
        QVERIFY2(cards->CardDescription(1).endsWith(S(", Prueba: ") + cards->CardNote(1)),
                 qPrintable(cards->CardDescription(1)));
        QVERIFY(silent.Connections() >= 1);
        QVERIFY(boxes.Boxes().isEmpty());
        // Neither card's password, c1 or c2, shows in its description.
        for (int card : {0, 1})
            QVERIFY(!cards->CardDescription(card).contains(S("c%1").arg(card + 1)));

        // The result belonged to the values tested.
        program->Dm->memBases->First();
        program->Dm->memBases->Edit();
        program->Dm->memBases->FieldByName(S("Base"))->SetAsString(S("otra"));
        program->Dm->memBases->Post();
        QCOMPARE(cards->CardNote(0), QString());

        // "Probar base" tests the current card alone.
        program->Dm->memBases->Last();
        cards->Navigator()->Button(TNavigateBtn::nbCustom)->click();
        QCOMPARE(cards->CardNote(1), S("Probando…"));
        QCOMPARE(cards->CardNote(0), QString());
        // The program is released while that test runs; the counter of running attempts must still
        // reach zero within 30 s.
        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(TPruebaConexion::EnCurso(), 0, 30000);
    }

    void closingWritesNothing()
    {
        // After edits to the toggle, the server box and the list, closing returns true without
        // ending the program, and both files keep their bytes.
        FSettings->SetBases(true, CThreeBases);
        const QByteArray config = ReadAll(FSettings->ConfigIni());
        const QByteArray bases = ReadAll(FSettings->BasesIni());
        {
            RecordingPresenter boxes;
            TProgram program;
            program.Frm->show();
            Control<TToggleSwitch>(program.Frm.get(), "swiMultibase")->SetChecked(false);
            Control<QLineEdit>(program.Frm.get(), "txtServidor")->setText(S("otro"));
            program.Dm->memBases->First();
            program.Dm->memBases->Delete();
            QVERIFY(program.Frm->close());
            QVERIFY(!ApplicationTerminated());
        }
        QCOMPARE(ReadAll(FSettings->ConfigIni()), config);
        QCOMPARE(ReadAll(FSettings->BasesIni()), bases);
    }

    // A save that would fail is refused before anything is written: its
    // error in the standard box, the program still running.
    void guardarStopsAtAFailingStep()
    {
        // A regular file named "archivo" is given as the bases folder, so bases.ini would sit
        // under a file. A card is added, and a new server typed that must not be saved.
        FSettings->SetBases(false, {});
        const QString notAFolder = FSettings->FilePath(S("archivo"));
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        RecordingPresenter boxes;
        TProgram program;
        program.Dm->memBases->Append();
        program.Dm->memBases->FieldByName(S("Descripcion"))->SetAsString(S("Matriz"));
        program.Dm->memBases->Post();
        Control<TButtonEdit>(program.Frm.get(), "bedBasesINI")->setText(notAFolder);
        Control<QLineEdit>(program.Frm.get(), "txtServidor")->setText(S("no-se-guarda"));
        Control<QPushButton>(program.Frm.get(), "btnGuardar")->click();
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Flags, MB_ICONERROR);
        // The message as peers know it, then why, in Spanish.
        QCOMPARE(boxes.Last().Text, S("Unable to write to %1/bases.ini\r\n\r\nMotivo: una parte de la ruta no es una "
                                      "carpeta.")
                                        .arg(notAFolder));
        QVERIFY(!ApplicationTerminated());
        const TIniFile config(FSettings->ConfigIni());
        QCOMPARE(config.ReadString(S("Bases"), S("BaseINI"), QString()), FSettings->BasesDir());
        QCOMPARE(config.ReadString(S("DB"), S("Servidor"), QString()), S("SRV-01\\SQL2019"));
    }

    void folderDialog()
    {
        // Per-user configuration found through XDG_CONFIG_HOME is taken from inside the test's
        // settings folder, not from the running user's.
        qputenv("XDG_CONFIG_HOME", FSettings->FilePath(S("xdg")).toUtf8());
        FSettings->SetBases(true, CThreeBases);
        const QString other = FSettings->FilePath(S("otra"));
        QVERIFY(QDir().mkpath(other));
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();

        ModalScript dialogs;
        QString title, label, filter;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        // The first dialog records its title, label, filter and mode, moves to the folder "otra"
        // and accepts; the box then holds that folder.
        OnNextDialog(dialogs, [&](QFileDialog *ADialog) {
            title = ADialog->windowTitle();
            label = ADialog->labelText(QFileDialog::FileName);
            filter = ADialog->nameFilters().join(S(";"));
            mode = ADialog->fileMode();
            ADialog->setDirectory(other);
            static_cast<QDialog *>(ADialog)->done(QDialog::Accepted);
        });
        Control<TButtonEdit>(frm, "bedBasesINI")->Button()->trigger();
        QCOMPARE(title, S("Abrir bases.ini"));
        QCOMPARE(label, S("Bases.ini"));
        QCOMPARE(filter, S("Bases.ini (bases.ini)"));
        QCOMPARE(mode, QFileDialog::Directory);
        QCOMPARE(Control<TButtonEdit>(frm, "bedBasesINI")->text(), other);

        // The list shown is that of the stored settings, reloaded also after
        // a cancel; the dialog opens on the folder of the bases.ini in use,
        // with Spanish texts and columns wide enough for them.
        TIniFile(FSettings->BasesIni()).WriteString(S("Nueva"), S("Servidor"), S("x"));
        QVERIFY(QDir().mkpath(FSettings->BasesDir() + S("/respaldo")));
        Control<TButtonEdit>(frm, "bedBasesINI")->setText(FSettings->BasesDir());
        QString opened, folderType;
        QStringList headers, clipped;
        OnNextDialog(dialogs, [&](QFileDialog *ADialog) {
            opened = ADialog->directory().absolutePath();
            auto *view = ADialog->findChild<QTreeView *>(S("treeView"));
            auto *model = qobject_cast<QFileSystemModel *>(view ? view->model() : nullptr);
            // The model fills on its own thread, so the wait is for at least two rows, at most 30
            // s. Its result is not checked here, since the comparisons after the dialog fail
            // anyway.
            if (model) {
                // The model lists the folder on a thread of its own.
                (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= 2; }, 30000);
                // Column 2 of the model is the type column, "Tipo".
                folderType = model->index(FSettings->BasesDir() + S("/respaldo"), 2).data().toString();
                for (int c = 0; c < 4; ++c) {
                    headers << model->headerData(c, Qt::Horizontal).toString();
                    // A column counts as clipped when its section is narrower than the larger of
                    // its contents' and its header's size hints.
                    if (view->header()->sectionSize(c)
                        < qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c),
                                view->header()->sectionSizeHint(c)))
                        clipped << headers.last();
                }
            }
            ADialog->reject();
        });
        Control<TButtonEdit>(frm, "bedBasesINI")->Button()->trigger();
        QCOMPARE(opened, FSettings->BasesDir());
        QCOMPARE(folderType, S("Carpeta"));
        QCOMPARE(headers, (QStringList{S("Nombre"), S("Tamaño"), S("Tipo"), S("Última modificación")}));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(S(", "))));
        QCOMPARE(Control<TButtonEdit>(frm, "bedBasesINI")->text(), FSettings->BasesDir());
        QCOMPARE(program.Cards().size(), 4);

        // Without a folder in the box: the one chosen last, else the
        // settings folder, never the working directory.
        Control<TButtonEdit>(frm, "bedBasesINI")->setText(QString());
        OnNextDialog(dialogs, [&](QFileDialog *ADialog) {
            opened = ADialog->directory().absolutePath();
            ADialog->reject();
        });
        Control<TButtonEdit>(frm, "bedBasesINI")->Button()->trigger();
        QCOMPARE(opened, other);
        QVERIFY(QDir(other).removeRecursively());
        OnNextDialog(dialogs, [&](QFileDialog *ADialog) {
            opened = ADialog->directory().absolutePath();
            ADialog->reject();
        });
        Control<TButtonEdit>(frm, "bedBasesINI")->Button()->trigger();
        QCOMPARE(opened + S("/"), Application::SettingsDir());
        // Four dialogs opened, all with the same title, and none arrived that the script did not
        // expect.
        QCOMPARE(dialogs.Shown(), QStringList(4, S("Abrir bases.ini")));
        QCOMPARE(dialogs.Unexpected(), 0);
        QVERIFY(boxes.Boxes().isEmpty());
    }

    // Through the window: a card deleted, one renamed, one edited; after
    // "Guardar" a new start shows exactly those cards, each once.
    void guardarKeepsTheCardsAsEdited()
    {
        // An extra key, Logo, is stored in Sucursal Norte's section before the start.
        FSettings->SetBases(true, CThreeBases);
        TIniFile(FSettings->BasesIni()).WriteString(S("Sucursal Norte"), S("Logo"), S("/img/norte.png"));
        {
            RecordingPresenter boxes;
            TProgram program;
            TfrmDBConfig *frm = program.Frm.get();
            frm->show();
            Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
            TFDMemTable *mem = program.Dm->memBases;
            TCardView *cards = Control<TCardView>(frm, "grdBases");

            // Pruebas is deleted. Sucursal Norte is renamed in row 0 and posted; Matriz gets
            // server "srv9" in row 1 and is posted.
            QVERIFY(mem->Locate(S("Descripcion"), S("Pruebas")));
            cards->Navigator()->BtnClick(TNavigateBtn::nbDelete);
            QCOMPARE(boxes.Boxes().size(), 1); // the confirmation, answered OK
            QVERIFY(mem->Locate(S("Descripcion"), S("Sucursal Norte")));
            TypeInCell(cards, 0, S("Sucursal Sur"));
            cards->Navigator()->BtnClick(TNavigateBtn::nbPost);
            QVERIFY(mem->Locate(S("Descripcion"), S("Matriz")));
            TypeInCell(cards, 1, S("srv9"));
            cards->Navigator()->BtnClick(TNavigateBtn::nbPost);
            QCOMPARE(program.Cards(), (QStringList{S("Matriz"), S("Sucursal Sur")}));

            Control<QPushButton>(frm, "btnGuardar")->click();
            QCOMPARE(boxes.Boxes().size(), 1);
            QVERIFY(ApplicationTerminated());
        }
        // Exactly two sections remain on disk, and a new start reads them as the two cards, with
        // the edits in place.
        QCOMPARE(TIniFile(FSettings->BasesIni()).ReadSections(), (QStringList{S("Matriz"), S("Sucursal Sur")}));
        RecordingPresenter boxes;
        const QList<QStringList> expected{{S("Matriz"), S("srv9"), S("Corvana"), S("sa"), S("m-1")},
                                          {S("Sucursal Sur"), S("10.0.0.5,1433"), S("Norte"), S("norte"), S("n-2")}};
        QCOMPARE(CardsOfANewStart(), expected);
        QVERIFY(boxes.Boxes().isEmpty());
    }

    // With the list off at start nothing was loaded, so nothing is removed:
    // a card added after turning the list on joins the sections there.
    void guardarNeverRemovesSectionsItDidNotLoad()
    {
        // With the list off at start, the toggle is clicked on and one card is added with only a
        // description and a server.
        FSettings->SetBases(false, CThreeBases);
        {
            RecordingPresenter boxes;
            TProgram program;
            TfrmDBConfig *frm = program.Frm.get();
            frm->show();
            Control<TToggleSwitch>(frm, "swiMultibase")->click();
            Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
            QCOMPARE(program.Cards(), QStringList());
            TCardView *cards = Control<TCardView>(frm, "grdBases");
            cards->Navigator()->BtnClick(TNavigateBtn::nbAppend);
            QTest::keyClicks(cards->Editor(), S("Oeste"));
            TypeInCell(cards, 1, S("srv-oeste"));
            cards->Navigator()->BtnClick(TNavigateBtn::nbPost);
            Control<QPushButton>(frm, "btnGuardar")->click();
            QVERIFY(ApplicationTerminated());
            QVERIFY(boxes.Boxes().isEmpty());
        }
        RecordingPresenter boxes;
        // A new start gives four cards: the three sections left untouched, then "Oeste" with empty
        // database, user and password.
        const QList<QStringList> cards = CardsOfANewStart();
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards.at(1), CThreeBases.at(1));
        QCOMPARE(cards.at(3), (QStringList{S("Oeste"), S("srv-oeste"), QString(), QString(), QString()}));
    }

    // A description that cannot name its own section is refused as the card
    // is posted, naming the card and the fault, and again by "Guardar",
    // which then writes nothing at all.
    void cardEditorRefusesDescriptions_data()
    {
        // The new card is numbered 4, after the three stored cards. The duplicate check ignores
        // letter case, so "MATRIZ" clashes with card 1.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("trailing blank") << S("Sur ")
                                        << S("La base 4 (\"Sur \"): la descripción no puede empezar ni terminar con espacios");
        QTest::newRow("closing bracket") << S("Sur]") << S("La base 4 (\"Sur]\"): la descripción no puede tener ']'");
        QTest::newRow("another card's, other letter case")
            << S("MATRIZ") << S("La base 4 (\"MATRIZ\"): la base 1 (\"Matriz\") ya tiene esa descripción");
        QTest::newRow("empty") << S("") << S("La base 4 (\"\"): la descripción está vacía");
    }
    void cardEditorRefusesDescriptions()
    {
        QFETCH(QString, description);
        QFETCH(QString, message);
        FSettings->SetBases(true, CThreeBases);
        const QByteArray config = ReadAll(FSettings->ConfigIni());
        const QByteArray bases = ReadAll(FSettings->BasesIni());
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
        TCardView *cards = Control<TCardView>(frm, "grdBases");
        // The description goes into the editor opened by append, the server into row 1. Post is
        // refused with one error box, and memBases stays in insert state.
        cards->Navigator()->BtnClick(TNavigateBtn::nbAppend);
        QTest::keyClicks(cards->Editor(), description);
        TypeInCell(cards, 1, S("srv-sur"));
        cards->Navigator()->BtnClick(TNavigateBtn::nbPost);
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Flags, MB_ICONERROR);
        QVERIFY2(boxes.Last().Text.startsWith(message), qPrintable(boxes.Last().Text));
        QCOMPARE(program.Dm->memBases->State(), TDataSetState::dsInsert);

        // Guardar then repeats the same message, does not end the program, and leaves both files
        // as they were.
        Control<QLineEdit>(frm, "txtServidor")->setText(S("no-se-guarda"));
        Control<QPushButton>(frm, "btnGuardar")->click();
        QCOMPARE(boxes.Boxes().size(), 2);
        QVERIFY2(boxes.Last().Text.startsWith(message), qPrintable(boxes.Last().Text));
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), config);
        QCOMPARE(ReadAll(FSettings->BasesIni()), bases);
    }

    // Another administrator's save between this start and "Guardar" is not
    // undone: the window says so and writes nothing.
    void guardarRefusesWhenTheListChangedOnDisk()
    {
        // The on-disk section is erased after the window has loaded the list. Both files are
        // captured after that change, so the check shows that Guardar adds nothing on top of it.
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TIniFile(FSettings->BasesIni()).EraseSection(S("Pruebas"));
        const QByteArray config = ReadAll(FSettings->ConfigIni());
        const QByteArray bases = ReadAll(FSettings->BasesIni());
        Control<QLineEdit>(program.Frm.get(), "txtServidor")->setText(S("no-se-guarda"));
        Control<QPushButton>(program.Frm.get(), "btnGuardar")->click();
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Flags, MB_ICONERROR);
        QVERIFY2(boxes.Last().Text.startsWith(S("%1 cambió desde que se cargó la lista de bases").arg(FSettings->BasesIni())),
                 qPrintable(boxes.Last().Text));
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), config);
        QCOMPARE(ReadAll(FSettings->BasesIni()), bases);
    }

    // Passwords enciphered under another key: one box names each file,
    // section and key (never a value), the window opens with those empty and
    // everything else loaded, and a password typed again is saved.
    void passwordsOfAnotherKeyOpenTheWindow()
    {
        // ClavePredeterminada is stored enciphered with the current key, and two stored enciphered
        // values are kept for the comparisons below.
        FSettings->SetBases(true, CThreeBases);
        TIniFile(FSettings->ConfigIni())
            .WriteString(S("Conexion"), S("ClavePredeterminada"), TXeltaCrypt::Encrypt(S("Pred-1")));
        const QString storedDb = TIniFile(FSettings->ConfigIni()).ReadString(S("DB"), S("Clave"), QString());
        const QString storedMatriz = TIniFile(FSettings->BasesIni()).ReadString(S("Matriz"), S("Clave"), QString());
        // Matriz's password alone is readable with the other key.
        qputenv("CORVANA_CRYPT_KEY_FILE", OtherKeyFile(*FSettings).toUtf8());
        // After the key file is switched, only Sucursal Norte's password is enciphered again; the
        // checks below expect it alone to read back as "n-2".
        TIniFile(FSettings->BasesIni()).WriteString(S("Sucursal Norte"), S("Clave"), TXeltaCrypt::Encrypt(S("n-2")));

        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        QCOMPARE(boxes.Boxes().size(), 1);
        const QString text = boxes.Last().Text;
        QCOMPARE(boxes.Last().Flags, MB_ICONWARNING);
        for (const QString &where : {S("%1, sección [Conexion], entrada ClavePredeterminada: no se pudo descifrar"),
                                     S("%1, sección [DB], entrada Clave: no se pudo descifrar")})
            QVERIFY2(text.contains(where.arg(FSettings->ConfigIni())), qPrintable(text));
        for (const QString &section : {S("Matriz"), S("Pruebas")})
            QVERIFY2(text.contains(S("%1, sección [%2], entrada Clave: no se pudo descifrar")
                                       .arg(FSettings->BasesIni(), section)),
                     qPrintable(text));
        QVERIFY(!text.contains(S("Sucursal Norte")));
        // A 12-character piece of each stored enciphered value must not appear in the box.
        QVERIFY(!text.contains(storedDb.mid(4, 12)) && !text.contains(storedMatriz.mid(4, 12)));
        QCOMPARE(Control<TButtonEdit>(frm, "txtClave")->text(), QString());
        QCOMPARE(Control<QLineEdit>(frm, "txtServidor")->text(), S("SRV-01\\SQL2019"));
        QCOMPARE(Control<QLineEdit>(frm, "txtUsuario")->text(), S("admin"));
        QCOMPARE(program.Cards(), (QStringList{S("Matriz"), S("Sucursal Norte"), S("Pruebas")}));
        QVERIFY(program.Dm->memBases->Locate(S("Descripcion"), S("Sucursal Norte")));
        QCOMPARE(program.Dm->memBases->FieldByName(S("Clave"))->AsString(), S("n-2"));

        // The typed password is saved without a second box. Matriz keeps its stored enciphered
        // text untouched, and Sucursal Norte still reads back as "n-2".
        Control<TButtonEdit>(frm, "txtClave")->setText(S("clave-nueva"));
        Control<QPushButton>(frm, "btnGuardar")->click();
        QVERIFY(ApplicationTerminated());
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(TXeltaCrypt::Decrypt(TIniFile(FSettings->ConfigIni()).ReadString(S("DB"), S("Clave"), QString())),
                 S("clave-nueva"));
        // Left empty, the other passwords keep what was stored.
        const TIniFile bases(FSettings->BasesIni());
        QCOMPARE(bases.ReadString(S("Matriz"), S("Clave"), QString()), storedMatriz);
        QCOMPARE(TXeltaCrypt::Decrypt(bases.ReadString(S("Sucursal Norte"), S("Clave"), QString())), S("n-2"));
    }

    // The program itself, started on a config.ini and bases.ini enciphered
    // under another key file: the box, then the window.
    void startWithPasswordsOfAnotherKey()
    {
        FSettings->SetBases(true, CThreeBases);
        // The child gets a key file of other bytes than the one the passwords were enciphered
        // with.
        const TStartRun run = RunStart(*FSettings, true, OtherKeyFile(*FSettings));
        QCOMPARE(run.ExitCode, 0);
        QVERIFY2(run.Output.startsWith(S("box 48 %1\nNo se pudieron descifrar").arg(CTitle)), qPrintable(run.Output));
        QVERIFY2(run.Output.contains(S("%1, sección [DB], entrada Clave: no se pudo descifrar la clave guardada "
                                       "(The enciphered text is damaged or was enciphered with another key)")
                                         .arg(FSettings->ConfigIni())),
                 qPrintable(run.Output));
        QVERIFY(run.Output.contains(S("%1, sección [Pruebas], entrada Clave").arg(FSettings->BasesIni())));
        // The helper prints "box", the flags and the caption, the text, then "--"; only one box
        // may come before the window.
        QCOMPARE(run.Output.count(S("box ")), 1);
        QVERIFY2(run.Output.endsWith(S("--\nwindow\nexit=0\n")), qPrintable(run.Output));
    }

    // cxsp.ini of the settings folder, else the copy shipped beside the
    // program; the box only when neither exists.
    void translationsOfTheSettingsFolderOrBesideTheProgram_data()
    {
        // Each row says whether cxsp.ini is in the settings folder, whether a copy lies beside the
        // program, and whether the box is expected.
        QTest::addColumn<bool>("inSettings");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("box");
        QTest::newRow("settings folder") << true << false << false;
        QTest::newRow("only beside the program") << false << true << false;
        QTest::newRow("both") << true << true << false;
        QTest::newRow("neither") << false << false << true;
    }
    void translationsOfTheSettingsFolderOrBesideTheProgram()
    {
        QFETCH(bool, inSettings);
        QFETCH(bool, beside);
        QFETCH(bool, box);
        // The settings folder's copy comes from init(), so it is removed when the row wants none
        // there.
        if (!inSettings)
            QVERIFY(QFile::remove(FSettings->FilePath(S("cxsp.ini"))));
        const TStartRun run = RunStart(*FSettings, true, QString(), beside);
        const QString boxText = S("box 16 %1\nNo se encontro el archivo de traducción.\n--\n").arg(CTitle);
        // The output must match exactly: the box only when neither copy exists, then the window
        // and exit 0.
        QCOMPARE(run.Output, (box ? boxText : QString()) + S("window\nexit=0\n"));
    }

    // A password longer than the driver passes on is refused when saved,
    // before anything is written, naming the limit.
    void guardarRefusesPasswordsTheDriverWouldCut_data()
    {
        // 129 characters is refused with the message shown; 128 on a card must be saved. An empty
        // message marks a row that is expected to save.
        QTest::addColumn<bool>("card");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("connection password, one too many")
            << false << 129
            << S("La clave tiene 129 caracteres y el controlador de SQL Server pasa solo los primeros 128: escriba una "
                 "clave de 128 caracteres o menos.");
        QTest::newRow("card password, one too many")
            << true << 129
            << S("La clave de la base 2 (\"Sucursal Norte\") tiene 129 caracteres y el controlador de SQL Server pasa "
                 "solo los primeros 128: escriba una clave de 128 caracteres o menos.");
        QTest::newRow("card password at the limit") << true << 128 << QString();
    }
    void guardarRefusesPasswordsTheDriverWouldCut()
    {
        QFETCH(bool, card);
        QFETCH(int, length);
        QFETCH(QString, message);
        FSettings->SetBases(true, CThreeBases);
        const QByteArray config = ReadAll(FSettings->ConfigIni());
        const QByteArray bases = ReadAll(FSettings->BasesIni());
        RecordingPresenter boxes;
        TProgram program;
        const QString password(length, QLatin1Char('L'));
        // First then Next makes the second card, Sucursal Norte, current; its password is edited
        // in memBases. Otherwise the connection password box gets it.
        if (card) {
            TFDMemTable *table = program.Dm->memBases;
            table->First();
            table->Next();
            table->Edit();
            table->FieldByName(S("Clave"))->SetAsString(password);
            table->Post();
        } else {
            Control<TButtonEdit>(program.Frm.get(), "txtClave")->setText(password);
        }
        Control<QPushButton>(program.Frm.get(), "btnGuardar")->click();
        // When saved: no box, the program ended, and the card's password reads back as the 128
        // letters.
        if (message.isEmpty()) {
            QVERIFY(boxes.Boxes().isEmpty());
            QVERIFY(ApplicationTerminated());
            QCOMPARE(TXeltaCrypt::Decrypt(TIniFile(FSettings->BasesIni()).ReadString(S("Sucursal Norte"), S("Clave"),
                                                                                     QString())),
                     password);
            return;
        }
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Flags, MB_ICONERROR);
        QCOMPARE(boxes.Last().Text, message);
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(ReadAll(FSettings->ConfigIni()), config);
        QCOMPARE(ReadAll(FSettings->BasesIni()), bases);
    }

    // While a card is being added, the navigator counts it.
    void navigatorCountsTheCardBeingAdded()
    {
        // The navigator's label reads position "de" count: 1 of 3 at start, 4 of 4 with a card
        // being appended, and 1 of 3 again after cancel.
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TDBNavigator *nav = Control<TCardView>(program.Frm.get(), "grdBases")->Navigator();
        auto *info = nav->findChild<QLabel *>();
        QVERIFY(info);
        QCOMPARE(info->text(), S("1 de 3"));
        nav->Button(TNavigateBtn::nbAppend)->click();
        QCOMPARE(program.Dm->memBases->State(), TDataSetState::dsInsert);
        QCOMPARE(info->text(), S("4 de 4"));
        nav->Button(TNavigateBtn::nbCancel)->click();
        QCOMPARE(info->text(), S("1 de 3"));
    }

    // A test started from the keyboard gives the focus back to the button
    // that started it: the next Space tests again, and toggles nothing else.
    void probarByKeyboardKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Probar") << S("btnProbar");
        QTest::newRow("Probar todas") << S("btnProbarTodas");
    }
    void probarByKeyboardKeepsTheFocus()
    {
        QFETCH(QString, button);
        // The demo SQLite database gives both buttons something to test that ends by itself.
        FSettings->UseSQLite();
        FSettings->SetDB(S("SRV-01\\SQL2019"), S("demo.sqlite"), S("admin"), S("Clave-Ñ-01"));
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        QApplication::setActiveWindow(frm);
        QVERIFY(QTest::qWaitForWindowActive(frm));
        auto *start = frm->findChild<QPushButton *>(button);
        QVERIFY(start);
        // The tab holding the button is made current so that the button can take the focus.
        Control<QTabWidget>(frm, "pclConfiguracion")->setCurrentWidget(start->parentWidget());
        start->setFocus();
        QCOMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key_Space);
        // The test has ended once no attempt is left. The short wait lets any late focus change
        // happen before the focus is checked on both the window and the application.
        QTRY_VERIFY(program.Dm->findChildren<TPruebaConexion *>().isEmpty());
        QTest::qWait(100);
        QCOMPARE(frm->focusWidget(), start);
        QCOMPARE(QApplication::focusWidget(), start);
    }

    // The windows keep their text readable in a light and in a dark desktop
    // theme: measured on the rendered pixels, label by label and value by value.
    void textReadsOnItsBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void textReadsOnItsBackground()
    {
        QFETCH(bool, dark);
        // The palette is put back by the scope guard even when a failed check leaves the test
        // early.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(DesktopPalette(dark));
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        FSettings->SetBases(true, CThreeBases);
        RecordingPresenter boxes;
        TProgram program;
        TfrmDBConfig *frm = program.Frm.get();
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm));

        QList<std::pair<QString, QRect>> areas = LabelAreas(frm);
        QVERIFY(areas.size() >= 5);
        // The toggle's caption, right of its track.
        auto *toggle = Control<TToggleSwitch>(frm, "swiMultibase");
        // The toggle's caption is taken as its text width plus 2 px at the toggle's right edge,
        // over its full height.
        const int captionWidth = toggle->fontMetrics().horizontalAdvance(toggle->text()) + 2;
        areas.append({toggle->text(), QRect(toggle->mapTo(frm, QPoint(toggle->width() - captionWidth, 0)),
                                            QSize(captionWidth, toggle->height()))});
        VerifyReadable(frm, areas);

        // The cards' captions and values, the current card's and another's.
        auto *tabs = Control<QTabWidget>(frm, "pclConfiguracion");
        tabs->setCurrentWidget(Control<QWidget>(frm, "tabBases"));
        auto *cards = Control<TCardView>(frm, "grdBases");
        cards->setFocus();
        QApplication::processEvents();
        areas.clear();
        // Cards 0 and 1, rows 0 to 3. Each cell and value rectangle is shrunk by 2 px on each side
        // so that borders are left out. A caption runs from the cell's left edge to the value's,
        // for rows 1 to 3 only, and viewport coordinates are mapped to the window's.
        for (int card : {0, 1}) {
            const QRect rect = cards->visualRect(cards->model()->index(card, 0));
            for (int row = 0; row < 4; ++row) {
                const QRect cell = cards->CellRect(rect, row).adjusted(2, 2, -2, -2);
                const QRect value = cards->ValueRect(rect, row).adjusted(2, 2, -2, -2);
                const QPoint offset = cards->viewport()->mapTo(frm, QPoint(0, 0));
                areas.append({S("card %1 value %2").arg(card).arg(row), value.translated(offset)});
                if (row > 0)
                    areas.append(
                        {S("card %1 caption %2").arg(card).arg(row),
                         QRect(cell.left(), cell.top(), value.left() - cell.left(), cell.height()).translated(offset)});
            }
        }
        VerifyReadable(frm, areas);

        // A marquee wait window on frm is measured, then hidden.
        TfrmWait *wait =
            XeltaMsg->ShowWait(S("Probando la conexión con srv1…\n3 s"), QString(), pbstMarquee, pbsNormal, frm);
        QVERIFY(QTest::qWaitForWindowExposed(wait));
        VerifyReadable(wait, LabelAreas(wait));
        XeltaMsg->HideWait(wait);

        // A bare dialog of 300 by 120 with one label at (16,16) is measured the same way.
        TXeltaDialog dialog(frm, S("Cambiar tu contraseña"), 300, 120);
        auto *label = new QLabel(S("Contraseña actual:"), &dialog);
        label->setGeometry(16, 16, 200, 24);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VerifyReadable(&dialog, LabelAreas(&dialog));
    }

    // Settings it cannot read are named at start, with the reason and what
    // to do, before the window shows empty boxes.
    void startSaysWhyItCannotReadItsSettings_data()
    {
        // Each row gives the case and the fragments the box must contain; in those, %1 becomes the
        // cleaned folder path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("missing folder") << S("missing folder") << QStringList{S("no existe"), S("sudo mkdir -p %1")};
        QTest::newRow("missing config.ini") << S("missing file") << QStringList{S("no existe"), S("«Guardar»")};
        QTest::newRow("folder of another user")
            << S("unreadable") << QStringList{S("permiso denegado"), S("grupo corvana"), S("sudo")};
    }
    void startSaysWhyItCannotReadItsSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        QString folder = FSettings->Path();
        QStringList runAs;
        // A missing folder is passed to RunStart as the folder; a missing file means config.ini is
        // removed. The third case needs root and setpriv: the folder is made owner-only, and the
        // child runs as uid and gid 65534 with no groups.
        if (kind == S("missing folder")) {
            folder = FSettings->FilePath(S("no-existe"));
        } else if (kind == S("missing file")) {
            QVERIFY(QFile::remove(FSettings->ConfigIni()));
        } else {
            if (QStandardPaths::findExecutable(S("setpriv")).isEmpty() || ::geteuid() != 0)
                QSKIP("needs root and setpriv to run as another user");
            QVERIFY(QFile::setPermissions(folder,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            runAs = QStringList{S("setpriv"), S("--reuid=65534"), S("--regid=65534"), S("--clear-groups")};
        }
        const TStartRun run = RunStart(*FSettings, true, QString(), false, 0, 120000, runAs, folder);
        const QString file = QDir::cleanPath(folder) + S("/config.ini");
        const QString start =
            S("box %1 %2\nNo se puede leer la configuración %3: ").arg(MB_ICONWARNING).arg(CTitle, file);
        // The box starts at its expected header; its text runs up to the next "\n--\n", and each
        // fragment must be inside it.
        const qsizetype at = run.Output.indexOf(start);
        QVERIFY2(at >= 0, qPrintable(run.Output));
        const QString box = run.Output.mid(at).section(S("\n--\n"), 0, 0);
        for (const QString &part : expected)
            QVERIFY2(box.contains(QString(part).replace(S("%1"), QDir::cleanPath(folder))), qPrintable(box));
        // The window shows after the box, whatever the reason.
        QVERIFY2(run.Output.contains(S("window\n")), qPrintable(run.Output));
    }

    void startWithAndWithoutTheCryptLibrary()
    {
        // With the library beside the helper the output is only the window and exit 0.
        FSettings->SetBases(true, CThreeBases);
        const TStartRun ok = RunStart(*FSettings, true);
        QCOMPARE(ok.Output, S("window\nexit=0\n"));

        // Without the library the run exits with 1, after an error box naming the library, and no
        // window is shown.
        QFile::remove(FSettings->ConfigIni()); // no password stored: Clave is read all the same
        const TStartRun missing = RunStart(*FSettings, false);
        QCOMPARE(missing.ExitCode, 1);
        QVERIFY2(missing.Output.startsWith(S("box 16 %1\nSystem Error.  Code: 126.\n").arg(CTitle)), qPrintable(missing.Output));
        QVERIFY(missing.Output.contains(S("libXeltaCrypt.so")));
        QVERIFY(!missing.Output.contains(S("window\n")));
        QVERIFY(missing.Output.endsWith(S("--\nexit=1\n")));
    }
};

// The test main with a private session bus and a QApplication, which the widget tests require.
CORVANA_TEST_MAIN_PRIVATE_BUS(TestFDBConfig, QApplication)

#include "tst_fdbconfig.moc"
