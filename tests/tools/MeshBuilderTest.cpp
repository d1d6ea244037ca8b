// The content generator's mesh builder against the platform's mesh loader: what it writes loads
// back as the same vertices, faces, materials and skin weights.
#include "lib/MeshBuilder.h"

#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/StandardTemplates.h"
#include "support/DeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace xf = platform::xfile;
namespace gfx = platform::gfx;
using ::testing::ElementsAre;

// A square fin of two quads in the x-y plane, each quad its own material, weighted to two bones
// along y.
tools::MeshBuilder Fin() {
    // Vertices are numbered row by row, as 2 * row + column, so row 1 holds vertices 2 and 3. The
    // faces and influences below and the index lists in the first test count on this order.
    tools::MeshBuilder fin;
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t column = 0; column < 2; ++column) {
            const float x = static_cast<float>(column);
            const float y = static_cast<float>(row);
            // Halving y spreads the three rows over the texture's height: y of 0, 1 and 2 gives 0,
            // 0.5 and 1.
            fin.AddVertex({x, y, 0.0f}, {0.0f, 0.0f, -1.0f}, {x, y * 0.5f});
        }
    }
    tools::MaterialSpec skin;
    skin.diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
    skin.power = 12.0f;
    skin.specular = {0.2f, 0.2f, 0.2f};
    skin.texture = "fish-d.tga";
    tools::MaterialSpec membrane;
    membrane.diffuse = {0.5f, 0.5f, 1.0f, 0.4f};
    membrane.emissive = {0.0f, 0.1f, 0.2f};
    fin.AddMaterial(skin);
    fin.AddMaterial(membrane);
    // The corners go round the quad from (0,0) through (0,1) and (1,1) to (1,0). The cross product
    // of the first two edges then points to minus z, the same way as the vertex normals.
    fin.AddFace({0, 2, 3, 1}, 0);
    fin.AddFace({2, 4, 5, 3}, 1);
    tools::Matrix16 lower = tools::kIdentityMatrix;
    tools::Matrix16 upper = tools::kIdentityMatrix;
    // Element 13 is the y translation, so this offset carries a point at y = 1 to the origin of
    // S02.
    upper[13] = -1.0f;
    const uint32_t s01 = fin.AddBone("S01", lower);
    const uint32_t s02 = fin.AddBone("S02", upper);
    for (uint32_t v = 0; v < 6; ++v) {
        // The integer division drops the column: vertices 2 and 3 both give row 1 and so 0.5.
        const float along = static_cast<float>(v / 2) * 0.5f; // 0, 0.5, 1 up the fin
        if (along < 1.0f) {
            fin.AddInfluence(s01, v, 1.0f - along);
        }
        // Zero weights are left out. Row 0 belongs to S01 alone, row 1 is split in half and row 2
        // belongs to S02 alone, so S02 lists four vertices and not six.
        if (along > 0.0f) {
            fin.AddInfluence(s02, v, along);
        }
    }
    return fin;
}

// A fatal assertion cannot be used in a function that returns a value, so a failed write is
// reported with the writer's error and the caller carries on with the string as it stands.
std::string Text(tools::XWriter& writer) {
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

class MeshBuilderTest : public testing_support::NullDeviceFixture {};

// The fin passes through text and back. The loaded arrays, material records and skin data are
// compared with the numbers in Fin(), and the skin header is then read straight from the mesh's
// data object.
TEST_F(MeshBuilderTest, ASkinnedMeshLoadsBackWithItsMaterialsAndWeights) {
    tools::XWriter writer;
    const tools::XNode root = tools::AddFrame(writer, "Scene_Root");
    ASSERT_TRUE(Fin().WriteTo(root, "Fin"));
    const std::string text = Text(writer);

    xf::XFile file;
    // The templates give the layout of the objects in the text, so they are registered before it
    // is read.
    ASSERT_EQ(file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    std::shared_ptr<xf::XEnumObject> objects;
    ASSERT_EQ(file.EnumerateMemory(text.data(), text.size(), &objects), 0) << file.LastError();
    std::shared_ptr<xf::XDataObject> frame;
    std::shared_ptr<xf::XDataObject> mesh;
    ASSERT_EQ(objects->GetChild(0, &frame), 0);
    ASSERT_EQ(frame->GetChild(1, &mesh), 0); // After the frame's transform.
    EXPECT_STREQ(mesh->GetName(), "Fin");

    xf::Mesh* loaded = nullptr;
    xf::SkinInfo* skin = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;
    ASSERT_EQ(xf::LoadSkinMeshFromXof(*mesh, xf::MeshSystemMem, device_, nullptr, &materials,
                                      &materialCount, &skin, &loaded),
              platform::kOk);
    EXPECT_EQ(loaded->GetNumVertices(), 6u); // One normal per vertex: nothing split.
    // Each of the two quads comes back as two triangles.
    EXPECT_EQ(loaded->GetNumFaces(), 4u);
    EXPECT_EQ(loaded->GetFVF(), gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1);
    xf::MeshArrays arrays;
    ASSERT_EQ(loaded->ReadArrays(&arrays), platform::kOk);
    // A quad a, b, c, d is split into a, b, c and a, c, d: {0, 2, 3, 1} gives 0, 2, 3 and 0, 3, 1.
    EXPECT_THAT(arrays.indices, ElementsAre(0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3));
    // Both triangles of a quad keep its material.
    EXPECT_THAT(arrays.attributes, ElementsAre(0, 0, 1, 1));
    float vertex5[8] = {};
    // A vertex takes 32 bytes: 12 of position, 12 of normal and 8 of texture coordinates. Vertex 5
    // therefore starts at byte 160.
    std::memcpy(vertex5, arrays.vertices.data() + 5 * 32, 32);
    EXPECT_THAT(vertex5, ElementsAre(1.0f, 2.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f));

    ASSERT_EQ(materialCount, 2u);
    const auto* records = static_cast<const xf::ExtendedMaterial*>(materials->GetBufferPointer());
    EXPECT_STREQ(records[0].textureFilename, "fish-d.tga");
    EXPECT_EQ(records[0].material.power, 12.0f);
    EXPECT_EQ(records[0].material.specular.r, 0.2f);
    // The membrane was given no texture, which must load as a null pointer and not as an empty
    // name.
    EXPECT_EQ(records[1].textureFilename, nullptr);
    EXPECT_EQ(records[1].material.diffuse.a, 0.4f);
    EXPECT_EQ(records[1].material.emissive.b, 0.2f);

    ASSERT_EQ(skin->GetNumBones(), 2u);
    EXPECT_STREQ(skin->GetBoneName(1), "S02");
    EXPECT_EQ(skin->GetBoneOffsetMatrix(1)[13], -1.0f);
    // The influence count sizes both arrays before GetBoneInfluence fills them through bare
    // pointers.
    std::vector<uint32_t> vertices(skin->GetNumBoneInfluences(1));
    std::vector<float> weights(vertices.size());
    skin->GetBoneInfluence(1, vertices.data(), weights.data());
    EXPECT_THAT(vertices, ElementsAre(2, 3, 4, 5));
    EXPECT_THAT(weights, ElementsAre(0.5f, 0.5f, 1.0f, 1.0f));
    uint32_t most = 0;
    skin->GetMaxVertexInfluences(&most);
    EXPECT_EQ(most, 2u);
    // These three are raw pointers released by hand, after the last read through records and skin.
    skin->Release();
    materials->Release();
    loaded->Release();

    // The header counts the most bones of a vertex and of a face, and the bones.
    std::shared_ptr<xf::XDataObject> header;
    // The header is searched for by type, so the test does not depend on its place among the
    // mesh's children. An index that yields no child is passed over.
    for (size_t i = 0; i < 6 && header == nullptr; ++i) {
        std::shared_ptr<xf::XDataObject> child;
        xf::Guid type;
        if (mesh->GetChild(i, &child) == 0 && child->GetType(&type) == 0 &&
            type == xf::kTemplateXSkinMeshHeader) {
            header = child;
        }
    }
    ASSERT_NE(header, nullptr);
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_EQ(header->Lock(&size, &data), 0);
    uint16_t counts[3] = {};
    // The size is checked before the copy, which reads exactly three 16-bit counts, or 6 bytes.
    ASSERT_EQ(size, sizeof(counts));
    std::memcpy(counts, data, sizeof(counts));
    header->Unlock();
    EXPECT_THAT(counts, ElementsAre(2, 2, 2));
}

// One triangle is written twice, once under two nested frames and once at the top of the file, and
// both are loaded as a single mesh.
TEST_F(MeshBuilderTest, FramesMoveTheirMeshesInTheJoinedLoad) {
    tools::MeshBuilder triangle;
    triangle.AddVertex({0.0f, 0.0f, 0.0f});
    triangle.AddVertex({0.0f, 1.0f, 0.0f});
    triangle.AddVertex({1.0f, 0.0f, 0.0f});
    triangle.AddFace({0, 1, 2});
    tools::XWriter writer;
    tools::Matrix16 moved = tools::kIdentityMatrix;
    moved[12] = 4.0f;
    const tools::XNode root = tools::AddFrame(writer, "Scene_Root", moved);
    // S01 sits inside Scene_Root and both carry a shift of 4 along x, so this copy must move by 8.
    ASSERT_TRUE(triangle.WriteTo(tools::AddFrame(root, "S01", moved), ""));
    ASSERT_TRUE(triangle.WriteTo(writer, "Loose"));
    const std::string text = Text(writer);
    xf::Mesh* mesh = nullptr;
    uint32_t materialCount = 0;
    ASSERT_EQ(xf::LoadMeshFromXInMemory(text.data(), text.size(), 0, device_, nullptr, nullptr,
                                        &materialCount, &mesh),
              platform::kOk);
    xf::MeshArrays arrays;
    mesh->ReadArrays(&arrays);
    mesh->Release();
    // With neither normals nor texture coordinates a vertex is its position alone, 12 bytes, and x
    // is the first float of each.
    ASSERT_EQ(arrays.vertices.size(), 6u * 12u);
    float x[6] = {};
    for (int v = 0; v < 6; ++v) {
        std::memcpy(&x[v], arrays.vertices.data() + v * 12, 4);
    }
    // The x values 0, 0, 1 become 8, 8, 9 under the frames and stay as they are in the loose mesh.
    EXPECT_THAT(x, ElementsAre(8.0f, 8.0f, 9.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(materialCount, 2u); // A default material for each mesh without a list.
    // The second mesh's material index is moved up past the first's, so the two triangles do not
    // share one.
    EXPECT_THAT(arrays.attributes, ElementsAre(0, 1));
}

TEST_F(MeshBuilderTest, AMeshThatDoesNotHoldTogetherIsNotWritten) {
    struct Case {
        const char* what;
        std::vector<uint32_t> face;
        uint32_t material;
        bool withMaterial;
    };
    const Case cases[] = {
        {"a face of two corners", {0, 1}, 0, false},
        {"an index past the vertices", {0, 1, 3}, 0, false},
        {"a material past the materials", {0, 1, 2}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::MeshBuilder bad;
        bad.AddVertex({0.0f, 0.0f, 0.0f});
        bad.AddVertex({0.0f, 1.0f, 0.0f});
        bad.AddVertex({1.0f, 0.0f, 0.0f});
        // With one material in the list, index 1 is the first that is out of range. The other
        // cases have no list and use index 0, so that only the face itself is at fault.
        if (c.withMaterial) {
            bad.AddMaterial(tools::MaterialSpec());
        }
        // The bad face is added without a check here; the refusal is expected from WriteTo.
        bad.AddFace(c.face, c.material);
        tools::XWriter writer;
        EXPECT_FALSE(bad.WriteTo(writer, "Bad"));
        // Text succeeds after the refusal, so the writer has not failed, and no part of a mesh may
        // have reached it.
        EXPECT_EQ(Text(writer).find("Mesh"), std::string::npos);
    }
    tools::MeshBuilder empty;
    tools::XWriter writer;
    EXPECT_FALSE(empty.WriteTo(writer, "Empty"));
}

} // namespace
