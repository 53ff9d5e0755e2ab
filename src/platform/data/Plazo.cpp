#include "Plazo.h"

#include "BoundedWait.h"
#include "platform/text/Exceptions.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

thread_local TPlazo *GActual = nullptr;

} // namespace

// Shared by the attempt's thread and the watchdog thread.
struct TPlazo::TVigia
{
    Clock::time_point Fin;
    int Milisegundos = 0;
    std::mutex Candado;
    std::condition_variable Cambio;
    bool Terminado = false;
    bool Vencido = false;
    // Copies of the watched descriptors: shutting down a copy ends the
    // socket's waits, and a number the driver closed and the process gave
    // to another file is never touched.
    std::vector<int> Sockets;
    std::thread Hilo;
};

TPlazo::TPlazo(int AMilisegundos)
    : FExterior(GActual)
{
    if (FExterior)
        return;
    FVigia = std::make_unique<TVigia>();
    FVigia->Milisegundos = AMilisegundos;
    FVigia->Fin = Clock::now() + std::chrono::milliseconds(AMilisegundos);
    FVigia->Hilo = std::thread([vigia = FVigia.get()] {
        std::unique_lock candado(vigia->Candado);
        if (vigia->Cambio.wait_until(candado, vigia->Fin, [vigia] { return vigia->Terminado; }))
            return;
        vigia->Vencido = true;
        for (const int fd : vigia->Sockets)
            ::shutdown(fd, SHUT_RDWR);
    });
    GActual = this;
}

TPlazo::~TPlazo()
{
    if (FExterior)
        return;
    {
        const std::lock_guard candado(FVigia->Candado);
        FVigia->Terminado = true;
    }
    FVigia->Cambio.notify_one();
    FVigia->Hilo.join();
    for (const int fd : FVigia->Sockets)
        ::close(fd);
    GActual = nullptr;
}

TPlazo *TPlazo::Actual()
{
    return GActual;
}

bool TPlazo::Vencido() const
{
    if (FExterior)
        return FExterior->Vencido();
    const std::lock_guard candado(FVigia->Candado);
    return FVigia->Vencido;
}

int TPlazo::RestanteMs() const
{
    if (FExterior)
        return FExterior->RestanteMs();
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(FVigia->Fin - Clock::now()).count();
    return resta > 0 ? int(resta) : 0;
}

int TPlazo::Segundos() const
{
    if (FExterior)
        return FExterior->Segundos();
    return (FVigia->Milisegundos + 999) / 1000;
}

void TPlazo::RaiseVencido() const
{
    throw EFDDBEngineException(QStringLiteral("Timeout expired: the server did not answer within %1 s").arg(Segundos()),
                               TFDCommandExceptionKind::ekCmdAborted);
}

bool TPlazo::Vigilar(int AFd)
{
    if (FExterior)
        return FExterior->Vigilar(AFd);
    const std::lock_guard candado(FVigia->Candado);
    const int copia = ::fcntl(AFd, F_DUPFD_CLOEXEC, 0);
    if (copia >= 0)
        FVigia->Sockets.push_back(copia);
    if (FVigia->Vencido) {
        ::shutdown(AFd, SHUT_RDWR);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The C library's functions as the driver calls them.

namespace {

template<typename T>
T Siguiente(const char *ANombre)
{
    return reinterpret_cast<T>(::dlsym(RTLD_NEXT, ANombre));
}

using TGetaddrinfo = int (*)(const char *, const char *, const addrinfo *, addrinfo **);

struct TBusqueda
{
    std::string Nodo, Servicio;
    bool ConNodo = false, ConServicio = false, ConPistas = false;
    addrinfo Pistas{};
    addrinfo *Resultado = nullptr;
};

} // namespace

extern "C" int connect(int AFd, const struct sockaddr *ADireccion, socklen_t ALargo)
{
    using TConnect = int (*)(int, const struct sockaddr *, socklen_t);
    static const auto siguiente = Siguiente<TConnect>("connect");
    if (TPlazo *plazo = TPlazo::Actual(); plazo && !plazo->Vigilar(AFd)) {
        errno = ETIMEDOUT;
        return -1;
    }
    return siguiente(AFd, ADireccion, ALargo);
}

extern "C" int getaddrinfo(const char *ANodo, const char *AServicio, const struct addrinfo *APistas,
                           struct addrinfo **AResultado)
{
    static const auto siguiente = Siguiente<TGetaddrinfo>("getaddrinfo");
    TPlazo *plazo = TPlazo::Actual();
    if (!plazo)
        return siguiente(ANodo, AServicio, APistas, AResultado);
    if (plazo->Vencido())
        return EAI_AGAIN;
    // The resolver has its own time limits, several seconds per server
    // asked: the lookup runs on a thread of its own, left to finish (and
    // free what it found) when the time is up.
    auto busqueda = std::make_shared<TBusqueda>();
    busqueda->ConNodo = ANodo != nullptr;
    busqueda->Nodo = ANodo ? ANodo : "";
    busqueda->ConServicio = AServicio != nullptr;
    busqueda->Servicio = AServicio ? AServicio : "";
    if (APistas) {
        busqueda->ConPistas = true;
        busqueda->Pistas.ai_flags = APistas->ai_flags;
        busqueda->Pistas.ai_family = APistas->ai_family;
        busqueda->Pistas.ai_socktype = APistas->ai_socktype;
        busqueda->Pistas.ai_protocol = APistas->ai_protocol;
    }
    const int rc = WaitBounded(
        [busqueda] {
            return siguiente(busqueda->ConNodo ? busqueda->Nodo.c_str() : nullptr,
                             busqueda->ConServicio ? busqueda->Servicio.c_str() : nullptr,
                             busqueda->ConPistas ? &busqueda->Pistas : nullptr, &busqueda->Resultado);
        },
        [busqueda](int ARc) {
            if (ARc == 0 && busqueda->Resultado)
                ::freeaddrinfo(busqueda->Resultado);
        },
        plazo->RestanteMs());
    // The lookup's own codes are 0 and negative.
    if (rc == ETIMEDOUT)
        return EAI_AGAIN;
    if (rc == 0)
        *AResultado = busqueda->Resultado;
    return rc;
}
