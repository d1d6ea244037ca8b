/*
 * Copies 32-bit pixels from a memory surface into an X window through a graphics context. The
 * constructor looks the window up and stores its visual, depth and size; the graphics context is
 * stored last of all checks, so a non-null one marks a usable object. Blit clips against the
 * surface and then the stored size, converts the pixels to the visual's layout and sends them as
 * one image. X errors are caught by traps and become an invalid context or a false result.
 */
#include "platform/window/WindowDc.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

// Counts the zero bits below the mask's lowest set bit; an empty mask gives 0 instead of looping
// forever.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A channel of 8 bits scaled to a mask's width.
unsigned long ScaleChannel(uint32_t value, unsigned long mask) {
    const int shift = ShiftOf(mask);
    const unsigned long width = mask >> shift;
    // Adding 127 rounds to nearest. With mask 0xF800 the shift is 11 and the width 31, so 128
    // becomes (3968 + 127) / 255 = 16, stored as 0x8000.
    return ((static_cast<unsigned long>(value) * width + 127u) / 255u) << shift;
}

} // namespace

WindowDc::WindowDc(Hwnd hwnd) : hwnd_(hwnd) {
    Display* display = detail::QueryDisplay();
    if (display == nullptr || hwnd == kNoWindow) {
        return;
    }
    detail::XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, static_cast<::Window>(hwnd), &attributes) == 0 ||
        trap.Failed()) {
        return;
    }
    // Xlib returns the context without waiting for the server, so only the sync in Failed() shows
    // whether the window still existed.
    GC gc = XCreateGC(display, static_cast<::Window>(hwnd), 0, nullptr);
    if (trap.Failed()) {
        return;
    }
    gc_ = gc;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    width_ = attributes.width;
    height_ = attributes.height;
}

WindowDc::~WindowDc() {
    if (gc_ != nullptr) {
        Display* display = detail::QueryDisplay();
        XFreeGC(display, static_cast<GC>(gc_));
        XFlush(display);
    }
}

bool WindowDc::Blit(int32_t x, int32_t y, const MemorySurface& surface, const Rect& source) {
    if (gc_ == nullptr) {
        return false;
    }
    Rect from = Intersect(source, surface.Bounds());
    if (from.IsEmpty()) {
        return true;
    }
    // Clip against the client area.
    int32_t left = x + (from.left - source.left);
    int32_t top = y + (from.top - source.top);
    Rect to = Intersect(Rect{left, top, left + from.Width(), top + from.Height()},
                        Rect{0, 0, width_, height_});
    if (to.IsEmpty()) {
        return true;
    }
    // Whatever was cut off at the left or top is skipped in the surface too: drawing at x = -10
    // starts 10 pixels further into the source.
    from.left += to.left - left;
    from.top += to.top - top;
    const int32_t width = to.Width();
    const int32_t height = to.Height();

    Display* display = detail::QueryDisplay();
    Visual* visual = static_cast<Visual*>(visual_);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    XImage* image =
        XCreateImage(display, visual, static_cast<unsigned>(depth_), ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr) {
        return false;
    }
    // Only this layout matches the surface's pixels bit for bit; others go through the slower
    // per-channel conversion.
    const bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000u &&
                        visual->green_mask == 0xFF00u && visual->blue_mask == 0xFFu &&
                        image->byte_order == LSBFirst;
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t* in = surface.Row(from.top + row) + from.left;
        if (direct) {
            std::copy(in, in + width, pixels.data() + static_cast<size_t>(row) * width);
            continue;
        }
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t pixel = in[column];
            unsigned long value = ScaleChannel((pixel >> 16) & 0xFFu, visual->red_mask) |
                                  ScaleChannel((pixel >> 8) & 0xFFu, visual->green_mask) |
                                  ScaleChannel(pixel & 0xFFu, visual->blue_mask);
            XPutPixel(image, column, row, value);
        }
    }
    detail::XErrorTrap trap(display);
    XPutImage(display, static_cast<::Window>(hwnd_), static_cast<GC>(gc_), image, 0, 0, to.left,
              to.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // XDestroyImage would otherwise free the vector's memory, which the vector frees itself.
    image->data = nullptr; // the pixels belong to the vector
    XDestroyImage(image);
    return !trap.Failed();
}

} // namespace platform
