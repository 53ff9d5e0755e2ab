/*
 * Runs the configurator once. It creates the data module and then the window, publishing each in
 * its global pointer, and runs the event loop. It then releases both in reverse order and clears
 * the globals.
 */
#include "DBConfigApp.h"

#include "dDBConfig.h"
#include "fDBConfig.h"
#include "platform/text/Exceptions.h"
#include "shell/AppStart.h"
#include "widgets/DialogSupport.h"

#include <QApplication>

#include <memory>

int EjecutarDBConfig(QApplication &AApp, const std::function<void(TfrmDBConfig *)> &AAntesDeMostrar)
{
    std::unique_ptr<TdmDBConfig> dm;
    std::unique_ptr<TfrmDBConfig> frm;
    int result = 0;
    try {
        dm = std::make_unique<TdmDBConfig>();
        dmDBConfig = dm.get();
        frm = std::make_unique<TfrmDBConfig>();
        frmDBConfig = frm.get();
    } catch (const std::exception &e) {
        ApplicationShowException(e);
        result = 1;
    }
    // frm is null only when creating it or the data module threw; then the loop is skipped and the
    // result stays 1.
    if (frm) {
        if (AAntesDeMostrar)
            AAntesDeMostrar(frm.get());
        frm->show();
        result = AApp.exec();
    }
    // The application object releases the window, then the data module.
    frm.reset();
    frmDBConfig = nullptr;
    dm.reset();
    dmDBConfig = nullptr;
    return result;
}
