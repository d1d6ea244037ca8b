/*
 * Gives mesh tests a way to load .x text and compare the result as plain values. LoadInto runs the
 * loader and stores its result code, mesh and buffers in a Loaded, whose Ref members release them
 * at scope end. Read, Table and Words then copy the mesh's arrays, attribute table and buffer
 * contents into vectors, which stay valid after the mesh is gone.
 */
#pragma once

// Meshes in the tests: counted references that release themselves, loading .x text, and the
// vertices of a loaded mesh (XYZ | NORMAL | TEX1) as plain values.

#include "platform/xfile/MeshLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace mesh_test {

namespace xf = platform::xfile;
namespace gfx = platform::gfx;

// One reference to a counted object, released at the end of the scope.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    // Clearing the pointer after the release lets Reset run again, from Out or the destructor,
    // without releasing the same reference twice.
    void Reset() {
        if (p_ != nullptr) {
            p_->Release();
            p_ = nullptr;
        }
    }
    // Drops the held reference first, because the callee overwrites the pointer without releasing
    // what was there.
    T** Out() {
        Reset();
        return &p_;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

struct Loaded {
    // Starts as a failure, so a Loaded that never went through LoadInto cannot pass for a
    // successful load.
    platform::HResult result = platform::kFail;
    Ref<xf::Mesh> mesh;
    Ref<xf::DataBuffer> adjacency;
    Ref<xf::DataBuffer> materials;
    uint32_t materialCount = 0;

    // Needs a load that filled materials; index must be below materialCount, as nothing checks it
    // here.
    const xf::ExtendedMaterial& Material(uint32_t index) const {
        return static_cast<const xf::ExtendedMaterial*>(materials->GetBufferPointer())[index];
    }
};

inline void LoadInto(gfx::Device* device, const std::string& text, uint32_t options,
                     Loaded* loaded) {
    // Each Out() empties its Ref before the call, so one Loaded can be used for several loads in a
    // row.
    loaded->result = xf::LoadMeshFromXInMemory(text.data(), text.size(), options, device,
                                               loaded->adjacency.Out(), loaded->materials.Out(),
                                               &loaded->materialCount, loaded->mesh.Out());
}

constexpr char kXHeader[] = "xof 0303txt 0032\n";

// A Mesh object of a unit cube: 8 corners, 6 quads wound clockwise seen from outside, one
// normal per side (so its vertices split into 24).
constexpr char kCubeMesh[] = R"(
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;2,3,7,6;, 4;1,2,6,5;, 4;0,4,7,3;;
 MeshNormals {
  6;
  0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, 1;0;0;, -1;0;0;;
  6;
  4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
}
)";

// A vertex of the loader's layout; absent parts read as zero.
struct Vertex {
    std::array<float, 3> position = {};
    std::array<float, 3> normal = {};
    std::array<float, 2> uv = {};
};

struct Content {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> attributes;
};

inline Content Read(const xf::Mesh& mesh) {
    xf::MeshArrays arrays;
    EXPECT_EQ(mesh.ReadArrays(&arrays), platform::kOk);
    Content content;
    const uint32_t fvf = mesh.GetFVF();
    const uint32_t stride = mesh.GetNumBytesPerVertex();
    // Stops before an incomplete last vertex, so the copies below stay inside the array.
    for (size_t at = 0; at + stride <= arrays.vertices.size(); at += stride) {
        Vertex v;
        size_t offset = at;
        // Parts are packed in a fixed order: position at 0, normal at 12, uv at 24 when a normal
        // is present and at 12 when it is not.
        std::memcpy(v.position.data(), &arrays.vertices[offset], 12);
        offset += 12;
        if ((fvf & gfx::FvfNormal) != 0) {
            std::memcpy(v.normal.data(), &arrays.vertices[offset], 12);
            offset += 12;
        }
        if ((fvf & gfx::FvfTex1) != 0) {
            std::memcpy(v.uv.data(), &arrays.vertices[offset], 8);
        }
        content.vertices.push_back(v);
    }
    content.indices = arrays.indices;
    content.attributes = arrays.attributes;
    return content;
}

inline std::vector<xf::AttributeRange> Table(const xf::Mesh& mesh) {
    uint32_t size = 0;
    // With a null table the call only reports the entry count, which sizes the vector for the
    // second call.
    mesh.GetAttributeTable(nullptr, &size);
    std::vector<xf::AttributeRange> table(size);
    mesh.GetAttributeTable(table.data(), &size);
    return table;
}

inline std::vector<uint32_t> Words(const xf::DataBuffer& buffer) {
    const auto* words = static_cast<const uint32_t*>(buffer.GetBufferPointer());
    // The size is in bytes; a remainder of less than four bytes is left out.
    return std::vector<uint32_t>(words, words + buffer.GetBufferSize() / 4);
}

MATCHER_P2(Near3, expected, tolerance, "") {
    // Compares each component on its own, so the tolerance is per axis and not a distance.
    for (size_t i = 0; i < 3; ++i) {
        if (std::fabs(arg[i] - expected[i]) > tolerance) {
            *result_listener << "(" << arg[0] << ", " << arg[1] << ", " << arg[2] << ")";
            return false;
        }
    }
    return true;
}

} // namespace mesh_test
