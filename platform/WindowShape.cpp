#include "platform/WindowShape.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

// A shape request: 16 bytes of header (20 as a big request), then 8 bytes per rectangle;
// lengths are counted in units of 4 bytes. A few units more are kept back.
constexpr qsizetype kHeaderUnits = 8;
constexpr qsizetype kUnitsPerRect = 2;
// What an X server with big requests takes (16 MiB); also the limit where no X server is asked.
constexpr qsizetype kBigRequestUnits = 4194303;

qsizetype rectsIn(qsizetype units)
{
    return std::max<qsizetype>(1, (units - kHeaderUnits) / kUnitsPerRect);
}

} // namespace

qsizetype MaxOutlineRects()
{
    qsizetype units = kBigRequestUnits;
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            units = std::min<qsizetype>(units, qsizetype(xcb_get_maximum_request_length(connection)));
    }
    return rectsIn(units);
}
