#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Types.h"
#include "platform/xfile/Counted.h"

#include <cstdint>
#include <string>
#include <vector>

// Skin information of a mesh: its bones (name, offset matrix from mesh space into the bone's
// space, and the vertices each bone moves with their weights), over the vertex layout of the mesh
// it belongs to.
namespace platform::xfile {

class DataBuffer;
class Mesh;

class SkinInfo : public Counted {
public:
    uint32_t GetNumBones() const { return static_cast<uint32_t>(bones_.size()); }
    uint32_t GetNumVertices() const { return numVertices_; }

    // Null for a bone out of range or one without a name.
    const char* GetBoneName(uint32_t bone) const;
    HResult SetBoneName(uint32_t bone, const char* name);

    // The bone's 16 floats (row-major, row vectors), which callers may change in place; null for
    // a bone out of range. An offset matrix is the identity until set.
    float* GetBoneOffsetMatrix(uint32_t bone);
    const float* GetBoneOffsetMatrix(uint32_t bone) const;
    HResult SetBoneOffsetMatrix(uint32_t bone, const float* matrix);

    // Replaces the bone's influences: count vertices (each below the vertex count) and their
    // weights. kInvalidArg (nothing changed) for a vertex out of range or null arrays.
    HResult SetBoneInfluence(uint32_t bone, uint32_t count, const uint32_t* vertices,
                             const float* weights);
    // 0 for a bone out of range.
    uint32_t GetNumBoneInfluences(uint32_t bone) const;
    // Copies the bone's GetNumBoneInfluences vertices and weights (either array may be null).
    HResult GetBoneInfluence(uint32_t bone, uint32_t* vertices, float* weights) const;

    // The most bones any one vertex has an influence of.
    HResult GetMaxVertexInfluences(uint32_t* maximum) const;

    // The vertex layout with its end marker, filling kMaxVertexElements entries.
    HResult GetDeclaration(gfx::VertexElement out[gfx::kMaxVertexElements]) const;
    HResult SetDeclaration(const gfx::VertexElement* declaration);
    uint32_t GetFVF() const;

    // Carries the influences onto a new vertex numbering: remap gives, per new vertex, the old
    // vertex it copies. An old vertex copied several times moves each copy; one not copied loses
    // its influences. kInvalidArg for an old index out of range.
    HResult Remap(uint32_t numVertices, const uint32_t* remap);

    HResult Clone(SkinInfo** clone) const;

    // The mesh (skinned by this) converted for indexed blending with a palette of paletteSize
    // bones: see ConvertToIndexedBlendedMesh in IndexedSkin.h.
    HResult ConvertToIndexedBlendedMesh(const Mesh* mesh, uint32_t options, uint32_t paletteSize,
                                        const uint32_t* adjacencyIn, uint32_t* adjacencyOut,
                                        uint32_t* faceRemap, DataBuffer** vertexRemap,
                                        uint32_t* maxVertexInfluences,
                                        uint32_t* numBoneCombinations,
                                        DataBuffer** boneCombinationTable, Mesh** converted) const;

private:
    friend HResult CreateSkinInfo(uint32_t, const gfx::VertexElement*, uint32_t, SkinInfo**);
    SkinInfo() = default;

    struct Bone {
        std::string name;
        bool named = false;
        float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
    };

    uint32_t numVertices_ = 0;
    std::vector<gfx::VertexElement> elements_;
    std::vector<Bone> bones_;
};

// Skin information for numVertices vertices of the layout and numBones bones without names or
// influences. kInvalidArg for a declaration without an end marker within kMaxVertexElements.
HResult CreateSkinInfo(uint32_t numVertices, const gfx::VertexElement* declaration,
                       uint32_t numBones, SkinInfo** skinInfo);
HResult CreateSkinInfoFVF(uint32_t numVertices, uint32_t fvf, uint32_t numBones,
                          SkinInfo** skinInfo);

} // namespace platform::xfile
