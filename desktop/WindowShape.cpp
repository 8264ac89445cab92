/*
 * Sets a top-level window's outline from device-pixel rectangles through the X shape extension,
 * writing its one request by hand, and reports the server's largest request size so that callers
 * can bound the number of rectangles. SetDeviceOutline checks what it can before sending, then
 * sends the request checked and waits for the server's answer, so an outline the server refuses
 * comes back as false.
 */
#include "desktop/WindowShape.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

std::optional<qsizetype> ServerRequestUnits()
{
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return qsizetype(xcb_get_maximum_request_length(connection));
    }
    return std::nullopt;
}

namespace {

// The shape extension's request that sets an outline from rectangles (ShapeRectangles, minor
// opcode 1), written out here: the extension's own client library is not needed for one request.
xcb_extension_t g_shape = {"SHAPE", 0};
constexpr uint8_t kShapeRectangles = 1;
constexpr uint8_t kShapeSet = 0;
constexpr uint8_t kShapeBounding = 0;
constexpr uint8_t kUnsorted = 0;

// The request's fixed part as it goes on the wire, 16 bytes; the rectangles follow it directly as
// the next part.
struct ShapeRectanglesRequest
{
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t operation;
    uint8_t kind;
    uint8_t ordering;
    uint8_t pad;
    uint32_t window;
    int16_t xOffset;
    int16_t yOffset;
};
static_assert(sizeof(ShapeRectanglesRequest) == 16);

} // namespace

bool SetDeviceOutline(QWidget *window, const QRegion &deviceRegion, qsizetype maxRects)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created) || deviceRegion.isEmpty()
        || deviceRegion.rectCount() > maxRects)
        return false;
    // The extension is queried once per connection, and its major opcode is what the library
    // writes into the request.
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(c, &g_shape);
    if (!shape || !shape->present)
        return false;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(deviceRegion.rectCount()));
    for (const QRect &r : deviceRegion) {
        // xcb_rectangle_t holds 16-bit coordinates: a rectangle reaching past them would wrap, so
        // the whole outline is refused.
        if (r.x() < INT16_MIN || r.y() < INT16_MIN || r.right() > INT16_MAX || r.bottom() > INT16_MAX)
            return false;
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    }
    ShapeRectanglesRequest request{};
    request.operation = kShapeSet;
    request.kind = kShapeBounding;
    request.ordering = kUnsorted;
    request.window = uint32_t(window->winId());
    // The library fills in the opcodes and the length; the first two parts are its own.
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = rects.data();
    parts[3].iov_len = rects.size() * sizeof(xcb_rectangle_t);
    // Two parts (the fixed part and the rectangles) of the extension's request 1, with no reply
    // expected.
    const xcb_protocol_request_t protocol = {2, &g_shape, kShapeRectangles, 1};
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    // Waits for the server: an error, such as a window it does not know, becomes false; the
    // library allocates the error and it is freed here.
    xcb_generic_error_t *error = xcb_request_check(c, xcb_void_cookie_t{sequence});
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}
