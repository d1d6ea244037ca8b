#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/Mesh.h"

#include <cstdint>

// Normals and tangent frames computed from a mesh's triangles, written into its vertices.
// Triangles are wound clockwise seen from their front, so a face normal is
// normalise((p1 - p0) x (p2 - p0)).
namespace platform::xfile {

// Every vertex's NORMAL (usage index 0) becomes the normalised sum of the unit normals of the
// faces that use it. With adjacency, vertices the adjacency makes one point (its point
// representatives) share their sums. kInvalidArg without a NORMAL or POSITION element.
HResult ComputeNormals(Mesh* mesh, const uint32_t* adjacency);

// Per vertex the sums over its faces of dP/du into TANGENT (usage index tangentIndex) and of
// dP/dv into BINORMAL (binormalIndex), from the texture coordinates of usage index
// texStage; each is made perpendicular to the vertex's normal when there is one, then
// normalised. With wrap, a coordinate difference along an edge is taken the short way round
// (within -0.5..0.5). Faces whose coordinates span no area add nothing. kInvalidArg without
// those texture coordinates, TANGENT or BINORMAL elements, or positions. The adjacency is
// accepted and not needed.
HResult ComputeTangent(Mesh* mesh, uint32_t texStage, uint32_t tangentIndex, uint32_t binormalIndex,
                       uint32_t wrap, const uint32_t* adjacency);

} // namespace platform::xfile
