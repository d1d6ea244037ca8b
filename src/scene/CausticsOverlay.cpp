/*
 * Draws one full-screen quad per Render call through an effect, textured with the current picture
 * of a looping animation. Device reset fills the frame array from a package and device loss
 * empties it; Render uses whatever the array then holds. Two positions advance from the same
 * smoothed delta: the member frame position picks the texture, while the file-wide shift goes to
 * the shader and moves on with every instance that renders.
 */
#include "scene/CausticsOverlay.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "services/core/FrameClock.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/ShaderSettings.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureLoader.h"

#include <cmath>
#include <cstdio>

using platform::HResult;
using namespace platform::gfx;

namespace {

// The shift of the texture lookup is shared by every overlay of the program.
float g_causticsShift = 0.0f;

} // namespace

// Clip space is 2 units wide and high, so (1, 1, 0) gives left -1, right 0, top 1 and bottom 0:
// the upper left quarter of the screen.
std::array<ClipSpaceVertex, 4> BuildClipSpaceQuad(float width, float height, float offset) {
    const float left = offset - 1.0f;
    const float right = offset + width - 1.0f;
    const float top = offset + 1.0f;
    const float bottom = offset + 1.0f - height;
    return {{{left, top, 0.0f, 1.0f, 0.0f, 0.0f},
             {right, top, 0.0f, 1.0f, 1.0f, 0.0f},
             {left, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
             {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f}}};
}

CausticsOverlay::CausticsOverlay() : effect_("WaterFog.fx") {
    DeviceListenerRegistry::Instance().Register(this);
}

CausticsOverlay::~CausticsOverlay() {
    // The registry was handed this object's address, so the entry has to go before the object
    // does.
    DeviceListenerRegistry::Withdraw(this);
}

float CausticsOverlay::Shift() {
    return g_causticsShift;
}

void CausticsOverlay::SetShift(float shift) {
    g_causticsShift = shift;
}

HResult CausticsOverlay::OnCreateDevice(Device*) {
    return ReturnZero();
}

HResult CausticsOverlay::OnDestroyDevice() {
    return ReturnZero();
}

HResult CausticsOverlay::OnResetDevice(Device* device, const SurfaceDesc*) {
    // The old frames go first, so a package that fails to open leaves empty frames and not those
    // of the previous device state.
    for (TextureHolder& frame : frames_) {
        frame = TextureHolder();
    }
    ResourcePack pack;
    if (!pack.Open("media\\fog.rsp", ByteStream::kDiskFile)) {
        return platform::kOk;
    }
    PackTexture loader(&pack);
    for (int i = 0; i < kFrameCount; ++i) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "Waterfog%02d.tga", i);
        frames_[i] = loader.Load(name, device);
    }
    return platform::kOk;
}

HResult CausticsOverlay::OnLostDevice() {
    for (TextureHolder& frame : frames_) {
        frame = TextureHolder();
    }
    return platform::kOk;
}

HResult CausticsOverlay::Render(Device* device) {
    if (ShaderSettings::Instance().effectLevel == 0) {
        return platform::kOk;
    }
    const float dt = static_cast<float>(FrameClock::Instance().SmoothedDelta());
    frame_ += dt * speed_;
    // Subtracting keeps the fraction and so the pace: 31.9 plus a step of 0.24 becomes 32.14, then
    // 0.14.
    if (frame_ >= static_cast<float>(kFrameCount)) {
        frame_ -= static_cast<float>(kFrameCount);
    }
    const int f = static_cast<int>(std::trunc(frame_));
    platform::gfx::Texture* texture = frames_[f].GetResource();
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect != nullptr) {
        effect->SetTexture("causticsTexture", texture);
    }
    device->SetTexture(0, texture);

    g_causticsShift += dt * 0.2f;
    if (g_causticsShift >= 100.0f) {
        g_causticsShift -= 100.0f;
    }
    // Without an effect the animation and the shift have still moved on and stage 0 is still set;
    // just the drawing is left out.
    if (effect == nullptr) {
        return platform::kOk;
    }
    effect->SetValue("l_fShiftY", &g_causticsShift, sizeof g_causticsShift);

    if (platform::Failed(effect->SetTechnique("RenderDiffuse"))) {
        return platform::kOk;
    }
    uint32_t passes = 0;
    if (platform::Failed(effect->Begin(&passes, 0))) {
        return platform::kOk;
    }
    // Pass 0 alone is drawn, even if the technique has more. EndPass belongs to a successful
    // BeginPass, while End must follow every successful Begin, so it stands outside this block.
    if (passes > 0 && platform::Succeeded(effect->BeginPass(0))) {
        device->SetFVF(kClipSpaceVertexFvf);
        const std::array<ClipSpaceVertex, 4> quad = BuildClipSpaceQuad(2.0f, 2.0f, 0.0f);
        device->DrawPrimitiveUP(PtTriangleStrip, 2, quad.data(), sizeof(ClipSpaceVertex));
        effect->EndPass();
    }
    effect->End();
    return platform::kOk;
}
