#pragma once

#include "platform/base/Clock.h"
#include "platform/files/Files.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "scene/World.h"
#include "services/core/FrameClock.h"
#include "services/device/ShaderSettings.h"
#include "services/storage/ProgramFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace scenetest {

// A world on a device of the chosen back end, in the installation's program folder, with the
// frame clock on a manual time source: every frame steps time by a fixed 1/50 s, so the pacing
// of the scene graph never waits. Made in the test body (SetUp), released in TearDown, which
// checks that the world released every object of the device.
class WorldFixture : public ::testing::Test {
protected:
    static constexpr double kFrameSeconds = 0.02;

    explicit WorldFixture(platform::gfx::Backend backend = platform::gfx::Backend::Null,
                          uint32_t width = 320, uint32_t height = 240)
        : backend_(backend), width_(width), height_(height), scope_(clock_) {}

    void SetUp() override {
        FrameClock::Instance().ReinitialiseForTest();
        startFolder_ = platform::files::CurrentDirectory();
        const char* program = std::getenv("PELAGON_PROGRAM_FOLDER");
        ASSERT_NE(program, nullptr);
        const std::string folder = platform::files::ToWindowsPath(program);
        platform::files::SetCurrentDirectory(folder);
        g_programFolder.Set((folder + "\\").c_str());
        ShaderSettings::Instance().effectLevel = 2;
        ShaderSettings::Instance().skinningLevel = 2;

        d3d_ = platform::gfx::Direct3DCreate(backend_);
        ASSERT_NE(d3d_, nullptr) << "no display";
        platform::gfx::PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = width_;
        pp.backBufferHeight = height_;
        pp.backBufferFormat = platform::gfx::FmtA8R8G8B8;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = platform::gfx::FmtD24S8;
        pp.presentationInterval = platform::gfx::PresentIntervalImmediate;
        ASSERT_EQ(d3d_->CreateDevice(0, platform::gfx::DevTypeHal, nullptr,
                                     platform::gfx::CreateHardwareVertexProcessing, &pp, &device_),
                  platform::kOk);
        null_ = platform::gfx::AsNullDevice(device_);
        backBuffer_.width = width_;
        backBuffer_.height = height_;
        backBuffer_.format = platform::gfx::FmtA8R8G8B8;

        world_ = std::make_unique<World>();
        ASSERT_EQ(world_->CreateDeviceObjects(device_, backBuffer_, 2), platform::kOk);
        ASSERT_EQ(world_->ResetDeviceObjects(device_, backBuffer_), platform::kOk);
    }

    void TearDown() override {
        if (world_) {
            world_->LoseDeviceObjects();
            world_->DestroyDeviceObjects();
            world_.reset();
        }
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u) << "objects of the device were not released";
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        FrameClock::Instance().Reset(30.0);
        g_programFolder.Set("");
        ShaderSettings::Instance().effectLevel = 2;
        ShaderSettings::Instance().skinningLevel = 2;
        platform::files::SetCurrentDirectory(startFolder_);
    }

    // One frame: time moves on by a frame, then the world's update (and, with draw, its render
    // inside a scene).
    void Frame(bool draw = true) {
        clock_.Advance(kFrameSeconds);
        world_->UpdateFrame(static_cast<float>(kFrameSeconds));
        if (draw) {
            device_->BeginScene();
            world_->RenderFrame(device_);
            device_->EndScene();
        }
    }

    // A message as the application passes it on.
    void Send(uint32_t message, platform::WParam wParam, platform::LParam lParam = 0) {
        world_->HandleMessage(platform::kNoWindow, message, wParam, lParam);
    }

    World& world() { return *world_; }

    platform::gfx::Backend backend_;
    uint32_t width_;
    uint32_t height_;
    platform::ManualTimeSource clock_;
    platform::ScopedTimeSource scope_;
    std::string startFolder_;
    platform::gfx::Direct3D* d3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
    platform::gfx::NullDevice* null_ = nullptr;
    platform::gfx::SurfaceDesc backBuffer_;
    std::unique_ptr<World> world_;
};

} // namespace scenetest
