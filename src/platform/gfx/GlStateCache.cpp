/*
 * Filters state-setting GL calls: a setter offers its value to a record, and the GL function runs
 * only when the record reports the value as new or unknown. Attachments and draw buffers are
 * recorded per framebuffer object, sampler values per unit and pointers per attribute location.
 * Setters that edit whatever is bound therefore bind it first, or count on the caller having done
 * so. The Forget methods turn the records naming an object back to unknown, so the next setter
 * reaches GL again. The records hold true only while the context they describe is current and
 * nothing else changes the same state.
 */
#include "platform/gfx/GlStateCache.h"

namespace platform::gfx {

// Must compare every field that SetSampler sends: a field left out here would make a change in it
// alone look like no change. The comparison is exact, so a NaN never equals itself and is sent
// again on each call.
bool GlStateCache::SamplerValues::operator==(const SamplerValues& o) const {
    return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS &&
           wrapT == o.wrapT && border == o.border && lodBias == o.lodBias && minLod == o.minLod;
}

// Suppose texture 7 is bound on units 0 and 3 and attached at level 0. If the records stayed and
// GL gave name 7 to a new texture, BindTexture(0, 7) would find a match and skip the bind. All
// units are searched, since one texture may be bound on several.
void GlStateCache::ForgetTexture(GLuint name) {
    for (Recorded<GLuint>& bound : textures_) {
        if (bound.Is(name)) {
            bound.Forget();
        }
    }
    for (FramebufferRecord& f : framebuffers_) {
        for (auto& attachment : f.color) {
            const auto* attached = attachment.Known();
            // Only the name is compared, so an attachment of any level of the texture is
            // forgotten.
            if (attached && attached->first == name) {
                attachment.Forget();
            }
        }
    }
}

void GlStateCache::ForgetBuffer(GLuint name) {
    if (arrayBuffer_.Is(name)) {
        arrayBuffer_.Forget();
    }
    if (elementBuffer_.Is(name)) {
        elementBuffer_.Forget();
    }
    // GL detaches a deleted buffer from the vertex array's attributes.
    for (Attribute& a : attributes_) {
        // The first element is the buffer name, as AttribPointer stores it. The enabled record
        // stays, because deleting a buffer does not change whether the location's array is
        // enabled.
        const auto* pointer = a.pointer.Known();
        if (pointer && (*pointer)[0] == name) {
            a.pointer.Forget();
        }
    }
}

void GlStateCache::ForgetRenderbuffer(GLuint name) {
    if (renderbuffer_.Is(name)) {
        renderbuffer_.Forget();
    }
    for (FramebufferRecord& f : framebuffers_) {
        // A renderbuffer is recorded in one of the two fields, but both are forgotten: the
        // attachment points overlap in GL, so neither record can be relied on without the other.
        if (f.depth.Is(name) || f.depthStencil.Is(name)) {
            f.depth.Forget();
            f.depthStencil.Forget();
        }
    }
}

// ---- Framebuffers ----

GlStateCache::FramebufferRecord& GlStateCache::RecordOf(GLuint fbo) {
    for (FramebufferRecord& f : framebuffers_) {
        if (f.fbo == fbo) {
            return f;
        }
    }
    for (FramebufferRecord& f : framebuffers_) {
        if (f.fbo == 0) {
            f.fbo = fbo;
            return f;
        }
    }
    // More framebuffer objects than the device has: the last slot serves the newcomer.
    framebuffers_.back() = FramebufferRecord();
    framebuffers_.back().fbo = fbo;
    return framebuffers_.back();
}

// Draw and read bindings are recorded apart and set through their own targets. Binding to
// GL_FRAMEBUFFER would change both at once, and neither record would follow.
void GlStateCache::BindDrawFramebuffer(GLuint fbo) {
    if (drawFramebuffer_.Set(fbo)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    }
}

void GlStateCache::BindReadFramebuffer(GLuint fbo) {
    if (readFramebuffer_.Set(fbo)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    }
}

void GlStateCache::AttachColor(GLenum target, GLuint fbo, uint32_t index, GLuint texture,
                               GLint level) {
    if (target == GL_READ_FRAMEBUFFER) {
        BindReadFramebuffer(fbo);
    } else {
        BindDrawFramebuffer(fbo);
    }
    // The bind above happens even when the attachment is unchanged, so callers can rely on the fbo
    // being bound to the target afterwards. The record is shared by both targets because
    // attachments belong to the object, not to the binding. The index must be below
    // kColorAttachments.
    if (RecordOf(fbo).color[index].Set({texture, level})) {
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, texture, level);
    }
}

void GlStateCache::AttachDepth(GLenum target, GLuint fbo, GLuint renderbuffer, bool stencil) {
    if (target == GL_READ_FRAMEBUFFER) {
        BindReadFramebuffer(fbo);
    } else {
        BindDrawFramebuffer(fbo);
    }
    FramebufferRecord& f = RecordOf(fbo);
    const GLuint depth = stencil ? 0 : renderbuffer;
    const GLuint depthStencil = stencil ? renderbuffer : 0;
    // The depth-stencil attachment point sets both others, so it goes last and is sent again
    // whenever the depth attachment was.
    if (f.depth.Set(depth)) {
        glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        f.depthStencil.Forget();
    }
    if (f.depthStencil.Set(depthStencil)) {
        glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthStencil);
        if (!stencil) {
            f.depth.Set(0);
        }
    }
}

// glDrawBuffers acts on the bound draw framebuffer, and nothing here binds it: the caller must
// have bound fbo for drawing, or the setting lands on another object while being recorded for this
// one. The count may be at most kColorAttachments, the length of the table; 2 selects attachments
// 0 and 1.
void GlStateCache::DrawBuffers(GLuint fbo, uint32_t count) {
    if (RecordOf(fbo).drawBuffers.Set(count)) {
        static const GLenum kBuffers[kColorAttachments] = {
            GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
        glDrawBuffers(static_cast<GLsizei>(count), kBuffers);
    }
}

// ---- Fixed pipeline state ----

void GlStateCache::Enable(GLenum capability, bool on) {
    // CapCount means the capability has no record. Such a capability skips the test below and goes
    // to GL on every call.
    uint32_t index = CapCount;
    switch (capability) {
    case GL_BLEND:
        index = CapBlend;
        break;
    case GL_CULL_FACE:
        index = CapCullFace;
        break;
    case GL_DEPTH_TEST:
        index = CapDepthTest;
        break;
    case GL_POLYGON_OFFSET_FILL:
        index = CapPolygonOffsetFill;
        break;
    case GL_SCISSOR_TEST:
        index = CapScissorTest;
        break;
    case GL_STENCIL_TEST:
        index = CapStencilTest;
        break;
    default:
        break;
    }
    if (index < CapCount && !capabilities_[index].Set(on)) {
        return;
    }
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void GlStateCache::ClipOrigin(GLenum origin) {
    if (clipOrigin_.Set(origin)) {
        glClipControl(origin, GL_ZERO_TO_ONE);
    }
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (viewport_.Set({x, y, width, height})) {
        glViewport(x, y, width, height);
    }
}

void GlStateCache::DepthRange(float zNear, float zFar) {
    if (depthRange_.Set({zNear, zFar})) {
        glDepthRange(zNear, zFar);
    }
}

void GlStateCache::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (scissor_.Set({x, y, width, height})) {
        glScissor(x, y, width, height);
    }
}

void GlStateCache::FrontFace(GLenum mode) {
    if (frontFace_.Set(mode)) {
        glFrontFace(mode);
    }
}

void GlStateCache::CullFace(GLenum mode) {
    if (cullFace_.Set(mode)) {
        glCullFace(mode);
    }
}

void GlStateCache::PolygonMode(GLenum mode) {
    // The mode applies to both faces, so one record is enough.
    if (polygonMode_.Set(mode)) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
}

void GlStateCache::DepthFunc(GLenum func) {
    if (depthFunc_.Set(func)) {
        glDepthFunc(func);
    }
}

void GlStateCache::DepthMask(bool write) {
    if (depthMask_.Set(write)) {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
}

void GlStateCache::PolygonOffset(float factor, float units) {
    if (polygonOffset_.Set({factor, units})) {
        glPolygonOffset(factor, units);
    }
}

void GlStateCache::StencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask) {
    // Any face but GL_BACK uses slot 0, so the two faces need separate calls; GL_FRONT_AND_BACK
    // would update only the front record. The cast lets the reference share an array with the
    // other values, and distinct references stay distinct: -1 is recorded as 4294967295.
    if (stencil_[face == GL_BACK ? 1 : 0].func.Set({func, static_cast<GLuint>(ref), mask})) {
        glStencilFuncSeparate(face, func, ref, mask);
    }
}

void GlStateCache::StencilOp(GLenum face, GLenum fail, GLenum zFail, GLenum pass) {
    if (stencil_[face == GL_BACK ? 1 : 0].op.Set({fail, zFail, pass})) {
        glStencilOpSeparate(face, fail, zFail, pass);
    }
}

void GlStateCache::StencilMask(GLuint mask) {
    // glStencilMask sets the mask of both faces, hence a single record outside the per-face ones.
    // The mask also limits what a stencil clear writes.
    if (stencilMask_.Set(mask)) {
        glStencilMask(mask);
    }
}

void GlStateCache::BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    if (blendFunc_.Set({srcRgb, dstRgb, srcAlpha, dstAlpha})) {
        glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
    }
}

void GlStateCache::BlendEquation(GLenum rgb, GLenum alpha) {
    if (blendEquation_.Set({rgb, alpha})) {
        glBlendEquationSeparate(rgb, alpha);
    }
}

void GlStateCache::BlendColor(const std::array<float, 4>& color) {
    if (blendColor_.Set(color)) {
        glBlendColor(color[0], color[1], color[2], color[3]);
    }
}

void GlStateCache::ColorMask(uint32_t index, uint32_t mask) {
    // A mask of 7 writes red, green and blue and leaves alpha alone. Each attachment has its own
    // record, so ColorMaskAll sends only those that differ.
    if (colorMask_[index].Set(mask)) {
        glColorMaski(index, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }
}

void GlStateCache::ColorMaskAll(uint32_t mask) {
    for (uint32_t i = 0; i < kColorAttachments; ++i) {
        ColorMask(i, mask);
    }
}

void GlStateCache::ClearColor(const std::array<float, 4>& color) {
    if (clearColor_.Set(color)) {
        glClearColor(color[0], color[1], color[2], color[3]);
    }
}

void GlStateCache::ClearDepth(float depth) {
    if (clearDepth_.Set(depth)) {
        glClearDepth(depth);
    }
}

void GlStateCache::ClearStencil(GLint stencil) {
    if (clearStencil_.Set(stencil)) {
        glClearStencil(stencil);
    }
}

// ---- Programs, textures, samplers ----

void GlStateCache::UseProgram(GLuint program) {
    if (program_.Set(program)) {
        glUseProgram(program);
    }
}

void GlStateCache::ActiveUnit(uint32_t unit) {
    // The unit is kept as a plain number with a separate flag because BindTextureForUpdate needs
    // to read it back.
    if (!activeUnitKnown_ || activeUnit_ != unit) {
        activeUnit_ = unit;
        activeUnitKnown_ = true;
        glActiveTexture(GL_TEXTURE0 + unit);
    }
}

void GlStateCache::BindTexture(uint32_t unit, GLuint texture) {
    // Tested with Is before anything is recorded, so that a matching binding leaves the active
    // unit untouched. Otherwise the unit must become active first, since glBindTexture acts on the
    // active one.
    if (!textures_[unit].Is(texture)) {
        ActiveUnit(unit);
        textures_[unit].Set(texture);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

// Replaces the texture of the active unit, and the record follows, so a later BindTexture for
// drawing restores what that unit needs. With no unit known yet, unit 0 is made active.
void GlStateCache::BindTextureForUpdate(GLuint texture) {
    if (!activeUnitKnown_) {
        ActiveUnit(0);
    }
    BindTexture(activeUnit_, texture);
}

void GlStateCache::BindSampler(uint32_t unit, GLuint sampler) {
    // glBindSampler takes the unit's index directly, so the active unit plays no part.
    if (samplerBindings_[unit].Set(sampler)) {
        glBindSampler(unit, sampler);
    }
}

void GlStateCache::SetSampler(uint32_t unit, GLuint sampler, const SamplerValues& v) {
    // Values are recorded by unit, not by sampler name, so a unit must be passed the same sampler
    // object each time. Another object would be compared with values it does not hold.
    Recorded<SamplerValues>& recorded = samplerValues_[unit];
    const SamplerValues* last = recorded.Known();
    if (last && *last == v) {
        return;
    }
    // Only the parameters that differ from the sampler's last values are sent.
    if (!last || last->minFilter != v.minFilter) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(v.minFilter));
    }
    if (!last || last->magFilter != v.magFilter) {
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(v.magFilter));
    }
    if (!last || last->wrapS != v.wrapS) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(v.wrapS));
    }
    if (!last || last->wrapT != v.wrapT) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(v.wrapT));
    }
    if (!last || last->border != v.border) {
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, v.border.data());
    }
    if (!last || last->lodBias != v.lodBias) {
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, v.lodBias);
    }
    if (!last || last->minLod != v.minLod) {
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, v.minLod);
    }
    // Recorded last because the pointer used in the comparisons above looks into this same record;
    // setting it earlier would make every field appear unchanged.
    recorded.Set(v);
}

// ---- Buffers and vertex attributes ----

void GlStateCache::BindArrayBuffer(GLuint buffer) {
    if (arrayBuffer_.Set(buffer)) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
}

void GlStateCache::BindElementBuffer(GLuint buffer) {
    if (elementBuffer_.Set(buffer)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    }
}

void GlStateCache::BindRenderbuffer(GLuint renderbuffer) {
    if (renderbuffer_.Set(renderbuffer)) {
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    }
}

void GlStateCache::AttribPointer(GLuint location, GLuint buffer, GLint size, GLenum type,
                                 GLboolean normalized, GLsizei stride, size_t offset) {
    Attribute& a = attributes_[location];
    // The buffer is part of the key because GL captures the array buffer binding when the pointer
    // is set: the same layout in another buffer needs a new call. For the same reason the buffer
    // is bound before glVertexAttribPointer. When nothing differs, the array buffer binding is
    // left as it was.
    if (a.pointer.Set({buffer, static_cast<size_t>(size), type, normalized,
                       static_cast<size_t>(stride), offset})) {
        BindArrayBuffer(buffer);
        glVertexAttribPointer(location, size, type, normalized, stride,
                              reinterpret_cast<const void*>(offset));
    }
    // Checked apart from the pointer, since AttribConstant may have disabled the location while
    // its pointer stayed valid.
    if (a.enabled.Set(true)) {
        glEnableVertexAttribArray(location);
    }
}

void GlStateCache::AttribConstant(GLuint location, const std::array<float, 4>& value) {
    Attribute& a = attributes_[location];
    // Also true when the enabled state is unknown, so the first call for a location both disables
    // it and sends the constant. The pointer record is kept, and switching back with the same
    // pointer only enables the array.
    if (a.enabled.Set(false)) {
        glDisableVertexAttribArray(location);
        // Drawing from the array may have left any value as the current one.
        a.constant.Forget();
    }
    if (a.constant.Set(value)) {
        glVertexAttrib4f(location, value[0], value[1], value[2], value[3]);
    }
}

} // namespace platform::gfx
