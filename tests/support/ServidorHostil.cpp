/*
 * Runs a loopback proxy in front of a TTdsServer that it owns. The constructor starts the server
 * and, if it reports no start error, starts listening; Serve accepts clients and gives each a
 * thread running Sesion. Each session opens its own connection to the server and relays bytes both
 * ways. It cuts the client's bytes into whole TDS packets so that, by mode, it can drop requests
 * after the login, hold back attention packets, or feed replies out one byte at a time. FRetenidas
 * counts the held-back attentions; FParar, set by the destructor, ends every session loop.
 */
#include "ServidorHostil.h"

#include "TdsServer.h"

#include <QByteArray>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// send may take only part of the buffer, so this loops until everything is sent; MSG_NOSIGNAL
// makes a closed peer give an error instead of SIGPIPE. False on an error or on a zero-byte write.
bool EnviarTodo(int AFd, const char *ADatos, qsizetype ALargo)
{
    while (ALargo > 0) {
        const ssize_t hecho = ::send(AFd, ADatos, size_t(ALargo), MSG_NOSIGNAL);
        if (hecho <= 0)
            return false;
        ADatos += hecho;
        ALargo -= hecho;
    }
    return true;
}

// Returns -1 when the socket call or the connect fails; after a failed connect the descriptor is
// closed first.
int Conectar(quint16 APuerto)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(APuerto);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr quint8 CLogin = 0x10;
constexpr quint8 CAtencion = 0x06;

} // namespace

TServidorHostil::TServidorHostil(TModo AModo, const QString &ABase)
    : FModo(AModo)
{
    TTdsServer::TOptions opciones;
    opciones.Database = ABase;
    FServidor = std::make_unique<TTdsServer>(opciones);
    // Without a working server behind there is no listening socket; StartError then says why.
    if (FServidor->StartError().isEmpty())
        Start(SOCK_STREAM, 0);
}

TServidorHostil::~TServidorHostil()
{
    // Order matters: Stop is called, every session is made to leave its loop within one 100 ms
    // poll, the sessions are joined, and only then is the server they connect to destroyed.
    Stop();
    FParar = true;
    for (std::thread &sesion : FSesiones)
        sesion.join();
    FServidor.reset();
}

QString TServidorHostil::StartError() const
{
    return FServidor->StartError();
}

int TServidorHostil::Logins() const
{
    return FServidor->Logins();
}

void TServidorHostil::Serve()
{
    while (WaitReadable(FFd)) {
        const int cliente = Accept();
        if (cliente < 0)
            continue;
        // FCandado keeps concurrent appends to FSesiones apart.
        const std::lock_guard candado(FCandado);
        FSesiones.emplace_back([this, cliente] { Sesion(cliente); });
    }
}

void TServidorHostil::Sesion(int ACliente)
{
    // A failed connection gives -1, so the loop never runs and the client is simply closed.
    const int servidor = Conectar(FServidor->Port());
    QByteArray delCliente; // what is not yet a whole packet
    QByteArray goteo; // Goteo: the answers still to go
    auto ultimoByte = std::chrono::steady_clock::time_point();
    bool trasLogin = false;
    while (servidor >= 0 && !FParar) {
        pollfd fds[2] = {{ACliente, POLLIN, 0}, {servidor, POLLIN, 0}};
        ::poll(fds, 2, 100);
        char bufer[16384];
        if (fds[0].revents) {
            const ssize_t leido = ::recv(ACliente, bufer, sizeof bufer, 0);
            if (leido <= 0)
                break;
            delCliente.append(bufer, leido);
            // The packet length is big-endian in bytes 2 and 3 and counts the 8-byte header: bytes
            // 0x00 0x2A mean 42. Incomplete data waits in delCliente for the next recv.
            while (delCliente.size() >= 8) {
                const int largo = (quint8(delCliente.at(2)) << 8) | quint8(delCliente.at(3));
                if (largo < 8 || delCliente.size() < largo)
                    break;
                const QByteArray paquete = delCliente.left(largo);
                delCliente.remove(0, largo);
                const quint8 tipo = quint8(paquete.at(0));
                // In Mudo everything after the login is dropped; the login packet itself still
                // passes.
                bool pasa = !(FModo == TModo::Mudo && trasLogin);
                // Attention packets are held back and counted in Mudo and SinCancelacion; Goteo
                // lets them pass.
                if (tipo == CAtencion && FModo != TModo::Goteo) {
                    pasa = false;
                    ++FRetenidas;
                }
                if (pasa && !EnviarTodo(servidor, paquete.constData(), paquete.size()))
                    break;
                // trasLogin turns on only after this packet has been handled, so the login's last
                // packet still reaches the server.
                if (tipo == CLogin && (quint8(paquete.at(1)) & 0x01))
                    trasLogin = true;
            }
        }
        if (fds[1].revents) {
            const ssize_t leido = ::recv(servidor, bufer, sizeof bufer, 0);
            if (leido <= 0)
                break;
            // Goteo buffers every reply and lets the timer below release it.
            if (FModo == TModo::Goteo)
                goteo.append(bufer, leido);
            else if (!EnviarTodo(ACliente, bufer, leido))
                break;
        }
        const auto ahora = std::chrono::steady_clock::now();
        // ultimoByte starts at the clock's epoch, so the first byte leaves at once; after that one
        // byte goes out every 2 s, checked after each poll of at most 100 ms.
        if (!goteo.isEmpty() && ahora - ultimoByte >= std::chrono::seconds(2)) {
            if (!EnviarTodo(ACliente, goteo.constData(), 1))
                break;
            goteo.remove(0, 1);
            ultimoByte = ahora;
        }
    }
    if (servidor >= 0)
        ::close(servidor);
    ::close(ACliente);
}

} // namespace TestSupport
