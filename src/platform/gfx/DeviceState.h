#pragma once

#include "platform/gfx/CoreObjects.h"

#include <array>
#include <bitset>
#include <map>

// Everything a state block can capture, and which parts of it a block covers.
namespace platform::gfx {

using Matrix16 = std::array<float, 16>;

Matrix16 IdentityMatrix();

struct LightSlot {
    Light light;
    bool enabled = false;
};

struct StreamBinding {
    BindPtr<CoreVertexBuffer> buffer;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// Transform slots: view, projection, eight texture matrices and 256 world matrices.
constexpr uint32_t kTransformSlots = 2 + 8 + kWorldMatrixCount;
// Slot of a transform state, or -1 when the state names none.
int TransformSlot(uint32_t state);

struct DeviceState {
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<Matrix16, kTransformSlots> transforms{};
    Material material;
    std::map<uint32_t, LightSlot> lights;
    std::array<std::array<uint32_t, kTextureStageStateCount>, kTextureStageCount> stages{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kSamplerCount> samplers{};
    std::array<BindPtr<CoreTexture>, kSamplerCount> textures;
    std::array<StreamBinding, 16> streams;
    BindPtr<CoreIndexBuffer> indices;
    BindPtr<CoreVertexDeclaration> declaration;
    uint32_t fvf = 0;
    BindPtr<CoreShader> vertexShader;
    BindPtr<CoreShader> pixelShader;
    Viewport viewport;
    Rect scissor;

    // The state of a fresh or reset device; depth on when an automatic depth buffer exists.
    void SetDefaults(bool depthEnabled, uint32_t width, uint32_t height);
};

// Which states a block covers.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::bitset<kTransformSlots> transforms;
    bool material = false;
    std::map<uint32_t, bool> lights; // Index -> light data covered (enable is always covered).
    std::bitset<kTextureStageCount * kTextureStageStateCount> stages;
    std::bitset<kSamplerCount * kSamplerStateCount> samplers;
    std::bitset<kSamplerCount> textures;
    std::bitset<16> streams;
    bool indices = false;
    bool declaration = false; // Declaration and vertex format together.
    bool vertexShader = false;
    bool pixelShader = false;
    bool viewport = false;
    bool scissor = false;

    void SetAll(const DeviceState& state);
    void SetPixelStates();
    void SetVertexStates(const DeviceState& state);
};

// Copies the covered parts of one state into another.
void CopyMasked(const DeviceState& from, DeviceState& to, const StateMask& mask);

// Parts of the device state that a back end sends apart. The device stamps a part whenever a
// setter changes it (stamps only grow and none is 0), so a back end that keeps the stamp it
// last sent knows whether to send the part again.
enum class StatePart : uint32_t {
    Raster,   // Culling, fill mode, depth, depth bias, stencil, scissor test, colour writes.
    Blend,    // Alpha blending.
    Viewport, // Viewport and scissor rectangle.
    Targets,  // Render targets and the depth-stencil surface.
    // What chooses the program: the shaders, the vertex declaration, the texture stages, which
    // stages have a texture, which lights are on and their types, and the render states of
    // the fixed-function key (lighting, material sources, fog modes, alpha test, blending).
    Program,
    VertexInput,   // Vertex declaration, streams and indices.
    Textures,      // Any stage's texture or sampler states (each stage has a stamp of its own).
    World,         // World and texture matrices.
    View,          // The view matrix.
    Projection,    // The projection matrix.
    Material,      // The material.
    Lights,        // Light data and which lights are on.
    FixedUniforms, // Ambient, fog colour and distances, alpha reference, texture factor.
    Count
};
constexpr uint32_t kStatePartCount = static_cast<uint32_t>(StatePart::Count);
constexpr uint32_t PartBit(StatePart part) {
    return 1u << static_cast<uint32_t>(part);
}
constexpr uint32_t kAllStateParts = (1u << kStatePartCount) - 1;

// The parts a render state belongs to, as a mask of PartBit; every part for a state the
// back ends do not tell apart.
uint32_t RenderStateParts(uint32_t state);

} // namespace platform::gfx
