#include "services/textures/TextureStore.h"

#include <utility>

TextureStore& TextureStore::Instance() {
    // The store's weak handles outlive nothing: the allocator is made before the store, so it
    // is destroyed after it.
    CountBlock::PrepareAllocator();
    static TextureStore store;
    return store;
}

WeakHandle<Texture> TextureStore::Find(const std::string& name) const {
    const auto found = textures_.find(name);
    return found == textures_.end() ? WeakHandle<Texture>() : found->second;
}

void TextureStore::Insert(const std::string& name, TextureHandle texture) {
    textures_[name] = WeakHandle<Texture>(texture);
}

void TextureStore::Clear() {
    textures_.clear();
}

platform::HResult TextureStore::OnDestroyDevice() {
    Clear();
    return platform::kOk;
}
