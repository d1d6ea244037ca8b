/*
 * Keeps, for each bone of a skinned mesh, a name, an offset matrix and a list of weighted
 * vertices, together with the mesh's vertex layout. Objects come from CreateSkinInfo, which fixes
 * the number of bones, or from Clone. The setters validate before they store, so every stored
 * vertex index stays below numVertices_, and the methods that index arrays by vertex depend on
 * that. Remap is the one method that changes the vertex count, and it rewrites the influences
 * along with it.
 */
#include "platform/xfile/SkinInfo.h"

#include "platform/xfile/IndexedSkin.h"
#include "platform/xfile/VertexCodec.h"

#include <algorithm>
#include <cstring>

namespace platform::xfile {

namespace gfx = platform::gfx;

// The pointer refers to the bone's own string, so it is good only until the bone is renamed or the
// object goes away. The named flag keeps a bone with an empty name apart from one never named.
const char* SkinInfo::GetBoneName(uint32_t bone) const {
    return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
}

HResult SkinInfo::SetBoneName(uint32_t bone, const char* name) {
    if (bone >= bones_.size() || name == nullptr) {
        return kInvalidArg;
    }
    bones_[bone].name = name;
    bones_[bone].named = true;
    return kOk;
}

float* SkinInfo::GetBoneOffsetMatrix(uint32_t bone) {
    return bone < bones_.size() ? bones_[bone].offset : nullptr;
}

const float* SkinInfo::GetBoneOffsetMatrix(uint32_t bone) const {
    return bone < bones_.size() ? bones_[bone].offset : nullptr;
}

HResult SkinInfo::SetBoneOffsetMatrix(uint32_t bone, const float* matrix) {
    if (bone >= bones_.size() || matrix == nullptr) {
        return kInvalidArg;
    }
    std::memcpy(bones_[bone].offset, matrix, sizeof(bones_[bone].offset));
    return kOk;
}

HResult SkinInfo::SetBoneInfluence(uint32_t bone, uint32_t count, const uint32_t* vertices,
                                   const float* weights) {
    if (bone >= bones_.size() || (count > 0 && (vertices == nullptr || weights == nullptr))) {
        return kInvalidArg;
    }
    // The whole list is checked before anything is assigned, so a bad index in the last place
    // still leaves the old influences intact.
    for (uint32_t i = 0; i < count; ++i) {
        if (vertices[i] >= numVertices_) {
            return kInvalidArg;
        }
    }
    // The two vectors stay parallel: weights[i] belongs to vertices[i]. A count of 0 clears both,
    // and null arrays are allowed then. Duplicate vertices are kept as given.
    bones_[bone].vertices.assign(vertices, vertices + count);
    bones_[bone].weights.assign(weights, weights + count);
    return kOk;
}

uint32_t SkinInfo::GetNumBoneInfluences(uint32_t bone) const {
    return bone < bones_.size() ? static_cast<uint32_t>(bones_[bone].vertices.size()) : 0;
}

// Nothing limits the copy, so each array passed in needs room for GetNumBoneInfluences entries.
HResult SkinInfo::GetBoneInfluence(uint32_t bone, uint32_t* vertices, float* weights) const {
    if (bone >= bones_.size()) {
        return kInvalidArg;
    }
    if (vertices != nullptr) {
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
    }
    if (weights != nullptr) {
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
    }
    return kOk;
}

HResult SkinInfo::GetMaxVertexInfluences(uint32_t* maximum) const {
    if (maximum == nullptr) {
        return kInvalidArg;
    }
    // A vertex named twice by one bone counts that bone once.
    std::vector<uint32_t> count(numVertices_, 0);
    // Remembers the last bone counted for each vertex, which is enough because bones are walked
    // one after another. UINT32_MAX stands for none yet. If bone 0 lists vertex 5 twice and bone 1
    // lists it once, the count for vertex 5 is 2.
    std::vector<uint32_t> lastBone(numVertices_, UINT32_MAX);
    uint32_t most = 0;
    for (uint32_t bone = 0; bone < bones_.size(); ++bone) {
        for (uint32_t vertex : bones_[bone].vertices) {
            if (lastBone[vertex] != bone) {
                lastBone[vertex] = bone;
                most = std::max(most, ++count[vertex]);
            }
        }
    }
    *maximum = most;
    return kOk;
}

HResult SkinInfo::GetDeclaration(gfx::VertexElement out[gfx::kMaxVertexElements]) const {
    if (out == nullptr) {
        return kInvalidArg;
    }
    // Every entry past the copied elements stays an end marker, so readers can stop at the first
    // one without a separate count.
    std::fill(out, out + gfx::kMaxVertexElements, gfx::DeclEnd());
    std::copy(elements_.begin(), elements_.end(), out);
    return kOk;
}

// Replaces the layout only; the bones and their influences are left as they are.
HResult SkinInfo::SetDeclaration(const gfx::VertexElement* declaration) {
    if (DeclarationLength(declaration) >= gfx::kMaxVertexElements) {
        return kInvalidArg;
    }
    elements_ = DeclarationElements(declaration);
    return kOk;
}

uint32_t SkinInfo::GetFVF() const {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    GetDeclaration(declaration);
    return FvfFromDeclaration(declaration);
}

// Inverts remap into lists of new vertices per old vertex, then rebuilds each bone from them. With
// three old vertices and remap {0, 2, 2}, old vertex 1 has no copies and old vertex 2 has copies 1
// and 2, so a bone holding {1, 2} with weights {0.3, 0.7} ends with {1, 2} and {0.7, 0.7}.
HResult SkinInfo::Remap(uint32_t numVertices, const uint32_t* remap) {
    if (numVertices > 0 && remap == nullptr) {
        return kInvalidArg;
    }
    // The new vertices of every old one.
    std::vector<std::vector<uint32_t>> copies(numVertices_);
    for (uint32_t v = 0; v < numVertices; ++v) {
        if (remap[v] >= numVertices_) {
            return kInvalidArg;
        }
        copies[remap[v]].push_back(v);
    }
    // Bones are changed only after the whole of remap has passed its check, so a failure leaves
    // the object as it was.
    for (Bone& bone : bones_) {
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            for (uint32_t copy : copies[bone.vertices[i]]) {
                vertices.push_back(copy);
                weights.push_back(bone.weights[i]);
            }
        }
        bone.vertices = std::move(vertices);
        bone.weights = std::move(weights);
    }
    numVertices_ = numVertices;
    return kOk;
}

HResult SkinInfo::Clone(SkinInfo** clone) const {
    if (clone == nullptr) {
        return kInvalidArg;
    }
    // The data is copied member by member into a newly constructed object, so the copy's Counted
    // base starts afresh instead of taking over this object's state. The vectors are deep copies,
    // and later edits on either side do not show on the other.
    auto* made = new SkinInfo();
    made->numVertices_ = numVertices_;
    made->elements_ = elements_;
    made->bones_ = bones_;
    *clone = made;
    return kOk;
}

HResult CreateSkinInfo(uint32_t numVertices, const gfx::VertexElement* declaration,
                       uint32_t numBones, SkinInfo** skinInfo) {
    if (skinInfo == nullptr) {
        return kInvalidArg;
    }
    *skinInfo = nullptr;
    if (DeclarationLength(declaration) >= gfx::kMaxVertexElements) {
        return kInvalidArg;
    }
    auto* made = new SkinInfo();
    made->numVertices_ = numVertices;
    made->elements_ = DeclarationElements(declaration);
    // New bones take the defaults of Bone: no name, an identity offset and no influences.
    made->bones_.resize(numBones);
    *skinInfo = made;
    return kOk;
}

HResult CreateSkinInfoFVF(uint32_t numVertices, uint32_t fvf, uint32_t numBones,
                          SkinInfo** skinInfo) {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    if (!DeclarationFromFvf(fvf, declaration)) {
        // CreateSkinInfo is not reached on this path, so the caller's pointer has to be cleared
        // here.
        if (skinInfo != nullptr) {
            *skinInfo = nullptr;
        }
        return kInvalidArg;
    }
    return CreateSkinInfo(numVertices, declaration, numBones, skinInfo);
}

HResult
SkinInfo::ConvertToIndexedBlendedMesh(const Mesh* mesh, uint32_t options, uint32_t paletteSize,
                                      const uint32_t* adjacencyIn, uint32_t* adjacencyOut,
                                      uint32_t* faceRemap, DataBuffer** vertexRemap,
                                      uint32_t* maxVertexInfluences, uint32_t* numBoneCombinations,
                                      DataBuffer** boneCombinationTable, Mesh** converted) const {
    // The qualified name is needed: inside the class, the plain name finds this member and not the
    // free function that does the work.
    return xfile::ConvertToIndexedBlendedMesh(
        *this, mesh, options, paletteSize, adjacencyIn, adjacencyOut, faceRemap, vertexRemap,
        maxVertexInfluences, numBoneCombinations, boneCombinationTable, converted);
}

} // namespace platform::xfile
