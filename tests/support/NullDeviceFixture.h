#pragma once

#include "platform/gfx/CoreObjects.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A null drawing device of 320 x 240 for tests of code that draws; released (and checked to
// have no references left) at the end of the test.
class NullDeviceFixture : public ::testing::Test {
protected:
    NullDeviceFixture() {
        d3d_ = platform::gfx::Direct3DCreate(platform::gfx::Backend::Null);
        platform::gfx::PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = 320;
        pp.backBufferHeight = 240;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = platform::gfx::FmtD24S8;
        d3d_->CreateDevice(0, platform::gfx::DevTypeHal, nullptr,
                           platform::gfx::CreateHardwareVertexProcessing, &pp, &device_);
        null_ = platform::gfx::AsNullDevice(device_);
        device_->BeginScene();
    }
    // Derived fixtures release what holds the device first (ReleaseObjects).
    ~NullDeviceFixture() override {
        if (device_ != nullptr) {
            device_->EndScene();
            EXPECT_EQ(device_->Release(), 0u) << "objects of the device were not released";
        }
        d3d_->Release();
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
};
