#pragma once

#include "platform/gfx/Device.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testing_support {

// The 32-bit values of a lockable surface, rows top-down; empty when it cannot be locked.
inline std::vector<uint32_t> ReadSurface(platform::gfx::Surface* surface) {
    platform::gfx::SurfaceDesc desc;
    surface->GetDesc(&desc);
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.width) * desc.height);
    platform::gfx::LockedRect locked;
    if (platform::Failed(surface->LockRect(&locked, nullptr, platform::gfx::LockReadOnly))) {
        return {};
    }
    for (uint32_t y = 0; y < desc.height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.width],
                    static_cast<const uint8_t*>(locked.bits) +
                        static_cast<size_t>(locked.pitch) * y,
                    desc.width * 4u);
    }
    surface->UnlockRect();
    return pixels;
}

// The 32-bit values of a render target (render target 0 when null), rows top-down, as they are
// stored (A8R8G8B8, X8R8G8B8 or the bits of R32F); empty when it cannot be read.
inline std::vector<uint32_t> ReadRenderTarget(platform::gfx::Device* device,
                                              platform::gfx::Surface* target, uint32_t& width,
                                              uint32_t& height) {
    namespace gfx = platform::gfx;
    std::vector<uint32_t> pixels;
    const bool own = target == nullptr;
    if (own && platform::Failed(device->GetRenderTarget(0, &target))) {
        return pixels;
    }
    gfx::SurfaceDesc desc;
    target->GetDesc(&desc);
    width = desc.width;
    height = desc.height;
    gfx::Surface* copy = nullptr;
    if (platform::Succeeded(device->CreateOffscreenPlainSurface(
            desc.width, desc.height, desc.format, gfx::PoolSystemMem, &copy)) &&
        platform::Succeeded(device->GetRenderTargetData(target, copy))) {
        pixels = ReadSurface(copy);
    }
    if (copy != nullptr) {
        copy->Release();
    }
    if (own) {
        target->Release();
    }
    return pixels;
}

// The device's render target 0 as 0xFFRRGGBB pixels, rows top-down; empty when it cannot be
// read.
inline std::vector<uint32_t> ReadBackBuffer(platform::gfx::Device* device, uint32_t& width,
                                            uint32_t& height) {
    std::vector<uint32_t> pixels = ReadRenderTarget(device, nullptr, width, height);
    for (uint32_t& pixel : pixels) {
        pixel |= 0xFF000000u;
    }
    return pixels;
}

// The A8R8G8B8 pixels of a 32-bit texture level, row by row.
inline std::vector<uint32_t> ReadLevel(platform::gfx::Texture* texture, uint32_t level) {
    platform::gfx::SurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    platform::gfx::LockedRect locked;
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.width) * desc.height);
    if (texture->LockRect(level, &locked, nullptr, platform::gfx::LockReadOnly) != 0) {
        return {};
    }
    for (uint32_t y = 0; y < desc.height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.width],
                    static_cast<const uint8_t*>(locked.bits) +
                        static_cast<size_t>(locked.pitch) * y,
                    desc.width * 4u);
    }
    texture->UnlockRect(level);
    return pixels;
}

// Channel distance of two colours (largest of the four).
inline int ColorDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}

} // namespace testing_support
