#pragma once

#include "models/BoundingBox.h"
#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/device/EffectManager.h"
#include "services/math/Matrix4.h"
#include "services/textures/Texture.h"

#include <cstdint>

// The second pass of a quad light-map material: draws the fish's light maps alone with
// "Lightmap.fx"'s "DispatchFishLightmap" into the half-size DispatchTargets, light map 2 into
// target 0 and light maps 1 and 3 into target 1, scrolled by the shift. It draws with the depth
// test off (its targets are smaller than the depth buffer) and gives render target 0 back at
// End on every path.
class LightmapDispatchPass {
public:
    // Opens "Lightmap.fx" and draws its own shift phase.
    LightmapDispatchPass();
    ~LightmapDispatchPass();
    LightmapDispatchPass(const LightmapDispatchPass&) = delete;
    LightmapDispatchPass& operator=(const LightmapDispatchPass&) = delete;

    void SetDevice(platform::gfx::Device* device) { device_ = device; }
    // Half sizes = the back buffer's width and height shifted right by one; the clear rectangle
    // the whole half-size target.
    void OnResetDevice(const platform::gfx::SurfaceDesc* backBuffer);
    // Half sizes 0.
    void OnLostDevice();

    // flags |= bit; bit 1, 2 or 4 stores the texture as light map 1, 2 or 3 and makes the pass
    // active; any other bit changes nothing else.
    void SetLightMap(int bit, const TextureHolder& texture);

    // Dispatch target 0's texture when the flags hold bit 2 (light map 2), else null.
    platform::gfx::Texture* FirstOutput() const;
    // Dispatch target 1's texture when the flags hold bit 1 or 4, else null.
    platform::gfx::Texture* SecondOutput() const;

    // Not active: 0 passes, 0, and nothing bound. Otherwise "shiftY" = the shift, render target
    // 0 saved, the dispatch targets bound by the flags (bits 1 or 4: target 1 as render target
    // 0; exactly 2: target 0 as render target 0 and render target 1 unbound; else bit 2: target
    // 0 as render target 1), the pass's rectangle cleared to 0, the depth test off,
    // "g_iFishTechType" = the flags, the technique and the light maps of the set bits; then the
    // effect's Begin, 1 pass, and Begin's result. Without an effect: kFail, 0 passes, nothing
    // bound.
    platform::HResult Begin(uint32_t* passes, uint32_t flags);
    // kFail unless pass is 0; else the effect's BeginPass (0).
    platform::HResult BeginPass(uint32_t pass);
    platform::HResult EndPass();
    // The effect's End; render target 0 given back (and released), render target 1 unbound and
    // the depth test as it was, whatever the effect answered; the effect's result.
    platform::HResult End();
    // The clear rectangle = the box's screen bounds clamped to the half-size target. True;
    // false (nothing done) without a device.
    bool FitToScreenBounds(const BoundingBox& box, const Matrix4& world);

    int Flags() const { return flags_; }
    bool Active() const { return active_; }
    uint32_t HalfWidth() const { return halfWidth_; }
    uint32_t HalfHeight() const { return halfHeight_; }
    const platform::Rect& ClearRect() const { return rect_; }
    const TextureHolder& LightMap(int i) const { return lightMaps_[i]; }
    platform::fx::Effect* Effect() const { return effect_.GetEffect(); }

    float shiftRate = 0.0f;
    // The shift's phase; the owner gives it its own at every Begin.
    float phase = 0.0f;

private:
    void ReleaseSavedTarget();

    TextureHolder lightMaps_[3];
    platform::gfx::Surface* savedTarget_ = nullptr;
    platform::Rect rect_;
    EffectHandle effect_;
    bool active_ = false;
    platform::gfx::Device* device_ = nullptr;
    uint32_t halfWidth_ = 0;
    uint32_t halfHeight_ = 0;
    int flags_ = 0;
    bool depthSaved_ = false;
    uint32_t savedZEnable_ = 0;
};
