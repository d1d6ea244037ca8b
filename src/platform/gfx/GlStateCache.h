#pragma once

#include "platform/gfx/Types.h"

#include <epoxy/gl.h>

#include <array>
#include <utility>

// A record of what the OpenGL context of one device holds, so that the device sends a value
// only when it differs from what GL already has: Mesa validates its state again after every
// call that sets it, whether or not the value changed. Every GL call of the device that sets
// state recorded here goes through the record. A record starts empty (every first call goes
// to GL) and forgets a name when the device deletes the GL object: GL may hand the name out
// again for another object, and deleting an object unbinds it in ways the record does not
// follow.
namespace platform::gfx {

// A value GL holds as far as the record knows: unknown until first set.
template <typename T> class Recorded {
public:
    // Records the value; true when GL must be told (it differs or was not known).
    bool Set(const T& v) {
        if (known_ && value_ == v) {
            return false;
        }
        value_ = v;
        known_ = true;
        return true;
    }
    bool Is(const T& v) const { return known_ && value_ == v; }
    // The value, null while it is not known.
    const T* Known() const { return known_ ? &value_ : nullptr; }
    void Forget() { known_ = false; }

private:
    T value_{};
    bool known_ = false;
};

class GlStateCache {
public:
    static constexpr uint32_t kUnits = 16;      // Texture units (the device's samplers).
    static constexpr uint32_t kAttributes = 16; // Vertex attribute locations.
    static constexpr uint32_t kColorAttachments = 4;

    void ForgetTexture(GLuint name);
    void ForgetBuffer(GLuint name);
    void ForgetRenderbuffer(GLuint name);

    // ---- Framebuffers ----
    void BindDrawFramebuffer(GLuint fbo);
    void BindReadFramebuffer(GLuint fbo);
    // Attachments of one of the device's framebuffer objects, bound to the target first
    // (GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER).
    void AttachColor(GLenum target, GLuint fbo, uint32_t index, GLuint texture, GLint level);
    // The depth renderbuffer (0 for none), at the depth-stencil attachment when it has stencil.
    void AttachDepth(GLenum target, GLuint fbo, GLuint renderbuffer, bool stencil);
    // glDrawBuffers of the first count colour attachments of a bound framebuffer object.
    void DrawBuffers(GLuint fbo, uint32_t count);

    // ---- Fixed pipeline state ----
    void Enable(GLenum capability, bool on);
    void ClipOrigin(GLenum origin); // With depth 0..1 always.
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float zNear, float zFar);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void FrontFace(GLenum mode);
    void CullFace(GLenum mode);
    void PolygonMode(GLenum mode);
    void DepthFunc(GLenum func);
    void DepthMask(bool write);
    void PolygonOffset(float factor, float units);
    // face is GL_FRONT or GL_BACK.
    void StencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
    void StencilOp(GLenum face, GLenum fail, GLenum zFail, GLenum pass);
    void StencilMask(GLuint mask);
    void BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void BlendEquation(GLenum rgb, GLenum alpha);
    void BlendColor(const std::array<float, 4>& color);
    // Bits 0..3: red, green, blue, alpha written to colour attachment index.
    void ColorMask(uint32_t index, uint32_t mask);
    void ColorMaskAll(uint32_t mask);
    void ClearColor(const std::array<float, 4>& color);
    void ClearDepth(float depth);
    void ClearStencil(GLint stencil);

    // ---- Programs, textures, samplers ----
    void UseProgram(GLuint program);
    // Binds a GL_TEXTURE_2D on the unit (made the active unit when the binding changes).
    void BindTexture(uint32_t unit, GLuint texture);
    // Binds a GL_TEXTURE_2D on whichever unit is active (for uploads and copies).
    void BindTextureForUpdate(GLuint texture);
    void BindSampler(uint32_t unit, GLuint sampler);

    // What a sampler object holds; the device keeps one sampler object per unit.
    struct SamplerValues {
        GLenum minFilter = 0;
        GLenum magFilter = 0;
        GLenum wrapS = 0;
        GLenum wrapT = 0;
        std::array<float, 4> border{};
        float lodBias = 0.0f;
        float minLod = 0.0f;
        bool operator==(const SamplerValues& o) const;
    };
    void SetSampler(uint32_t unit, GLuint sampler, const SamplerValues& values);

    // ---- Buffers and vertex attributes (of the device's one vertex array) ----
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void BindRenderbuffer(GLuint renderbuffer);
    // glVertexAttribPointer of the location from the buffer (bound first), enabled.
    void AttribPointer(GLuint location, GLuint buffer, GLint size, GLenum type,
                       GLboolean normalized, GLsizei stride, size_t offset);
    // The location disabled, reading the constant value instead.
    void AttribConstant(GLuint location, const std::array<float, 4>& value);

private:
    struct FramebufferRecord {
        GLuint fbo = 0; // 0: the slot is free.
        std::array<Recorded<std::pair<GLuint, GLint>>, kColorAttachments> color{};
        Recorded<GLuint> depth;
        Recorded<GLuint> depthStencil;
        Recorded<uint32_t> drawBuffers;
    };
    struct Attribute {
        Recorded<std::array<size_t, 6>> pointer; // Buffer, size, type, normalised, stride, offset.
        Recorded<bool> enabled;
        Recorded<std::array<float, 4>> constant;
    };
    struct StencilSide {
        Recorded<std::array<GLuint, 3>> func; // Function, reference, mask.
        Recorded<std::array<GLenum, 3>> op;   // Fail, depth fail, pass.
    };
    // The recorded capabilities, by index.
    enum Capability : uint32_t {
        CapBlend,
        CapCullFace,
        CapDepthTest,
        CapPolygonOffsetFill,
        CapScissorTest,
        CapStencilTest,
        CapCount
    };

    FramebufferRecord& RecordOf(GLuint fbo);
    void ActiveUnit(uint32_t unit);

    Recorded<GLuint> drawFramebuffer_;
    Recorded<GLuint> readFramebuffer_;
    std::array<FramebufferRecord, 4> framebuffers_{};
    std::array<Recorded<bool>, CapCount> capabilities_{};
    Recorded<GLenum> clipOrigin_;
    Recorded<std::array<GLint, 4>> viewport_;
    Recorded<std::array<float, 2>> depthRange_;
    Recorded<std::array<GLint, 4>> scissor_;
    Recorded<GLenum> frontFace_;
    Recorded<GLenum> cullFace_;
    Recorded<GLenum> polygonMode_;
    Recorded<GLenum> depthFunc_;
    Recorded<bool> depthMask_;
    Recorded<std::array<float, 2>> polygonOffset_;
    std::array<StencilSide, 2> stencil_{}; // Front, back.
    Recorded<GLuint> stencilMask_;
    Recorded<std::array<GLenum, 4>> blendFunc_;
    Recorded<std::array<GLenum, 2>> blendEquation_;
    Recorded<std::array<float, 4>> blendColor_;
    std::array<Recorded<uint32_t>, kColorAttachments> colorMask_{};
    Recorded<std::array<float, 4>> clearColor_;
    Recorded<float> clearDepth_;
    Recorded<GLint> clearStencil_;

    Recorded<GLuint> program_;
    uint32_t activeUnit_ = 0;
    bool activeUnitKnown_ = false;
    std::array<Recorded<GLuint>, kUnits> textures_{};
    std::array<Recorded<GLuint>, kUnits> samplerBindings_{};
    std::array<Recorded<SamplerValues>, kUnits> samplerValues_{};

    Recorded<GLuint> arrayBuffer_;
    Recorded<GLuint> elementBuffer_;
    Recorded<GLuint> renderbuffer_;
    std::array<Attribute, kAttributes> attributes_{};
};

} // namespace platform::gfx
