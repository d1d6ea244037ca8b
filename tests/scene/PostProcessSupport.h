#pragma once

#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/files/Files.h"
#include "platform/gfx/Device.h"
#include "scene/ScreenQuad.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

// The device's life as the scene graph passes it to the listeners of device memory (the effect
// manager, the render-target pool), run from the installation's program folder at effect level
// 2. Stop loses and destroys the device for them and empties the effect cache, so the test can
// check that nothing holds the device.
class ListenedDevice {
public:
    void Start(platform::gfx::Device* device, uint32_t width, uint32_t height) {
        startFolder_ = platform::files::CurrentDirectory();
        const char* program = std::getenv("PELAGON_PROGRAM_FOLDER");
        ASSERT_NE(program, nullptr);
        platform::files::SetCurrentDirectory(platform::files::ToWindowsPath(program));
        ShaderSettings::Instance().folder = ".\\Shader\\";
        ShaderSettings::Instance().effectLevel = 2;
        backBuffer_.width = width;
        backBuffer_.height = height;
        backBuffer_.format = platform::gfx::FmtA8R8G8B8;
        DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
        registry.OnCreateDevice(device);
        registry.OnResetDevice(device, &backBuffer_);
        started_ = true;
    }
    void Stop() {
        if (!started_) {
            return;
        }
        started_ = false;
        DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
        registry.OnLostDevice();
        registry.OnDestroyDevice();
        EffectCache::Instance().Clear();
        platform::files::SetCurrentDirectory(startFolder_);
    }
    ~ListenedDevice() { Stop(); }

    const platform::gfx::SurfaceDesc& BackBuffer() const { return backBuffer_; }

private:
    bool started_ = false;
    std::string startFolder_;
    platform::gfx::SurfaceDesc backBuffer_;
};

// Compiles an effect source (level 2) into <folder>/<stem>.fxo and returns the name a
// PostProcess opens it by: "<folder>\<stem>.fx" in the system's form.
inline std::string WriteTestEffect(const testing_support::TempFolder& folder,
                                   const std::string& stem, const std::string& text) {
    EffectSource source;
    SourceError error;
    EXPECT_TRUE(ParseEffectSource(text, source, error)) << error.line << ": " << error.message;
    EXPECT_TRUE(folder.Write(stem + ".fxo", WriteFxo(EffectForLevel(source, 2))));
    return folder.File(stem + ".fx");
}

// The four corners of a quad drawn from user memory.
inline std::vector<ScreenQuadVertex> QuadCorners(const std::vector<uint8_t>& bytes) {
    std::vector<ScreenQuadVertex> corners(bytes.size() / sizeof(ScreenQuadVertex));
    if (!corners.empty()) {
        std::memcpy(corners.data(), bytes.data(), corners.size() * sizeof(ScreenQuadVertex));
    }
    return corners;
}

} // namespace scenetest
