/*
 * Recomputes normals and tangent frames by adding one value per face to per-vertex sums and
 * normalising the sums at the end. ReadContent copies the mesh's arrays and decodes the positions;
 * WriteVectors encodes the results into the copied vertices, and a single WriteArrays hands them
 * back, so a failure before that call leaves the mesh as it was. The elements to fill must already
 * be in the mesh's declaration, as none is added here.
 */
#include "platform/xfile/MeshGeometry.h"

#include "platform/xfile/MeshTopology.h"
#include "platform/xfile/VertexCodec.h"

#include <array>
#include <cmath>
#include <vector>

namespace platform::xfile {

namespace gfx = platform::gfx;

namespace {

using Vec3 = std::array<float, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 Scale(const Vec3& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A vector of length 1, or the vector itself when it has (almost) no length.
Vec3 Normalised(const Vec3& a) {
    const float length = std::sqrt(Dot(a, a));
    return length > 1e-20f ? Scale(a, 1.0f / length) : a;
}

// The mesh's arrays with its layout and stride.
struct Content {
    MeshArrays arrays;
    std::vector<gfx::VertexElement> elements;
    uint32_t stride = 0;
    // Decoded copies, one per vertex; writing to arrays does not change them.
    std::vector<Vec3> positions;
};

HResult ReadContent(const Mesh& mesh, Content* content) {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    mesh.GetDeclaration(declaration);
    content->elements = DeclarationElements(declaration);
    content->stride = mesh.GetNumBytesPerVertex();
    const HResult read = mesh.ReadArrays(&content->arrays);
    if (Failed(read)) {
        return read;
    }
    return ReadPositions(content->arrays.vertices, content->stride, content->elements,
                         &content->positions)
               ? kOk
               : kInvalidArg;
}

// Writes one three-component value per vertex into an element.
void WriteVectors(const std::vector<Vec3>& vectors, const gfx::VertexElement& element,
                  Content* content) {
    // WriteColumn takes four components, so each vector is widened with a 0. vectors must hold one
    // entry for each vertex of the mesh.
    std::vector<std::array<float, 4>> column(vectors.size());
    for (size_t v = 0; v < vectors.size(); ++v) {
        column[v] = {vectors[v][0], vectors[v][1], vectors[v][2], 0.0f};
    }
    WriteColumn(column, content->stride, element, &content->arrays.vertices);
}

// Takes whole turns out of a repeating coordinate: from 0.95 to 0.05 the delta is -0.9, its
// nearest integer is -1, and the result is 0.1. A delta of 0.25 stays as it is.
float Wrapped(float delta, bool wrap) {
    if (!wrap) {
        return delta;
    }
    return delta - std::nearbyint(delta);
}

} // namespace

HResult ComputeNormals(Mesh* mesh, const uint32_t* adjacency) {
    if (mesh == nullptr) {
        return kInvalidArg;
    }
    Content content;
    HResult result = ReadContent(*mesh, &content);
    if (Failed(result)) {
        return result;
    }
    const gfx::VertexElement* normal = FindElement(content.elements, gfx::DeclUsageNormal, 0);
    if (normal == nullptr) {
        return kInvalidArg;
    }
    const std::vector<uint32_t>& indices = content.arrays.indices;
    // reps[v] is the vertex whose sum v shares; without adjacency each vertex stands for itself.
    std::vector<uint32_t> reps(content.positions.size());
    for (uint32_t v = 0; v < reps.size(); ++v) {
        reps[v] = v;
    }
    if (adjacency != nullptr) {
        // The caller's array must hold one entry per index, that is three per face.
        const std::vector<uint32_t> given(adjacency, adjacency + indices.size());
        if (!PointRepsFromAdjacency(indices, content.positions, given, &reps)) {
            return kInvalidArg;
        }
    }
    std::vector<Vec3> sums(content.positions.size(), Vec3{0.0f, 0.0f, 0.0f});
    for (size_t face = 0; face + 2 < indices.size(); face += 3) {
        const Vec3& p0 = content.positions[indices[face]];
        // Normalised before it is added, so a large face counts no more than a small one, and a
        // face without area adds next to nothing.
        const Vec3 n = Normalised(Cross(Sub(content.positions[indices[face + 1]], p0),
                                        Sub(content.positions[indices[face + 2]], p0)));
        for (size_t k = 0; k < 3; ++k) {
            sums[reps[indices[face + k]]] = Add(sums[reps[indices[face + k]]], n);
        }
    }
    std::vector<Vec3> normals(sums.size());
    for (size_t v = 0; v < sums.size(); ++v) {
        // Sums are gathered under the representative and read back through it. If 2 stands for
        // both 2 and 5, each adds to sums[2] and gets its direction, while sums[5] stays zero.
        // Where no face has added to the sum, the normal is zero.
        normals[v] = Normalised(sums[reps[v]]);
    }
    WriteVectors(normals, *normal, &content);
    return mesh->WriteArrays(content.arrays);
}

HResult ComputeTangent(Mesh* mesh, uint32_t texStage, uint32_t tangentIndex, uint32_t binormalIndex,
                       uint32_t wrap, const uint32_t* adjacency) {
    // These indices are narrowed to uint8_t below; without the limit, 256 would become 0 and pick
    // another element.
    if (mesh == nullptr || texStage > 255 || tangentIndex > 255 || binormalIndex > 255) {
        return kInvalidArg;
    }
    Content content;
    HResult result = ReadContent(*mesh, &content);
    if (Failed(result)) {
        return result;
    }
    const auto* coordinates =
        FindElement(content.elements, gfx::DeclUsageTexCoord, static_cast<uint8_t>(texStage));
    const auto* tangent =
        FindElement(content.elements, gfx::DeclUsageTangent, static_cast<uint8_t>(tangentIndex));
    const auto* binormal =
        FindElement(content.elements, gfx::DeclUsageBinormal, static_cast<uint8_t>(binormalIndex));
    if (coordinates == nullptr || tangent == nullptr || binormal == nullptr) {
        return kInvalidArg;
    }
    const std::vector<std::array<float, 4>> uv =
        ReadColumn(content.arrays.vertices, content.stride, *coordinates);
    const std::vector<uint32_t>& indices = content.arrays.indices;
    std::vector<Vec3> du(content.positions.size(), Vec3{0.0f, 0.0f, 0.0f});
    std::vector<Vec3> dv = du;
    for (size_t face = 0; face + 2 < indices.size(); face += 3) {
        const uint32_t i0 = indices[face];
        const uint32_t i1 = indices[face + 1];
        const uint32_t i2 = indices[face + 2];
        const Vec3 e1 = Sub(content.positions[i1], content.positions[i0]);
        const Vec3 e2 = Sub(content.positions[i2], content.positions[i0]);
        const float u1 = Wrapped(uv[i1][0] - uv[i0][0], wrap != 0);
        const float v1 = Wrapped(uv[i1][1] - uv[i0][1], wrap != 0);
        const float u2 = Wrapped(uv[i2][0] - uv[i0][0], wrap != 0);
        const float v2 = Wrapped(uv[i2][1] - uv[i0][1], wrap != 0);
        const float determinant = u1 * v2 - u2 * v1;
        // The negated test skips a NaN determinant along with a tiny one, so the reciprocal below
        // stays finite.
        if (!(std::fabs(determinant) > 1e-20f)) {
            continue;
        }
        // e1 = u1 T + v1 B and e2 = u2 T + v2 B, solved for T = dP/du and B = dP/dv.
        const float r = 1.0f / determinant;
        // With e1 = (1, 0, 0), e2 = (0, 1, 0), (u1, v1) = (2, 0) and (u2, v2) = (0, 1), the
        // determinant is 2, t is (0.5, 0, 0) and b is (0, 1, 0).
        const Vec3 t = Scale(Sub(Scale(e1, v2), Scale(e2, v1)), r);
        const Vec3 b = Scale(Sub(Scale(e2, u1), Scale(e1, u2)), r);
        // Unlike the face normals above, t and b go in at full length, so a face that stretches
        // its texture more weighs more.
        for (uint32_t i : {i0, i1, i2}) {
            du[i] = Add(du[i], t);
            dv[i] = Add(dv[i], b);
        }
    }
    const gfx::VertexElement* normal = FindElement(content.elements, gfx::DeclUsageNormal, 0);
    if (normal != nullptr) {
        const std::vector<std::array<float, 4>> normals =
            ReadColumn(content.arrays.vertices, content.stride, *normal);
        for (size_t v = 0; v < du.size(); ++v) {
            const Vec3 n = Normalised({normals[v][0], normals[v][1], normals[v][2]});
            // Takes away the part along the normal: with n = (0, 0, 1) and du = (3, 0, 4) the dot
            // product is 4 and (3, 0, 0) is left. The normals are those stored in the mesh, so
            // they have to be up to date before this call.
            du[v] = Sub(du[v], Scale(n, Dot(n, du[v])));
            dv[v] = Sub(dv[v], Scale(n, Dot(n, dv[v])));
        }
    }
    // Has to follow the projection, which shortens the vectors. Each ends up perpendicular to the
    // normal, but the two need not be perpendicular to each other.
    for (size_t v = 0; v < du.size(); ++v) {
        du[v] = Normalised(du[v]);
        dv[v] = Normalised(dv[v]);
    }
    WriteVectors(du, *tangent, &content);
    WriteVectors(dv, *binormal, &content);
    return mesh->WriteArrays(content.arrays);
}

} // namespace platform::xfile
