#pragma once

#include "services/textures/Texture.h"

#include <string>

namespace platform::gfx {
class Device;
}
class ResourcePack;

// Loads scene and model textures by file name. Every loader first asks the TextureStore, so a
// name loaded once (from disk or from any package) is served to every later request while a
// strong handle to it lives. The base class loads from disk.
class TextureLoader {
public:
    TextureLoader() = default;
    virtual ~TextureLoader() = default;

    // The texture of that name, or an empty holder when nothing could be loaded (no message).
    // From disk: the model folder + name when that file can be opened for reading, else the
    // name itself (relative to the current folder), Windows-form.
    virtual TextureHolder Load(const char* name, platform::gfx::Device* device);

    // The folder of the model file being loaded (ending in "\\"), set by the scene graph before
    // a model is loaded the first time; empty at start-up.
    static void SetModelFolder(const std::string& folder);
    static const std::string& ModelFolder();

protected:
    // A texture made from device texture (one reference taken over), stored under name.
    static TextureHolder Keep(const char* name, platform::gfx::Texture* texture);
    // The stored texture of that name while it lives, else an empty holder.
    static TextureHolder FromStore(const char* name);
};

// Loads textures from the entries of a resource package it does not own.
class PackTexture : public TextureLoader {
public:
    explicit PackTexture(ResourcePack* pack) : pack_(pack) {}

    // The entry of that name made into a texture; empty when the entry is missing or not an
    // image the device can take.
    TextureHolder Load(const char* name, platform::gfx::Device* device) override;

    ResourcePack* Pack() const { return pack_; }

private:
    ResourcePack* pack_ = nullptr;
};
