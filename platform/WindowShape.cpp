#include "platform/WindowShape.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

// A shape request: 16 bytes of header, then 8 bytes per rectangle; lengths are counted in
// units of 4 bytes. A few units more are kept back.
constexpr qsizetype kHeaderUnits = 8;
constexpr qsizetype kUnitsPerRect = 2;
// The largest ordinary request. A larger one goes as a big request, and the X servers of this
// generation take an outline sent that way as an empty one, so the window would vanish; one
// longer than the server's big-request limit ends the connection. An outline stays within an
// ordinary request, also where no X server is asked.
constexpr qsizetype kOrdinaryRequestUnits = 65535;

} // namespace

qsizetype MaxOutlineRects()
{
    qsizetype units = kOrdinaryRequestUnits;
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            units = std::min<qsizetype>(units, qsizetype(xcb_get_maximum_request_length(connection)));
    }
    return std::max<qsizetype>(1, (units - kHeaderUnits) / kUnitsPerRect);
}
