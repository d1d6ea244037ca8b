#pragma once

#include "platform/gfx/DeviceState.h"

#include <vector>

// Vertex blending on the CPU: positions and normals of stream 0 blended by the world matrices
// (WORLDMATRIX(n)) as the vertex-blend states say, into world space. The drawing then uses an
// identity world transform.
namespace platform::gfx {

// Whether the state asks for blending of vertices with these elements.
bool BlendingActive(const DeviceState& state, const std::vector<VertexElement>& elements);

// Copies count vertices of the given stride and blends their FLOAT3 positions and normals.
// Weights: VERTEXBLEND n gives n weights and a last one of 1 - their sum (0WEIGHTS: one
// matrix of weight 1); with indexed blending the matrices come from the BLENDINDICES bytes
// (UBYTE4 in order, D3DCOLOR as r, g, b, a), else matrix k is WORLDMATRIX(k).
void BlendVertices(const DeviceState& state, const std::vector<VertexElement>& elements,
                   const uint8_t* vertices, uint32_t stride, uint32_t count,
                   std::vector<uint8_t>* out);

} // namespace platform::gfx
