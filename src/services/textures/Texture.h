#pragma once

#include "services/core/Handles.h"

namespace platform::gfx {
class Texture;
}

// A scene or model texture: owns one reference to a device texture and releases it when
// destroyed. Shared through SharedHandle / HandleHolder; HandleHolder::GetResource gives the
// device texture.
class Texture {
public:
    // Takes over one reference of the texture (which may be null).
    explicit Texture(platform::gfx::Texture* texture) : texture_(texture) {}
    virtual ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    platform::gfx::Texture* GetResource() const { return texture_; }

private:
    platform::gfx::Texture* texture_ = nullptr;
};

using TextureHandle = SharedHandle<Texture>;
using TextureHolder = HandleHolder<Texture>;
