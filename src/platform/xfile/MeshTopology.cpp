/*
 * Welds vertices into shared points, finds each triangle's neighbours from them, turns neighbour
 * lists back into points, and reorders faces and vertices. The functions keep no state and pass
 * plain vectors: AdjacencyFromPointReps compares edges by representatives such as
 * PointRepsFromPositions returns, and PointRepsFromAdjacency goes the other way. PlanOptimize only
 * computes an order; ApplyOrder carries it out on the arrays and RemapAdjacency on the adjacency,
 * so both need the same plan and the data as it was before the reordering. Outside
 * PointRepsFromAdjacency, vertex indices are expected to be in range already.
 */
#include "platform/xfile/MeshTopology.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

namespace platform::xfile {

namespace {

using CellKey = std::tuple<int64_t, int64_t, int64_t>;

int64_t CellOf(float value, float cell) {
    // Clamped so that positions far out (or a tiny epsilon) still give a valid integer.
    const double scaled = std::floor(static_cast<double>(value) / cell);
    // The bound also leaves room for the caller to add or subtract 1 without overflowing.
    return static_cast<int64_t>(std::clamp(scaled, -9.0e15, 9.0e15));
}

bool Finite(const Position& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// A per-axis test, so the region is a cube: points apart by epsilon on all three axes still match.
bool Within(const Position& a, const Position& b, float epsilon) {
    return std::fabs(a[0] - b[0]) <= epsilon && std::fabs(a[1] - b[1]) <= epsilon &&
           std::fabs(a[2] - b[2]) <= epsilon;
}

// Exact positions as a key (0 and -0 are one value).
uint64_t ExactKeyPart(float value) {
    // Both zeros compare equal to 0.0f, so -0 is overwritten here; its sign bit would otherwise
    // give a different key.
    if (value == 0.0f) {
        value = 0.0f;
    }
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

std::vector<uint32_t> PointRepsFromPositions(const std::vector<Position>& positions,
                                             float epsilon) {
    std::vector<uint32_t> reps(positions.size());
    std::iota(reps.begin(), reps.end(), 0u);
    // Written as a negation so that a NaN epsilon, like a negative one, takes the exact path and
    // never divides into cells.
    if (!(epsilon > 0.0f)) {
        std::map<std::array<uint64_t, 3>, uint32_t> seen;
        for (uint32_t i = 0; i < positions.size(); ++i) {
            const Position& p = positions[i];
            // Skipped vertices keep the own number iota gave them; two NaNs with the same bits
            // would otherwise be merged by key.
            if (!Finite(p)) {
                continue;
            }
            const std::array<uint64_t, 3> key = {ExactKeyPart(p[0]), ExactKeyPart(p[1]),
                                                 ExactKeyPart(p[2])};
            // emplace leaves an existing entry alone, so the value read back is the first vertex
            // that had this position.
            reps[i] = seen.emplace(key, i).first->second;
        }
        return reps;
    }
    // Representatives by grid cell of side epsilon: a close one lies in one of 27 cells.
    std::map<CellKey, std::vector<uint32_t>> cells;
    for (uint32_t i = 0; i < positions.size(); ++i) {
        const Position& p = positions[i];
        // A NaN would pass through floor and clamp and have no valid integer cell.
        if (!Finite(p)) {
            continue;
        }
        const int64_t cx = CellOf(p[0], epsilon);
        const int64_t cy = CellOf(p[1], epsilon);
        const int64_t cz = CellOf(p[2], epsilon);
        uint32_t best = i;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto found = cells.find(CellKey{cx + dx, cy + dy, cz + dz});
                    if (found == cells.end()) {
                        continue;
                    }
                    for (uint32_t candidate : found->second) {
                        // Cells are visited in grid order, not vertex order, so the lowest number
                        // has to be tracked over all 27 of them.
                        if (candidate < best && Within(positions[candidate], p, epsilon)) {
                            best = candidate;
                        }
                    }
                }
            }
        }
        // Only representatives enter the grid, which stops chains from creeping. With epsilon 1
        // and x = 0, 0.8, 1.6, vertex 1 joins vertex 0, but vertex 2 is compared with 0 alone and
        // stands for itself.
        if (best == i) {
            cells[CellKey{cx, cy, cz}].push_back(i);
        }
        reps[i] = best;
    }
    return reps;
}

std::vector<uint32_t> AdjacencyFromPointReps(const std::vector<uint32_t>& indices,
                                             const std::vector<uint32_t>& pointReps) {
    // Rounds down to whole triangles; one or two trailing indices are ignored.
    const size_t edges = indices.size() / 3 * 3;
    std::vector<uint32_t> adjacency(edges, kNoNeighbour);
    // Every edge by its two ends (lower first), in face order within a key.
    struct Edge {
        uint64_t key;
        uint32_t slot; // 3 x face + edge
        bool forward;  // Runs from the lower end to the higher.
    };
    std::vector<Edge> list;
    list.reserve(edges);
    for (uint32_t slot = 0; slot < edges; ++slot) {
        const uint32_t face = slot / 3;
        const uint32_t a = pointReps[indices[slot]];
        // The second end wraps within the face: slot 5 is face 1, edge 2, and ends at index 3, the
        // face's first corner.
        const uint32_t b = pointReps[indices[face * 3 + (slot % 3 + 1) % 3]];
        if (a == b) {
            continue;
        }
        const uint64_t low = std::min(a, b);
        const uint64_t high = std::max(a, b);
        // Both directions of an edge give one key: ends 7 and 3 pack as (3, 7) with forward false,
        // ends 3 and 7 as the same key with forward true.
        list.push_back(Edge{(low << 32) | high, slot, a < b});
    }
    // Stability keeps slots rising within a key, and the pairing below relies on that for its face
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Edge& x, const Edge& y) { return x.key < y.key; });
    std::vector<bool> paired(list.size(), false);
    auto join = [&](size_t x, size_t y) {
        adjacency[list[x].slot] = list[y].slot / 3;
        adjacency[list[y].slot] = list[x].slot / 3;
        paired[x] = paired[y] = true;
    };
    for (size_t begin = 0; begin < list.size();) {
        size_t end = begin + 1;
        while (end < list.size() && list[end].key == list[begin].key) {
            ++end;
        }
        // Pass 0 joins only edges that run opposite ways, pass 1 whatever is left. With faces 0
        // and 1 running forward and face 2 backward, 0 joins 2 and face 1 stays open, although 0
        // and 1 come first.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t x = begin; x < end; ++x) {
                for (size_t y = x + 1; y < end && !paired[x]; ++y) {
                    const bool opposite = list[x].forward != list[y].forward;
                    // Two edges of one face can share a key when two of its corners are one point;
                    // a face must not become its own neighbour.
                    if (!paired[y] && list[x].slot / 3 != list[y].slot / 3 &&
                        (opposite || pass == 1)) {
                        join(x, y);
                    }
                }
            }
        }
        begin = end;
    }
    return adjacency;
}

namespace {

// Finds the set's root, pointing visited entries at their grandparents on the way so that later
// lookups are shorter.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

void Join(std::vector<uint32_t>& parent, uint32_t a, uint32_t b) {
    const uint32_t ra = Root(parent, a);
    const uint32_t rb = Root(parent, b);
    if (ra != rb) {
        // The lower root wins, so a set's root is its lowest vertex number, which the final
        // representatives depend on.
        parent[std::max(ra, rb)] = std::min(ra, rb);
    }
}

float Distance(const Position& a, const Position& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Unites vertices in a disjoint-set forest, then reads off the roots. *reps is written only on
// success, so a false return leaves it as it was.
bool PointRepsFromAdjacency(const std::vector<uint32_t>& indices,
                            const std::vector<Position>& positions,
                            const std::vector<uint32_t>& adjacency, std::vector<uint32_t>* reps) {
    const uint32_t faces = static_cast<uint32_t>(indices.size() / 3);
    const auto vertexCount = static_cast<uint32_t>(positions.size());
    if (adjacency.size() < static_cast<size_t>(faces) * 3) {
        return false;
    }
    // Checked before any lookup, since the indices go straight into positions and parent.
    for (uint32_t index : indices) {
        if (index >= vertexCount) {
            return false;
        }
    }
    std::vector<uint32_t> parent(vertexCount);
    std::iota(parent.begin(), parent.end(), 0u);
    auto corner = [&](uint32_t face, uint32_t edge, uint32_t end) {
        return indices[face * 3 + (edge + end) % 3];
    };
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t edge = 0; edge < 3; ++edge) {
            const uint32_t other = adjacency[face * 3 + edge];
            if (other == kNoNeighbour) {
                continue;
            }
            if (other >= faces) {
                return false;
            }
            const uint32_t a = corner(face, edge, 0);
            const uint32_t b = corner(face, edge, 1);
            // The neighbour's edge that names this face, matched the way its positions agree.
            bool found = false;
            float best = INFINITY;
            uint32_t matchA = a;
            uint32_t matchB = b;
            for (uint32_t m = 0; m < 3; ++m) {
                // The neighbour may name this face on several edges, or on none; with none,
                // nothing is joined and the call still succeeds.
                if (adjacency[other * 3 + m] != face) {
                    continue;
                }
                const uint32_t c = corner(other, m, 0);
                const uint32_t d = corner(other, m, 1);
                // Neighbours wound the same way run a shared edge in opposite directions, so a is
                // expected to meet d and b to meet c.
                const float reversed =
                    Distance(positions[a], positions[d]) + Distance(positions[b], positions[c]);
                const float same =
                    Distance(positions[a], positions[c]) + Distance(positions[b], positions[d]);
                // The first edge that names this face is taken whatever its distance, so
                // non-finite positions still yield a match.
                if (!found || reversed < best) {
                    found = true;
                    best = reversed;
                    matchA = d;
                    matchB = c;
                }
                // Strictly less, so a tie keeps the reversed pairing.
                if (same < best) {
                    best = same;
                    matchA = c;
                    matchB = d;
                }
            }
            if (found) {
                Join(parent, a, matchA);
                Join(parent, b, matchB);
            }
        }
    }
    reps->resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        (*reps)[v] = Root(parent, v);
    }
    return true;
}

// The range spans lowest to highest index, including numbers no face uses: indices 4, 9, 6 give
// start 4 and count 6.
void CoverFaces(const std::vector<uint32_t>& indices, AttributeRange* range) {
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    for (uint32_t face = range->faceStart; face < range->faceStart + range->faceCount; ++face) {
        for (uint32_t k = 0; k < 3; ++k) {
            low = std::min(low, indices[face * 3 + k]);
            high = std::max(high, indices[face * 3 + k]);
        }
    }
    range->vertexStart = range->faceCount > 0 ? low : 0;
    range->vertexCount = range->faceCount > 0 ? high - low + 1 : 0;
}

// Only adjacent faces are grouped, so unsorted attributes can repeat an id: 0, 0, 1, 0 gives three
// runs.
std::vector<AttributeRange> AttributeRuns(const std::vector<uint32_t>& indices,
                                          const std::vector<uint32_t>& attributes) {
    std::vector<AttributeRange> runs;
    for (uint32_t face = 0; face < attributes.size(); ++face) {
        if (runs.empty() || runs.back().attribId != attributes[face]) {
            AttributeRange range;
            range.attribId = attributes[face];
            range.faceStart = face;
            runs.push_back(range);
        }
        ++runs.back().faceCount;
    }
    // Vertex ranges come last because CoverFaces needs each run's final face count.
    for (AttributeRange& range : runs) {
        CoverFaces(indices, &range);
    }
    return runs;
}

OptimizeOrder PlanOptimize(uint32_t flags, const std::vector<uint32_t>& indices,
                           const std::vector<uint32_t>& attributes, uint32_t vertexCount) {
    OptimizeOrder order;
    order.faces.resize(attributes.size());
    std::iota(order.faces.begin(), order.faces.end(), 0u);
    // Any of these three flags leads to the same stable sort by attribute, which keeps the
    // relative order of faces within an id.
    const bool sort = (flags & (MeshOptAttrSort | MeshOptVertexCache | MeshOptStripReorder)) != 0;
    if (sort) {
        std::stable_sort(order.faces.begin(), order.faces.end(),
                         [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    }
    const bool compact = (flags & MeshOptCompact) != 0;
    // MeshOptIgnoreVerts overrides compaction too: the vertices then keep their numbers and none
    // is dropped.
    const bool reorder = (compact || sort) && (flags & MeshOptIgnoreVerts) == 0;
    if (!reorder) {
        order.vertices.resize(vertexCount);
        std::iota(order.vertices.begin(), order.vertices.end(), 0u);
        return order;
    }
    // Vertices are numbered by first use in the new face order. Faces (5, 2, 7) and (2, 7, 0) of 8
    // vertices give 5, 2, 7, 0; without compaction 1, 3, 4, 6 follow.
    std::vector<bool> placed(vertexCount, false);
    for (uint32_t face : order.faces) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = indices[face * 3 + k];
            if (!placed[v]) {
                placed[v] = true;
                order.vertices.push_back(v);
            }
        }
    }
    if (!compact) {
        for (uint32_t v = 0; v < vertexCount; ++v) {
            if (!placed[v]) {
                order.vertices.push_back(v);
            }
        }
    }
    return order;
}

MeshArrays ApplyOrder(const MeshArrays& arrays, uint32_t stride, const OptimizeOrder& order) {
    MeshArrays out;
    // Inverse of order.vertices, from old number to new. The max avoids dividing by zero for a
    // stride of 0.
    std::vector<uint32_t> newIndexOf(arrays.vertices.size() / std::max(stride, 1u), 0);
    out.vertices.resize(order.vertices.size() * stride);
    for (uint32_t v = 0; v < order.vertices.size(); ++v) {
        newIndexOf[order.vertices[v]] = v;
        std::memcpy(out.vertices.data() + static_cast<size_t>(v) * stride,
                    arrays.vertices.data() + static_cast<size_t>(order.vertices[v]) * stride,
                    stride);
    }
    out.indices.resize(order.faces.size() * 3);
    out.attributes.resize(order.faces.size());
    for (uint32_t f = 0; f < order.faces.size(); ++f) {
        const uint32_t old = order.faces[f];
        out.attributes[f] = arrays.attributes[old];
        for (uint32_t k = 0; k < 3; ++k) {
            // Corners stay in their places within the face, so winding is kept and edge k is still
            // edge k for RemapAdjacency.
            out.indices[f * 3 + k] = newIndexOf[arrays.indices[old * 3 + k]];
        }
    }
    return out;
}

std::vector<uint32_t> RemapAdjacency(const std::vector<uint32_t>& adjacency,
                                     const std::vector<uint32_t>& faceOrder) {
    // Inverse of the face order: {2, 0, 1} becomes {1, 2, 0}, so an entry naming old face 2 now
    // names face 0.
    std::vector<uint32_t> newFaceOf(faceOrder.size(), kNoNeighbour);
    for (uint32_t f = 0; f < faceOrder.size(); ++f) {
        newFaceOf[faceOrder[f]] = f;
    }
    std::vector<uint32_t> out(faceOrder.size() * 3, kNoNeighbour);
    for (uint32_t f = 0; f < faceOrder.size(); ++f) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t other = adjacency[faceOrder[f] * 3 + k];
            // An entry outside the faces comes out as an open edge.
            out[f * 3 + k] = other < newFaceOf.size() ? newFaceOf[other] : kNoNeighbour;
        }
    }
    return out;
}

} // namespace platform::xfile
