#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/BubblePool.h"
#include "services/device/DeviceListener.h"
#include "services/textures/Texture.h"

#include <cstdint>

class Camera;

// A vertex of a bubble quad: position, diffuse colour, one texture coordinate; 24 bytes.
struct BubbleVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(BubbleVertex) == 24, "a bubble vertex is 24 bytes");

// Flexible vertex format of BubbleVertex (XYZ | DIFFUSE | TEX1).
constexpr uint32_t kBubbleVertexFvf = 0x142;

// Every bubble of the scene, advanced once a frame and drawn after the entities as quads that
// face the camera, back to front. One instance, made on first use and destroyed at exit; the
// scene graph registers it with the device listener registry. The quads are written into one
// dynamic vertex buffer used as a ring of three batches of 128 quads, drawn through one index
// buffer of 128 quads.
class BubbleSystem : public DeviceEventListener {
public:
    static constexpr uint32_t kRingSize = 1536;
    static constexpr uint32_t kBatchSize = 512;
    static constexpr uint32_t kBatchQuads = kBatchSize / 4;

    static BubbleSystem& Instance();

    BubbleSystem(const BubbleSystem&) = delete;
    BubbleSystem& operator=(const BubbleSystem&) = delete;

    void AddEmitter(const SharedHandle<BubbleEmitter>& emitter);
    // One frame of the pool: its emitters, then its bubbles.
    void Update();
    // Draws the live bubbles as seen by the camera (fog off, alpha blended, the texture alone),
    // at most 128 quads a draw; afterwards texture stage 0 modulates again. 0, or the error of
    // a failed lock or draw. Nothing happens without live bubbles or without buffers.
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);

    // The four corners of the bubble's quad facing the camera, scaled by its age: 0.8 .. 0.9 of
    // its size in the first half of its life, then shrinking from full size to nothing.
    static void BuildBubbleQuad(BubbleVertex* out, const Bubble& bubble, const Camera& camera);
    // The quad's scale at an age: 0.2 life + 0.8 below half life, else 2 (1 - life).
    static float ScaleAt(float life);

    // Loads "SB.dds" of "Media\\bubble.rsp" (empty when missing); 0.
    platform::HResult OnCreateDevice(platform::gfx::Device* device) override;
    platform::HResult OnDestroyDevice() override;
    // Makes the ring of vertices and the quads' indices; the error of a failed creation (then
    // neither buffer is kept).
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer) override;
    // Lets go of both buffers; 0.
    platform::HResult OnLostDevice() override;

    BubblePool& Pool() { return pool_; }
    const TextureHolder& BubbleTexture() const { return texture_; }
    platform::gfx::VertexBuffer* Vertices() const { return vertexBuffer_; }
    platform::gfx::IndexBuffer* Indices() const { return indexBuffer_; }

private:
    BubbleSystem() = default;
    ~BubbleSystem() override;

    void ReleaseBuffers();
    platform::HResult DrawBatch(platform::gfx::Device* device, uint32_t base, uint32_t quads);

    BubblePool pool_;
    TextureHolder texture_;
    platform::gfx::VertexBuffer* vertexBuffer_ = nullptr;
    platform::gfx::IndexBuffer* indexBuffer_ = nullptr;
};
