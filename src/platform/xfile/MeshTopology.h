#pragma once

#include "platform/xfile/Mesh.h"

#include <array>
#include <cstdint>
#include <vector>

// The mesh library's work on plain arrays: points that count as one, adjacency, subsets and the
// orders an optimisation produces. Triangles are three indices each.
namespace platform::xfile {

using Position = std::array<float, 3>;

// Per vertex its point representative: a vertex takes the representative of the lowest-numbered
// earlier representative whose position differs from its own by at most epsilon on every axis
// (epsilon 0: an equal position), else it represents itself. Non-finite positions represent
// themselves.
std::vector<uint32_t> PointRepsFromPositions(const std::vector<Position>& positions, float epsilon);

// Per face edge (v0 v1, v1 v2, v2 v0) the face across it, by the triangles' point
// representatives. Faces that share an edge are joined in pairs in face order, those that run it
// the opposite way first; an edge left over, or one whose ends are one point, is open
// (kNoNeighbour).
std::vector<uint32_t> AdjacencyFromPointReps(const std::vector<uint32_t>& indices,
                                             const std::vector<uint32_t>& pointReps);

// Per vertex the lowest-numbered vertex the adjacency makes the same point: across each joined
// edge the two ends are matched with the neighbour's edge that names this face, the pairing
// whose positions lie closest. False for an entry that names no face, or an index outside the
// vertices.
bool PointRepsFromAdjacency(const std::vector<uint32_t>& indices,
                            const std::vector<Position>& positions,
                            const std::vector<uint32_t>& adjacency, std::vector<uint32_t>* reps);

// One entry per run of faces of equal attribute id, its vertex range covering every index of
// its faces.
std::vector<AttributeRange> AttributeRuns(const std::vector<uint32_t>& indices,
                                          const std::vector<uint32_t>& attributes);
// The vertex range of faces [faceStart, faceStart + faceCount) (count 0 when there are none).
void CoverFaces(const std::vector<uint32_t>& indices, AttributeRange* range);

// What an optimisation does with the faces and vertices (MeshOptimizeFlag): per new face the
// old one, per new vertex the old one.
struct OptimizeOrder {
    std::vector<uint32_t> faces;
    std::vector<uint32_t> vertices;
};
OptimizeOrder PlanOptimize(uint32_t flags, const std::vector<uint32_t>& indices,
                           const std::vector<uint32_t>& attributes, uint32_t vertexCount);

// Applies an order to mesh arrays of the given vertex size: faces and attributes moved, vertices
// moved and the indices renumbered. Indices of dropped vertices cannot occur (an order keeps
// every vertex a face uses).
MeshArrays ApplyOrder(const MeshArrays& arrays, uint32_t stride, const OptimizeOrder& order);

// Adjacency carried through a face order: entries name the new faces.
std::vector<uint32_t> RemapAdjacency(const std::vector<uint32_t>& adjacency,
                                     const std::vector<uint32_t>& faceOrder);

} // namespace platform::xfile
