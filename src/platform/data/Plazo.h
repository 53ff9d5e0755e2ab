#pragma once

#include <chrono>
#include <memory>

// One deadline for everything a connection attempt waits on, on the thread
// that makes it. FreeTDS bounds each read by itself (a server that answers a
// byte now and then is never late), and nothing at all after the login: the
// driver's own queries, ours, a cancel the server never acknowledges. So the
// deadline is kept outside the driver: every socket the thread connects
// while a TPlazo lives is watched, and when the time is up each is shut
// down, which ends whatever wait the driver is in at once, with an error.
// Name lookups made on the thread while it lives wait at most the time
// left.
//
// The driver's sockets are seen through connect(), close() and
// getaddrinfo(), which this unit defines for the whole program (exported
// from the executable, see CMakeLists.txt) and hands on to the C library's;
// without a TPlazo they only pass the call on.
class TPlazo
{
public:
    // Starts at once and covers the calling thread until destroyed. Made
    // while another one covers the thread, it is that one: an attempt's
    // deadline holds for every step inside it.
    explicit TPlazo(int AMilisegundos);
    ~TPlazo();
    TPlazo(const TPlazo &) = delete;
    TPlazo &operator=(const TPlazo &) = delete;

    bool Vencido() const;
    // Never below 0.
    int RestanteMs() const;
    int Segundos() const;
    // EFDDBEngineException "Timeout expired ..." (a time limit ran out).
    [[noreturn]] void RaiseVencido() const;

    // The one covering the calling thread, or null.
    static TPlazo *Actual();
    // A socket of the thread about to connect: shut down when the time is
    // up. False when it is up already (the socket is shut down at once).
    bool Vigilar(int AFd);

private:
    struct TVigia;
    TPlazo *FExterior = nullptr;
    std::unique_ptr<TVigia> FVigia;
};
