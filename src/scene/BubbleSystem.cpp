/*
 * Turns the pool's live bubbles into camera-facing quads and draws them in batches through a
 * dynamic vertex ring. Update advances the pool; Render sorts it, writes quads into a locked part
 * of the ring, and unlocks and draws each time 128 quads are full. The buffers are made in
 * OnResetDevice and released in OnLostDevice, and Render does nothing without them, while the
 * texture is loaded in OnCreateDevice and let go in OnDestroyDevice.
 */
#include "scene/BubbleSystem.h"

#include "platform/gfx/Constants.h"
#include "scene/Camera.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/math/Matrix4.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureLoader.h"

using platform::HResult;
using namespace platform::gfx;

BubbleSystem& BubbleSystem::Instance() {
    static BubbleSystem system;
    return system;
}

BubbleSystem::~BubbleSystem() {
    // Withdrawing first keeps the registry from calling a listener that is being destroyed.
    DeviceListenerRegistry::Withdraw(this);
    ReleaseBuffers();
}

void BubbleSystem::AddEmitter(const SharedHandle<BubbleEmitter>& emitter) {
    pool_.AddEmitter(emitter);
}

void BubbleSystem::Update() {
    pool_.Update();
}

float BubbleSystem::ScaleAt(float life) {
    // Life 0 gives 0.8, 0.25 gives 0.85, 0.5 jumps to 1.0 and 0.75 gives 0.5; life 1 gives 0, so a
    // bubble has shrunk to nothing when it dies.
    return life < 0.5f ? 0.2f * life + 0.8f : 2.0f * (1.0f - life);
}

void BubbleSystem::BuildBubbleQuad(BubbleVertex* out, const Bubble& bubble, const Camera& camera) {
    const float extent = ScaleAt(bubble.life) * bubble.size;
    const Vector3 up = camera.Up() * extent;
    const Vector3 right = camera.Right() * extent;
    // Corners run top left, top right, bottom right, bottom left, matching us and vs and the index
    // pattern. extent is half a side, so the quad is twice that wide.
    const Vector3 corners[4] = {bubble.position + up - right, bubble.position + up + right,
                                bubble.position - up + right, bubble.position - up - right};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {bubble.row, bubble.row, bubble.row + 0.25f, bubble.row + 0.25f};
    for (int i = 0; i < 4; ++i) {
        out[i] = BubbleVertex{corners[i].x, corners[i].y, corners[i].z, 0xFFFFFFFFu, us[i], vs[i]};
    }
}

HResult BubbleSystem::OnCreateDevice(Device* device) {
    texture_ = TextureHolder();
    ResourcePack pack;
    if (pack.Open("Media\\bubble.rsp", ByteStream::kDiskFile)) {
        PackTexture loader(&pack);
        texture_ = loader.Load("SB.dds", device);
    }
    return platform::kOk;
}

HResult BubbleSystem::OnDestroyDevice() {
    texture_ = TextureHolder();
    return platform::kOk;
}

void BubbleSystem::ReleaseBuffers() {
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    if (indexBuffer_ != nullptr) {
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
}

HResult BubbleSystem::OnResetDevice(Device* device, const SurfaceDesc*) {
    // A second reset without a loss between would otherwise leak the old buffers.
    ReleaseBuffers();
    HResult result =
        device->CreateVertexBuffer(kRingSize * sizeof(BubbleVertex), UsageDynamic | UsageWriteOnly,
                                   kBubbleVertexFvf, PoolDefault, &vertexBuffer_);
    if (platform::Failed(result)) {
        vertexBuffer_ = nullptr;
        return result;
    }
    result = device->CreateIndexBuffer(kBatchQuads * 6 * sizeof(uint16_t), UsageWriteOnly,
                                       FmtIndex16, PoolDefault, &indexBuffer_);
    if (platform::Failed(result)) {
        indexBuffer_ = nullptr;
        ReleaseBuffers();
        return result;
    }
    void* data = nullptr;
    result = indexBuffer_->Lock(0, 0, &data, LockDiscard);
    if (platform::Failed(result)) {
        ReleaseBuffers();
        return result;
    }
    auto* indices = static_cast<uint16_t*>(data);
    for (uint32_t q = 0; q < kBatchQuads; ++q) {
        // Quad 1 gives 4, 5, 6 and 4, 6, 7; the largest index, 511, fits in 16 bits.
        const auto b = static_cast<uint16_t>(4 * q);
        const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                  b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::copy(quad, quad + 6, indices + 6 * q);
    }
    indexBuffer_->Unlock();
    return platform::kOk;
}

HResult BubbleSystem::OnLostDevice() {
    // Resources in the default pool must be released before the device can be reset.
    ReleaseBuffers();
    return platform::kOk;
}

// base is added to each index, so one set of indices serves the whole ring: with base 512, index 0
// reads vertex 512.
HResult BubbleSystem::DrawBatch(Device* device, uint32_t base, uint32_t quads) {
    device->SetStreamSource(0, vertexBuffer_, 0, sizeof(BubbleVertex));
    device->SetIndices(indexBuffer_);
    return device->DrawIndexedPrimitive(PtTriangleList, static_cast<int32_t>(base), 0, 4 * quads, 0,
                                        2 * quads);
}

HResult BubbleSystem::Render(Device* device, const Camera& camera) {
    BubblePool::Bubbles& live = pool_.Live();
    if (live.empty() || vertexBuffer_ == nullptr || indexBuffer_ == nullptr) {
        return platform::kOk;
    }
    device->SetRenderState(RsFogEnable, 0);
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device->SetTextureStageState(0, TssColorOp, TopSelectArg1);
    device->SetTextureStageState(0, TssAlphaOp, TopSelectArg1);
    device->SetTransform(TsWorld, IdentityMatrix()->data());
    // The stage modulates again on every way out, for the draws that follow.
    struct StageReset {
        Device* device;
        ~StageReset() {
            device->SetTextureStageState(0, TssColorOp, TopModulate);
            device->SetTextureStageState(0, TssAlphaOp, TopModulate);
        }
    } stageReset{device};

    // Alpha blending depends on draw order, so the farther quads must be drawn first.
    pool_.SortBackToFront(camera.Forward());
    device->SetTexture(0, texture_.GetResource());
    device->SetIndices(indexBuffer_);
    device->SetFVF(kBubbleVertexFvf);

    uint32_t base = 0;
    void* data = nullptr;
    HResult result = vertexBuffer_->Lock(0, kBatchSize * sizeof(BubbleVertex), &data, LockDiscard);
    if (platform::Failed(result)) {
        return result;
    }
    auto* vertices = static_cast<BubbleVertex*>(data);
    uint32_t inBatch = 0;
    for (const Bubble& bubble : live) {
        BuildBubbleQuad(vertices + 4 * inBatch, bubble, camera);
        if (++inBatch < kBatchQuads) {
            continue;
        }
        // The range must be unlocked before the device draws from it.
        vertexBuffer_->Unlock();
        result = DrawBatch(device, base, kBatchQuads);
        if (platform::Failed(result)) {
            return result;
        }
        base += kBatchSize;
        // base runs 0, 512, 1024 and then back to 0.
        if (base >= kRingSize) {
            base = 0;
        }
        inBatch = 0;
        // LockNoOverwrite promises that vertices of earlier draws, which the device may still be
        // reading, stay untouched; on the wrap to 0 LockDiscard asks for fresh memory instead.
        result = vertexBuffer_->Lock(base * sizeof(BubbleVertex), kBatchSize * sizeof(BubbleVertex),
                                     &data, base == 0 ? LockDiscard : LockNoOverwrite);
        if (platform::Failed(result)) {
            return result;
        }
        vertices = static_cast<BubbleVertex*>(data);
    }
    // A lock is still open here, even when the last batch came out full: 128 bubbles make one draw
    // and an empty lock, 300 make draws of 128, 128 and 44.
    vertexBuffer_->Unlock();
    if (inBatch > 0) {
        return DrawBatch(device, base, inBatch);
    }
    return platform::kOk;
}
