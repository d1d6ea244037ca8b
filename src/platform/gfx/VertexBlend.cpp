/*
 * Blends on the CPU by copying the vertex bytes and overwriting positions and normals in the copy,
 * so other attributes, weights and indices included, pass through unchanged. BlendingActive and
 * BlendVertices look up the declaration and the matrix count through the same two helpers.
 * BlendVertices needs BlendingActive to be true for the same state and elements: it uses the
 * position element without a null test, and with zero matrices it would write zero positions.
 */
#include "platform/gfx/VertexBlend.h"

#include "platform/gfx/FixedFunction.h"

#include <cstring>

namespace platform::gfx {

namespace {

const VertexElement* Find(const std::vector<VertexElement>& elements, uint8_t usage) {
    for (const VertexElement& e : elements) {
        if (e.stream == 0 && e.usage == usage && e.usageIndex == 0) {
            return &e;
        }
    }
    return nullptr;
}

// Each weighted mode uses one matrix more than it has weights, because the last weight is derived.
// The default of 0 means no blending, which BlendingActive relies on.
uint32_t MatrixCount(uint32_t vertexBlend) {
    switch (vertexBlend) {
    case Vbf0Weights:
        return 1;
    case Vbf1Weights:
    case Vbf2Weights:
    case Vbf3Weights:
        return vertexBlend + 1;
    default:
        return 0;
    }
}

} // namespace

bool BlendingActive(const DeviceState& state, const std::vector<VertexElement>& elements) {
    const VertexElement* position = Find(elements, DeclUsagePosition);
    return MatrixCount(state.renderStates[RsVertexBlend]) > 0 && position &&
           position->type == DeclFloat3;
}

void BlendVertices(const DeviceState& state, const std::vector<VertexElement>& elements,
                   const uint8_t* vertices, uint32_t stride, uint32_t count,
                   std::vector<uint8_t>* out) {
    out->assign(vertices, vertices + static_cast<size_t>(stride) * count);
    const VertexElement* position = Find(elements, DeclUsagePosition);
    const VertexElement* normal = Find(elements, DeclUsageNormal);
    const VertexElement* weights = Find(elements, DeclUsageBlendWeight);
    const VertexElement* indices = Find(elements, DeclUsageBlendIndices);
    if (normal && normal->type != DeclFloat3) {
        normal = nullptr;
    }
    uint32_t matrices = MatrixCount(state.renderStates[RsVertexBlend]);
    bool indexed = state.renderStates[RsIndexedVertexBlendEnable] != 0 && indices;
    // The float types are numbered from 0 for one component, so type + 1 is the number of floats
    // stored; other types count as no weights.
    uint32_t weightCount = weights && weights->type <= DeclFloat4 ? weights->type + 1u : 0u;
    // Normal matrices are computed on first use and kept for the rest of the call, since many
    // vertices share the same few matrices.
    std::vector<std::array<float, 9>> normalMatrices(kWorldMatrixCount);
    std::vector<bool> haveNormal(kWorldMatrixCount, false);
    // A D3DCOLOR lies in memory as b, g, r, a, so r is byte 2 and b is byte 0.
    static const int kColorOrder[4] = {2, 1, 0, 3};

    for (uint32_t v = 0; v < count; ++v) {
        uint8_t* vertex = out->data() + static_cast<size_t>(v) * stride;
        float p[3];
        std::memcpy(p, vertex + position->offset, sizeof(p));
        float n[3] = {0.0f, 0.0f, 0.0f};
        if (normal) {
            std::memcpy(n, vertex + normal->offset, sizeof(n));
        }
        float w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (weightCount > 0) {
            std::memcpy(w, vertex + weights->offset, sizeof(float) * weightCount);
        }
        float rest = 1.0f;
        float pOut[3] = {0.0f, 0.0f, 0.0f};
        float nOut[3] = {0.0f, 0.0f, 0.0f};
        for (uint32_t k = 0; k < matrices; ++k) {
            float weight = 0.0f;
            // The last matrix takes what is left of 1: weights 0.5 and 0.3 with three matrices
            // leave 0.2. A weight the vertex lacks counts as 0, so its share also goes to the last
            // matrix.
            if (k + 1 == matrices) {
                weight = rest;
            } else {
                weight = k < weightCount ? w[k] : 0.0f;
                rest -= weight;
            }
            uint32_t index = k;
            if (indexed) {
                const uint8_t* bytes = vertex + indices->offset;
                index = indices->type == DeclD3DColor ? bytes[kColorOrder[k & 3]] : bytes[k & 3];
            }
            const Matrix16& m =
                state.transforms[static_cast<size_t>(TransformSlot(TsWorldMatrix(index)))];
            for (int c = 0; c < 3; ++c) {
                // Row vector times row-major matrix with an implied w of 1, so the translation is
                // in elements 12 to 14. Normals below use only a 3x3 matrix and take no
                // translation.
                pOut[c] += weight * (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c]);
            }
            if (normal) {
                if (!haveNormal[index]) {
                    normalMatrices[index] = NormalMatrix(m);
                    haveNormal[index] = true;
                }
                const std::array<float, 9>& nm = normalMatrices[index];
                for (int c = 0; c < 3; ++c) {
                    nOut[c] += weight * (n[0] * nm[c] + n[1] * nm[3 + c] + n[2] * nm[6 + c]);
                }
            }
        }
        std::memcpy(vertex + position->offset, pOut, sizeof(pOut));
        if (normal) {
            std::memcpy(vertex + normal->offset, nOut, sizeof(nOut));
        }
    }
}

} // namespace platform::gfx
