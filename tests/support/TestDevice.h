#pragma once

#include "platform/gfx/NullDevice.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace testing_support {

// A null device on a null Direct3D object whose adapter description a test may change first
// (caps, accepted texture formats). Released at the end of the test.
class TestDevice {
public:
    explicit TestDevice(
        const std::function<void(platform::gfx::AdapterDescription&)>& adjust = nullptr) {
        direct3d_ = platform::gfx::CreateNullDirect3D();
        if (adjust) {
            adjust(direct3d_->Adapter(0));
        }
        platform::gfx::PresentParameters params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        direct3d_->CreateDevice(0, platform::gfx::DevTypeHal, nullptr,
                                platform::gfx::CreateHardwareVertexProcessing, &params, &device_);
    }
    ~TestDevice() {
        if (device_ != nullptr) {
            device_->Release();
        }
        direct3d_->Release();
    }
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    platform::gfx::Device* get() const { return device_; }

private:
    platform::gfx::NullDirect3D* direct3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
};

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

} // namespace testing_support
