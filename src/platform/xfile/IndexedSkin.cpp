/*
 * Turns a mesh and its skin information into a mesh whose vertices carry blend weights and byte
 * indices into small bone palettes. GatherInfluences trims the bones per vertex, SplitFaces groups
 * the faces into combinations that fit the palette, and ConvertToIndexedBlendedMesh gives a
 * combination its own vertex copies and writes the results. Two tables link old and new numbering
 * through the later steps: order gives the old face for a new one, remap the old vertex for a new
 * one. Combinations must be final before vertices are written, since a palette slot has meaning
 * only inside its combination.
 */
#include "platform/xfile/IndexedSkin.h"

#include "platform/gfx/CoreObjects.h"
#include "platform/xfile/VertexCodec.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace platform::xfile {

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kMaxPalette = 256; // A palette slot is one byte.
// With this many vertices the highest index is 65534, so 16 bits suffice and 65535 stays unused.
constexpr uint32_t kMax16BitVertices = 65535;

struct Influence {
    uint32_t bone = 0;
    float weight = 0.0f;
};

// Per vertex its kept influences, largest first, renormalised.
struct VertexInfluences {
    Influence influence[kMaxVertexInfluences];
    uint32_t count = 0;
};

// Turns the skin's lists of vertices per bone into lists of bones per vertex. *maximum becomes the
// largest kept count and is at least 1, which the declaration code relies on.
std::vector<VertexInfluences> GatherInfluences(const SkinInfo& skin, uint32_t* maximum) {
    const uint32_t vertices = skin.GetNumVertices();
    std::vector<std::vector<Influence>> all(vertices);
    for (uint32_t bone = 0; bone < skin.GetNumBones(); ++bone) {
        const uint32_t n = skin.GetNumBoneInfluences(bone);
        std::vector<uint32_t> ids(n);
        std::vector<float> weights(n);
        skin.GetBoneInfluence(bone, ids.data(), weights.data());
        for (uint32_t i = 0; i < n; ++i) {
            // Written as a negated test so that NaN is dropped along with zero and negative
            // weights. What remains is positive, so the sum divided by below cannot be 0.
            if (!(weights[i] > 0.0f) || ids[i] >= vertices) {
                continue;
            }
            std::vector<Influence>& list = all[ids[i]];
            // A bone naming a vertex twice moves it by the sum of its weights.
            auto same = std::find_if(list.begin(), list.end(),
                                     [bone](const Influence& f) { return f.bone == bone; });
            if (same != list.end()) {
                same->weight += weights[i];
            } else {
                list.push_back({bone, weights[i]});
            }
        }
    }
    std::vector<VertexInfluences> kept(vertices);
    *maximum = 1;
    for (uint32_t v = 0; v < vertices; ++v) {
        std::vector<Influence>& list = all[v];
        VertexInfluences& out = kept[v];
        if (list.empty()) {
            // A vertex no bone moves follows bone 0 with full weight. The caller has already
            // refused a skin without bones, so bone 0 exists.
            out.influence[0] = {0, 1.0f};
            out.count = 1;
            continue;
        }
        // Sorting puts the strongest first, so the cut to kMaxVertexInfluences loses the weakest.
        // Equal weights stay in bone order, which keeps the result repeatable.
        std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) {
            return a.weight > b.weight;
        });
        out.count = std::min<uint32_t>(static_cast<uint32_t>(list.size()), kMaxVertexInfluences);
        float sum = 0.0f;
        for (uint32_t k = 0; k < out.count; ++k) {
            sum += list[k].weight;
        }
        // Scales the kept weights back to a sum of 1: 0.6 and 0.2 become 0.75 and 0.25. The vertex
        // writer leaves out the last weight and depends on this.
        for (uint32_t k = 0; k < out.count; ++k) {
            out.influence[k] = {list[k].bone, list[k].weight / sum};
        }
        *maximum = std::max(*maximum, out.count);
    }
    return kept;
}

// A run of faces sharing one attribute id and one bone palette. faceStart counts in the new face
// order. SplitFaces fills the face fields and bones; the vertex fields are set later, when the
// vertices are copied. A bone's position in bones is its palette slot.
struct Combination {
    uint32_t attribId = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    std::vector<uint32_t> bones; // In order of first use.
};

// The faces in order (grouped by attribute id, stable) split greedily into combinations.
// False when one face alone needs more bones than the palette holds.
bool SplitFaces(const MeshArrays& arrays, const std::vector<VertexInfluences>& influences,
                uint32_t numBones, uint32_t paletteSize, std::vector<uint32_t>* order,
                std::vector<Combination>* combinations) {
    const uint32_t faces = static_cast<uint32_t>(arrays.attributes.size());
    order->resize(faces);
    std::iota(order->begin(), order->end(), 0u);
    std::stable_sort(order->begin(), order->end(), [&arrays](uint32_t a, uint32_t b) {
        return arrays.attributes[a] < arrays.attributes[b];
    });
    // Mirrors the bone list of the last combination, so membership is a lookup rather than a
    // search. It must be cleared and refilled whenever a new combination starts.
    std::vector<bool> inCurrent(numBones, false);
    std::vector<uint32_t> faceBones;
    std::vector<uint32_t> added;
    for (uint32_t at = 0; at < faces; ++at) {
        const uint32_t face = (*order)[at];
        const uint32_t attrib = arrays.attributes[face];
        // The face's bones in order of first use, and those the current combination lacks.
        faceBones.clear();
        for (uint32_t corner = 0; corner < 3; ++corner) {
            const VertexInfluences& vi = influences[arrays.indices[face * 3 + corner]];
            for (uint32_t k = 0; k < vi.count; ++k) {
                const uint32_t bone = vi.influence[k].bone;
                if (std::find(faceBones.begin(), faceBones.end(), bone) == faceBones.end()) {
                    faceBones.push_back(bone);
                }
            }
        }
        // Such a face would not fit even an empty palette, so splitting further cannot help.
        if (faceBones.size() > paletteSize) {
            return false;
        }
        added.clear();
        for (uint32_t bone : faceBones) {
            if (!inCurrent[bone]) {
                added.push_back(bone);
            }
        }
        // Only bones that are not yet present count against the palette. With 4 slots and bones
        // {0, 1, 2}, a face using {2, 3} adds one and fits; a following face using {4, 5} would
        // need 6 and starts a new combination.
        const bool fits = !combinations->empty() && combinations->back().attribId == attrib &&
                          combinations->back().bones.size() + added.size() <= paletteSize;
        if (!fits) {
            if (!combinations->empty()) {
                for (uint32_t bone : combinations->back().bones) {
                    inCurrent[bone] = false;
                }
            }
            // The new combination starts empty, so it needs the face's whole bone list and not
            // just those the previous one lacked.
            added = faceBones;
            Combination next;
            next.attribId = attrib;
            next.faceStart = at;
            combinations->push_back(next);
        }
        Combination& current = combinations->back();
        for (uint32_t bone : added) {
            inCurrent[bone] = true;
            current.bones.push_back(bone);
        }
        ++current.faceCount;
    }
    return true;
}

// The new declaration (with its end marker) for the mesh's elements and m influences.
std::vector<gfx::VertexElement> BlendedDeclaration(const std::vector<gfx::VertexElement>& input,
                                                   uint32_t maxInfluences) {
    std::vector<gfx::VertexElement> out;
    uint16_t offset = 0;
    // Appends an element directly behind the previous one in stream 0, so the offsets are packed
    // in the order of the calls.
    auto add = [&out, &offset](uint8_t type, uint8_t usage, uint8_t usageIndex) {
        gfx::VertexElement e;
        e.stream = 0;
        e.offset = offset;
        e.type = type;
        e.method = gfx::DeclMethodDefault;
        e.usage = usage;
        e.usageIndex = usageIndex;
        out.push_back(e);
        offset = static_cast<uint16_t>(offset + gfx::DeclTypeSize(type));
    };
    // The vertex writer relies on this order: position at offset 0, weights at 12, then the
    // indices. With 3 influences the weights are a Float2 at 12, the indices sit at 20 and the
    // other elements start at 24.
    add(gfx::DeclFloat3, gfx::DeclUsagePosition, 0);
    if (maxInfluences > 1) {
        // One weight fewer than the influences is stored: 2 influences give DeclFloat1, 4 give the
        // type two further on. With a single influence there is no weight element at all.
        add(static_cast<uint8_t>(gfx::DeclFloat1 + (maxInfluences - 2)), gfx::DeclUsageBlendWeight,
            0);
    }
    add(gfx::DeclD3DColor, gfx::DeclUsageBlendIndices, 0);
    // The input's own position, weights and indices with usage index 0 give way to the ones added
    // above; the rest keep their order, which the copying loop depends on.
    for (const gfx::VertexElement& e : input) {
        const bool replaced = e.usageIndex == 0 && (e.usage == gfx::DeclUsagePosition ||
                                                    e.usage == gfx::DeclUsageBlendWeight ||
                                                    e.usage == gfx::DeclUsageBlendIndices);
        if (!replaced) {
            add(e.type, e.usage, e.usageIndex);
        }
    }
    out.push_back(gfx::DeclEnd());
    return out;
}

// The bone combination table: the records, then paletteSize bone ids per record.
HResult MakeCombinationTable(const std::vector<Combination>& combinations, uint32_t paletteSize,
                             DataBuffer** table) {
    // Records and ids share one buffer, and boneId points into it, so the pointers are good only
    // while the buffer lives. With a palette of 4, the second record's ids begin at the fifth id.
    // Slots past the combination's bones hold kUnusedBone.
    const size_t count = combinations.size();
    HResult hr = CreateBuffer(
        count * sizeof(BoneCombination) + count * paletteSize * sizeof(uint32_t), table);
    if (Failed(hr)) {
        return hr;
    }
    auto* records = static_cast<BoneCombination*>((*table)->GetBufferPointer());
    auto* ids = reinterpret_cast<uint32_t*>(records + count);
    for (size_t c = 0; c < count; ++c) {
        const Combination& from = combinations[c];
        BoneCombination& record = records[c];
        record.attribId = from.attribId;
        record.faceStart = from.faceStart;
        record.faceCount = from.faceCount;
        record.vertexStart = from.vertexStart;
        record.vertexCount = from.vertexCount;
        record.boneId = ids + c * paletteSize;
        for (uint32_t j = 0; j < paletteSize; ++j) {
            record.boneId[j] = j < from.bones.size() ? from.bones[j] : kUnusedBone;
        }
    }
    return kOk;
}

} // namespace

// The skin must have as many vertices as the mesh, because mesh indices are used to look up
// influences. Pointer outputs are cleared before the other arguments are checked. When given,
// faceRemap needs room for one value per face and adjacencyOut for three.
HResult ConvertToIndexedBlendedMesh(const SkinInfo& skin, const Mesh* mesh, uint32_t options,
                                    uint32_t paletteSize, const uint32_t* adjacencyIn,
                                    uint32_t* adjacencyOut, uint32_t* faceRemap,
                                    DataBuffer** vertexRemap, uint32_t* maxVertexInfluences,
                                    uint32_t* numBoneCombinations,
                                    DataBuffer** boneCombinationTable, Mesh** converted) {
    if (converted == nullptr) {
        return kInvalidArg;
    }
    *converted = nullptr;
    if (vertexRemap != nullptr) {
        *vertexRemap = nullptr;
    }
    if (boneCombinationTable != nullptr) {
        *boneCombinationTable = nullptr;
    }
    if (mesh == nullptr || skin.GetNumBones() == 0 ||
        skin.GetNumVertices() != mesh->GetNumVertices() || paletteSize == 0 ||
        paletteSize > kMaxPalette) {
        return kInvalidArg;
    }
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    mesh->GetDeclaration(declaration);
    const std::vector<gfx::VertexElement> input = DeclarationElements(declaration);
    const gfx::VertexElement* position = FindElement(input, gfx::DeclUsagePosition, 0);
    if (position == nullptr) {
        return kInvalidArg;
    }
    MeshArrays arrays;
    HResult hr = mesh->ReadArrays(&arrays);
    if (Failed(hr)) {
        return hr;
    }

    uint32_t maxInfluences = 1;
    const std::vector<VertexInfluences> influences = GatherInfluences(skin, &maxInfluences);
    std::vector<uint32_t> order;
    std::vector<Combination> combinations;
    if (!SplitFaces(arrays, influences, skin.GetNumBones(), paletteSize, &order, &combinations)) {
        return kInvalidArg;
    }

    // Per combination its vertices in their old order, each a new copy.
    const uint32_t oldVertices = mesh->GetNumVertices();
    // stamp holds the last combination that claimed an old vertex, so a vertex is listed once per
    // combination without clearing the table between them.
    std::vector<uint32_t> stamp(oldVertices, kUnusedBone);
    std::vector<uint32_t> newOf(oldVertices, 0);
    std::vector<uint32_t> remap; // Per new vertex the old vertex.
    std::vector<uint32_t> slotOf(skin.GetNumBones(), 0);
    MeshArrays out;
    out.indices.resize(arrays.indices.size());
    out.attributes.resize(arrays.attributes.size());
    std::vector<uint32_t> used;
    for (uint32_t c = 0; c < combinations.size(); ++c) {
        Combination& combination = combinations[c];
        used.clear();
        for (uint32_t at = combination.faceStart;
             at < combination.faceStart + combination.faceCount; ++at) {
            for (uint32_t corner = 0; corner < 3; ++corner) {
                const uint32_t v = arrays.indices[order[at] * 3 + corner];
                if (stamp[v] != c) {
                    stamp[v] = c;
                    used.push_back(v);
                }
            }
        }
        // Sorting happens before numbering, so new vertices keep their old relative order: old
        // vertices 7, 2, 5 in a first combination become 2, 0, 1.
        std::sort(used.begin(), used.end());
        combination.vertexStart = static_cast<uint32_t>(remap.size());
        combination.vertexCount = static_cast<uint32_t>(used.size());
        for (uint32_t v : used) {
            // newOf is overwritten for a vertex shared by several combinations, so the indices of
            // this combination must be written before the next one is numbered.
            newOf[v] = static_cast<uint32_t>(remap.size());
            remap.push_back(v);
        }
        for (uint32_t at = combination.faceStart;
             at < combination.faceStart + combination.faceCount; ++at) {
            const uint32_t face = order[at];
            for (uint32_t corner = 0; corner < 3; ++corner) {
                out.indices[at * 3 + corner] = newOf[arrays.indices[face * 3 + corner]];
            }
            out.attributes[at] = arrays.attributes[face];
        }
    }

    const std::vector<gfx::VertexElement> blended = BlendedDeclaration(input, maxInfluences);
    const uint32_t inStride = mesh->GetNumBytesPerVertex();
    const uint32_t outStride = DeclarationVertexSize(blended.data(), 0);
    const uint32_t newVertices = static_cast<uint32_t>(remap.size());
    // The zero fill matters: index bytes beyond a vertex's own influence count are not written
    // later and stay 0.
    out.vertices.assign(static_cast<size_t>(newVertices) * outStride, 0);
    const uint32_t indexOffset = maxInfluences > 1 ? blended[2].offset : blended[1].offset;
    for (uint32_t c = 0; c < combinations.size(); ++c) {
        const Combination& combination = combinations[c];
        // Entries left from earlier combinations do no harm, because the bones of a vertex used
        // here are all in this combination's list.
        for (uint32_t j = 0; j < combination.bones.size(); ++j) {
            slotOf[combination.bones[j]] = j;
        }
        for (uint32_t n = combination.vertexStart;
             n < combination.vertexStart + combination.vertexCount; ++n) {
            const uint32_t old = remap[n];
            const uint8_t* from = arrays.vertices.data() + static_cast<size_t>(old) * inStride;
            uint8_t* to = out.vertices.data() + static_cast<size_t>(n) * outStride;
            // The position is converted to three floats whatever its input type, matching the
            // DeclFloat3 at offset 0.
            float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ReadElement(position->type, from + position->offset, p);
            std::memcpy(to, p, 3 * sizeof(float));
            const VertexInfluences& vi = influences[old];
            // Stores all weights but the last possible one, which follows from the sum of 1. With
            // a maximum of 3, weights 0.5, 0.3, 0.2 are stored as 0.5, 0.3, and a vertex with one
            // bone as 1, 0.
            for (uint32_t k = 0; k + 1 < maxInfluences; ++k) {
                const float w = k < vi.count ? vi.influence[k].weight : 0.0f;
                std::memcpy(to + 12 + k * sizeof(float), &w, sizeof(float));
            }
            for (uint32_t k = 0; k < vi.count; ++k) {
                to[indexOffset + k] = static_cast<uint8_t>(slotOf[vi.influence[k].bone]);
            }
            // The other elements, copied as they are (the declarations list them in one order).
            size_t next = maxInfluences > 1 ? 3 : 2;
            for (const gfx::VertexElement& e : input) {
                if (next < blended.size() - 1 && e.usage == blended[next].usage &&
                    e.usageIndex == blended[next].usageIndex && e.type == blended[next].type) {
                    std::memcpy(to + blended[next].offset, from + e.offset,
                                gfx::DeclTypeSize(e.type));
                    ++next;
                }
            }
        }
    }

    uint32_t meshOptions = options;
    // Copying shared vertices into several combinations can push the count past the 16-bit limit
    // even when the source mesh was below it.
    if (newVertices > kMax16BitVertices) {
        meshOptions |= Mesh32Bit;
    }
    gfx::Device* device = nullptr;
    mesh->GetDevice(&device);
    Mesh* result = nullptr;
    hr = CreateMesh(mesh->GetNumFaces(), newVertices, meshOptions, blended.data(), device, &result);
    if (device != nullptr) {
        device->Release();
    }
    if (Failed(hr)) {
        return hr;
    }
    // One range per combination, not per attribute id, so an id split over several palettes
    // appears in several ranges.
    std::vector<AttributeRange> table;
    table.reserve(combinations.size());
    for (const Combination& c : combinations) {
        table.push_back({c.attribId, c.faceStart, c.faceCount, c.vertexStart, c.vertexCount});
    }
    hr = result->WriteArrays(out);
    if (Succeeded(hr)) {
        hr = result->SetAttributeTable(table.data(), static_cast<uint32_t>(table.size()));
    }
    if (Succeeded(hr) && adjacencyOut != nullptr) {
        if (adjacencyIn != nullptr) {
            const uint32_t faces = mesh->GetNumFaces();
            // Inverts order, since neighbours are given as old face numbers. With order {2, 0, 1},
            // old face 0 is new face 1, so a neighbour 0 is written as 1. Edges keep their places
            // because the corners of a face were not reordered.
            std::vector<uint32_t> newFace(faces, 0);
            for (uint32_t at = 0; at < faces; ++at) {
                newFace[order[at]] = at;
            }
            for (uint32_t at = 0; at < faces; ++at) {
                for (uint32_t edge = 0; edge < 3; ++edge) {
                    const uint32_t across = adjacencyIn[order[at] * 3 + edge];
                    // Any value that is not a face number counts as no neighbour, which also keeps
                    // the lookup in range.
                    adjacencyOut[at * 3 + edge] = across < faces ? newFace[across] : kNoNeighbour;
                }
            }
        } else {
            // Computed on the new mesh, after its arrays are written.
            hr = result->GenerateAdjacency(0.0f, adjacencyOut);
        }
    }
    DataBuffer* records = nullptr;
    if (Succeeded(hr) && boneCombinationTable != nullptr) {
        hr = MakeCombinationTable(combinations, paletteSize, &records);
    }
    DataBuffer* vertices = nullptr;
    if (Succeeded(hr) && vertexRemap != nullptr) {
        hr = CreateBufferFrom(remap.data(), remap.size(), &vertices);
    }
    // The vertex remap is the last thing made, so if a step failed it does not exist and only the
    // mesh and the records need releasing.
    if (Failed(hr)) {
        result->Release();
        if (records != nullptr) {
            records->Release();
        }
        return hr;
    }
    // Nothing below can fail. The new mesh and the buffers pass to the caller with their
    // references; faceRemap receives the old face for each new one.
    if (faceRemap != nullptr) {
        std::copy(order.begin(), order.end(), faceRemap);
    }
    if (maxVertexInfluences != nullptr) {
        *maxVertexInfluences = maxInfluences;
    }
    if (numBoneCombinations != nullptr) {
        *numBoneCombinations = static_cast<uint32_t>(combinations.size());
    }
    if (boneCombinationTable != nullptr) {
        *boneCombinationTable = records;
    }
    if (vertexRemap != nullptr) {
        *vertexRemap = vertices;
    }
    *converted = result;
    return kOk;
}

} // namespace platform::xfile
