/*
 * Keeps loaded effects alive between requests by holding one counted reference to each under its
 * compiled name. A lookup adds a reference for the caller, so users and cache release
 * independently. Device destruction empties the map, and the destructor takes the same path.
 */
#include "services/device/EffectCache.h"

EffectCache& EffectCache::Instance() {
    static EffectCache cache;
    return cache;
}

EffectCache::~EffectCache() {
    OnDestroyDevice();
}

platform::fx::Effect* EffectCache::Find(const std::string& compiledName) {
    auto found = effects_.find(compiledName);
    if (found == effects_.end()) {
        return nullptr;
    }
    found->second->AddRef();
    return found->second;
}

void EffectCache::Insert(const std::string& compiledName, platform::fx::Effect* effect) {
    // Referenced before the old entry is released, so inserting the effect already stored cannot
    // drop its count to zero: 1 becomes 2, then 1 again.
    if (effect != nullptr) {
        effect->AddRef();
    }
    platform::fx::Effect*& slot = effects_[compiledName];
    if (slot != nullptr) {
        slot->Release();
    }
    slot = effect;
    // The lookup above made an entry even for null; erasing it keeps null out of the map, whose
    // loops dereference entries unchecked.
    if (effect == nullptr) {
        effects_.erase(compiledName);
    }
}

platform::HResult EffectCache::OnCreateDevice(platform::gfx::Device*) {
    return platform::kOk;
}

void EffectCache::Clear() {
    for (auto& entry : effects_) {
        entry.second->Release();
    }
    effects_.clear();
}

platform::HResult EffectCache::OnDestroyDevice() {
    pool_ = nullptr;
    Clear();
    return platform::kOk;
}

platform::HResult EffectCache::OnResetDevice(platform::gfx::Device*,
                                             const platform::gfx::SurfaceDesc*) {
    platform::HResult result = platform::kOk;
    for (auto& entry : effects_) {
        result = entry.second->OnResetDevice();
    }
    return result;
}

platform::HResult EffectCache::OnLostDevice() {
    platform::HResult result = platform::kOk;
    for (auto& entry : effects_) {
        result = entry.second->OnLostDevice();
    }
    return result;
}
