#pragma once

#include "platform/base/Result.h"
#include "services/device/DeviceListener.h"
#include "services/textures/Texture.h"

#include <map>
#include <string>

// The scene's texture store: remembers every live scene or model texture by the file name it
// was asked for, through weak handles, so that a texture used by many models is made once and
// freed when its last user lets go. One instance, made on first use, destroyed at exit.
class TextureStore : public DeviceEventListener {
public:
    static TextureStore& Instance();

    // The stored handle (one more weak count), or an empty weak handle when the name is not
    // stored. Names are compared exactly. The handle may have expired.
    WeakHandle<Texture> Find(const std::string& name) const;
    // Stores a weak handle of the texture under the name, replacing the previous one; the
    // argument's strong reference is released on return.
    void Insert(const std::string& name, TextureHandle texture);
    // Forgets every name (the textures live on while their users hold them).
    void Clear();
    size_t Count() const { return textures_.size(); }

    // Device events (the scene graph registers the store). The textures live in the managed
    // pool, so only destruction matters: it forgets every name. All return 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override {
        return ReturnZero();
    }
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override {
        return ReturnZero();
    }
    platform::HResult OnLostDevice() override { return ReturnZero(); }

private:
    TextureStore() = default;

    std::map<std::string, WeakHandle<Texture>> textures_;
};
