#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <vector>

// An icon or cursor image as the window system keeps one: a colour image with its mask, or a
// monochrome image whose mask holds both planes, the mask proper in its upper half and the
// image in its lower half (a set bit there is white, a clear one black). A set mask bit marks a
// transparent pixel.
struct CursorIcon {
    uint32_t width = 0;
    // Rows of the mask: the image's height, or twice it for a monochrome image.
    uint32_t maskHeight = 0;
    platform::Point hotSpot;
    // A8R8G8B8 pixels of the colour image, width x maskHeight, rows top-down; empty for a
    // monochrome image.
    std::vector<uint32_t> color;
    // One byte per mask pixel, width x maskHeight, rows top-down; non-zero is set.
    std::vector<uint8_t> mask;

    bool IsMonochrome() const { return color.empty(); }
    // Height of the image the icon shows.
    uint32_t Height() const { return IsMonochrome() ? maskHeight / 2 : maskHeight; }
    // Whether the planes hold the pixels the size promises and the image is not empty.
    bool IsValid() const;

    // A colour icon from a 32-bit image (width x height A8R8G8B8 pixels, rows top-down): the
    // mask is set where the pixel's alpha is 0.
    static CursorIcon FromArgb(uint32_t width, uint32_t height, const uint32_t* pixels,
                               platform::Point hotSpot);
};

// The icon of a cursor of the window system, from its picture and hot spot; an icon that is
// not valid for kNoCursor.
CursorIcon CursorIconOf(platform::CursorHandle cursor);

// The cursor of a window's class. Window classes carry no cursor of their own here and every
// window shows the system's arrow, so this is the arrow's icon for any window.
CursorIcon ClassCursor(platform::Hwnd window);

// The device-cursor helpers. Every one fails with kErrInvalidCall while there is no g_device,
// and otherwise returns the first failure of the device, with nothing left allocated.

// Builds the cursor's image as an A8R8G8B8 surface of the image's size (each pixel the colour
// image's, opaque where the mask is clear and with alpha 0 where it is set), with watermark
// marks its top-left 12 x 5 pixels, and makes it the device's cursor with the icon's hot spot.
// kFail for an icon that is not valid.
platform::HResult CreateDeviceCursor(platform::gfx::Device* device, const CursorIcon& cursor,
                                     bool watermark);

// The same image without the mark, returned instead of set: on success *surface holds one
// reference the caller releases and *hotSpot is the icon's hot spot; *surface is null on
// failure.
platform::HResult CreateCursorSurfaceFromIcon(platform::gfx::Surface** surface,
                                              platform::Point* hotSpot, const CursorIcon& icon);
// CreateCursorSurfaceFromIcon of the window's class cursor (ClassCursor).
platform::HResult CreateCursorSurfaceFromClass(platform::gfx::Surface** surface,
                                               platform::Point* hotSpot, platform::Hwnd window);

// An off-screen plain surface of g_device; *surface holds one reference, null on failure.
platform::HResult CreatePlainSurface(platform::gfx::Surface** surface, uint32_t width,
                                     uint32_t height, platform::gfx::Format format,
                                     platform::gfx::Pool pool);

// Fills the whole surface with the A8R8G8B8 colour, converted to the surface's format, by
// copying a 1 x 1 surface of that colour over it. The surface must be lockable.
platform::HResult FillSurfaceWithColor(platform::gfx::Surface* surface, uint32_t color);

// Owns one off-screen plain surface of g_device with its description.
class SurfaceHolder {
public:
    SurfaceHolder() = default;
    ~SurfaceHolder() { Release(); }
    SurfaceHolder(const SurfaceHolder&) = delete;
    SurfaceHolder& operator=(const SurfaceHolder&) = delete;

    // Releases the held surface, then creates the new one and reads its description. On
    // failure nothing is held.
    platform::HResult Create(uint32_t width, uint32_t height, platform::gfx::Format format,
                             platform::gfx::Pool pool);
    void Release();

    // The held surface (not referenced for the caller), or null.
    platform::gfx::Surface* Get() const { return surface_; }
    // The held surface's description; the default one while nothing is held.
    const platform::gfx::SurfaceDesc& Desc() const { return desc_; }

private:
    platform::gfx::Surface* surface_ = nullptr;
    platform::gfx::SurfaceDesc desc_;
};
