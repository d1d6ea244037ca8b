#pragma once

#include "platform/gfx/CoreObjects.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "support/BackBuffer.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The back buffer a test device is made with (windowed).
struct DeviceShape {
    uint32_t width = 64;
    uint32_t height = 64;
    bool depthStencil = true; // a D24S8 depth-stencil buffer
    platform::gfx::Format format = platform::gfx::FmtUnknown;
};

inline platform::gfx::PresentParameters TestPresentParameters(const DeviceShape& shape) {
    platform::gfx::PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = shape.width;
    pp.backBufferHeight = shape.height;
    pp.backBufferFormat = shape.format;
    if (shape.depthStencil) {
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = platform::gfx::FmtD24S8;
    }
    return pp;
}

// A null drawing device (320 x 240 with depth unless told otherwise) for tests of code that
// draws, made when the fixture is constructed so derived constructors may use it; by default a
// scene is begun. Released (and checked to have no references left) at the end of the test:
// derived fixtures release what holds the device first.
class NullDeviceFixture : public ::testing::Test {
protected:
    static constexpr DeviceShape kDefaultShape = {320, 240, true, platform::gfx::FmtUnknown};

    explicit NullDeviceFixture(const DeviceShape& shape = kDefaultShape, bool beginScene = true)
        : beginScene_(beginScene) {
        namespace gfx = platform::gfx;
        d3d_ = gfx::Direct3DCreate(gfx::Backend::Null);
        if (d3d_ == nullptr) {
            return;
        }
        gfx::PresentParameters pp = TestPresentParameters(shape);
        created_ = d3d_->CreateDevice(0, gfx::DevTypeHal, nullptr,
                                      gfx::CreateHardwareVertexProcessing, &pp, &device_);
        null_ = gfx::AsNullDevice(device_);
        if (device_ != nullptr && beginScene_) {
            device_->BeginScene();
        }
    }
    ~NullDeviceFixture() override {
        if (device_ != nullptr) {
            if (beginScene_) {
                device_->EndScene();
            }
            EXPECT_EQ(device_->Release(), 0u) << "objects of the device were not released";
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
    }

    uint32_t RenderState(platform::gfx::RenderStateType state) {
        uint32_t value = 0;
        device_->GetRenderState(state, &value);
        return value;
    }

    // The last floats a shader received for a uniform (empty when none were set).
    static std::vector<float> UniformFloats(platform::gfx::Shader* shader,
                                            const std::string& name) {
        auto* core = static_cast<platform::gfx::CoreShader*>(shader);
        for (const platform::gfx::CoreShader::Uniform& uniform : core->Uniforms()) {
            if (uniform.name == name) {
                return uniform.floats;
            }
        }
        return {};
    }

    // Draws one pre-transformed quad (inside the scene the fixture begins) and returns the
    // draw the device recorded.
    const platform::gfx::RecordedDraw& DrawQuad() {
        const float quad[4][6] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                  {9.5f, -0.5f, 0, 1, 1, 0},
                                  {-0.5f, 9.5f, 0, 1, 0, 1},
                                  {9.5f, 9.5f, 0, 1, 1, 1}};
        device_->SetFVF(platform::gfx::FvfXyzRhw | platform::gfx::FvfTex1);
        device_->DrawPrimitiveUP(platform::gfx::PtTriangleStrip, 2, quad, sizeof quad[0]);
        return null_->Draws().back();
    }

    platform::gfx::Direct3D* d3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
    platform::gfx::NullDevice* null_ = nullptr;
    platform::HResult created_ = platform::kFail; // what CreateDevice returned

private:
    bool beginScene_ = true;
};

// A device of the OpenGL back end on a hidden window (64 x 64 A8R8G8B8 with depth unless told
// otherwise), made in SetUp; the test is skipped where there is no display for OpenGL. TearDown
// keeps a screenshot of render target 0 (artifacts/<suite>/<test>.png) and then releases the
// device, checking that nothing still holds it: derived fixtures release their objects first and
// return early from SetUp when IsSkipped() or HasFatalFailure().
class GlDeviceFixture : public ::testing::Test {
public:
    // Pixels of the back buffer, for helpers outside the fixture.
    std::vector<uint32_t> ReadBack() { return Read(); }

protected:
    static constexpr DeviceShape kDefaultShape = {64, 64, true, platform::gfx::FmtA8R8G8B8};

    explicit GlDeviceFixture(const DeviceShape& shape = kDefaultShape) : shape_(shape) {}

    void SetUp() override {
        namespace gfx = platform::gfx;
        d3d_ = gfx::Direct3DCreate(gfx::Backend::OpenGl);
        if (d3d_ == nullptr) {
            GTEST_SKIP() << "no display for OpenGL";
        }
        gfx::PresentParameters pp = TestPresentParameters(shape_);
        ASSERT_EQ(d3d_->CreateDevice(0, gfx::DevTypeHal, nullptr,
                                     gfx::CreateHardwareVertexProcessing, &pp, &device_),
                  platform::kOk);
    }
    void TearDown() override {
        if (device_ != nullptr) {
            SaveScreenshot(device_);
            EXPECT_EQ(device_->Release(), 0u);
            device_ = nullptr;
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
            d3d_ = nullptr;
        }
    }

    // Pixels of a render target (the back buffer when null) as stored, row by row.
    std::vector<uint32_t> Read(platform::gfx::Surface* target = nullptr) {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> pixels = ReadRenderTarget(device_, target, width, height);
        EXPECT_FALSE(pixels.empty()) << "the render target could not be read";
        return pixels;
    }
    uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) const {
        return Pixel(pixels, x, y, shape_.width);
    }
    static uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y,
                          uint32_t width) {
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // Expects every pixel of a rectangle [x0, x1) x [y0, y1) to be the colour.
    void ExpectRect(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t y0, uint32_t x1,
                    uint32_t y1, uint32_t color) {
        ExpectRect(pixels, x0, y0, x1, y1, color, shape_.width);
    }
    static void ExpectRect(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t y0,
                           uint32_t x1, uint32_t y1, uint32_t color, uint32_t width) {
        int wrong = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t got = pixels[static_cast<size_t>(y) * width + x];
                if (got != color && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got
                                  << ", expected 0x" << color;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    const DeviceShape& Shape() const { return shape_; }

    platform::gfx::Direct3D* d3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;

private:
    DeviceShape shape_;
};

// A null device on a null Direct3D object whose adapter description a test may change first
// (caps, accepted texture formats), 64 x 64 without depth unless told otherwise. Released at the
// end of the test.
class TestDevice {
public:
    explicit TestDevice(
        const std::function<void(platform::gfx::AdapterDescription&)>& adjust = nullptr,
        const DeviceShape& shape = {64, 64, false, platform::gfx::FmtUnknown}) {
        direct3d_ = platform::gfx::CreateNullDirect3D();
        if (adjust) {
            adjust(direct3d_->Adapter(0));
        }
        platform::gfx::PresentParameters params = TestPresentParameters(shape);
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

} // namespace testing_support

// Older tests name the null fixture without its namespace.
using testing_support::NullDeviceFixture;
