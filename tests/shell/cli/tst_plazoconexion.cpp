// One deadline for a whole connection attempt: servers that answer the
// pre-login a byte at a time, stop after the login, or never acknowledge a
// cancel, against the program's --probar and --listar-bases-servidor (run as
// a process), the test that "Probar" runs on its thread, and the login of a
// connection. Each attempt must end by itself, with the time limit's error,
// soon after TiempoEspera; the waits below only bound a hang.
#include "ServidorHostil.h"
#include "ShellSettings.h"

#include "platform/data/FDConnection.h"
#include "platform/text/Exceptions.h"
#include "service/PruebaConexion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace TestSupport;

Q_DECLARE_METATYPE(TestSupport::TServidorHostil::TModo)

namespace {

constexpr int CTiempoEspera = 3;
// The deadline plus room for a slow machine: the attempts it guards against
// take 80 s or never end.
constexpr int CCotaMs = (CTiempoEspera + 12) * 1000;

// ACuerpo on a thread of its own, waited for at most AMs; false when it had
// not ended (it is then left to end when its server goes away).
bool EnHilo(std::function<void()> ACuerpo, int AMs)
{
    struct TFin
    {
        std::mutex Candado;
        std::condition_variable Hecho;
        bool Terminado = false;
    };
    auto fin = std::make_shared<TFin>();
    std::thread([fin, cuerpo = std::move(ACuerpo)] {
        cuerpo();
        const std::lock_guard candado(fin->Candado);
        fin->Terminado = true;
        fin->Hecho.notify_one();
    }).detach();
    std::unique_lock candado(fin->Candado);
    return fin->Hecho.wait_for(candado, std::chrono::milliseconds(AMs), [&] { return fin->Terminado; });
}

} // namespace

class TestPlazoConexion : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TShellSettings> FAjustes;

    std::unique_ptr<TServidorHostil> Servidor(TServidorHostil::TModo AModo)
    {
        auto servidor = std::make_unique<TServidorHostil>(AModo, FAjustes->FilePath(S("servidor.sqlite")));
        return servidor;
    }

    TDatosPrueba Datos(quint16 APuerto) const
    {
        TDatosPrueba datos;
        datos.Servidor = S("127.0.0.1,%1").arg(APuerto);
        datos.Base = S("Corvana");
        datos.Usuario = S("lector");
        datos.Clave = S("x");
        datos.Motor.Motor = TDBEngine::SqlServer;
        datos.Motor.TiempoEspera = CTiempoEspera;
        datos.Motor.Cifrado = TCifrado::Off;
        return datos;
    }

private slots:
    void init()
    {
        FAjustes = std::make_unique<TShellSettings>();
        FAjustes->UseSqlServer(CTiempoEspera);
    }
    void cleanup() { FAjustes.reset(); }

    void linea_data()
    {
        QTest::addColumn<TServidorHostil::TModo>("modo");
        QTest::addColumn<QString>("opcion");
        const QList<QPair<const char *, TServidorHostil::TModo>> modos = {
            {"pre-login a byte every 2 s", TServidorHostil::TModo::Goteo},
            {"silent after the login", TServidorHostil::TModo::Mudo},
            {"cancel never acknowledged", TServidorHostil::TModo::SinCancelacion}};
        for (const auto &[nombre, modo] : modos)
            for (const char *opcion : {"--probar", "--listar-bases-servidor"})
                QTest::addRow("%s, %s", nombre, opcion) << modo << S(opcion);
    }
    // The command line ends with the time limit's error, as the window says it.
    void linea()
    {
        QFETCH(TServidorHostil::TModo, modo);
        QFETCH(QString, opcion);
        const auto servidor = Servidor(modo);
        QVERIFY2(servidor->Listening(), qPrintable(servidor->StartError()));
        QProcess p;
        p.start(BinDir() + S("/corvana-dbconfig"),
                {opcion, S("--servidor"), S("127.0.0.1,%1").arg(servidor->Port()), S("--base"), S("Corvana"),
                 S("--usuario"), S("lector"), S("--clave-stdin")});
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(p.waitForStarted());
        p.write("x\n");
        p.closeWriteChannel();
        const bool termino = p.waitForFinished(CCotaMs);
        qInfo("%s ended: %s after %lld ms", qPrintable(opcion), termino ? "yes" : "no", reloj.elapsed());
        if (!termino) {
            p.kill();
            p.waitForFinished();
            QFAIL(qPrintable(S("%1 had not ended after %2 s").arg(opcion).arg(CCotaMs / 1000)));
        }
        const QString error = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(error));
        QVERIFY2(error.contains(S("no respondió en %1 s").arg(CTiempoEspera)), qPrintable(error));
        QVERIFY2(servidor->Logins() > 0 || modo == TServidorHostil::TModo::Goteo, "the login was never answered");
        if (modo == TServidorHostil::TModo::SinCancelacion)
            QVERIFY(servidor->CancelacionesRetenidas() > 0);
    }

    void prueba_data()
    {
        QTest::addColumn<TServidorHostil::TModo>("modo");
        QTest::addColumn<bool>("listar");
        QTest::newRow("pre-login a byte every 2 s") << TServidorHostil::TModo::Goteo << false;
        QTest::newRow("silent after the login") << TServidorHostil::TModo::Mudo << false;
        QTest::newRow("cancel never acknowledged, listing") << TServidorHostil::TModo::SinCancelacion << true;
    }
    // "Probar" of the window: its thread ends by itself with the error, so
    // a card leaves "Probando…".
    void prueba()
    {
        QFETCH(TServidorHostil::TModo, modo);
        QFETCH(bool, listar);
        const auto servidor = Servidor(modo);
        QVERIFY2(servidor->Listening(), qPrintable(servidor->StartError()));
        TDatosPrueba datos = Datos(servidor->Port());
        datos.ListarBases = listar;
        TPruebaConexion prueba(datos);
        QSignalSpy terminada(&prueba, &TPruebaConexion::Terminada);
        QVERIFY2(terminada.wait(CCotaMs), "the test's thread had not ended");
        QVERIFY(prueba.Lista());
        QVERIFY(!prueba.Resultado().Conectada);
        QVERIFY2(prueba.Resultado().Mensaje.contains(S("no respondió en %1 s").arg(CTiempoEspera)),
                 qPrintable(prueba.Resultado().Mensaje));
        QVERIFY(!prueba.Resultado().BasesServidor);
    }

    // Released before the end, as the window leaves one: its thread still ends.
    void pruebaAbandonada()
    {
        const auto servidor = Servidor(TServidorHostil::TModo::Mudo);
        QVERIFY2(servidor->Listening(), qPrintable(servidor->StartError()));
        const int antes = TPruebaConexion::EnCurso();
        auto *prueba = new TPruebaConexion(Datos(servidor->Port()));
        QCOMPARE(TPruebaConexion::EnCurso(), antes + 1);
        QTRY_VERIFY(servidor->Logins() > 0);
        prueba->Abandonar();
        QTRY_COMPARE_WITH_TIMEOUT(TPruebaConexion::EnCurso(), antes, CCotaMs);
    }

    void apertura_data()
    {
        QTest::addColumn<TServidorHostil::TModo>("modo");
        QTest::newRow("pre-login a byte every 2 s") << TServidorHostil::TModo::Goteo;
        QTest::newRow("silent after the login") << TServidorHostil::TModo::Mudo;
        QTest::newRow("cancel never acknowledged") << TServidorHostil::TModo::SinCancelacion;
    }
    // The login of the programs' own connection has the same bound.
    void apertura()
    {
        QFETCH(TServidorHostil::TModo, modo);
        const auto servidor = Servidor(modo);
        QVERIFY2(servidor->Listening(), qPrintable(servidor->StartError()));
        const TDatosPrueba datos = Datos(servidor->Port());
        auto mensaje = std::make_shared<QString>();
        auto clase = std::make_shared<int>(-1);
        const bool termino = EnHilo(
            [datos, mensaje, clase] {
                TFDConnection conexion;
                conexion.SetEngineSettings(datos.Motor);
                try {
                    AbrirConRegistro(conexion, datos.Servidor, datos.Base, datos.Usuario, datos.Clave);
                    *mensaje = S("opened");
                } catch (const EFDDBEngineException &e) {
                    *mensaje = e.Message();
                    *clase = int(e.Kind());
                } catch (const Exception &e) {
                    *mensaje = e.ClassName() + S(": ") + e.Message();
                }
            },
            CCotaMs);
        QVERIFY2(termino, "the open had not ended");
        QVERIFY2(mensaje->startsWith(S("Timeout expired")), qPrintable(*mensaje));
        QCOMPARE(*clase, int(TFDCommandExceptionKind::ekCmdAborted));
    }
};

QTEST_GUILESS_MAIN(TestPlazoConexion)
#include "tst_plazoconexion.moc"
