#pragma once

#include "TdsStandIns.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A SQL Server that stops playing fair at a chosen point, for the
// connection's deadline. It stands on 127.0.0.1 in front of a TTdsServer
// (which gives every real answer, without encryption) and passes the bytes
// on in both directions, except:
//  - Goteo: the answers come back one byte every 2 s, from the pre-login on;
//  - Mudo: the pre-login and the login are answered, then nothing more: no
//    request reaches the server after the login, a cancel neither;
//  - SinCancelacion: everything is answered except a cancel (attention),
//    which never reaches the server and so is never acknowledged.
namespace TestSupport {

class TTdsServer;

class TServidorHostil : public TLoopbackStandIn
{
public:
    enum class TModo { Goteo, Mudo, SinCancelacion };
    // ABase: the SQLite file the server behind answers on.
    TServidorHostil(TModo AModo, const QString &ABase);
    ~TServidorHostil() override;
    using TLoopbackStandIn::Port;
    // Empty, or why the server behind did not start.
    QString StartError() const;
    // The logins the server behind answered, and the cancels held back.
    int Logins() const;
    int CancelacionesRetenidas() const { return FRetenidas; }

protected:
    void Serve() override;

private:
    void Sesion(int ACliente);

    TModo FModo;
    std::unique_ptr<TTdsServer> FServidor;
    std::atomic<bool> FParar{false};
    std::atomic<int> FRetenidas{0};
    std::mutex FCandado;
    std::vector<std::thread> FSesiones;
};

} // namespace TestSupport
