/*
 * Loads textures from disk or from a resource package and shares them by name. Both Load methods
 * follow one path: FromStore looks for a living texture, a miss creates a device texture, and Keep
 * wraps and stores it. The store holds weak handles, so the returned holder is what keeps a
 * texture alive. The model folder is one static text common to all loaders.
 */
#include "services/textures/TextureLoader.h"

#include "platform/files/Files.h"
#include "platform/xfile/TextureFile.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureStore.h"

namespace {

std::string& ModelFolderText() {
    static std::string folder;
    return folder;
}

} // namespace

void TextureLoader::SetModelFolder(const std::string& folder) {
    ModelFolderText() = folder;
}

const std::string& TextureLoader::ModelFolder() {
    return ModelFolderText();
}

TextureHolder TextureLoader::FromStore(const char* name) {
    return TextureHolder(TextureStore::Instance().Find(name).Lock());
}

TextureHolder TextureLoader::Keep(const char* name, platform::gfx::Texture* texture) {
    // This strong handle keeps the texture alive until the returned holder takes its share.
    const TextureHandle handle(new Texture(texture));
    TextureStore::Instance().Insert(name, handle);
    return TextureHolder(handle);
}

TextureHolder TextureLoader::Load(const char* name, platform::gfx::Device* device) {
    if (name == nullptr) {
        return TextureHolder();
    }
    TextureHolder stored = FromStore(name);
    if (stored) {
        return stored;
    }
    std::string path = name;
    const std::string& folder = ModelFolder();
    if (!folder.empty() && platform::files::CanOpenForReading(folder + name)) {
        path = folder + name;
    }
    platform::gfx::Texture* texture = nullptr;
    if (platform::Failed(platform::xfile::CreateTextureFromFile(device, path.c_str(), &texture))) {
        return TextureHolder();
    }
    // The key is the name as asked for, not the resolved path, so a later request finds it even
    // after the model folder has changed.
    return Keep(name, texture);
}

TextureHolder PackTexture::Load(const char* name, platform::gfx::Device* device) {
    if (name == nullptr) {
        return TextureHolder();
    }
    TextureHolder stored = FromStore(name);
    if (stored || pack_ == nullptr) {
        return stored;
    }
    const PackBlock* block = pack_->ReadEntry(name);
    if (block == nullptr) {
        return TextureHolder();
    }
    platform::gfx::Texture* texture = nullptr;
    if (platform::Failed(platform::xfile::CreateTextureFromFileInMemory(
            device, block->data, static_cast<size_t>(block->size), &texture))) {
        return TextureHolder();
    }
    return Keep(name, texture);
}
