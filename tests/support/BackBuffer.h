#pragma once

#include "platform/gfx/Device.h"

#include <cstdint>
#include <vector>

namespace testing_support {

// The device's render target 0 as 0xFFRRGGBB pixels, rows top-down; empty when it cannot be
// read.
inline std::vector<uint32_t> ReadBackBuffer(platform::gfx::Device* device, uint32_t& width,
                                            uint32_t& height) {
    namespace gfx = platform::gfx;
    std::vector<uint32_t> pixels;
    gfx::Surface* target = nullptr;
    if (platform::Failed(device->GetRenderTarget(0, &target))) {
        return pixels;
    }
    gfx::SurfaceDesc desc;
    target->GetDesc(&desc);
    width = desc.width;
    height = desc.height;
    gfx::Surface* copy = nullptr;
    gfx::LockedRect locked;
    if (platform::Succeeded(device->CreateOffscreenPlainSurface(
            desc.width, desc.height, desc.format, gfx::PoolSystemMem, &copy)) &&
        platform::Succeeded(device->GetRenderTargetData(target, copy)) &&
        platform::Succeeded(copy->LockRect(&locked, nullptr, gfx::LockReadOnly))) {
        pixels.resize(static_cast<size_t>(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
            for (uint32_t x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * width + x] = row[x] | 0xFF000000u;
            }
        }
        copy->UnlockRect();
    }
    if (copy != nullptr) {
        copy->Release();
    }
    target->Release();
    return pixels;
}

} // namespace testing_support
