/*
 * Draws simple debug shapes straight from user memory through the fixed-function pipeline. Boxes
 * and gizmo axes are one shared unit cube stretched by a world matrix, and they pass through
 * DrawUnitShape to DrawPrimitiveMesh. Lines build their own two vertices and bypass that path.
 * Device states set here, such as the world transform, vertex format and material, stay set after
 * the call; only the cull mode is scoped.
 */
#include "models/DebugDraw.h"

#include "models/RenderStateScope.h"

#include <array>
#include <optional>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kPrimitiveFvf = gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1;
static_assert(kPrimitiveFvf == 0x112, "primitive meshes use XYZ | NORMAL | TEX1");

// The world matrix that scales the unit cube by size per axis and moves it to centre, then
// places it by matrix.
Matrix4 ScaledUnitBoxWorld(const Vector3& size, const Vector3& centre, const Matrix4& matrix) {
    // Vectors are rows here, so the scale and the translation act before matrix. With size 2 and
    // centre 5 on x, the cube's edge at 0.5 goes to 0.5 x 2 + 5 = 6, and only then is it placed by
    // matrix.
    Matrix4 world;
    world._11 = size.x;
    world._22 = size.y;
    world._33 = size.z;
    world.SetRow(3, centre);
    world.PostMultiply(matrix);
    return world;
}

gfx::Material SolidColourMaterial(float r, float g, float b) {
    gfx::Material material;
    material.diffuse = {r, g, b, 1.0f};
    // Ambient repeats the diffuse colour so that the hue also shows where only ambient light
    // reaches.
    material.ambient = {r, g, b, 1.0f};
    return material;
}

} // namespace

const PrimitiveGeometry* GetUnitShape(int code) {
    // Function-local statics are built once, on the first call, so the returned pointers stay
    // valid for later draws. The array order must match UnitShapeCode.
    static const SphereGeometry sphere(8, 1.0f);
    static const BoxGeometry box(1.0f, false);
    static const CylinderGeometry cylinder(16, 1, true, 1.0f, 1.0f);
    static const GridGeometry plane(1, 1, 1.0f, 1.0f, Vector3{});
    static const BoxGeometry boxReversed(1.0f, true);
    static const std::array<const PrimitiveGeometry*, kUnitShapeCount> shapes = {
        &sphere, &box, &cylinder, &plane, &boxReversed};
    if (code < 0 || code >= kUnitShapeCount) {
        return nullptr;
    }
    return shapes[static_cast<size_t>(code)];
}

platform::HResult DrawPrimitiveMesh(gfx::Device* device, const PrimitiveGeometry& geometry) {
    // Set ahead of the early return, so the vertex format changes even when nothing is drawn.
    device->SetFVF(kPrimitiveFvf);
    if (geometry.IndexCount() < 3 || geometry.VertexCount() == 0) {
        return platform::kOk;
    }
    return device->DrawIndexedPrimitiveUP(
        gfx::PtTriangleList, 0, static_cast<uint32_t>(geometry.VertexCount()),
        static_cast<uint32_t>(geometry.IndexCount() / 3), geometry.Indices(), gfx::FmtIndex32,
        geometry.Vertices(), sizeof(PrimitiveVertex));
}

platform::HResult DrawUnitShape(gfx::Device* device, int code) {
    const PrimitiveGeometry* shape = GetUnitShape(code);
    if (shape == nullptr) {
        return platform::kFail;
    }
    return DrawPrimitiveMesh(device, *shape);
}

platform::HResult DrawBox(gfx::Device* device, const BoundingBox& box, const Matrix4& matrix,
                          bool forceClockwiseCull) {
    // A box from (0, 0, 0) to (2, 4, 6) gives size (2, 4, 6) and centre (1, 2, 3).
    const Matrix4 world = ScaledUnitBoxWorld(box.max - box.min, (box.min + box.max) * 0.5f, matrix);
    device->SetTransform(gfx::TsWorld, world.data());
    // Held outside the if block so that the guard lives until the function returns, after the
    // draw.
    std::optional<CullModeGuard> cull;
    if (forceClockwiseCull) {
        cull.emplace(device);
    }
    return DrawUnitShape(device, UnitBox);
}

platform::HResult DrawLine(gfx::Device* device, const Vector3& a, const Vector3& b) {
    static const uint16_t kLineIndices[2] = {0, 1};
    PrimitiveVertex line[2];
    line[0].position = a;
    line[1].position = b;
    line[1].u = 1.0f;
    line[1].v = 1.0f;
    device->SetTransform(gfx::TsWorld, IdentityMatrix()->data());
    // Without a vertex shader the fixed-function pipeline applies the identity world transform set
    // above.
    device->SetVertexShader(nullptr);
    device->SetFVF(kPrimitiveFvf);
    return device->DrawIndexedPrimitiveUP(gfx::PtLineList, 0, 2, 1, kLineIndices, gfx::FmtIndex16,
                                          line, sizeof(PrimitiveVertex));
}

platform::HResult DrawAxisGizmo(gfx::Device* device, const Matrix4& matrix, float length,
                                float thickness) {
    static const gfx::Material kAxisMaterials[3] = {SolidColourMaterial(1.0f, 0.0f, 0.0f),
                                                    SolidColourMaterial(0.0f, 1.0f, 0.0f),
                                                    SolidColourMaterial(0.0f, 0.0f, 1.0f)};
    device->SetTexture(0, nullptr);
    const float across = length * thickness;
    platform::HResult result = platform::kOk;
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 size{axis == 0 ? length : across, axis == 1 ? length : across,
                           axis == 2 ? length : across};
        // Half the length along its own axis makes each bar start at the origin: a length of 2
        // spans 0 to 2, not -1 to 1.
        const Vector3 centre{axis == 0 ? length / 2.0f : 0.0f, axis == 1 ? length / 2.0f : 0.0f,
                             axis == 2 ? length / 2.0f : 0.0f};
        const Matrix4 world = ScaledUnitBoxWorld(size, centre, matrix);
        device->SetTransform(gfx::TsWorld, world.data());
        device->SetMaterial(&kAxisMaterials[axis]);
        const platform::HResult drawn = DrawUnitShape(device, UnitBox);
        if (platform::Failed(drawn)) {
            // A failed axis doesn't stop the others; the last failure is what the caller gets.
            result = drawn;
        }
    }
    return result;
}
