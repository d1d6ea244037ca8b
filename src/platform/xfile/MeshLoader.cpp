/*
 * Loads .x data into a mesh, joining all Mesh objects it finds into one. LoadMeshFromX and
 * LoadMeshFromXInMemory enumerate the top-level objects, CollectMeshes pairs each Mesh with its
 * combined frame matrix, Append adds each to a Joined, and BuildMesh turns that into vertices,
 * indices, attributes, adjacency and a material buffer. LoadSkinMeshFromXof sends a single Mesh
 * object through the same Append and BuildMesh without a matrix and then builds its skin data. The
 * mesh and buffers sit in a Made until the load has succeeded, and only then reach the caller's
 * outputs.
 */
#include "platform/xfile/MeshLoader.h"

#include "platform/base/LittleEndian.h"
#include "platform/xfile/MeshContent.h"
#include "platform/xfile/StandardTemplates.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform::xfile {

namespace gfx = platform::gfx;

namespace {

using Object = std::shared_ptr<XDataObject>;
using Matrix = std::array<float, 16>;
using Vec3 = std::array<float, 3>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The most vertices that leave the caller's index size alone; from 65536 on, BuildMesh turns on
// Mesh32Bit.
constexpr uint32_t kMax16BitVertices = 65535;

// a then b, for row vectors: v (a b).
Matrix Multiply(const Matrix& a, const Matrix& b) {
    // Elements are stored row by row. With a translation by (1, 0, 0) as a and a scale by 2 as b,
    // out[12] is 1 * 2 = 2, because a acts first and its offset is scaled too.
    Matrix out = {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
    }
    return out;
}

struct FoundMesh {
    Object mesh;
    Matrix world;
};

Matrix FrameMatrix(const XDataObject& transform) {
    Matrix local = kIdentity;
    size_t size = 0;
    const void* data = nullptr;
    if (Succeeded(transform.Lock(&size, &data))) {
        ByteReader reader(data, size);
        // Read into a separate array first, so an object with fewer than 16 floats leaves the
        // identity in place and not a half-filled matrix.
        Matrix read = {};
        for (float& value : read) {
            value = reader.F32();
        }
        if (reader.ok()) {
            local = read;
        }
        transform.Unlock();
    }
    return local;
}

// The meshes of a frame and the frames below it, with their combined matrices.
void CollectFrame(const XDataObject& frame, const Matrix& parent, std::vector<FoundMesh>* found) {
    const std::vector<Object> children = ChildObjects(frame);
    Matrix local = kIdentity;
    // The matrix is looked up before the walk because it applies to the whole frame, even to
    // meshes listed ahead of it. The first one found counts.
    for (const Object& child : children) {
        if (IsOfTemplate(*child, kTemplateFrameTransformMatrix)) {
            local = FrameMatrix(*child);
            break;
        }
    }
    // Local before parent, as points are row vectors and travel from the inner frame outwards.
    const Matrix combined = Multiply(local, parent);
    for (const Object& child : children) {
        if (IsOfTemplate(*child, kTemplateFrame)) {
            CollectFrame(*child, combined, found);
        } else if (IsOfTemplate(*child, kTemplateMesh)) {
            found->push_back(FoundMesh{child, combined});
        }
    }
}

std::vector<FoundMesh> CollectMeshes(const XEnumObject& objects) {
    std::vector<FoundMesh> found;
    // The walk is depth first in child order, which fixes the order of vertices and materials in
    // the joined mesh. Top-level objects of other kinds are passed over, so the list may be empty;
    // LoadJoined reports that as kXNotFound.
    for (const Object& object : ChildObjects(objects)) {
        if (IsOfTemplate(*object, kTemplateFrame)) {
            CollectFrame(*object, kIdentity, &found);
        } else if (IsOfTemplate(*object, kTemplateMesh)) {
            found.push_back(FoundMesh{object, kIdentity});
        }
    }
    return found;
}

// The translation sits in elements 12 to 14 and w is taken as 1; the fourth column is not used.
Vec3 TransformPoint(const Vec3& p, const Matrix& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
            p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// The matrix that carries normals: the inverse transpose of the upper 3 x 3 (as row vectors,
// n' = n N), or that part itself when it cannot be inverted.
std::array<float, 9> NormalMatrix(const Matrix& m) {
    const float a = m[0], b = m[1], c = m[2];
    const float d = m[4], e = m[5], f = m[6];
    const float g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 1e-30f)) {
        return {a, b, c, d, e, f, g, h, i};
    }
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling.
    // Scaling x by 2 gives det = 2 and the diagonal 0.5, 1, 1, so (1, 1, 0) becomes (0.5, 1, 0),
    // which TransformNormal then brings to length 1.
    const float r = 1.0f / det;
    // The cofactor matrix over the determinant is the inverse transpose.
    return {(e * i - f * h) * r,  -(d * i - f * g) * r, (d * h - e * g) * r,
            -(b * i - c * h) * r, (a * i - c * g) * r,  -(a * h - b * g) * r,
            (b * f - c * e) * r,  -(a * f - c * d) * r, (a * e - b * d) * r};
}

Vec3 TransformNormal(const Vec3& n, const std::array<float, 9>& m) {
    const Vec3 out = {n[0] * m[0] + n[1] * m[3] + n[2] * m[6],
                      n[0] * m[1] + n[1] * m[4] + n[2] * m[7],
                      n[0] * m[2] + n[1] * m[5] + n[2] * m[8]};
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    return length > 1e-20f ? Vec3{out[0] / length, out[1] / length, out[2] / length} : out;
}

// The meshes being joined, vertex by vertex.
struct Joined {
    // positions, normals, uvs and original grow together, one entry per vertex; indices has three
    // entries per triangle and attributes one.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<uint32_t> original; // Per vertex, its vertex in its Mesh object.
    std::vector<uint32_t> indices;
    std::vector<uint32_t> attributes;
    std::vector<MeshMaterial> materials;
    // One mesh with normals or coordinates is enough to set its flag for the whole; vertices of
    // meshes without them hold zeros.
    bool hasNormals = false;
    bool hasUvs = false;
};

// Adds one mesh: its vertices split by normal, moved by the matrix when given.
void Append(const MeshContent& content, const Matrix* world, Joined* joined) {
    const auto base = static_cast<uint32_t>(joined->positions.size());
    const auto positions = static_cast<uint32_t>(content.positions.size());
    const bool hasNormals = !content.cornerNormals.empty();
    // The normal each position's own vertex carries, and the extra vertices of other normals.
    constexpr uint32_t kUnset = UINT32_MAX;
    std::vector<uint32_t> ownNormal(positions, kUnset);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> extra;
    std::vector<std::pair<uint32_t, uint32_t>> extraOrder; // (position, normal)
    for (size_t corner = 0; corner < content.corners.size(); ++corner) {
        const uint32_t p = content.corners[corner];
        const uint32_t n = hasNormals ? content.cornerNormals[corner] : 0;
        uint32_t vertex = p;
        // The first normal met at a position stays with the position's own vertex, and each
        // further one gets a vertex of its own. With 8 positions, if position 3 is met with normal
        // 7, then 9, then 9 again, the corners get vertices 3, 8 and 8. Without normals n is
        // always 0 and nothing is split.
        if (ownNormal[p] == kUnset) {
            ownNormal[p] = n;
        } else if (ownNormal[p] != n) {
            // extra.size() is taken before the insertion, so new vertices are numbered from
            // positions upwards in the order of extraOrder. For a pair already present, emplace
            // inserts nothing and returns the earlier vertex.
            auto [at, added] = extra.emplace(std::make_pair(p, n), positions + extra.size());
            if (added) {
                extraOrder.emplace_back(p, n);
            }
            vertex = at->second;
        }
        joined->indices.push_back(base + vertex);
    }
    const std::array<float, 9> normalMatrix = NormalMatrix(world != nullptr ? *world : kIdentity);
    auto add = [&](uint32_t p, uint32_t n) {
        joined->positions.push_back(world != nullptr ? TransformPoint(content.positions[p], *world)
                                                     : content.positions[p]);
        Vec3 normal = {0.0f, 0.0f, 0.0f};
        // A position that no corner uses still has kUnset here and gets a zero normal. It is kept
        // all the same, so that position p stays at vertex base + p.
        if (hasNormals && n != kUnset) {
            normal = world != nullptr ? TransformNormal(content.normals[n], normalMatrix)
                                      : content.normals[n];
        }
        joined->normals.push_back(normal);
        joined->uvs.push_back(content.uvs.empty() ? std::array<float, 2>{0.0f, 0.0f}
                                                  : content.uvs[p]);
        joined->original.push_back(p);
    };
    // Own vertices go first and the extras after them in numbering order, because the indices
    // pushed above already count on these places.
    for (uint32_t p = 0; p < positions; ++p) {
        add(p, ownNormal[p]);
    }
    for (const auto& [p, n] : extraOrder) {
        add(p, n);
    }
    const auto materialBase = static_cast<uint32_t>(joined->materials.size());
    // Material indices are local to each mesh: after a first mesh with 2 materials, index 0 of the
    // second becomes 2. The base must be taken before this mesh's materials are added.
    for (uint32_t material : content.triangleMaterials) {
        joined->attributes.push_back(materialBase + material);
    }
    joined->materials.insert(joined->materials.end(), content.materials.begin(),
                             content.materials.end());
    joined->hasNormals = joined->hasNormals || hasNormals;
    joined->hasUvs = joined->hasUvs || !content.uvs.empty();
}

// The records and, after them, the texture names they point at.
HResult MakeMaterialBuffer(const std::vector<MeshMaterial>& materials, DataBuffer** buffer) {
    // Records and names share one block, and each record points at its name inside it, so those
    // pointers last only as long as the buffer. Two materials, one with the texture "a.bmp", need
    // two records plus 6 bytes, terminator included.
    size_t size = materials.size() * sizeof(ExtendedMaterial);
    for (const MeshMaterial& material : materials) {
        size += material.hasTexture ? material.texture.size() + 1 : 0;
    }
    const HResult made = CreateBuffer(size, buffer);
    if (Failed(made)) {
        return made;
    }
    auto* bytes = static_cast<uint8_t*>((*buffer)->GetBufferPointer());
    auto* records = reinterpret_cast<ExtendedMaterial*>(bytes);
    char* names = reinterpret_cast<char*>(bytes + materials.size() * sizeof(ExtendedMaterial));
    for (size_t i = 0; i < materials.size(); ++i) {
        ExtendedMaterial record;
        record.material = materials[i].material;
        if (materials[i].hasTexture) {
            std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
            record.textureFilename = names;
            names += materials[i].texture.size() + 1;
        }
        records[i] = record;
    }
    return kOk;
}

// What a load makes; released unless handed to the caller.
struct Made {
    // These are plain pointers that nothing releases by itself: once something is stored here,
    // each path has to end in Release or Hand.
    Mesh* mesh = nullptr;
    DataBuffer* adjacency = nullptr;
    DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;

    // The reset at the end means that a second call finds null pointers and does nothing.
    void Release() {
        for (Counted* object : {static_cast<Counted*>(mesh), static_cast<Counted*>(adjacency),
                                static_cast<Counted*>(materials)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        *this = Made();
    }
    void Hand(DataBuffer** adjacencyOut, DataBuffer** materialsOut, uint32_t* countOut,
              Mesh** meshOut) {
        // An output the caller did not ask for is released here, as nobody else would hold it. The
        // mesh output is written without a test because StartLoad has already refused a null one.
        auto give = [](auto* object, auto** out) {
            if (out != nullptr) {
                *out = object;
            } else if (object != nullptr) {
                object->Release();
            }
        };
        give(adjacency, adjacencyOut);
        give(materials, materialsOut);
        if (countOut != nullptr) {
            *countOut = materialCount;
        }
        *meshOut = mesh;
        *this = Made();
    }
};

// On failure made keeps whatever was created up to then, and the caller has to release it.
HResult BuildMesh(const Joined& joined, uint32_t options, gfx::Device* device, Made* made) {
    const auto vertexCount = static_cast<uint32_t>(joined.positions.size());
    if (vertexCount > kMax16BitVertices) {
        options |= Mesh32Bit;
    }
    // The copy loop below must write the fields these flags select, in the order position, normal,
    // coordinates: with all three they start at bytes 0, 12 and 24, and without normals the
    // coordinates move up to 12.
    const uint32_t fvf = gfx::FvfXyz | (joined.hasNormals ? gfx::FvfNormal : 0u) |
                         (joined.hasUvs ? gfx::FvfTex1 : 0u);
    const auto faceCount = static_cast<uint32_t>(joined.indices.size() / 3);
    if (faceCount == 0 || vertexCount == 0) {
        return kXBadFile;
    }
    HResult result = CreateMeshFVF(faceCount, vertexCount, options, fvf, device, &made->mesh);
    if (Failed(result)) {
        return result;
    }
    const uint32_t stride = made->mesh->GetNumBytesPerVertex();
    MeshArrays arrays;
    arrays.vertices.resize(static_cast<size_t>(vertexCount) * stride);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* at = arrays.vertices.data() + static_cast<size_t>(v) * stride;
        std::memcpy(at, joined.positions[v].data(), 12);
        at += 12;
        if (joined.hasNormals) {
            std::memcpy(at, joined.normals[v].data(), 12);
            at += 12;
        }
        if (joined.hasUvs) {
            std::memcpy(at, joined.uvs[v].data(), 8);
        }
    }
    arrays.indices = joined.indices;
    arrays.attributes = joined.attributes;
    result = made->mesh->WriteArrays(arrays);
    if (Succeeded(result)) {
        // Three uint32_t per face, so 2 faces take 24 bytes. This follows WriteArrays because the
        // adjacency is worked out from what the mesh then holds.
        result =
            CreateBuffer(static_cast<size_t>(faceCount) * 3 * sizeof(uint32_t), &made->adjacency);
    }
    if (Succeeded(result)) {
        result = made->mesh->GenerateAdjacency(
            0.0f, static_cast<uint32_t*>(made->adjacency->GetBufferPointer()));
    }
    if (Succeeded(result)) {
        result = MakeMaterialBuffer(joined.materials, &made->materials);
    }
    made->materialCount = static_cast<uint32_t>(joined.materials.size());
    return result;
}

HResult LoadJoined(HResult enumerated, const std::shared_ptr<XEnumObject>& objects,
                   uint32_t options, gfx::Device* device, DataBuffer** adjacency,
                   DataBuffer** materials, uint32_t* numMaterials, Mesh** mesh) {
    // Tested before objects is dereferenced, since the pointer is still null when registering the
    // templates failed.
    if (Failed(enumerated)) {
        return enumerated;
    }
    const std::vector<FoundMesh> found = CollectMeshes(*objects);
    if (found.empty()) {
        return kXNotFound;
    }
    Joined joined;
    // One mesh that cannot be read fails the whole load. Append copies what it needs, so each
    // content can go at the end of its round.
    for (const FoundMesh& piece : found) {
        MeshContent content;
        const HResult read = ReadMeshContent(*piece.mesh, false, &content);
        if (Failed(read)) {
            return read;
        }
        Append(content, &piece.world, &joined);
    }
    Made made;
    const HResult built = BuildMesh(joined, options, device, &made);
    if (Failed(built)) {
        made.Release();
        return built;
    }
    made.Hand(adjacency, materials, numMaterials, mesh);
    return kOk;
}

// Clears the outputs a load may fill; false without a mesh pointer or device.
bool StartLoad(gfx::Device* device, DataBuffer** adjacency, DataBuffer** materials,
               uint32_t* numMaterials, Mesh** mesh) {
    if (adjacency != nullptr) {
        *adjacency = nullptr;
    }
    if (materials != nullptr) {
        *materials = nullptr;
    }
    if (numMaterials != nullptr) {
        *numMaterials = 0;
    }
    if (mesh != nullptr) {
        *mesh = nullptr;
    }
    return mesh != nullptr && device != nullptr;
}

// Has to run before the enumeration, so that the standard templates are known when the data is
// parsed.
HResult RegisterStandard(XFile& file) {
    return file.RegisterTemplates(kStandardTemplates, kStandardTemplatesSize);
}

} // namespace

HResult LoadMeshFromX(const char* path, uint32_t options, gfx::Device* device,
                      DataBuffer** adjacency, DataBuffer** materials, uint32_t* numMaterials,
                      Mesh** mesh) {
    // StartLoad stands first so that the outputs are cleared even when path is null.
    if (!StartLoad(device, adjacency, materials, numMaterials, mesh) || path == nullptr) {
        return kInvalidArg;
    }
    XFile file;
    HResult result = RegisterStandard(file);
    std::shared_ptr<XEnumObject> objects;
    if (Succeeded(result)) {
        result = file.EnumerateFile(path, &objects);
    }
    return LoadJoined(result, objects, options, device, adjacency, materials, numMaterials, mesh);
}

HResult LoadMeshFromXInMemory(const void* data, size_t size, uint32_t options, gfx::Device* device,
                              DataBuffer** adjacency, DataBuffer** materials,
                              uint32_t* numMaterials, Mesh** mesh) {
    if (!StartLoad(device, adjacency, materials, numMaterials, mesh) || data == nullptr) {
        return kInvalidArg;
    }
    // file stays in scope until LoadJoined has copied what it needs out of the enumerated objects.
    XFile file;
    HResult result = RegisterStandard(file);
    std::shared_ptr<XEnumObject> objects;
    if (Succeeded(result)) {
        result = file.EnumerateMemory(data, size, &objects);
    }
    return LoadJoined(result, objects, options, device, adjacency, materials, numMaterials, mesh);
}

HResult LoadSkinMeshFromXof(const XDataObject& meshObject, uint32_t options, gfx::Device* device,
                            DataBuffer** adjacency, DataBuffer** materials, uint32_t* numMaterials,
                            SkinInfo** skinInfo, Mesh** mesh) {
    if (skinInfo != nullptr) {
        *skinInfo = nullptr;
    }
    if (!StartLoad(device, adjacency, materials, numMaterials, mesh) ||
        !IsOfTemplate(meshObject, kTemplateMesh)) {
        return kInvalidArg;
    }
    MeshContent content;
    HResult result = ReadMeshContent(meshObject, true, &content);
    if (Failed(result)) {
        return result;
    }
    Joined joined;
    // Without a matrix the vertices stay in the Mesh object's own space; frames above it play no
    // part here.
    Append(content, nullptr, &joined);
    Made made;
    result = BuildMesh(joined, options, device, &made);
    SkinInfo* skin = nullptr;
    if (Succeeded(result)) {
        gfx::VertexElement declaration[gfx::kMaxVertexElements];
        made.mesh->GetDeclaration(declaration);
        // Sized by the Mesh object's positions and not by the built mesh's vertices, because the
        // bones' vertex indices refer to the former. Remap carries them over afterwards.
        result = CreateSkinInfo(static_cast<uint32_t>(content.positions.size()), declaration,
                                static_cast<uint32_t>(content.bones.size()), &skin);
    }
    // With the result in the loop condition, skin is not touched after a failed CreateSkinInfo,
    // and the first influence that fails ends the loop.
    for (uint32_t b = 0; Succeeded(result) && b < content.bones.size(); ++b) {
        const MeshBone& bone = content.bones[b];
        skin->SetBoneName(b, bone.name.c_str());
        skin->SetBoneOffsetMatrix(b, bone.offset.data());
        result = skin->SetBoneInfluence(b, static_cast<uint32_t>(bone.vertices.size()),
                                        bone.vertices.data(), bone.weights.data());
    }
    if (Succeeded(result)) {
        // If position 1 of 3 was split by a second normal, original is {0, 1, 2, 1}, naming
        // position 1 as the source of vertex 3. All influences must be set before this, as they
        // use the numbering of the Mesh object.
        result = skin->Remap(static_cast<uint32_t>(joined.original.size()), joined.original.data());
    }
    if (Failed(result)) {
        // Still null when the failure came before the skin was created.
        if (skin != nullptr) {
            skin->Release();
        }
        made.Release();
        return result;
    }
    // Nothing after this point can fail, so the caller gets either all the outputs asked for or
    // none.
    made.Hand(adjacency, materials, numMaterials, mesh);
    if (skinInfo != nullptr) {
        *skinInfo = skin;
    } else {
        skin->Release();
    }
    return kOk;
}

} // namespace platform::xfile
