#include "desktop/Desktop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// An answer longer than this means the window manager does not answer at all.
constexpr qint64 kFrameAnswerMs = 500;

struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool supports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t wanted)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + n, wanted) != atoms + n;
}

} // namespace

QMargins FrameExtents(QWidget *window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->windowType() == Qt::Popup
        || window->windowType() == Qt::ToolTip)
        return {};
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t *c = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return {};
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (!request || !extents || !supports(c, geometry->root, request))
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(c, 0, geometry->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);

    QElapsedTimer clock;
    clock.start();
    do {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
            // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        QThread::msleep(5);
    } while (clock.elapsed() < kFrameAnswerMs);
    return {};
}

void CenterOnDesktop(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        CenterOn(window, screen->virtualGeometry(), screen->availableVirtualGeometry());
}

void CenterOn(QWidget *window, const QRect &area)
{
    CenterOn(window, area, QRect());
}

void CenterOn(QWidget *window, const QRect &area, const QRect &free)
{
    QSize size = window->frameGeometry().size();
    QPoint inside; // where move() puts the window's own top-left within its frame
    if (window->frameGeometry() == window->geometry()) {
        // The frame is not known yet (the window is not shown, or only about to be): the
        // window manager tells what it will be, and move() then places the window itself.
        const QMargins frame = FrameExtents(window);
        size = window->size().grownBy(frame);
        inside = QPoint(frame.left(), frame.top());
    }
    int x = area.left() + std::max(0, (area.width() - size.width()) / 2);
    int y = area.top() + std::max(0, (area.height() - size.height()) / 2);
    // Larger than the free part of the screen (without the desktop's panels, in logical
    // pixels at the screen's scale) on an axis: the frame starts at that part's edge, so that
    // its top-left corner stays on the screen and reachable.
    if (free.isValid() && size.width() > free.width())
        x = free.left();
    if (free.isValid() && size.height() > free.height())
        y = free.top();
    window->move(QPoint(x, y) + inside);
}

namespace {
int g_busy = 0;
} // namespace

void BeginBusyPointer()
{
    if (g_busy++ == 0)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void EndBusyPointer()
{
    if (g_busy == 0)
        return;
    if (--g_busy == 0)
        QGuiApplication::restoreOverrideCursor();
}

bool BusyPointerShown()
{
    return g_busy > 0;
}
