#pragma once

#include "platform/base/Result.h"
#include "platform/fx/Effect.h"
#include "services/device/DeviceListener.h"

#include <map>
#include <string>

// Loaded effects by compiled file name, with the shared effect pool. One instance, made on
// first use. The cache holds one reference of every effect; the pool is not referenced.
class EffectCache : public DeviceEventListener {
public:
    static EffectCache& Instance();

    EffectCache() = default;
    EffectCache(const EffectCache&) = delete;
    EffectCache& operator=(const EffectCache&) = delete;
    ~EffectCache() override;

    // The effect with one more reference (the caller's), or null.
    platform::fx::Effect* Find(const std::string& compiledName);
    // Takes a reference to effect and releases the one it replaces.
    void Insert(const std::string& compiledName, platform::fx::Effect* effect);

    // Releases every effect and forgets its name; the pool stays.
    void Clear();

    void SetPool(platform::fx::EffectPool* pool) { pool_ = pool; }
    platform::fx::EffectPool* GetPool() const { return pool_; }
    size_t Count() const { return effects_.size(); }

    // Device events. Creation does nothing; destruction forgets the pool and releases every
    // effect; reset and loss reach every effect in name order and return the last result
    // (0 when the cache is empty).
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    platform::HResult OnLostDevice() override;

private:
    std::map<std::string, platform::fx::Effect*> effects_;
    platform::fx::EffectPool* pool_ = nullptr;
};
