/*
 * Collects vertices, faces, materials and bones in parallel arrays, then writes them as one Mesh
 * object with its child objects. The Add and Set calls do little checking; WriteTo runs Valid over
 * the whole mesh before it writes anything, and the code that builds the output indexes its arrays
 * on the strength of that check. The mesh's own values come first, then normals, texture
 * coordinates, materials and skin weights, each left out when unused. Writing changes nothing in
 * the builder, so the same mesh can be written more than once.
 */
#include "lib/MeshBuilder.h"

#include "platform/xfile/StandardTemplates.h"

#include <algorithm>
#include <set>

namespace tools {

namespace xf = platform::xfile;

// Positions, normals and texture coordinates grow together, so one index serves all three. The
// zeros are placeholders and do not set the flags that cause normals or coordinates to be written.
uint32_t MeshBuilder::AddVertex(const Vec3& position) {
    positions_.push_back(position);
    normals_.push_back({0.0f, 0.0f, 0.0f});
    uvs_.push_back({0.0f, 0.0f});
    return static_cast<uint32_t>(positions_.size() - 1);
}

uint32_t MeshBuilder::AddVertex(const Vec3& position, const Vec3& normal) {
    const uint32_t vertex = AddVertex(position);
    SetNormal(vertex, normal);
    return vertex;
}

uint32_t MeshBuilder::AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv) {
    const uint32_t vertex = AddVertex(position, normal);
    SetUv(vertex, uv);
    return vertex;
}

// An index past the end is ignored and leaves the flag alone, so a missed call cannot cause a list
// of zero normals to be written.
void MeshBuilder::SetNormal(uint32_t vertex, const Vec3& normal) {
    if (vertex < normals_.size()) {
        normals_[vertex] = normal;
        hasNormals_ = true;
    }
}

void MeshBuilder::SetUv(uint32_t vertex, const Vec2& uv) {
    if (vertex < uvs_.size()) {
        uvs_[vertex] = uv;
        hasUvs_ = true;
    }
}

void MeshBuilder::AddFace(std::initializer_list<uint32_t> corners, uint32_t material) {
    AddFace(std::vector<uint32_t>(corners), material);
}

// Corners and material are stored unchecked, which allows a face to be added before its vertices
// or materials exist. Valid looks at them when the mesh is written.
void MeshBuilder::AddFace(const std::vector<uint32_t>& corners, uint32_t material) {
    faces_.push_back(corners);
    faceMaterials_.push_back(material);
}

uint32_t MeshBuilder::AddMaterial(const MaterialSpec& material) {
    materials_.push_back(material);
    return static_cast<uint32_t>(materials_.size() - 1);
}

uint32_t MeshBuilder::AddBone(const std::string& frame, const Matrix16& offset) {
    bones_.push_back(Bone{frame, offset, {}, {}});
    return static_cast<uint32_t>(bones_.size() - 1);
}

// An unknown bone is dropped at once, but the vertex index is kept as given and a bad one makes
// Valid reject the mesh. Both lists grow together, so each weight belongs to the vertex at the
// same position.
void MeshBuilder::AddInfluence(uint32_t bone, uint32_t vertex, float weight) {
    if (bone < bones_.size()) {
        bones_[bone].vertices.push_back(vertex);
        bones_[bone].weights.push_back(weight);
    }
}

// Guards the indexing in WriteChildren, where face corners and bone vertices are used as
// subscripts without another check.
bool MeshBuilder::Valid() const {
    if (faces_.empty()) {
        return false;
    }
    for (size_t f = 0; f < faces_.size(); ++f) {
        // Material indices count only once a material exists, because without any the list is not
        // written and the default index 0 refers to nothing.
        if (faces_[f].size() < 3 ||
            (!materials_.empty() && faceMaterials_[f] >= materials_.size())) {
            return false;
        }
        for (uint32_t corner : faces_[f]) {
            if (corner >= positions_.size()) {
                return false;
            }
        }
    }
    for (const Bone& bone : bones_) {
        for (uint32_t vertex : bone.vertices) {
            if (vertex >= positions_.size()) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Writes the face count, then for each face its corner count and corners: a single triangle gives
// 1, 3, 0, 1, 2. Mesh and MeshNormals both use it with the same faces, so a corner's normal has
// the index of its vertex.
void PutFaces(XValues& values, const std::vector<std::vector<uint32_t>>& faces) {
    values.Dword(static_cast<uint32_t>(faces.size()));
    for (const auto& face : faces) {
        values.Dword(static_cast<uint32_t>(face.size()));
        values.Dwords(face.data(), face.size());
    }
}

// A template because a frame can hang from a node or from the writer itself; all it asks of the
// parent is an Add taking a template and a name.
template <class Parent>
XNode AddFrameTo(Parent& parent, const std::string& name, const Matrix16& transform) {
    XNode frame = parent.Add(xf::kTemplateFrame, name);
    XValues matrix;
    matrix.Floats(transform.data(), transform.size());
    frame.Add(xf::kTemplateFrameTransformMatrix, matrix);
    return frame;
}

} // namespace

// The values of the Mesh object in template order: vertex count, positions, then the faces.
XValues MeshBuilder::MeshValues() const {
    XValues values;
    values.Dword(static_cast<uint32_t>(positions_.size()));
    for (const Vec3& p : positions_) {
        values.Floats(p.data(), 3);
    }
    PutFaces(values, faces_);
    return values;
}

// Adds the optional child objects to a mesh already written. Call it only after Valid has
// succeeded.
void MeshBuilder::WriteChildren(const XNode& mesh) const {
    if (hasNormals_) {
        XValues normals;
        normals.Dword(static_cast<uint32_t>(normals_.size()));
        for (const Vec3& n : normals_) {
            normals.Floats(n.data(), 3);
        }
        PutFaces(normals, faces_);
        mesh.Add(xf::kTemplateMeshNormals, normals);
    }
    if (hasUvs_) {
        XValues uvs;
        uvs.Dword(static_cast<uint32_t>(uvs_.size()));
        for (const Vec2& uv : uvs_) {
            uvs.Floats(uv.data(), 2);
        }
        mesh.Add(xf::kTemplateMeshTextureCoords, uvs);
    }
    if (!materials_.empty()) {
        XValues list;
        // Material count, face count, then one material index per face. The Material objects
        // follow as children in the order they were added, so the index from AddMaterial is also
        // the position in the file.
        list.Dword(static_cast<uint32_t>(materials_.size()));
        list.Dword(static_cast<uint32_t>(faces_.size()));
        list.Dwords(faceMaterials_.data(), faceMaterials_.size());
        const XNode node = mesh.Add(xf::kTemplateMeshMaterialList, list);
        for (const MaterialSpec& spec : materials_) {
            XValues material;
            material.Floats(spec.diffuse.data(), 4).Float(spec.power);
            material.Floats(spec.specular.data(), 3).Floats(spec.emissive.data(), 3);
            const XNode written = node.Add(xf::kTemplateMaterial, material);
            // The texture name is a child of its own Material, not of the list.
            if (!spec.texture.empty()) {
                XValues texture;
                texture.String(spec.texture);
                written.Add(xf::kTemplateTextureFilename, texture);
            }
        }
    }
    if (bones_.empty()) {
        return;
    }
    // The header: the most bones of one vertex and of one face, and the bone count.
    std::vector<std::set<uint32_t>> bonesOf(positions_.size());
    for (uint32_t b = 0; b < bones_.size(); ++b) {
        for (uint32_t vertex : bones_[b].vertices) {
            bonesOf[vertex].insert(b);
        }
    }
    size_t perVertex = 0;
    for (const auto& bones : bonesOf) {
        perVertex = std::max(perVertex, bones.size());
    }
    // A face's bones are the union over its corners. Corners on bones {0, 1}, {1} and {2} give
    // three for the face, while the most for one vertex is two.
    size_t perFace = 0;
    for (const std::vector<uint32_t>& face : faces_) {
        std::set<uint32_t> bones;
        for (uint32_t corner : face) {
            bones.insert(bonesOf[corner].begin(), bonesOf[corner].end());
        }
        perFace = std::max(perFace, bones.size());
    }
    XValues header;
    header.Word(static_cast<uint16_t>(perVertex)).Word(static_cast<uint16_t>(perFace));
    header.Word(static_cast<uint16_t>(bones_.size()));
    mesh.Add(xf::kTemplateXSkinMeshHeader, header);
    // One object per bone: frame name, influence count, all vertex indices, all weights, then the
    // offset matrix. The single count covers both lists, which is why they must stay equally long.
    for (const Bone& bone : bones_) {
        XValues weights;
        weights.String(bone.frame).Dword(static_cast<uint32_t>(bone.vertices.size()));
        weights.Dwords(bone.vertices.data(), bone.vertices.size());
        weights.Floats(bone.weights.data(), bone.weights.size());
        weights.Floats(bone.offset.data(), bone.offset.size());
        mesh.Add(xf::kTemplateSkinWeights, weights);
    }
}

// Checking first means that a rejected mesh leaves no half-written object in the output.
XNode MeshBuilder::WriteTo(const XNode& frame, const std::string& name) const {
    if (!Valid()) {
        return XNode();
    }
    const XNode mesh = frame.Add(xf::kTemplateMesh, name, MeshValues());
    WriteChildren(mesh);
    return mesh;
}

XNode MeshBuilder::WriteTo(XWriter& writer, const std::string& name) const {
    if (!Valid()) {
        return XNode();
    }
    const XNode mesh = writer.Add(xf::kTemplateMesh, name, MeshValues());
    WriteChildren(mesh);
    return mesh;
}

XNode AddFrame(const XNode& parent, const std::string& name, const Matrix16& transform) {
    return AddFrameTo(parent, name, transform);
}

XNode AddFrame(XWriter& writer, const std::string& name, const Matrix16& transform) {
    return AddFrameTo(writer, name, transform);
}

} // namespace tools
