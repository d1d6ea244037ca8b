/*
 * Draws the light maps given to it into the two half-size DispatchTargets, so that another draw
 * can read them through FirstOutput and SecondOutput. SetLightMap gathers the maps and their flag
 * bits, and those bits decide which targets Begin binds and which outputs exist. OnResetDevice
 * must have set the half sizes before Begin clears with them. Each Begin that got as far as
 * binding targets needs its End, since the saved render target and depth state are held in the
 * object between the two.
 */
#include "scene/LightmapDispatchPass.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/LightParams.h"
#include "scene/LightmapTargets.h"
#include "scene/Material.h"
#include "scene/ScreenRect.h"

namespace gfx = platform::gfx;

LightmapDispatchPass::LightmapDispatchPass() : effect_("Lightmap.fx") {
    phase = DrawLightPhase();
}

LightmapDispatchPass::~LightmapDispatchPass() {
    ReleaseSavedTarget();
}

// Begin, End and the destructor all come here. Clearing the pointer makes a repeated call do
// nothing instead of releasing the same reference twice.
void LightmapDispatchPass::ReleaseSavedTarget() {
    if (savedTarget_ != nullptr) {
        savedTarget_->Release();
        savedTarget_ = nullptr;
    }
}

void LightmapDispatchPass::OnResetDevice(const gfx::SurfaceDesc* backBuffer) {
    // The shift rounds down: 1366 x 768 gives 683 x 384, and an odd width of 1365 gives 682.
    // DispatchTargets sizes its targets the same way, so the rectangle covers them exactly.
    halfWidth_ = backBuffer != nullptr ? backBuffer->width >> 1 : 0;
    halfHeight_ = backBuffer != nullptr ? backBuffer->height >> 1 : 0;
    rect_ =
        platform::Rect{0, 0, static_cast<int32_t>(halfWidth_), static_cast<int32_t>(halfHeight_)};
}

void LightmapDispatchPass::OnLostDevice() {
    halfWidth_ = 0;
    halfHeight_ = 0;
}

void LightmapDispatchPass::SetLightMap(int bit, const TextureHolder& texture) {
    // The flag is set before the bit is looked up, so a value that matches no single map still
    // enters the flags but neither stores a texture nor activates the pass.
    flags_ |= bit;
    for (int i = 0; i < 3; ++i) {
        if (bit == kLightMapBits[i]) {
            lightMaps_[i] = texture;
            active_ = true;
            return;
        }
    }
}

gfx::Texture* LightmapDispatchPass::FirstOutput() const {
    return (flags_ & 2) != 0 ? DispatchTargets::Instance().TargetTexture(0) : nullptr;
}

gfx::Texture* LightmapDispatchPass::SecondOutput() const {
    return (flags_ & (1 | 4)) != 0 ? DispatchTargets::Instance().TargetTexture(1) : nullptr;
}

platform::HResult LightmapDispatchPass::Begin(uint32_t* passes, uint32_t flags) {
    if (passes != nullptr) {
        *passes = 0;
    }
    // Success with 0 passes lets a caller that loops over the passes draw nothing without treating
    // it as an error.
    if (!active_) {
        return platform::kOk;
    }
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr || device_ == nullptr) {
        return platform::kFail;
    }
    const DispatchTargets& targets = DispatchTargets::Instance();
    const auto surface = [&](int i) {
        const RenderTarget* target = targets.Target(i);
        return target != nullptr ? target->GetSurface() : nullptr;
    };
    // Render target 0 cannot be unbound: without its dispatch target the pass draws nothing
    // rather than drawing its light into the screen.
    gfx::Surface* first = (flags_ & (1 | 4)) != 0 ? surface(1) : surface(0);
    if (first == nullptr) {
        return platform::kFail;
    }
    const float shift = LightParams::ShiftAt(LightClockTime(), shiftRate, phase);
    effect->SetValue("shiftY", &shift, sizeof(shift));

    // GetRenderTarget overwrites the pointer with a new reference, so one still held from a Begin
    // without an End has to go first.
    ReleaseSavedTarget();
    device_->GetRenderTarget(0, &savedTarget_);
    device_->SetRenderTarget(0, first);
    // Light map 2 alone goes to colour 0 (other bits than 1, 2 and 4 draw nothing).
    if ((flags_ & (1 | 4)) == 0) {
        // With flags 2 target 0 is colour 0 and colour 1 is unbound. With flags 7 target 1 is
        // colour 0 and target 0 is colour 1. With flags 5 target 1 is colour 0 and colour 1 stays
        // as it was.
        device_->SetRenderTarget(1, nullptr);
    } else if ((flags_ & 2) != 0) {
        device_->SetRenderTarget(1, surface(0));
    }
    // The clear acts on the targets bound at this moment, so it has to follow the binding. Pixels
    // outside the rectangle keep their contents.
    device_->Clear(1, &rect_, gfx::ClearTarget, 0, 1.0f, 0);
    // A second Begin before End would read back the 0 set below and lose the caller's value, so
    // only the first one saves.
    if (!depthSaved_) {
        device_->GetRenderState(gfx::RsZEnable, &savedZEnable_);
        depthSaved_ = true;
    }
    device_->SetRenderState(gfx::RsZEnable, 0);

    effect->SetValue("g_iFishTechType", &flags_, sizeof(flags_));
    effect->SetTechnique("DispatchFishLightmap");
    static const char* const kNames[3] = {"lightMap1", "lightMap2", "lightMap3"};
    for (int i = 0; i < 3; ++i) {
        if ((flags_ & kLightMapBits[i]) != 0) {
            effect->SetTexture(kNames[i], lightMaps_[i].GetResource());
        }
    }
    const platform::HResult begun = effect->Begin(passes, flags);
    // Replaces the count the effect wrote, because BeginPass accepts pass 0 only.
    if (passes != nullptr) {
        *passes = 1;
    }
    return begun;
}

platform::HResult LightmapDispatchPass::BeginPass(uint32_t pass) {
    return pass == 0 ? BeginEffectPass(effect_.GetEffect(), 0) : platform::kFail;
}

platform::HResult LightmapDispatchPass::EndPass() {
    return EndEffectPass(effect_.GetEffect());
}

platform::HResult LightmapDispatchPass::End() {
    const platform::HResult ended = EndEffect(effect_.GetEffect());
    if (device_ != nullptr) {
        if (savedTarget_ != nullptr) {
            device_->SetRenderTarget(0, savedTarget_);
        }
        device_->SetRenderTarget(1, nullptr);
        if (depthSaved_) {
            device_->SetRenderState(gfx::RsZEnable, savedZEnable_);
        }
    }
    depthSaved_ = false;
    ReleaseSavedTarget();
    return ended;
}

bool LightmapDispatchPass::FitToScreenBounds(const BoundingBox& box, const Matrix4& world) {
    if (device_ == nullptr) {
        return false;
    }
    // The next Begin clears just this rectangle. OnResetDevice puts it back to the whole target.
    ClampRectToTarget(ProjectBoxToScreen(device_, box, world), rect_, halfWidth_, halfHeight_);
    return true;
}
