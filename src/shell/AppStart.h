#pragma once

#include <exception>

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class QApplication;
class QString;

// Guards the construction of the QApplication of a program that opens a
// window: when Qt finds no display to open it on (it would abort), one line
// on standard error says what is missing and that xvfb-run or the command
// line options work without one, and the program ends with exit status 1.
// Qt's own messages of that attempt are held back meanwhile and given to the
// previous message handler once the application exists.
class TSinPantalla
{
public:
    TSinPantalla(int AArgc, char **AArgv);
    ~TSinPantalla();
    TSinPantalla(const TSinPantalla &) = delete;
    TSinPantalla &operator=(const TSinPantalla &) = delete;

    // The line printed, for the arguments and environment of this start.
    static QString Aviso(int AArgc, char **AArgv);

private:
    static void Manejador(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage);

    struct TMensaje
    {
        QtMsgType Tipo;
        QByteArray Archivo;
        int Linea;
        QByteArray Funcion;
        QByteArray Categoria;
        QString Texto;
    };
    QtMessageHandler FAnterior;
    QList<TMensaje> FRetenidos;
    QByteArray FAviso;
};

// Program-wide start steps shared by the configurator and the example
// programs: the title, the current format settings from the user's locale and
// Qt's own Spanish texts for the standard dialog buttons.
void InitApplication(QApplication &AApp, const QString &ATitle);

// Asks the main loop to end (it returns once the running handler has) and
// remembers that it was asked; ApplicationResetTerminated forgets it, for a
// new run in the same process.
void ApplicationTerminate();
bool ApplicationTerminated();
void ApplicationResetTerminated();

// The end of a program that ran the window, after its objects are released:
// gives AResultado back, or, while a connection test abandoned with the
// window is still blocked in its login, ends the process at once with that
// status (output flushed, quick_exit handlers run, no destructors of
// statics: those would wait for the blocked driver).
int FinPrograma(int AResultado);
