#include "Plazo.h"

#include "BoundedWait.h"
#include "platform/text/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

thread_local TPlazo *GActual = nullptr;

// The watched sockets of every attempt, under one lock that close() takes
// too: a number the driver closed leaves the list before it is released,
// so a file that gets the number next is never shut down. Never destroyed:
// closes run until the process ends.
struct TVigilado
{
    int Fd;
    const void *Plazo;
};
std::mutex &Candado()
{
    static auto *candado = new std::mutex;
    return *candado;
}
std::vector<TVigilado> &Vigilados()
{
    static auto *vigilados = new std::vector<TVigilado>;
    return *vigilados;
}
// Without watched sockets close() takes no lock.
std::atomic<int> GCuenta{0};

void Quitar(bool (*ACumple)(const TVigilado &, const void *), const void *ADato)
{
    std::vector<TVigilado> &vigilados = Vigilados();
    for (auto it = vigilados.begin(); it != vigilados.end();) {
        if (ACumple(*it, ADato)) {
            it = vigilados.erase(it);
            --GCuenta;
        } else {
            ++it;
        }
    }
}

} // namespace

struct TPlazo::TVigia
{
    Clock::time_point Fin;
    int Milisegundos = 0;
    // Under Candado().
    std::condition_variable Cambio;
    bool Terminado = false;
    bool Vencido = false;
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
    FVigia->Hilo = std::thread([this, vigia = FVigia.get()] {
        std::unique_lock candado(Candado());
        if (vigia->Cambio.wait_until(candado, vigia->Fin, [vigia] { return vigia->Terminado; }))
            return;
        vigia->Vencido = true;
        for (const TVigilado &vigilado : Vigilados())
            if (vigilado.Plazo == this)
                ::shutdown(vigilado.Fd, SHUT_RDWR);
    });
    GActual = this;
}

TPlazo::~TPlazo()
{
    if (FExterior)
        return;
    {
        const std::lock_guard candado(Candado());
        FVigia->Terminado = true;
        Quitar([](const TVigilado &AVigilado, const void *APlazo) { return AVigilado.Plazo == APlazo; }, this);
    }
    FVigia->Cambio.notify_one();
    FVigia->Hilo.join();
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
    const std::lock_guard candado(Candado());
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
    const std::lock_guard candado(Candado());
    if (FVigia->Vencido) {
        ::shutdown(AFd, SHUT_RDWR);
        return false;
    }
    Vigilados().push_back({AFd, this});
    ++GCuenta;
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

// The C library's own close under its exported alias: close runs too early
// and too often to be looked up.
extern "C" int __close(int AFd);

extern "C" int close(int AFd)
{
    if (GCuenta.load() > 0) {
        const std::lock_guard candado(Candado());
        Quitar(
            [](const TVigilado &AVigilado, const void *AFd) { return AVigilado.Fd == *static_cast<const int *>(AFd); },
            &AFd);
    }
    return __close(AFd);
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
