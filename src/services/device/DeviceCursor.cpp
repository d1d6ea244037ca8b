/*
 * Turns cursor images into A8R8G8B8 surfaces and gives them to a device as its cursor. An icon is
 * checked, expanded to pixels, marked if asked, and written into a scratch surface through a lock.
 * The functions that return a surface pass its reference to the caller, while the device cursor
 * path drops its own after use. Device work is refused while g_device is null, even when another
 * device is passed in.
 */
#include "services/device/DeviceCursor.h"

#include "platform/gdi/MemorySurface.h"
#include "platform/window/CursorImage.h"
#include "platform/xfile/PixelLoad.h"
#include "platform/xfile/TextureFile.h"
#include "services/device/GlobalDevice.h"

#include <cstring>

namespace gfx = platform::gfx;
using platform::HResult;
using platform::Point;

namespace {

// The mark: bit 15 - x of row y's mask marks column x of row y.
constexpr uint32_t kWatermarkWidth = 12;
constexpr uint16_t kWatermarkRows[] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr uint32_t kWatermarkColor = 0xFF808080u;

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// The icon's image as the device cursor takes it: A8R8G8B8 pixels row by row.
std::vector<uint32_t> CursorPixels(const CursorIcon& icon) {
    // The vectors are indexed without bounds checks below, so the icon must have passed IsValid
    // first.
    uint32_t width = icon.width;
    uint32_t height = icon.Height();
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    // A monochrome icon keeps its image in the mask too, after the first width * height entries:
    // at 32 x 32 the image starts at entry 1024.
    size_t imageOffset = icon.IsMonochrome() ? static_cast<size_t>(width) * height : 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t color = icon.IsMonochrome() ? (icon.mask[imageOffset + i] != 0 ? kWhite : 0u)
                                             : icon.color[i] & kWhite;
        // Only the first part of the mask decides alpha: a set entry leaves it 0, a clear one
        // makes it 0xFF. The colour's own alpha was stripped above, so partial transparency does
        // not survive.
        pixels[i] = icon.mask[i] != 0 ? color : color | kOpaque;
    }
    return pixels;
}

// The mark is ORed in, so it can only brighten a pixel: 0xFF204060 becomes 0xFFA0C0E0. A
// transparent pixel under the mark turns opaque. Images smaller than the mark get the part that
// fits.
void AddWatermark(std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
    uint32_t rows = sizeof kWatermarkRows / sizeof kWatermarkRows[0];
    for (uint32_t y = 0; y < rows && y < height; ++y) {
        for (uint32_t x = 0; x < kWatermarkWidth && x < width; ++x) {
            // x = 0 tests bit 15 and x = 11 tests bit 4, so the lowest four bits of a row are not
            // read.
            if ((kWatermarkRows[y] & (1u << (15 - x))) != 0) {
                pixels[static_cast<size_t>(y) * width + x] |= kWatermarkColor;
            }
        }
    }
}

// Writes rows of A8R8G8B8 pixels into a lockable A8R8G8B8 surface of their size.
HResult WritePixels(gfx::Surface* surface, const std::vector<uint32_t>& pixels, uint32_t width,
                    uint32_t height) {
    gfx::LockedRect locked;
    HResult hr = surface->LockRect(&locked, nullptr, 0);
    if (platform::Failed(hr)) {
        return hr;
    }
    // Rows are placed by the locked pitch, which may be larger than width * 4; one copy of the
    // whole block would then skew the image.
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(locked.pitch) * y,
                    &pixels[static_cast<size_t>(y) * width], width * 4u);
    }
    return surface->UnlockRect();
}

// The icon's image in a new scratch surface of device.
HResult MakeCursorSurface(gfx::Device* device, const CursorIcon& icon, bool watermark,
                          gfx::Surface** surface) {
    *surface = nullptr;
    if (!icon.IsValid()) {
        return platform::kFail;
    }
    uint32_t width = icon.width;
    uint32_t height = icon.Height();
    std::vector<uint32_t> pixels = CursorPixels(icon);
    if (watermark) {
        AddWatermark(pixels, width, height);
    }
    gfx::Surface* made = nullptr;
    HResult hr = device->CreateOffscreenPlainSurface(width, height, gfx::FmtA8R8G8B8,
                                                     gfx::PoolScratch, &made);
    if (platform::Failed(hr)) {
        return hr;
    }
    // The surface is handed out only once it is filled. On failure it is released here and the
    // caller's pointer stays null.
    hr = WritePixels(made, pixels, width, height);
    if (platform::Failed(hr)) {
        made->Release();
        return hr;
    }
    *surface = made;
    return platform::kOk;
}

} // namespace

bool CursorIcon::IsValid() const {
    // The sizes are compared with maskHeight, not Height(), because a monochrome mask holds more
    // rows than the image. The colour vector of a monochrome icon is not checked, as its pixels
    // come from the mask.
    size_t maskPixels = static_cast<size_t>(width) * maskHeight;
    return width > 0 && Height() > 0 && mask.size() == maskPixels &&
           (IsMonochrome() || color.size() == maskPixels);
}

CursorIcon CursorIcon::FromArgb(uint32_t width, uint32_t height, const uint32_t* pixels,
                                Point hotSpot) {
    CursorIcon icon;
    icon.width = width;
    icon.maskHeight = height;
    icon.hotSpot = hotSpot;
    size_t count = static_cast<size_t>(width) * height;
    // Checked before the pixels are read; the default icon is returned rather than one with a size
    // and no image.
    if (pixels == nullptr || count == 0) {
        return CursorIcon();
    }
    icon.color.assign(pixels, pixels + count);
    icon.mask.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Only an alpha of exactly 0 is masked out. A pixel with alpha 0x80 gets mask 0 and so
        // ends up fully opaque in the cursor.
        icon.mask[i] = (pixels[i] & kOpaque) == 0 ? 1 : 0;
    }
    return icon;
}

CursorIcon CursorIconOf(platform::CursorHandle cursor) {
    platform::MemorySurface image;
    Point hotSpot;
    if (!platform::GetCursorImage(cursor, image, hotSpot)) {
        return CursorIcon();
    }
    // FromArgb copies the pixels into the icon, so the image may be destroyed on return.
    return CursorIcon::FromArgb(static_cast<uint32_t>(image.Width()),
                                static_cast<uint32_t>(image.Height()), image.Pixels(), hotSpot);
}

CursorIcon ClassCursor(platform::Hwnd window) {
    return CursorIconOf(platform::kArrowCursor);
}

HResult CreateDeviceCursor(gfx::Device* device, const CursorIcon& cursor, bool watermark) {
    // g_device is only tested here; the surface and the cursor are made on the device passed in.
    if (g_device == nullptr || device == nullptr) {
        return gfx::kErrInvalidCall;
    }
    gfx::Surface* surface = nullptr;
    HResult hr = MakeCursorSurface(device, cursor, watermark, &surface);
    if (platform::Failed(hr)) {
        return hr;
    }
    // Negative hot spots cannot be given to the device; they become values it refuses.
    hr = device->SetCursorProperties(static_cast<uint32_t>(cursor.hotSpot.x),
                                     static_cast<uint32_t>(cursor.hotSpot.y), surface);
    // Our reference is dropped whether or not the device took the cursor, and its result is still
    // returned.
    surface->Release();
    return hr;
}

HResult CreateCursorSurfaceFromIcon(gfx::Surface** surface, Point* hotSpot,
                                    const CursorIcon& icon) {
    if (surface == nullptr || hotSpot == nullptr) {
        return gfx::kErrInvalidCall;
    }
    *surface = nullptr;
    // The output was cleared first, so a caller finds null here and not an old pointer.
    if (g_device == nullptr) {
        return gfx::kErrInvalidCall;
    }
    HResult hr = MakeCursorSurface(g_device, icon, false, surface);
    // The hot spot is written only on success; after a failure the caller's value is unchanged.
    if (platform::Succeeded(hr)) {
        *hotSpot = icon.hotSpot;
    }
    return hr;
}

HResult CreateCursorSurfaceFromClass(gfx::Surface** surface, Point* hotSpot,
                                     platform::Hwnd window) {
    return CreateCursorSurfaceFromIcon(surface, hotSpot, ClassCursor(window));
}

HResult CreatePlainSurface(gfx::Surface** surface, uint32_t width, uint32_t height,
                           gfx::Format format, gfx::Pool pool) {
    if (surface == nullptr) {
        return gfx::kErrInvalidCall;
    }
    *surface = nullptr;
    if (g_device == nullptr) {
        return gfx::kErrInvalidCall;
    }
    return g_device->CreateOffscreenPlainSurface(width, height, format, pool, surface);
}

HResult FillSurfaceWithColor(gfx::Surface* surface, uint32_t color) {
    if (g_device == nullptr || surface == nullptr) {
        return gfx::kErrInvalidCall;
    }
    // The colour goes into a 1 x 1 surface that is then loaded over the whole destination, which
    // leaves stretching and format conversion to the loader.
    gfx::Surface* source = nullptr;
    HResult hr = CreatePlainSurface(&source, 1, 1, gfx::FmtA8R8G8B8, gfx::PoolScratch);
    if (platform::Failed(hr)) {
        return hr;
    }
    hr = WritePixels(source, std::vector<uint32_t>{color}, 1, 1);
    // WritePixels has already unlocked the source, so it is locked again for reading. Each step
    // runs only if the one before succeeded, and all paths meet at the one Release below.
    gfx::LockedRect locked;
    if (platform::Succeeded(hr)) {
        hr = source->LockRect(&locked, nullptr, gfx::LockReadOnly);
    }
    if (platform::Succeeded(hr)) {
        const platform::Rect one{0, 0, 1, 1};
        hr = platform::xfile::LoadSurfaceFromMemory(
            surface, nullptr, locked.bits, platform::gfx::FmtA8R8G8B8,
            static_cast<uint32_t>(locked.pitch), &one, platform::xfile::kDefault, 0);
        // Unlocked only where the lock succeeded. The result is ignored so that hr keeps the
        // outcome of the load.
        source->UnlockRect();
    }
    source->Release();
    return hr;
}

HResult SurfaceHolder::Create(uint32_t width, uint32_t height, gfx::Format format, gfx::Pool pool) {
    // The old surface must go first, since the next call overwrites surface_ and its reference
    // would be lost. A failed Create therefore leaves the holder empty, not with its earlier
    // surface.
    Release();
    HResult hr = CreatePlainSurface(&surface_, width, height, format, pool);
    if (platform::Failed(hr)) {
        return hr;
    }
    hr = surface_->GetDesc(&desc_);
    // A surface whose description cannot be read is not kept, so surface_ and desc_ are filled or
    // empty together.
    if (platform::Failed(hr)) {
        Release();
    }
    return hr;
}

void SurfaceHolder::Release() {
    // May be called on an empty holder or twice in a row, as the pointer is nulled after its
    // release.
    if (surface_ != nullptr) {
        surface_->Release();
        surface_ = nullptr;
    }
    desc_ = gfx::SurfaceDesc();
}
