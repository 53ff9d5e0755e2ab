#pragma once

#include <functional>

class QApplication;
class TfrmDBConfig;

// The configurator's run, once the shared instances exist and the
// application is initialised: creates the data module dmDBConfig and the
// window frmDBConfig, shows the window and runs the loop until the window
// closes or "Guardar" ends the program; then releases the window and the
// data module. An error while creating them is shown in the standard error
// box and ends the run. AAntesDeMostrar, when given, gets the window before
// it is shown. Answers the program's exit code.
int EjecutarDBConfig(QApplication &AApp, const std::function<void(TfrmDBConfig *)> &AAntesDeMostrar = {});
