#pragma once

#include "models/BoundingBox.h"
#include "models/MaterialRecord.h"
#include "platform/base/Result.h"
#include "services/device/DeviceListener.h"
#include "services/math/Matrix4.h"

#include <cstdint>

namespace platform::xfile {
class Mesh;
}
namespace platform::fx {
class Effect;
}
class TextureLoader;
class Material;
class BasicMaterial;

// Tells the material classes apart: each material's Accept calls the operation of its class
// with itself and answers that operation's result. Every operation of the base answers 0.
class MaterialVisitor {
public:
    virtual ~MaterialVisitor() = default;
    virtual int VisitBasic(BasicMaterial& material) { return 0; }
    virtual int VisitMultiTexture4(Material& material) { return 0; }
    virtual int VisitQuadLightmap(Material& material) { return 0; }
    virtual int VisitLightmap(Material& material) { return 0; }
};

// How a mesh node draws its mesh with a shader technique. The node forwards the device events
// (materials are never registered with the listener registry), lets the material prepare its
// mesh once, fits it to the mesh's screen rectangle when it asks for one, and draws every subset
// between Begin / BeginPass and EndPass / End.
class Material : public DeviceEventListener {
public:
    ~Material() override = default;

    // A new material of the same kind owned by the caller, or null when the class cannot be
    // cloned (the clone then shares this one).
    virtual Material* Clone() const = 0;
    // Loads the textures the record's texture file name leads to.
    virtual platform::HResult LoadTextures(platform::gfx::Device* device,
                                           const MaterialRecord& record, TextureLoader& loader) = 0;
    // Prepares the mesh for this material; may replace it (the reference it held is then
    // released and the new mesh's reference is the caller's).
    virtual platform::HResult PrepareMesh(platform::xfile::Mesh*& mesh) = 0;
    virtual platform::HResult Begin(uint32_t* passes, uint32_t flags) = 0;
    virtual platform::HResult End() = 0;
    virtual platform::HResult BeginPass(uint32_t pass) = 0;
    virtual platform::HResult EndPass() = 0;
    virtual bool NeedsScreenBounds() const { return false; }
    // Fits the material to the screen rectangle of box under world; false when nothing was done.
    virtual bool FitToScreenBounds(const BoundingBox& box, const Matrix4& world) { return false; }
    virtual int Accept(MaterialVisitor& visitor) = 0;
};

// Gives a mesh a tangent frame: when its declaration lacks BINORMAL or TANGENT, appends the
// missing FLOAT3 elements (BINORMAL first) after the last element, clones the mesh as a managed
// mesh to that declaration on the mesh's device, computes the tangents from texture stage 0
// (wrapping) and puts the clone in place of the mesh, whose reference is released. A mesh that
// has both, or whose clone fails, is left as it was. Always 0.
platform::HResult AddTangentFrame(platform::xfile::Mesh*& mesh);

// The bodies shared by materials that draw through one effect: its End, BeginPass (pass) and
// EndPass; kFail without an effect.
platform::HResult EndEffect(platform::fx::Effect* effect);
platform::HResult BeginEffectPass(platform::fx::Effect* effect, uint32_t pass);
platform::HResult EndEffectPass(platform::fx::Effect* effect);
