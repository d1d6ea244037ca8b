#pragma once

// The installation's effects for a rendering test: the program folder current, the shader
// folder set, effects loaded into one pool for the device, every effect error a test failure.
// Open after the device is made; Close (also from the destructor) before it is released.

#include "platform/files/Files.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Device.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/EffectManager.h"
#include "services/device/ShaderSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

class InstalledEffects {
public:
    InstalledEffects() = default;
    InstalledEffects(const InstalledEffects&) = delete;
    InstalledEffects& operator=(const InstalledEffects&) = delete;
    ~InstalledEffects() {
        Close();
        pool_->Release();
    }

    // False (with a test failure) when PELAGON_PROGRAM_FOLDER is not set.
    bool Open(platform::gfx::Device* device) {
        const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
        EXPECT_NE(folder, nullptr);
        if (folder == nullptr) {
            return false;
        }
        startFolder_ = platform::files::CurrentDirectory();
        platform::files::SetCurrentDirectory(platform::files::ToWindowsPath(folder));
        ShaderSettings::Instance().folder = ".\\Shader\\";
        SetEffectErrorBox(RecordBox);
        EffectCache::Instance().SetPool(pool_);
        EffectManager::Instance().OnCreateDevice(device);
        open_ = true;
        return true;
    }
    // Destroys the device's effects and puts the settings and the current folder back.
    void Close() {
        if (!open_) {
            return;
        }
        EffectManager::Instance().OnDestroyDevice();
        EffectCache::Instance().OnDestroyDevice();
        SetEffectErrorBox(nullptr);
        ShaderSettings::Instance().folder.clear();
        ShaderSettings::Instance().effectLevel = 2;
        ShaderSettings::Instance().skinningLevel = 2;
        platform::files::SetCurrentDirectory(startFolder_);
        open_ = false;
    }

private:
    static void RecordBox(const std::string& text, const std::string& caption) {
        ADD_FAILURE() << caption << ": " << text;
    }

    platform::fx::EffectPool* pool_ = platform::fx::CreateEffectPool();
    std::string startFolder_;
    bool open_ = false;
};

} // namespace testing_support
