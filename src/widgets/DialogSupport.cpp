/*
 * Holds the process-wide modal runner, the error-display helpers and the fixed-size dialog base;
 * ShowModal consults the runner on each call, so installing or removing one takes effect for the
 * next dialog.
 */
#include "DialogSupport.h"

#include "messages/Xelta.Mensajes.h"
#include "platform/text/Exceptions.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QPalette>

namespace {

TModalRunner &Runner()
{
    static TModalRunner runner;
    return runner;
}

} // namespace

TModalResult ShowModal(QDialog *ADialog)
{
    if (Runner()) {
        // A copy: the runner may install another while it runs.
        const TModalRunner runner = Runner();
        return runner(ADialog);
    }
    return ADialog->exec();
}

TModalRunner SetModalRunner(TModalRunner ARunner)
{
    // The old runner is moved out before the new one is stored, so the caller can put it back
    // later.
    TModalRunner previous = std::move(Runner());
    Runner() = std::move(ARunner);
    return previous;
}

void ApplicationShowException(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        XeltaMsg->ShowMsgError(e->Message());
    else
        XeltaMsg->ShowMsgError(QString::fromUtf8(E.what()));
}

void EventoSeguro(const std::function<void()> &AWork)
{
    // Only std::exception is caught; anything else still propagates.
    try {
        AWork();
    } catch (const std::exception &e) {
        ApplicationShowException(e);
    }
}

QWidget *VentanaActiva()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

TXeltaDialog::TXeltaDialog(QWidget *AParent, const QString &ACaption, int AClientWidth, int AClientHeight)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(ACaption);
    setFixedSize(AClientWidth, AClientHeight);
    setFont(FuenteSegoe(12));
    FondoDelTema(this);
}

void TXeltaDialog::reject()
{
    // exec therefore returns mrCancel (2), not QDialog::Rejected, so callers compare with the
    // platform numbers.
    done(mrCancel);
}
