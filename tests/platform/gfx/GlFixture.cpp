/*
 * Brings up an OpenGL device for a test, reads surfaces back into plain pixel vectors and compares
 * them with expected colours. SetUp creates the Direct3D object and then the device, and TearDown
 * releases them in the opposite order. A test draws, calls Read and hands the vector to ExpectRect
 * or ColorDistance, which no longer touch the device.
 */
#include "GlFixture.h"

#include <cstdlib>
#include <cstring>

using namespace platform;
using namespace platform::gfx;

void GlDeviceTest::SetUp() {
    d3d_ = Direct3DCreate(Backend::OpenGl);
    if (!d3d_) {
        // GoogleTest still runs TearDown after a skip or a failed assertion here, which is why
        // both pointers are checked for null there.
        GTEST_SKIP() << "no display for OpenGL";
    }
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    pp.backBufferFormat = FmtA8R8G8B8;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = FmtD24S8;
    ASSERT_EQ(
        d3d_->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp, &device_),
        kOk);
}

void GlDeviceTest::TearDown() {
    if (device_) {
        // The count must reach zero, so a test that leaves a reference on the device fails here.
        EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) {
        d3d_->Release();
    }
}

std::vector<uint32_t> GlDeviceTest::Read(Surface* target) {
    bool own = target == nullptr;
    if (own) {
        // GetRenderTarget adds a reference, given back below; a surface passed in stays the
        // caller's.
        device_->GetRenderTarget(0, &target);
    }
    SurfaceDesc desc;
    target->GetDesc(&desc);
    Surface* copy = nullptr;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                   PoolSystemMem, &copy),
              kOk);
    EXPECT_EQ(device_->GetRenderTargetData(target, copy), kOk);
    LockedRect locked;
    copy->LockRect(&locked, nullptr, LockReadOnly);
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are stepped by the pitch, which may exceed width * 4, while the result is packed
        // without gaps.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + y * locked.pitch;
        for (uint32_t x = 0; x < desc.width; ++x) {
            if (desc.format == FmtR32F) {
                float f = 0.0f;
                std::memcpy(&f, row + x * 4, 4);
                std::memcpy(&pixels[y * desc.width + x], &f, 4);
            } else {
                std::memcpy(&pixels[y * desc.width + x], row + x * 4, 4);
            }
        }
    }
    copy->UnlockRect();
    copy->Release();
    if (own) {
        target->Release();
    }
    return pixels;
}

void GlDeviceTest::ExpectRect(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t y0,
                              uint32_t x1, uint32_t y1, uint32_t color, uint32_t width) {
    int wrong = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            uint32_t got = pixels[y * width + x];
            // At most five pixels are reported one by one; a 16 x 16 square that is wholly wrong
            // still ends in a count of 256.
            if (got != color && wrong++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got
                              << ", expected 0x" << color;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The largest difference among the four byte channels: 0xBF808080 and 0xC0808080 are 1 apart.
int ColorDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}
