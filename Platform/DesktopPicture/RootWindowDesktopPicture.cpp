/*
 * Paints the picture into a new pixmap the size of the X screen and makes that the root window's
 * background. setDesktopImage first checks everything that can fail early, then copies the old
 * background, draws over one monitor's area, publishes the pixmap and only then releases the old
 * one. Most drawing requests are sent unchecked; firstError later collects their errors from the
 * event queue. The connection lives for one call, and its close-down mode is changed last, so
 * until then an exception lets the server discard the new pixmap.
 */
#include "Platform/DesktopPicture/RootWindowDesktopPicture.h"

#include "TovraniFoundation/SimpleError.h"

#include <QImage>
#include <QtEndian>

#include <xcb/randr.h>
#include "Platform/Screens/XcbReply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw tovrani::SimpleError::error(text);
}

// Owns the xcb connection, so leaving the scope by return or exception closes it. It must not be
// copied, as both copies would disconnect the same handle.
struct Connection {
    xcb_connection_t* handle = nullptr;
    int screenNumber = 0;

    explicit Connection(const QByteArray& displayName)
    {
        handle = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    }
    ~Connection() { xcb_disconnect(handle); }
    // xcb_connect reports failure through the error state of the object it returns, so a handle
    // alone does not mean an open display.
    bool isOpen() const { return handle && xcb_connection_has_error(handle) == 0; }
};

xcb_screen_t* screenOf(xcb_connection_t* c, int number)
{
    // Counts number down while stepping: 1 returns the second screen, and a number past the last
    // ends the loop with null.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE here means the request
    // failed.
    const auto answer = xcbReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<xcb_pixmap_t> pixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property)
{
    const auto answer = xcbReply(xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    // Type, format and length are checked before the copy below, which reads exactly four bytes.
    // An absent property has another type and ends here too.
    if (!answer || answer->type != XCB_ATOM_PIXMAP || answer->format != 32 || xcb_get_property_value_length(answer.get()) != 4)
        return std::nullopt;
    xcb_pixmap_t value = 0;
    std::memcpy(&value, xcb_get_property_value(answer.get()), sizeof value);
    // Pixmap id 0 is X's None, so it counts as no pixmap.
    return value ? std::optional(value) : std::nullopt;
}

// The area of the RandR monitor of that name (the output's connector name), when the server has one.
std::optional<QRect> monitorArea(xcb_connection_t* c, xcb_window_t root, const QString& name)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present || name.isEmpty())
        return std::nullopt;
    const auto version = xcbReply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // The monitor requests came with RandR 1.5: 1.4 is turned away, 1.5 and 2.0 pass.
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return std::nullopt;
    const auto monitors = xcbReply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!monitors)
        return std::nullopt;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        // Monitor names are atoms, so each costs a round trip. One that cannot be resolved is
        // skipped, not treated as a failure.
        const auto atomName = xcbReply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
        if (!atomName)
            continue;
        const QString monitorName = QString::fromUtf8(xcb_get_atom_name_name(atomName.get()), xcb_get_atom_name_name_length(atomName.get()));
        if (monitorName == name)
            return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return std::nullopt;
}

// The picture scaled to cover the area and cut to it around its centre.
QImage coverImage(const QImage& source, const QSize& size)
{
    // A 4000x3000 picture for a 1920x1080 area scales to 1920x1440, and the cut then starts at y =
    // (1440 - 1080) / 2 = 180.
    const QImage scaled = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect cut((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
    return scaled.copy(cut).convertToFormat(QImage::Format_RGB32);
}

// Checks that the root's visual takes 32-bit pixels of 8-bit red, green and blue, as QImage's RGB32 has them.
void checkPixelFormat(xcb_connection_t* c, const xcb_screen_t* screen)
{
    // Both flags start false, so a depth or visual the server does not list is refused as well.
    bool formatFits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); it.rem; xcb_format_next(&it)) {
        // The depth alone does not tell the memory layout: depth 24 can be stored in 32 bits or in
        // a packed 24.
        if (it.data->depth == screen->root_depth)
            formatFits = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    bool visualFits = false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* visual = visuals.data;
            if (visual->visual_id == screen->root_visual)
                visualFits = visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
                             && visual->blue_mask == 0xff;
        }
    }
    if (!formatFits || !visualFits)
        fail(QStringLiteral("The X screen's pixel format (depth %1) is not one Lumaveil can draw").arg(screen->root_depth));
}

void putImage(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const xcb_screen_t* screen, const QImage& image, QPoint at)
{
    // True when exactly one of the server and this machine is big-endian; each pixel's bytes are
    // then reversed.
    const bool swap = (xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) != (Q_BYTE_ORDER == Q_BIG_ENDIAN);
    const qsizetype stride = qsizetype(image.width()) * 4;
    // What one request may carry, less its header.
    const qsizetype maxBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    // Also guarantees at least one row per request below; with zero the loop over the image would
    // never advance.
    if (stride > maxBytes)
        fail(QStringLiteral("The desktop picture is too wide for the X server"));
    // With a maximum length of 65535 units, maxBytes is 262076. A row of 1920 pixels takes 7680
    // bytes, so 34 rows fit and 1080 rows need 32 requests, the last with 26.
    const int rowsPerRequest = int(maxBytes / stride);
    QByteArray rows;
    for (int top = 0; top < image.height(); top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, image.height() - top);
        rows.resize(stride * count);
        for (int y = 0; y < count; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(top + y));
            auto* out = reinterpret_cast<quint32*>(rows.data() + stride * y);
            for (int x = 0; x < image.width(); ++x)
                out[x] = swap ? qbswap(line[x]) : line[x];
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(count), int16_t(at.x()), int16_t(at.y() + top), 0,
            screen->root_depth, uint32_t(rows.size()), reinterpret_cast<const uint8_t*>(rows.constData()));
    }
}

// Waits for the server to have handled everything sent, and returns the first error it reported
// (error code, major opcode), leaving out those of the given opcode.
std::optional<std::pair<int, int>> firstError(xcb_connection_t* c, int ignoredOpcode = -1)
{
    // The server handles requests in order, so once this reply arrives the errors of all earlier
    // unchecked requests are in the queue.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::optional<std::pair<int, int>> found;
    // Empties the whole queue even after the first error is found, so a later call reports only
    // what came after this one.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if (event->response_type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            if (!found && error->major_code != ignoredOpcode)
                found = std::pair<int, int>(error->error_code, error->major_code);
        }
        std::free(event);
    }
    return found;
}

} // namespace

bool RootWindowDesktopPicture::isAvailable(const QByteArray& displayName)
{
    const Connection connection(displayName);
    return connection.isOpen();
}

void RootWindowDesktopPicture::setDesktopImage(const QUrl& imageFile, const DesktopScreen& target)
{
    // A URL that is not a local file gives an empty path, hence a null image, and fails here
    // before any X connection is opened.
    const QImage source(imageFile.toLocalFile());
    if (source.isNull())
        fail(QStringLiteral("Cannot read the desktop picture ") + imageFile.toLocalFile());
    const Connection connection(m_displayName);
    if (!connection.isOpen())
        fail(QStringLiteral("Cannot open the X display"));
    xcb_connection_t* c = connection.handle;
    xcb_screen_t* screen = screenOf(c, connection.screenNumber);
    if (!screen)
        fail(QStringLiteral("The X display has no screen %1").arg(connection.screenNumber));
    checkPixelFormat(c, screen);
    const xcb_window_t root = screen->root;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // The server's own monitor rectangle is preferred over the one computed from Qt's scaling. The
    // cut to the X screen keeps the drawing inside the pixmap.
    QRect area = monitorArea(c, root, target.name).value_or(target.geometry).intersected(whole);
    // An area wholly off the X screen, or an empty one, falls back to the full screen.
    if (area.isEmpty())
        area = whole;

    const xcb_atom_t rootPixmapAtom = atom(c, "_XROOTPMAP_ID");
    const xcb_atom_t setrootAtom = atom(c, "ESETROOT_PMAP_ID");
    if (rootPixmapAtom == XCB_ATOM_NONE || setrootAtom == XCB_ATOM_NONE)
        fail(QStringLiteral("The X server refused the root pixmap's properties"));
    // Both properties are read before they are replaced below; their old values decide what is
    // copied and what is released.
    const std::optional<xcb_pixmap_t> previous = pixmapProperty(c, root, rootPixmapAtom);
    const std::optional<xcb_pixmap_t> previousSetroot = pixmapProperty(c, root, setrootAtom);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, root, uint16_t(whole.width()), uint16_t(whole.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    // The values must follow the order of the mask bits, foreground before graphics exposures. The
    // 0 keeps the copy below from generating exposure events.
    const uint32_t gcValues[] = {screen->black_pixel, 0};
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    const xcb_rectangle_t everything{0, 0, uint16_t(whole.width()), uint16_t(whole.height())};
    // A new pixmap's contents are undefined, so whatever neither the old background nor the
    // picture covers becomes black.
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &everything);
    // The other screens keep what the current root pixmap shows on them.
    if (previous) {
        xcb_generic_error_t* error = nullptr;
        // The property may name a pixmap that is already gone. Taking the error here keeps it out
        // of the event queue, where firstError would count it against the new picture.
        const auto geometry = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, *previous), &error));
        std::free(error);
        // Copying between different depths is an X error, so such a background is left out and the
        // other screens turn black.
        if (geometry && geometry->depth == screen->root_depth) {
            xcb_copy_area(c, *previous, pixmap, gc, 0, 0, 0, 0, std::min<uint16_t>(geometry->width, uint16_t(whole.width())),
                std::min<uint16_t>(geometry->height, uint16_t(whole.height())));
        }
    }
    // Can still throw for a picture too wide; the root window's properties and background are
    // untouched at this point.
    putImage(c, pixmap, gc, screen, coverImage(source, area.size()), area.topLeft());
    // Freed now so that it is not retained along with the pixmap when the connection closes.
    xcb_free_gc(c, gc);
    for (const xcb_atom_t property : {rootPixmapAtom, setrootAtom})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    const uint32_t background[] = {pixmap};
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, background);
    // Zero width and height reach to the window's edges, so the whole root is repainted. Without
    // this the new background would not show where the old one is already drawn.
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    if (const auto error = firstError(c)) {
        xcb_free_pixmap(c, pixmap);
        // Waits until the server has freed the pixmap before the exception closes the connection.
        firstError(c);
        fail(QStringLiteral("The X server refused the root window's picture (error %1, request %2)").arg(error->first).arg(error->second));
    }
    // A pixmap that ESETROOT_PMAP_ID names belongs to a connection kept only for it: ending that frees it.
    if (previous && previousSetroot && *previous == *previousSetroot && *previous != pixmap)
        xcb_kill_client(c, *previous);
    // This connection's one remaining resource, the new pixmap, outlives it.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // This round trip also sends what is still buffered, since disconnecting does not flush.
    firstError(c, XCB_KILL_CLIENT);
}

} // namespace platform
