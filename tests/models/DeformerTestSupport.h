#pragma once

// Meshes for the deformer tests: subsets of given vertices and triangles, each with its own
// texture name (a "-d." body, "0000-<group>" markers whose vertices are copies of body vertices),
// as a mesh node on a device.

#include "models/MeshNode.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/Mesh.h"
#include "scene/MaterialVertexElements.h"
#include "services/core/Handles.h"
#include "services/math/Vector3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace deformer_test {

namespace xf = platform::xfile;
namespace gfx = platform::gfx;

// One subset: its texture, its own vertices and its triangles over them (three indices each).
struct SubsetSpec {
    std::string texture;
    std::vector<Vector3> vertices;
    std::vector<uint16_t> triangles;
};

// A quad of four vertices o, o + u, o + v, o + u + v as two triangles.
inline SubsetSpec Quad(const std::string& texture, const Vector3& o, const Vector3& u,
                       const Vector3& v) {
    return {texture, {o, o + u, o + v, o + u + v}, {0, 1, 2, 2, 1, 3}};
}

// The subsets' vertices and triangles together under one texture.
inline SubsetSpec Joined(const std::string& texture, const std::vector<SubsetSpec>& parts) {
    SubsetSpec joined{texture, {}, {}};
    for (const SubsetSpec& part : parts) {
        const auto base = static_cast<uint16_t>(joined.vertices.size());
        joined.vertices.insert(joined.vertices.end(), part.vertices.begin(), part.vertices.end());
        for (uint16_t i : part.triangles) {
            joined.triangles.push_back(static_cast<uint16_t>(base + i));
        }
    }
    return joined;
}

// The same subset under another texture (a marker over copies of a body part).
inline SubsetSpec Marked(const std::string& texture, SubsetSpec part) {
    part.texture = texture;
    return part;
}

// Position and normal, 24 bytes.
struct TestVertex {
    float x, y, z;
    float nx, ny, nz;
};

// A managed mesh of the subsets in order (attribute id = subset position), vertices one after
// another; 32-bit indices when asked.
inline xf::Mesh* MakeMesh(gfx::Device* device, const std::vector<SubsetSpec>& subsets,
                          bool indices32 = false) {
    VertexElementList list = MakeVertexElementList();
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0});
    AppendVertexElement(list, {0, 12, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0});
    uint32_t vertices = 0;
    uint32_t faces = 0;
    for (const SubsetSpec& s : subsets) {
        vertices += static_cast<uint32_t>(s.vertices.size());
        faces += static_cast<uint32_t>(s.triangles.size() / 3);
    }
    xf::Mesh* mesh = nullptr;
    const uint32_t options = xf::MeshManaged | (indices32 ? xf::Mesh32Bit : 0u);
    EXPECT_EQ(xf::CreateMesh(faces, vertices, options, list.data(), device, &mesh), platform::kOk);
    if (mesh == nullptr) {
        return nullptr;
    }
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    auto* v = static_cast<TestVertex*>(data);
    for (const SubsetSpec& s : subsets) {
        for (const Vector3& p : s.vertices) {
            *v++ = {p.x, p.y, p.z, 0.0f, 0.0f, -1.0f};
        }
    }
    mesh->UnlockVertexBuffer();
    std::vector<uint32_t> indices;
    std::vector<xf::AttributeRange> table;
    uint32_t base = 0;
    for (const SubsetSpec& s : subsets) {
        const auto id = static_cast<uint32_t>(table.size());
        table.push_back({id, static_cast<uint32_t>(indices.size() / 3),
                         static_cast<uint32_t>(s.triangles.size() / 3), base,
                         static_cast<uint32_t>(s.vertices.size())});
        for (uint16_t i : s.triangles) {
            indices.push_back(base + i);
        }
        base += static_cast<uint32_t>(s.vertices.size());
    }
    mesh->LockIndexBuffer(0, &data);
    if (indices32) {
        std::memcpy(data, indices.data(), indices.size() * sizeof(uint32_t));
    } else {
        auto* out = static_cast<uint16_t*>(data);
        for (uint32_t i : indices) {
            *out++ = static_cast<uint16_t>(i);
        }
    }
    mesh->UnlockIndexBuffer();
    mesh->SetAttributeTable(table.data(), static_cast<uint32_t>(table.size()));
    return mesh;
}

// A node over MakeMesh with one material record per subset (white, the subset's texture).
inline SharedHandle<MeshNode> MakeNode(gfx::Device* device, const std::vector<SubsetSpec>& subsets,
                                       bool indices32 = false) {
    xf::Mesh* mesh = MakeMesh(device, subsets, indices32);
    auto wrapper = MakeHandle<MeshWrapper>();
    EXPECT_EQ(wrapper->SetMesh(mesh), platform::kOk);
    if (mesh != nullptr) {
        mesh->Release();
    }
    std::vector<MaterialRecord> records;
    for (const SubsetSpec& s : subsets) {
        MaterialRecord record;
        record.material.diffuse = {1, 1, 1, 1};
        record.textureFileName = s.texture;
        records.push_back(record);
    }
    auto node = MakeHandle<MeshNode>();
    node->SetMaterials(records);
    node->SetMesh(wrapper);
    return node;
}

// Every vertex position of a mesh.
inline std::vector<Vector3> Positions(xf::Mesh* mesh) {
    std::vector<Vector3> positions(mesh->GetNumVertices());
    void* data = nullptr;
    if (platform::Failed(mesh->LockVertexBuffer(gfx::LockReadOnly, &data))) {
        return {};
    }
    const auto* v = static_cast<const TestVertex*>(data);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = {v[i].x, v[i].y, v[i].z};
    }
    mesh->UnlockVertexBuffer();
    return positions;
}

} // namespace deformer_test
