#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/Mesh.h"
#include "services/device/EffectManager.h"
#include "services/math/Matrix4.h"

#include <cstdint>

class Camera;

// A stencil shadow volume of a model's mesh: a closed mesh of the mesh's faces, each face with
// vertices of its own that carry its normal, joined along every edge by quads of zero area, so
// that "ShadowVolume.fx" can push the faces turned away from the light out to the far plane
// and the volume stays closed. Drawn with the technique "ShowShadowVolume".

// The volume's vertex: position, face normal, and the source's blend weights and indices.
struct ShadowVolumeVertex {
    float position[3];
    float normal[3];
    float blendWeight[4];
    float blendIndices[4];
};
static_assert(sizeof(ShadowVolumeVertex) == 56, "volume vertices are 56 bytes");

// The declaration of ShadowVolumeVertex, with its end marker.
const platform::gfx::VertexElement* ShadowVolumeDeclaration();

// One edge met while the volume is built: the edge's two vertices (point representatives) as
// the first face ran it, and the two new vertices of each face's copy of the edge (side 0 the
// first face's, in the order it ran the edge). Every field is -1 when the entry is empty.
struct EdgeMapping {
    int oldEdge[2] = {-1, -1};
    int newEdge[2][2] = {{-1, -1}, {-1, -1}};

    bool IsEmpty() const { return oldEdge[0] == -1; }
};

// The index of the first entry of table[0, count) that is empty or holds the edge (b, a) (the
// edge a -> b as the neighbouring face runs it); -1 when there is none.
int FindEdgeInMapping(int a, int b, const EdgeMapping* table, int count);

// Builds the volume of mesh on device into *out (one reference for the caller): the mesh cloned
// with 32-bit indices to the volume's vertex, its adjacency (epsilon 0.0001) made into point
// representatives; three vertices of its own per face with the face normal; a quad of two
// triangles of zero area between the two faces of every shared edge; the open borders closed by
// patch triangles between their open ends; all of it copied into a 32-bit mesh of the exact
// size. kInvalidArg without out or mesh. On a failure *out is null, every buffer and mesh made
// on the way is released and the error is returned.
platform::HResult GenerateShadowVolumeMesh(platform::gfx::Device* device,
                                           platform::xfile::Mesh* mesh,
                                           platform::xfile::Mesh** out);

// The volume of one entity's mesh. The owner mesh is held by a reference until
// ReleaseResources; the volume is made at a device reset when it does not exist and released
// at every loss.
class ShadowVolume {
public:
    ShadowVolume();
    ~ShadowVolume();
    ShadowVolume(const ShadowVolume&) = delete;
    ShadowVolume& operator=(const ShadowVolume&) = delete;

    // The mesh the volume is made from (a reference is taken; null lets go) and the bone count
    // of its skin (0 without one).
    void SetOwner(platform::xfile::Mesh* mesh, uint32_t boneCount);

    // Makes the volume (and the vertex declaration) when none exists; 0 (a volume that cannot
    // be made stays absent and nothing is drawn).
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer);
    // Releases the volume; 0.
    platform::HResult OnLostDevice();
    // Sets the effect's matrices, the light (0, 800, 0) in view space, the far plane and the
    // bone count, and when the volume exists draws its subset 0 in every pass of
    // "ShowShadowVolume"; 0.
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);
    // Releases the vertex declaration and lets go of the owner mesh.
    void ReleaseResources();

    // Copied from the entity before each draw.
    Matrix4 world;

    platform::xfile::Mesh* Volume() const { return volume_; }
    platform::xfile::Mesh* Owner() const { return owner_; }

private:
    void SetEffectParameters(platform::fx::Effect* effect, const Camera& camera) const;

    platform::xfile::Mesh* owner_ = nullptr;
    uint32_t ownerBones_ = 0;
    platform::xfile::Mesh* volume_ = nullptr;
    platform::gfx::VertexDeclaration* declaration_ = nullptr;
    EffectHandle effect_;
};
