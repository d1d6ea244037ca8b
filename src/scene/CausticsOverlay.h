#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "services/device/DeviceListener.h"
#include "services/device/EffectManager.h"
#include "services/textures/Texture.h"

#include <array>

// A vertex of a quad given in clip space: x, y, z, w and one texture coordinate; 24 bytes.
struct ClipSpaceVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(ClipSpaceVertex) == 24, "a clip-space vertex is 24 bytes");

// Flexible vertex format of ClipSpaceVertex (XYZW | TEX1).
constexpr uint32_t kClipSpaceVertexFvf = 0x4102;

// The four corners of a width x height rectangle whose upper left corner lies offset to the right
// of and below (-1, 1), in triangle-strip order: upper left (0, 0), upper right (1, 0), lower
// left (0, 1), lower right (1, 1); z 0, w 1. (2, 2, 0) covers the whole screen.
std::array<ClipSpaceVertex, 4> BuildClipSpaceQuad(float width, float height, float offset);

// The full-screen pass of animated water fog and caustics over the finished picture, drawn with
// "WaterFog.fx". It owns the 32 frames of the caustics animation, loaded at every device reset
// from "media\\fog.rsp" and let go at every loss, and registers itself with the device listener
// registry for its lifetime. At effect level 0 it draws nothing and stands still.
class CausticsOverlay : public DeviceEventListener {
public:
    static constexpr int kFrameCount = 32;

    CausticsOverlay();
    CausticsOverlay(const CausticsOverlay&) = delete;
    CausticsOverlay& operator=(const CausticsOverlay&) = delete;
    ~CausticsOverlay() override;

    // Advances the animation by the frame clock's smoothed delta and lays the pass over the
    // screen; 0 (a missing effect or technique draws nothing).
    platform::HResult Render(platform::gfx::Device* device);

    // Nothing to do; 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    // Loads frame i from "Waterfog<ii>.tga" of "media\\fog.rsp"; a frame or a package that
    // cannot be read leaves the frame empty. 0.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    // Empties every frame; 0.
    platform::HResult OnLostDevice() override;

    // Position in the animation, 0 <= frame < 32.
    float Frame() const { return frame_; }
    const TextureHolder& FrameTexture(int i) const { return frames_[i]; }

    // The vertical shift of the pass's texture lookup, one for the whole program: it grows by
    // 0.2 a second of drawing and wraps from 100 to 0.
    static float Shift();
    static void SetShift(float shift);

private:
    std::array<TextureHolder, kFrameCount> frames_;
    float frame_ = 0.0f;
    float speed_ = 15.0f;
    EffectHandle effect_;
};
