#pragma once

#include <QDialog>
#include <QFont>

#include <exception>
#include <functional>

// Modal results as the platform numbers them (the message-box identifiers),
// so IsPositiveResult of the message service judges them too.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// How a dialog runs modally: QDialog::exec, unless a runner is installed.
// The tests and the screenshot maker install one that drives the dialog
// (clicks, typing) and answers its result, so nothing waits for a person.
// Dialogs opened from inside a runner go through it again.
using TModalRunner = std::function<TModalResult(QDialog *ADialog)>;
TModalResult ShowModal(QDialog *ADialog);
// Installs ARunner (empty: back to exec) and answers the one it replaces.
TModalRunner SetModalRunner(TModalRunner ARunner);

// The application-level display of an error that a window's event did not
// handle: its message in an error box; the window stays open.
void ApplicationShowException(const std::exception &E);
// Runs the work of a user event (a click, a choice) and shows what it raises
// through ApplicationShowException: no exception may cross Qt's event loop.
void EventoSeguro(const std::function<void()> &AWork);

// The window a dialog of the user object is centred on: the active modal
// window, else the active window (nullptr when there is none).
QWidget *VentanaActiva();

// A fixed-size dialog of the users windows: white background, "Segoe UI" 12
// pixels, the given client area. Escape and the window's close button close
// it with mrCancel, as its "Cancelar" does.
class TXeltaDialog : public QDialog
{
    Q_OBJECT
public:
    TXeltaDialog(QWidget *AParent, const QString &ACaption, int AClientWidth, int AClientHeight);

    void reject() override;
};
