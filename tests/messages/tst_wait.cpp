// The wait window: caption, look, progress bar states and the taskbar
// progress, mirrored as LauncherEntry signals on a private session bus
// (the program re-runs itself under dbus-run-session).

#include "PrivateBus.h"
#include "RecordingPresenter.h"
#include "TestSupport.h"

#include "messages/Xelta.Mensajes.h"
#include "shell/AppStart.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Registering these enums as metatypes lets the data-driven tests put them in QTest columns and
// read them back with QFETCH and QTEST.
Q_DECLARE_METATYPE(TProgressBarStyle)
Q_DECLARE_METATYPE(TProgressBarState)
Q_DECLARE_METATYPE(TTaskBarProgressState)

namespace {

using TestSupport::S;

// A QProgressBar whose minimum and maximum are both 0 shows Qt's busy indicator, so this is how
// the tests see that the marquee style reached the bar, whatever Min and Max the progress object
// keeps.
bool IsMarquee(const QProgressBar *ABar) { return ABar->minimum() == 0 && ABar->maximum() == 0; }

} // namespace

class TstWait : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test: the application and the shared XeltaMsg must exist before any
    // ShowWait. Tests that call FreeXeltaMsg must call CreateXeltaMsg again so later tests still
    // have XeltaMsg.
    void initTestCase()
    {
        InitApplication(*qApp, S("Configurar Conexión a Base de datos"));
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    void captionAndLook_data();
    void captionAndLook();
    void startsReset();
    void states_data();
    void states();
    void taskbarStateLastWriterWins();
    void minLeavesTaskbarUntouched();
    void msgGrowsWindow();
    void ownedAndCentred();
    void withoutOwnerBelongsToApplication();
    void hideWait();
    void escapeAsksToCancel();
    void launcherEntrySignals();
    void withoutSessionBus();
};

void TstWait::captionAndLook_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // A null caption leaves the default title, so ShowWait treats an empty caption as not given.
    QTest::newRow("empty caption keeps the default") << QString() << S("Un momento por favor");
    QTest::newRow("caption given") << S("Copiando archivos") << S("Copiando archivos");
}

void TstWait::captionAndLook()
{
    QFETCH(QString, caption);
    // The angle brackets and percent sign in the message let the label checks prove the text is
    // shown literally, with no rich-text or format handling.
    TfrmWait *frm = XeltaMsg->ShowWait(S("Leyendo <datos> 100%"), caption, pbstNormal, pbsNormal, nullptr);

    QTEST(frm->windowTitle(), "expected");
    QCOMPARE(frm->Msg(), S("Leyendo <datos> 100%"));
    QCOMPARE(frm->lblMsg->text(), S("Leyendo <datos> 100%"));
    QCOMPARE(frm->lblMsg->textFormat(), Qt::PlainText);
    QVERIFY(frm->isVisible());

    const Qt::WindowFlags flags = frm->windowFlags();
    // A modal dialog: a screen reader announces it as one, and the windows
    // behind it take no input while it shows.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(frm->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QAccessible::queryAccessibleInterface(frm)->role(), QAccessible::Dialog);
    QCOMPARE(QAccessible::queryAccessibleInterface(frm->pbrWait)->text(QAccessible::Name), S("Progreso"));
    // Stay-on-top with a customised frame and none of the close, system menu, minimise or maximise
    // hints leaves the title bar with no way to close the window; only HideWait removes it.
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Fixed width, bar height and white background are part of the expected look; the bar must sit
    // below the label.
    QCOMPARE(frm->width(), 645);
    QCOMPARE(frm->pbrWait->height(), 17);
    QCOMPARE(frm->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(frm->pbrWait->geometry().top() > frm->lblMsg->geometry().bottom());

    // HideWait deletes the window at once (see hideWait), so frm must not be touched after this
    // call.
    XeltaMsg->HideWait(frm);
}

void TstWait::startsReset()
{
    // Built directly, without ShowWait, to see the state a new window starts in before any style
    // or state is applied.
    TfrmWait frm;
    TWaitProgress *progress = frm.WaitProgress();
    // The progress object reports the form as its owner.
    QCOMPARE(progress->Owner(), &frm);
    QCOMPARE(progress->Min(), 0);
    QCOMPARE(progress->Max(), 0);
    QCOMPARE(progress->Position(), 0);
    QCOMPARE(progress->Style(), pbstNormal);
    QCOMPARE(progress->State(), pbsNormal);
    // The bar keeps the platform's own range; WaitProgress answers its fields.
    QCOMPARE(frm.pbrWait->minimum(), 0);
    QCOMPARE(frm.pbrWait->maximum(), 100);
    QCOMPARE(frm.pbrWait->value(), 0);
    // A new window starts with the taskbar at None and 0; these are the first two LauncherEntry
    // updates that launcherEntrySignals expects.
    QCOMPARE(frm.tbrWait->ProgressState(), TTaskBarProgressState::None);
    QCOMPARE(frm.tbrWait->ProgressValue(), 0);
    QCOMPARE(frm.lblMsg->text(), S("Un momento por favor"));
}

void TstWait::states_data()
{
    QTest::addColumn<TProgressBarStyle>("style");
    QTest::addColumn<TProgressBarState>("state");
    QTest::addColumn<TTaskBarProgressState>("taskbar");

    // In the marquee-with-normal row the state passed to ShowWait is applied after the style, so
    // it decides the taskbar: Normal, not Indeterminate.
    QTest::newRow("normal, normal") << pbstNormal << pbsNormal << TTaskBarProgressState::Normal;
    QTest::newRow("marquee, normal: taskbar Normal") << pbstMarquee << pbsNormal << TTaskBarProgressState::Normal;
    QTest::newRow("normal, error") << pbstNormal << pbsError << TTaskBarProgressState::Error;
    QTest::newRow("marquee, paused") << pbstMarquee << pbsPaused << TTaskBarProgressState::Paused;
}

void TstWait::states()
{
    QFETCH(TProgressBarStyle, style);
    QFETCH(TProgressBarState, state);

    TfrmWait *frm = XeltaMsg->ShowWait(S("Procesando"), QString(), style, state, nullptr);
    QCOMPARE(frm->WaitProgress()->Style(), style);
    QCOMPARE(frm->WaitProgress()->State(), state);
    QCOMPARE(frm->pbrWait->Style(), style);
    QCOMPARE(frm->pbrWait->State(), state);
    // The bar's range collapses to 0..0 for the marquee style and only for it.
    QCOMPARE(IsMarquee(frm->pbrWait), style == pbstMarquee);
    QTEST(frm->tbrWait->ProgressState(), "taskbar");
    XeltaMsg->HideWait(frm);
}

void TstWait::taskbarStateLastWriterWins()
{
    // The taskbar state follows whichever of SetStyle and SetState ran last, while the bar keeps
    // both values separately.
    TfrmWait *frm = XeltaMsg->ShowWait(S("Procesando"), QString(), pbstMarquee, pbsNormal, nullptr);
    TWaitProgress *progress = frm->WaitProgress();
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Normal);

    // Paused reaches the taskbar, yet the bar stays a marquee because the style is unchanged.
    progress->SetState(pbsPaused);
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Paused);
    QVERIFY(IsMarquee(frm->pbrWait));

    // Setting marquee again, though the style is already marquee, still writes Indeterminate to
    // the taskbar; the stored state stays Paused.
    progress->SetStyle(pbstMarquee);
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Indeterminate);
    QCOMPARE(progress->State(), pbsPaused);

    progress->SetState(pbsError);
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Error);

    // Going back to the normal style writes Normal to the taskbar, while the bar keeps its Error
    // state.
    progress->SetStyle(pbstNormal);
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Normal);
    QVERIFY(!IsMarquee(frm->pbrWait));
    QCOMPARE(frm->pbrWait->State(), pbsError);
    XeltaMsg->HideWait(frm);
}

void TstWait::minLeavesTaskbarUntouched()
{
    TfrmWait *frm = XeltaMsg->ShowWait(S("Copiando"), QString(), pbstNormal, pbsNormal, nullptr);
    TWaitProgress *progress = frm->WaitProgress();
    // Max and Position are copied to both the bar and the taskbar: 50 of 200 on each.
    progress->SetMax(200);
    progress->SetPosition(50);
    QCOMPARE(frm->tbrWait->ProgressMaxValue(), 200);
    QCOMPARE(frm->tbrWait->ProgressValue(), 50);
    QCOMPARE(frm->pbrWait->maximum(), 200);
    QCOMPARE(frm->pbrWait->value(), 50);

    // Min reaches only the bar: after Min 30 the taskbar still shows 50 of 200, and its state is
    // unchanged.
    progress->SetMin(30);
    QCOMPARE(progress->Min(), 30);
    QCOMPARE(frm->pbrWait->minimum(), 30);
    QCOMPARE(frm->tbrWait->ProgressMaxValue(), 200);
    QCOMPARE(frm->tbrWait->ProgressValue(), 50);
    QCOMPARE(frm->tbrWait->ProgressState(), TTaskBarProgressState::Normal);

    // A marquee keeps the values and gives them back to the bar afterwards.
    progress->SetStyle(pbstMarquee);
    // A position set during the marquee is stored and shows once the style is normal again: range
    // 30..200, value 120.
    progress->SetPosition(120);
    QVERIFY(IsMarquee(frm->pbrWait));
    progress->SetStyle(pbstNormal);
    QCOMPARE(frm->pbrWait->minimum(), 30);
    QCOMPARE(frm->pbrWait->maximum(), 200);
    QCOMPARE(frm->pbrWait->value(), 120);
    XeltaMsg->HideWait(frm);
}

void TstWait::msgGrowsWindow()
{
    TfrmWait *frm = XeltaMsg->ShowWait(S("Una línea"), QString(), pbstNormal, pbsNormal, nullptr);
    const int oneLine = frm->height();
    // The width stays fixed at 645, so SetMsg wraps the long text and the window grows in height
    // instead.
    frm->SetMsg(S("Un texto largo que no cabe en una sola línea de la ventana de espera, ")
                + S("de modo que la etiqueta lo parte en varias líneas y la ventana crece."));
    // On failure the message gives the heights before and after.
    QVERIFY2(frm->height() > oneLine, qPrintable(QStringLiteral("%1 -> %2").arg(oneLine).arg(frm->height())));
    QCOMPARE(frm->width(), 645);
    XeltaMsg->HideWait(frm);
}

void TstWait::ownedAndCentred()
{
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(200, 150, 900, 700);
    // The owner is shown and exposed first so that its geometry is real before the window is
    // centred on it.
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner.get()));

    // A QPointer nulls itself when the window is destroyed, which lets the test see when the
    // window is freed.
    QPointer<TfrmWait> frm = XeltaMsg->ShowWait(S("Guardando"), QString(), pbstNormal, pbsNormal, owner.get());
    QCOMPARE(frm->parentWidget(), owner.get());
    // The window has a parent widget and is still its own top-level window.
    QVERIFY(frm->isWindow());
    const QPoint delta = frm->geometry().center() - owner->geometry().center();
    // A tolerance of 1 pixel allows for halving odd sizes when the two centres are compared.
    QVERIFY2(delta.manhattanLength() <= 1, qPrintable(QStringLiteral("off by %1,%2").arg(delta.x()).arg(delta.y())));

    // Without HideWait it lives until its owner goes.
    owner.reset();
    QVERIFY(frm.isNull());
}

void TstWait::withoutOwnerBelongsToApplication()
{
    QPointer<TfrmWait> frm = XeltaMsg->ShowWait(S("Sin dueño"), QString(), pbstMarquee, pbsNormal, nullptr);
    QVERIFY(!frm->parentWidget());
    QVERIFY(frm->isVisible());
    // Never hidden by the caller: program end frees it.
    FreeXeltaMsg();
    QVERIFY(frm.isNull());
    CreateXeltaMsg();
}

void TstWait::hideWait()
{
    // A null window is accepted and nothing happens.
    XeltaMsg->HideWait(nullptr);

    QPointer<TfrmWait> frm = XeltaMsg->ShowWait(S("x"), QString(), pbstNormal, pbsNormal, nullptr);
    XeltaMsg->HideWait(frm);
    // The pointer is null straight after HideWait, so the window is deleted at once, not later
    // from the event loop.
    QVERIFY(frm.isNull());
    // The test passes only if FreeXeltaMsg does not delete the window a second time.
    FreeXeltaMsg(); // the freed window is not freed again
    CreateXeltaMsg();
}

// Escape is the caller's to act on: the window stays until HideWait.
void TstWait::escapeAsksToCancel()
{
    TfrmWait *frm = XeltaMsg->ShowWait(S("Copiando"), QString(), pbstMarquee, pbsNormal, nullptr);
    // Exactly one Cancelado per Escape press, and the window stays visible after it.
    QSignalSpy cancelado(frm, &TfrmWait::Cancelado);
    QTest::keyClick(frm, Qt::Key_Escape);
    QCOMPARE(cancelado.size(), 1);
    QVERIFY(frm->isVisible());
    XeltaMsg->HideWait(frm);
}

void TstWait::launcherEntrySignals()
{
    // The LauncherEntry signals go out on the session bus, so without one this test can't run.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");

    QProcess service;
    // The helper prints ready once it listens, then one line per LauncherEntry update it receives:
    // object path, application URI, then the values.
    service.setProgram(TestSupport::BinDir() + QLatin1String("/helper_launcherentry"));
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    QVERIFY(service.waitForStarted());
    // Waiting for ready before showing the window makes sure no update is sent before the helper
    // listens.
    QVERIFY(service.waitForReadyRead(30000));
    QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));

    TfrmWait *frm = XeltaMsg->ShowWait(S("Copiando"), QString(), pbstMarquee, pbsNormal, nullptr);
    frm->WaitProgress()->SetMax(200);
    frm->WaitProgress()->SetPosition(50);
    frm->WaitProgress()->SetMin(10);
    frm->WaitProgress()->SetPosition(100);
    frm->WaitProgress()->SetState(pbsPaused);
    XeltaMsg->HideWait(frm);

    // Progress is value divided by Max: 50/200 = 0.25 and 100/200 = 0.5. Min plays no part;
    // otherwise the second value would be (100-10)/(200-10) ≈ 0.47.
    const QStringList expected{
        // reset of a new window: state None, value 0
        S("progress=0 progress-visible=false"),
        S("progress=0 progress-visible=false"),
        // marquee, then the state that ShowWait was given
        S("progress=0 progress-visible=true"),
        S("progress=0 progress-visible=true"),
        S("progress=0 progress-visible=true"),  // Max 200
        S("progress=0.25 progress-visible=true"), // Position 50; Min sends nothing
        S("progress=0.5 progress-visible=true"),  // Position 100
        S("progress=0.5 progress-visible=true"),  // Paused
        S("progress=0.5 progress-visible=false"), // the window is gone
    };
    // Every helper line must start with this object path and URI; the prefix is removed before the
    // lines are compared.
    const QString prefix = TTaskbar::ObjectPath() + QLatin1Char(' ') + TTaskbar::AppUri() + QLatin1Char(' ');
    QStringList received;
    // Reads until all nine lines have come or 30 seconds pass with no output; a short list then
    // fails in the QCOMPARE with both lists shown, and the test does not hang.
    while (received.size() < expected.size()) {
        if (!service.canReadLine() && !service.waitForReadyRead(30000))
            break;
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            QVERIFY2(line.startsWith(prefix), qPrintable(line));
            received << line.mid(prefix.size());
        }
    }
    // The helper does not end by itself, so it is killed and reaped before the result is checked.
    service.kill();
    service.waitForFinished();
    QCOMPARE(received, expected);
    QVERIFY(TTaskbar::AppUri().endsWith(QLatin1String("/tst_wait.desktop")));
}

void TstWait::withoutSessionBus()
{
    // The child gets no bus address, no display and an empty runtime folder of its own. The
    // offscreen platform lets it open the window without a display.
    QTemporaryDir runtimeDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(TestSupport::BinDir() + QLatin1String("/helper_waitnobus"), {});
    QVERIFY(child.waitForFinished(120000)); // bounds a hang, not a speed
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The child must report bus=0 and then reach done: the wait window still works when no session
    // bus exists.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), S("bus=0\ndone\n"));
}

CORVANA_TEST_MAIN_PRIVATE_BUS(TstWait, QApplication)

#include "tst_wait.moc"
