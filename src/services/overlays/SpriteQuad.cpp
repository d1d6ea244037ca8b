/*
 * Keeps the four corners of one screen rectangle in CPU memory and copies them to a vertex buffer
 * on request. The setters edit vertices_ and, when given a device, upload at once; otherwise Draw
 * keeps showing the last uploaded state until UploadVertices runs. The buffer is created by the
 * first upload that manages to, and before that Draw does nothing.
 */
#include "services/overlays/SpriteQuad.h"

#include <algorithm>
#include <cstring>

SpriteQuad::SpriteQuad() {
    vertices_[1].u = 1.0f;
    vertices_[2].u = 1.0f;
    vertices_[2].v = 1.0f;
    vertices_[3].v = 1.0f;
}

SpriteQuad::~SpriteQuad() {
    ReleaseBuffer();
}

void SpriteQuad::CopyFrom(const SpriteQuad& other) {
    rect_ = other.rect_;
    std::memcpy(vertices_, other.vertices_, sizeof(vertices_));
}

void SpriteQuad::SetRect(int32_t x, int32_t y, int32_t width, int32_t height,
                         platform::gfx::Device* upload) {
    // Position 10 with width 128 gives corners at 9.5 and 137.5, while rect_ keeps the whole
    // pixels 10 and 138.
    const float left = static_cast<float>(x) - 0.5f;
    const float top = static_cast<float>(y) - 0.5f;
    const float right = static_cast<float>(x + width) - 0.5f;
    const float bottom = static_cast<float>(y + height) - 0.5f;
    vertices_[0].x = left;
    vertices_[0].y = top;
    vertices_[1].x = right;
    vertices_[1].y = top;
    vertices_[2].x = right;
    vertices_[2].y = bottom;
    vertices_[3].x = left;
    vertices_[3].y = bottom;
    rect_ = platform::Rect{x, y, x + width, y + height};
    if (upload != nullptr) {
        UploadVertices(upload);
    }
}

void SpriteQuad::SetTexCoords(float leftU, float topV, float rightU, float bottomV,
                              platform::gfx::Device* upload) {
    vertices_[0].v = topV;
    vertices_[1].v = topV;
    vertices_[2].v = bottomV;
    vertices_[3].v = bottomV;
    // The device is passed on only here, so one upload carries both the v and the u values.
    SetHorizontalTexCoords(leftU, rightU, upload);
}

void SpriteQuad::SetHorizontalTexCoords(float leftU, float rightU, platform::gfx::Device* upload) {
    vertices_[0].u = leftU;
    vertices_[3].u = leftU;
    vertices_[1].u = rightU;
    vertices_[2].u = rightU;
    if (upload != nullptr) {
        UploadVertices(upload);
    }
}

void SpriteQuad::SetDepth(float z, platform::gfx::Device* upload) {
    for (ScreenVertex& vertex : vertices_) {
        vertex.z = z;
        // For z from 0 to 1 the divisor runs from 10 to 1000, so rhw goes from 0.1 to 0.001. All
        // corners share it, which keeps the texture mapping free of perspective.
        vertex.rhw = 1.0f / (z * 990.0f + 10.0f);
    }
    if (upload != nullptr) {
        UploadVertices(upload);
    }
}

void SpriteQuad::SetColor(uint32_t color, platform::gfx::Device* upload) {
    for (ScreenVertex& vertex : vertices_) {
        vertex.color = color;
    }
    if (upload != nullptr) {
        UploadVertices(upload);
    }
}

void SpriteQuad::SetAlpha(float alpha, platform::gfx::Device* upload) {
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    // Corner 0 can stand for all four, since SetColor gives every corner the same colour.
    SetColor((vertices_[0].color & 0x00FFFFFFu) | (a << 24), upload);
}

void SpriteQuad::Offset(int32_t dx, int32_t dy) {
    for (ScreenVertex& vertex : vertices_) {
        vertex.x += static_cast<float>(dx);
        vertex.y += static_cast<float>(dy);
    }
    rect_ = platform::Rect{rect_.left + dx, rect_.top + dy, rect_.right + dx, rect_.bottom + dy};
}

void SpriteQuad::UploadVertices(platform::gfx::Device* device) {
    // The device matters only while there is no buffer. A failed creation leaves buffer_ null, so
    // the next upload tries again.
    if (buffer_ == nullptr) {
        if (device == nullptr || platform::Failed(device->CreateVertexBuffer(
                                     sizeof(vertices_), platform::gfx::UsageWriteOnly,
                                     kScreenVertexFvf, platform::gfx::PoolManaged, &buffer_))) {
            buffer_ = nullptr;
            return;
        }
    }
    void* data = nullptr;
    if (platform::Succeeded(buffer_->Lock(0, sizeof(vertices_), &data, 0)) && data != nullptr) {
        std::memcpy(data, vertices_, sizeof(vertices_));
        buffer_->Unlock();
    }
}

void SpriteQuad::Draw(platform::gfx::Device* device) const {
    if (device == nullptr || buffer_ == nullptr) {
        return;
    }
    device->SetFVF(kScreenVertexFvf);
    device->SetStreamSource(0, buffer_, 0, sizeof(ScreenVertex));
    // The fan forms triangles 0-1-2 and 0-2-3, which share the diagonal from left-top to
    // right-bottom.
    device->DrawPrimitive(platform::gfx::PtTriangleFan, 0, 2);
}

void SpriteQuad::ReleaseBuffer() {
    if (buffer_ != nullptr) {
        buffer_->Release();
        // Null again, so a second release does nothing and a later upload creates a new buffer.
        buffer_ = nullptr;
    }
}
