/*
 * Installs an application-wide event filter, on X11 only, that sets _NET_WM_NAME to an empty
 * UTF8_STRING on each top-level window whose title is empty. The window is checked when its native
 * surface is created, when it is shown and when its widget's title changes; the atoms are interned
 * once when the filter is made and reused for each write.
 */
#include "TitulosExactos.h"

#include <QApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atomo(xcb_connection_t *AConexion, const char *ANombre)
{
    // only_if_exists is 0, so the server creates the atom when it does not exist yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(AConexion, 0, quint16(std::strlen(ANombre)), ANombre);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(AConexion, cookie, nullptr);
    // A failed request gives a null reply and XCB_ATOM_NONE, which turns Revisar into a no-op;
    // free(nullptr) is harmless.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class TTitulosExactos : public QObject
{
public:
    TTitulosExactos(QApplication &AApp, xcb_connection_t *AConexion)
        : QObject(&AApp)
        , FConexion(AConexion)
        , FNombre(Atomo(AConexion, "_NET_WM_NAME"))
        , FUtf8(Atomo(AConexion, "UTF8_STRING"))
    {
    }

    bool eventFilter(QObject *AObjeto, QEvent *AEvento) override
    {
        switch (AEvento->type()) {
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent *>(AEvento)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated)
                Revisar(qobject_cast<QWindow *>(AObjeto));
            break;
        case QEvent::Show:
            Revisar(qobject_cast<QWindow *>(AObjeto));
            break;
        case QEvent::WindowTitleChange:
            // Sent to a widget after its window got the new title.
            if (auto *widget = qobject_cast<QWidget *>(AObjeto); widget && widget->isWindow())
                Revisar(widget->windowHandle());
            break;
        default:
            break;
        }
        // Events are never consumed, only observed.
        return false;
    }

private:
    void Revisar(QWindow *AVentana) const
    {
        // A window without a native handle has no X window to write to yet; the surface event
        // brings it back later.
        if (!AVentana || !AVentana->handle() || !AVentana->isTopLevel() || !AVentana->title().isEmpty()
            || FNombre == XCB_ATOM_NONE || FUtf8 == XCB_ATOM_NONE)
            return;
        // The same connection as Qt's, so this lands after Qt's own write.
        xcb_change_property(FConexion, XCB_PROP_MODE_REPLACE, xcb_window_t(AVentana->winId()), FNombre, FUtf8, 8, 0,
                            nullptr);
        xcb_flush(FConexion);
    }

    xcb_connection_t *FConexion;
    xcb_atom_t FNombre;
    xcb_atom_t FUtf8;
};

} // namespace

void InstalarTitulosExactos(QApplication &AApp)
{
    static const QString nombre = QStringLiteral("TitulosExactos");
    auto *x11 = AApp.nativeInterface<QNativeInterface::QX11Application>();
    // On any other platform there is no X11 connection; the named child stops a second filter when
    // InitApplication runs again.
    if (!x11 || !x11->connection() || AApp.findChild<QObject *>(nombre, Qt::FindDirectChildrenOnly))
        return;
    // Parented to AApp, which owns and frees it.
    auto *filtro = new TTitulosExactos(AApp, x11->connection());
    filtro->setObjectName(nombre);
    AApp.installEventFilter(filtro);
}
