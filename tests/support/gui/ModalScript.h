#pragma once

#include "widgets/DialogSupport.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

// Plays the modal dialogs of a test in order instead of waiting for a
// person: each dialog that ShowModal opens is shown (not modally) and handed
// to the next queued step, which clicks and types in it; what ShowModal then
// answers is the dialog's result (mrNone when the step left it open).
// Dialogs opened from inside a step take the following steps. A dialog with
// no step left is closed with mrCancel and counted in Unexpected.
//
//   ModalScript script;                       // installed until it goes out of scope
//   script.Then([](QDialog *d) { ... click "Guardar" ... });
//   QCOMPARE(usuario->CambiarClave(), true);
class ModalScript
{
public:
    using Step = std::function<void(QDialog *ADialog)>;

    ModalScript()
    {
        FPrevious = SetModalRunner([this](QDialog *ADialog) { return Run(ADialog); });
    }
    ~ModalScript() { SetModalRunner(FPrevious); }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    void Then(Step AStep) { FSteps.enqueue(std::move(AStep)); }

    // Titles of the dialogs shown, in order.
    const QStringList &Shown() const { return FShown; }
    int Unexpected() const { return FUnexpected; }
    int Pending() const { return int(FSteps.size()); }

private:
    TModalResult Run(QDialog *ADialog)
    {
        FShown << ADialog->windowTitle();
        ADialog->setResult(mrNone);
        ADialog->show();
        ADialog->activateWindow();
        if (FSteps.isEmpty()) {
            ++FUnexpected;
            ADialog->done(mrCancel);
        } else {
            const Step step = FSteps.dequeue();
            step(ADialog);
        }
        ADialog->hide();
        return ADialog->result();
    }

    TModalRunner FPrevious;
    QQueue<Step> FSteps;
    QStringList FShown;
    int FUnexpected = 0;
};
