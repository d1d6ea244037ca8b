/*
 * Turns the packed bytes of a Mesh data object and its children into the plain arrays of
 * MeshContent. ReadMeshContent takes positions and polygons first, because the child readers check
 * their counts and indices against them, then normals, texture coordinates, materials and, if
 * asked, bones. A Locked holds the bytes while a ByteReader walks them, so the order of the reads
 * is the layout of the data. Counts from the data are bounded before an array is sized by them,
 * and a helper that returns false ends the read with kXBadFile.
 */
#include "platform/xfile/MeshContent.h"

#include "platform/base/LittleEndian.h"
#include "platform/xfile/StandardTemplates.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::xfile {

namespace gfx = platform::gfx;

using Object = std::shared_ptr<XDataObject>;

namespace {

// Serves both object kinds, as each offers GetChildren and GetChild. Children that fail or come
// back null are dropped, so callers may dereference each entry unchecked, but an entry's place in
// the list need not be its index in the parent.
template <class Parent> std::vector<Object> Children(const Parent& parent) {
    std::vector<Object> children;
    size_t count = 0;
    parent.GetChildren(&count);
    for (size_t i = 0; i < count; ++i) {
        Object child;
        if (Succeeded(parent.GetChild(i, &child)) && child != nullptr) {
            children.push_back(child);
        }
    }
    return children;
}

} // namespace

bool IsOfTemplate(const XDataObject& object, const Guid& type) {
    Guid guid;
    return Succeeded(object.GetType(&guid)) && guid == type;
}

std::vector<Object> ChildObjects(const XDataObject& object) {
    return Children(object);
}

std::vector<Object> ChildObjects(const XEnumObject& objects) {
    return Children(objects);
}

namespace {

// The packed bytes of a data object, unlocked when it goes.
class Locked {
public:
    explicit Locked(const XDataObject& object) : object_(object) {
        // A failed lock is kept as an empty range. The reader is handed this pointer, so it has to
        // be done before the Locked goes out of scope.
        if (Failed(object_.Lock(&size_, &data_))) {
            data_ = nullptr;
            size_ = 0;
        }
    }
    ~Locked() { object_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ByteReader Reader() const { return ByteReader(data_, size_); }

private:
    const XDataObject& object_;
    size_t size_ = 0;
    const void* data_ = nullptr;
};

Object FirstOfType(const std::vector<Object>& children, const Guid& type) {
    for (const Object& child : children) {
        if (IsOfTemplate(*child, type)) {
            return child;
        }
    }
    return nullptr;
}

// Whether count items of size bytes can still be read (so no count makes a huge allocation).
bool Fits(const ByteReader& reader, uint64_t count, uint64_t size) {
    // Divides what is left instead of multiplying count by size, which could overflow. With 100
    // bytes left and 12-byte items, 100 / 12 = 8, so 8 pass and 9 do not. size must not be zero.
    return reader.ok() && count <= reader.remaining() / size;
}

bool ReadVectors(ByteReader& reader, uint32_t count, std::vector<std::array<float, 3>>* out) {
    if (!Fits(reader, count, 12)) {
        return false;
    }
    out->resize(count);
    for (auto& v : *out) {
        // A braced list is evaluated left to right, so the three reads keep the order of the data.
        v = {reader.F32(), reader.F32(), reader.F32()};
    }
    return reader.ok();
}

// The data holds a pointer to the text, not its characters, and memcpy fetches it because the slot
// need not be aligned for a pointer. The text itself is not copied here: callers put it into a
// std::string while their Locked is alive, and have to expect null.
const char* ReadString(ByteReader& reader) {
    const uint8_t* slot = reader.Bytes(sizeof(const char*));
    const char* text = nullptr;
    if (slot != nullptr) {
        std::memcpy(&text, slot, sizeof(text));
    }
    return text;
}

// Polygons as lists of vertex indices, each of three or more below limit.
bool ReadPolygons(ByteReader& reader, uint32_t limit, std::vector<std::vector<uint32_t>>* faces) {
    const uint32_t count = reader.U32();
    // Four bytes, its own corner count, is the least a face can take, so this bounds the number of
    // faces; each face's corners are checked in turn below.
    if (!Fits(reader, count, 4)) {
        return false;
    }
    faces->resize(count);
    for (auto& face : *faces) {
        const uint32_t corners = reader.U32();
        // At least three corners also keeps the later faces[f].size() - 2 from wrapping around.
        if (corners < 3 || !Fits(reader, corners, 4)) {
            return false;
        }
        face.resize(corners);
        for (uint32_t& index : face) {
            index = reader.U32();
            if (index >= limit) {
                return false;
            }
        }
    }
    return reader.ok();
}

// Each polygon (v0 v1 ... vn) as the fan (v0 vk vk+1).
void AppendFans(const std::vector<std::vector<uint32_t>>& faces, std::vector<uint32_t>* corners) {
    for (const auto& face : faces) {
        // A polygon of n corners gives n - 2 triangles: {4, 5, 6, 7} appends 4 5 6 and 4 6 7.
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            corners->insert(corners->end(), {face[0], face[k], face[k + 1]});
        }
    }
}

bool ReadNormals(const XDataObject& object, const std::vector<std::vector<uint32_t>>& faces,
                 MeshContent* content) {
    Locked locked(object);
    ByteReader reader = locked.Reader();
    const uint32_t count = reader.U32();
    std::vector<std::vector<uint32_t>> normalFaces;
    if (!ReadVectors(reader, count, &content->normals) ||
        !ReadPolygons(reader, count, &normalFaces) || normalFaces.size() != faces.size()) {
        return false;
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        if (normalFaces[f].size() != faces[f].size()) {
            return false;
        }
    }
    // Equal corner counts per face make both sets of fans line up, so cornerNormals[i] is the
    // normal of corners[i]. Append relies on that.
    AppendFans(normalFaces, &content->cornerNormals);
    return true;
}

bool ReadTextureCoords(const XDataObject& object, MeshContent* content) {
    Locked locked(object);
    ByteReader reader = locked.Reader();
    const uint32_t count = reader.U32();
    // Coordinates are matched to positions by index alone, so the two counts must agree.
    if (count != content->positions.size() || !Fits(reader, count, 8)) {
        return false;
    }
    content->uvs.resize(count);
    for (auto& uv : content->uvs) {
        uv = {reader.F32(), reader.F32()};
    }
    return reader.ok();
}

bool ReadMaterial(const XDataObject& object, MeshMaterial* material) {
    {
        Locked locked(object);
        ByteReader reader = locked.Reader();
        gfx::Material& m = material->material;
        // Eleven floats, 44 bytes, in this order: diffuse with alpha, power, specular, emissive.
        // The last two are stored without alpha and get 1; ambient is not stored and is set to
        // zero.
        m.diffuse = {reader.F32(), reader.F32(), reader.F32(), reader.F32()};
        m.power = reader.F32();
        m.specular = {reader.F32(), reader.F32(), reader.F32(), 1.0f};
        m.emissive = {reader.F32(), reader.F32(), reader.F32(), 1.0f};
        m.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!reader.ok()) {
            return false;
        }
    }
    const Object texture = FirstOfType(ChildObjects(object), kTemplateTextureFilename);
    if (texture != nullptr) {
        Locked locked(*texture);
        ByteReader reader = locked.Reader();
        const char* name = ReadString(reader);
        if (name != nullptr) {
            material->texture = name;
            material->hasTexture = true;
        }
    }
    return true;
}

// The materials and, per source face, its material index.
bool ReadMaterialList(const XDataObject& object, size_t faceCount, MeshContent* content,
                      std::vector<uint32_t>* faceMaterials) {
    std::vector<Object> named;
    for (const Object& child : ChildObjects(object)) {
        if (IsOfTemplate(*child, kTemplateMaterial)) {
            named.push_back(child);
        }
    }
    Locked locked(object);
    ByteReader reader = locked.Reader();
    const uint32_t count = reader.U32();
    const uint32_t indexCount = reader.U32();
    // Bounds the loop that adds materials: with 2 material children and 3 faces, a count of up to
    // 5 is accepted.
    if (!Fits(reader, indexCount, 4) || count > named.size() + faceCount) {
        return false;
    }
    std::vector<uint32_t> indices(indexCount);
    for (uint32_t& index : indices) {
        index = reader.U32();
    }
    // An empty list still yields one material with each face on index 0, so materials is not left
    // empty; the indices just read are ignored.
    if (count == 0) {
        content->materials.push_back(DefaultMeshMaterial());
        faceMaterials->assign(faceCount, 0);
        return true;
    }
    for (uint32_t m = 0; m < count; ++m) {
        content->materials.push_back(DefaultMeshMaterial());
        if (m < named.size() && !ReadMaterial(*named[m], &content->materials.back())) {
            return false;
        }
    }
    faceMaterials->resize(faceCount);
    // Indices {0, 1} over four faces become 0, 1, 1, 1. Surplus indices are neither used nor
    // tested.
    for (size_t f = 0; f < faceCount; ++f) {
        // Faces past the list's count take its last index.
        const uint32_t index = indices.empty() ? 0 : indices[std::min(f, indices.size() - 1)];
        if (index >= count) {
            return false;
        }
        (*faceMaterials)[f] = index;
    }
    return true;
}

bool ReadBone(const XDataObject& object, uint32_t vertexCount, MeshBone* bone) {
    Locked locked(object);
    ByteReader reader = locked.Reader();
    const char* name = ReadString(reader);
    const uint32_t count = reader.U32();
    // Eight bytes per influence: a 4-byte index and a 4-byte weight. The 16 floats of the offset
    // are not part of this test; the final reader.ok() covers them.
    if (!Fits(reader, count, 8)) {
        return false;
    }
    bone->name = name != nullptr ? name : "";
    bone->vertices.resize(count);
    bone->weights.resize(count);
    // All indices come before all weights, so weights[i] belongs to vertices[i].
    for (uint32_t& vertex : bone->vertices) {
        vertex = reader.U32();
        if (vertex >= vertexCount) {
            return false;
        }
    }
    for (float& weight : bone->weights) {
        weight = reader.F32();
    }
    for (float& value : bone->offset) {
        value = reader.F32();
    }
    return reader.ok();
}

} // namespace

MeshMaterial DefaultMeshMaterial() {
    MeshMaterial material;
    material.material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

// content is emptied first and filled along the way, so after kXBadFile it may hold part of a
// mesh.
HResult ReadMeshContent(const XDataObject& mesh, bool withBones, MeshContent* content) {
    *content = MeshContent();
    std::vector<std::vector<uint32_t>> faces;
    {
        Locked locked(mesh);
        ByteReader reader = locked.Reader();
        const uint32_t count = reader.U32();
        if (!ReadVectors(reader, count, &content->positions) ||
            !ReadPolygons(reader, count, &faces)) {
            return kXBadFile;
        }
    }
    AppendFans(faces, &content->corners);
    const std::vector<Object> children = ChildObjects(mesh);
    const Object normals = FirstOfType(children, kTemplateMeshNormals);
    if (normals != nullptr && !ReadNormals(*normals, faces, content)) {
        return kXBadFile;
    }
    const Object uvs = FirstOfType(children, kTemplateMeshTextureCoords);
    if (uvs != nullptr && !ReadTextureCoords(*uvs, content)) {
        return kXBadFile;
    }
    std::vector<uint32_t> faceMaterials(faces.size(), 0);
    const Object list = FirstOfType(children, kTemplateMeshMaterialList);
    if (list == nullptr) {
        content->materials.push_back(DefaultMeshMaterial());
    } else if (!ReadMaterialList(*list, faces.size(), content, &faceMaterials)) {
        return kXBadFile;
    }
    // One entry per fan triangle: a quad with material 1 adds 1, 1. Face order and triangle count
    // must match AppendFans, so that triangleMaterials[t] goes with corners 3t to 3t + 2.
    for (size_t f = 0; f < faces.size(); ++f) {
        content->triangleMaterials.insert(content->triangleMaterials.end(), faces[f].size() - 2,
                                          faceMaterials[f]);
    }
    if (withBones) {
        // Each skin weights child makes a bone, in child order, while of the other kinds the first
        // alone is read.
        for (const Object& child : children) {
            if (IsOfTemplate(*child, kTemplateSkinWeights)) {
                content->bones.emplace_back();
                if (!ReadBone(*child, static_cast<uint32_t>(content->positions.size()),
                              &content->bones.back())) {
                    return kXBadFile;
                }
            }
        }
    }
    return kOk;
}

} // namespace platform::xfile
