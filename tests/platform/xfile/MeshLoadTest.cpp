// Loading meshes from .x text: polygons, split normals, frames, materials, the index size, the
// skinned load of one Mesh object, and the files the loader refuses.
#include "MeshTestSupport.h"

#include "lib/MeshBuilder.h"
#include "platform/xfile/StandardTemplates.h"
#include "support/DeviceFixture.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using namespace mesh_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Feeds .x text to the mesh loader and checks what comes out: geometry, material table, adjacency
// and skin weights, or the error and empty outputs when the text is refused. The texts are
// constants shared between tests or are built inside a test. Plain loads collect their outputs in
// a Loaded, while skinned loads first walk the parsed objects to the mesh through FirstMesh. The
// result is asserted before a loaded mesh is read, since a failed load leaves no mesh to
// dereference. Read then turns the buffers into plain vertices, indices and attributes, so
// expectations can be written as literal lists.
const std::string kCube = std::string(kXHeader) + kCubeMesh;

// A pentagon and a triangle, with texture coordinates and no material list.
const std::string kPentagon = std::string(kXHeader) + R"(
Mesh {
 5;
 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;;
 2;
 5;0,1,2,3,4;, 3;0,2,4;;
 MeshTextureCoords { 5; 0;0;, 0.5;0;, 1;0.5;, 0.5;1;, 0;0.5;; }
}
)";

// Two frames (a non-uniform scale above a translation) holding mesh A, and mesh B at the top
// level whose two materials follow A's one.
const std::string kFrames = std::string(kXHeader) + R"(
Frame Root {
 FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Child {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh A {
   3; 0;0;0;, 1;0;0;, 0;1;0;;
   1; 3;0,1,2;;
   MeshNormals { 1; 0.70710678;0.70710678;0;; 1; 3;0,0,0;; }
   MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; } }
  }
 }
}
Mesh B {
 3; 0;0;5;, 1;0;5;, 0;1;5;;
 1; 3;0,1,2;;
 MeshMaterialList {
  2; 1; 1;;
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;0;1;0.5;; 20; 1;1;1;; 0.25;0.25;0.25;; TextureFilename { "fin-d.tga"; } }
 }
}
)";

// Three faces of which the list gives two indices; the first material is a reference.
const std::string kShortList = std::string(kXHeader) + R"(
Material Shared { 0.5;0.5;0.5;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "body-d.tga"; } }
Mesh {
 5; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;
 3; 3;0,1,2;, 3;1,3,2;, 3;1,4,3;;
 MeshMaterialList { 2; 2; 1, 0;; { Shared } Material { 1;1;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";

// A null device is enough here: loading needs a device to create the mesh on, but nothing in these
// tests draws.
class MeshLoadTest : public testing_support::NullDeviceFixture {};

// The corner positions are shared by three sides with different normals, so a vertex must be
// copied wherever the same position meets another normal. The test follows each triangle corner
// through the index buffer rather than assuming where the copies were placed.
TEST_F(MeshLoadTest, SplitNormalsGiveOneVertexPerPositionAndNormal) {
    Loaded cube;
    LoadInto(device_, kCube, xf::MeshSystemMem, &cube);
    ASSERT_EQ(cube.result, platform::kOk);
    EXPECT_EQ(cube.mesh->GetNumFaces(), 12u);
    EXPECT_EQ(cube.mesh->GetNumVertices(), 24u); // 8 corners x 3 sides each
    EXPECT_EQ(cube.mesh->GetFVF(), gfx::FvfXyz | gfx::FvfNormal);
    const Content content = Read(*cube.mesh);
    // Every corner of a side carries that side's normal; the first 8 vertices are the file's.
    for (size_t corner = 0; corner < content.indices.size(); ++corner) {
        // Three corners make a triangle and two triangles make a side. Corner 20 is in face 6,
        // which is side 3, whose normal is (0, 1, 0).
        const size_t face = corner / 3;
        const Vertex& v = content.vertices[content.indices[corner]];
        const std::array<float, 3> sideNormal[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                                    {0, 1, 0},  {1, 0, 0}, {-1, 0, 0}};
        EXPECT_EQ(v.normal, sideNormal[face / 2]) << "corner " << corner;
    }
    // Splitting appends copies and leaves the original numbering alone, so vertex 6 is still the
    // corner at (1, 1, 1).
    EXPECT_EQ(content.vertices[6].position, (std::array<float, 3>{1, 1, 1}));
    // Split copies of a corner stand at the same place, so they are one point of the adjacency:
    // a closed cube has no open edge.
    for (uint32_t neighbour : Words(*cube.adjacency)) {
        // If adjacency were matched by vertex index instead of position, the edges between sides
        // would count as open, because each side has its own four vertices.
        EXPECT_NE(neighbour, xf::kNoNeighbour);
    }
}

TEST_F(MeshLoadTest, PolygonsBecomeFansAndKeepTheirTextureCoordinates) {
    Loaded pentagon;
    LoadInto(device_, kPentagon, xf::MeshManaged, &pentagon);
    ASSERT_EQ(pentagon.result, platform::kOk);
    EXPECT_EQ(pentagon.mesh->GetFVF(), gfx::FvfXyz | gfx::FvfTex1);
    const Content content = Read(*pentagon.mesh);
    // A polygon is fanned from its first corner, n corners giving n - 2 triangles. The pentagon
    // becomes (0,1,2), (0,2,3), (0,3,4), and the triangle 0,2,4 follows unchanged, for four faces
    // in all.
    EXPECT_THAT(content.indices, ElementsAre(0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 2, 4));
    EXPECT_EQ(content.vertices[2].uv, (std::array<float, 2>{1.0f, 0.5f}));
    // The default material: white, opaque, no texture.
    ASSERT_EQ(pentagon.materialCount, 1u);
    const gfx::Material& m = pentagon.Material(0).material;
    EXPECT_EQ(std::vector<float>({m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a}),
              std::vector<float>({1, 1, 1, 1}));
    // A material without a texture has a null name, not an empty string.
    EXPECT_EQ(pentagon.Material(0).textureFilename, nullptr);
    // One attribute per triangle after fanning, not per polygon in the file: two polygons give
    // four entries, all pointing at the single default material.
    EXPECT_THAT(content.attributes, ElementsAre(0, 0, 0, 0));
}

TEST_F(MeshLoadTest, JoinedLoadAppliesFrameMatricesAndOffsetsAttributes) {
    Loaded joined;
    LoadInto(device_, kFrames, xf::MeshSystemMem, &joined);
    ASSERT_EQ(joined.result, platform::kOk);
    const Content content = Read(*joined.mesh);
    // Both meshes end up in one vertex buffer in file order: A's three vertices are 0 to 2, B's
    // are 3 to 5.
    ASSERT_EQ(content.vertices.size(), 6u);
    // A's vertices: translated by 10 in the child, then scaled by 2 in x by the root.
    EXPECT_EQ(content.vertices[0].position, (std::array<float, 3>{20, 0, 0}));
    // The order of the matrices shows here: (1 + 10) * 2 = 22, whereas scaling before translating
    // would give 1 * 2 + 10 = 12.
    EXPECT_EQ(content.vertices[1].position, (std::array<float, 3>{22, 0, 0}));
    EXPECT_EQ(content.vertices[2].position, (std::array<float, 3>{20, 1, 0}));
    // The normal (1, 1, 0) / sqrt 2 under scale (2, 1, 1) turns to (1, 2, 0) / sqrt 5.
    EXPECT_THAT(content.vertices[0].normal,
                Near3(std::array<float, 3>{0.4472136f, 0.8944272f, 0}, 1e-6f));
    // B stands where it is, without normals.
    EXPECT_EQ(content.vertices[4].position, (std::array<float, 3>{1, 0, 5}));
    // The joined mesh has a single vertex format. A brings normals into it, so B's vertices have
    // the field too and it is filled with zeros.
    EXPECT_EQ(content.vertices[4].normal, (std::array<float, 3>{0, 0, 0}));
    // B's face names material 1 of its own list. A's one material comes first in the joined table,
    // so the attribute becomes 1 + 1 = 2.
    EXPECT_THAT(content.attributes, ElementsAre(0, 2));
    ASSERT_EQ(joined.materialCount, 3u);
    EXPECT_EQ(joined.Material(0).material.diffuse.r, 1.0f);
    EXPECT_EQ(joined.Material(0).material.power, 5.0f);
    // Entry 2 is B's second material, the one its face uses. The fields checked have values that
    // differ from those of the other two materials, so a wrong offset would show.
    const xf::ExtendedMaterial& fin = joined.Material(2);
    EXPECT_EQ(fin.material.diffuse.a, 0.5f);
    EXPECT_EQ(fin.material.power, 20.0f);
    EXPECT_EQ(fin.material.specular.g, 1.0f);
    EXPECT_EQ(fin.material.emissive.b, 0.25f);
    ASSERT_NE(fin.textureFilename, nullptr);
    EXPECT_STREQ(fin.textureFilename, "fin-d.tga");
}

TEST_F(MeshLoadTest, FacesPastTheListTakeItsLastIndexAndReferencedMaterialsCount) {
    Loaded listed;
    LoadInto(device_, kShortList, xf::MeshSystemMem, &listed);
    ASSERT_EQ(listed.result, platform::kOk);
    // The list holds the indices 1, 0 for three faces. The third face has no entry and repeats the
    // last one, 0.
    EXPECT_THAT(Read(*listed.mesh).attributes, ElementsAre(1, 0, 0));
    ASSERT_EQ(listed.materialCount, 2u);
    // The reference { Shared } fills slot 0 because it stands first in the list; the inline
    // material follows in slot 1. References and inline materials share one numbering.
    EXPECT_STREQ(listed.Material(0).textureFilename, "body-d.tga");
    EXPECT_EQ(listed.Material(1).textureFilename, nullptr);
    EXPECT_EQ(listed.Material(1).material.diffuse.g, 1.0f);
}

// A flat strip of vertexCount vertices (at least 3) with one triangle.
std::string StripText(uint32_t vertexCount) {
    tools::MeshBuilder builder;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // Positions run along rows of 256, so no two vertices coincide for the sizes used: vertex
        // 300 lies at (44, 1).
        builder.AddVertex({static_cast<float>(i % 256), static_cast<float>(i / 256), 0.0f});
    }
    // The only face uses the last vertex, which forces the highest index of the mesh into the
    // index buffer. The last index must differ from 0 and 1, hence the minimum of three vertices.
    builder.AddFace({0, 1, vertexCount - 1});
    tools::XWriter writer;
    builder.WriteTo(writer, "Strip");
    std::string text;
    // EXPECT is used because the function returns a value; the ASSERT macros only work in
    // functions returning void.
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

TEST_F(MeshLoadTest, IndicesAre16BitUpTo65535Vertices) {
    // The two sizes sit on either side of the switch. With 65535 vertices the highest index is
    // 65534; one vertex more needs index 65535, and the mesh goes to 32 bits.
    for (uint32_t vertices : {65535u, 65536u}) {
        SCOPED_TRACE(vertices);
        Loaded strip;
        LoadInto(device_, StripText(vertices), xf::MeshSystemMem, &strip);
        ASSERT_EQ(strip.result, platform::kOk);
        Ref<gfx::IndexBuffer> indices;
        strip.mesh->GetIndexBuffer(indices.Out());
        gfx::IndexBufferDesc desc;
        indices->GetDesc(&desc);
        const bool wide = vertices > 65535;
        EXPECT_EQ(desc.format, wide ? gfx::FmtIndex32 : gfx::FmtIndex16);
        // The option flag has to agree with the real buffer format, since callers use it to decide
        // how wide the indices are.
        EXPECT_EQ((strip.mesh->GetOptions() & xf::Mesh32Bit) != 0, wide);
        // The last corner of the triangle is the last vertex, so an index cut short or misread on
        // the way would be noticed here.
        EXPECT_EQ(Read(*strip.mesh).indices.back(), vertices - 1);
    }
}

TEST_F(MeshLoadTest, LoadsFromAFileByItsWindowsPath) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Write("cube.x", kCube));
    Loaded fromFile;
    // The adjacency output is optional: null is passed for it and the load still succeeds.
    fromFile.result =
        xf::LoadMeshFromX(folder.File("cube.x").c_str(), xf::MeshSystemMem, device_, nullptr,
                          fromFile.materials.Out(), &fromFile.materialCount, fromFile.mesh.Out());
    ASSERT_EQ(fromFile.result, platform::kOk);
    EXPECT_EQ(fromFile.mesh->GetNumVertices(), 24u);
    EXPECT_EQ(fromFile.materialCount, 1u);

    Loaded missing;
    missing.result =
        xf::LoadMeshFromX(folder.File("none.x").c_str(), xf::MeshSystemMem, device_,
                          missing.adjacency.Out(), nullptr, nullptr, missing.mesh.Out());
    // A missing file has its own error code, apart from the one for bad content, and neither the
    // mesh nor the adjacency is set.
    EXPECT_EQ(missing.result, xf::kXFileNotFound);
    EXPECT_FALSE(missing.mesh);
    EXPECT_FALSE(missing.adjacency);
}

TEST_F(MeshLoadTest, ContentThatDoesNotHoldTogetherIsRefused) {
    // Three vertices, numbered 0 to 2, so index 3 is the first one out of range. The cases append
    // their own face list to this text.
    const std::string tri = "3; 0;0;0;, 1;0;0;, 0;1;0;;\n";
    struct Case {
        const char* what;
        std::string body;
        platform::HResult expected;
    };
    // The bad-file cases each break one rule of an otherwise plain triangle. The last case is
    // well-formed text that simply contains no mesh, so it reports not found instead of a bad
    // file.
    const Case cases[] = {
        {"an index past the vertices", "Mesh { " + tri + " 1; 3;0,1,3;; }", xf::kXBadFile},
        {"a face of two corners", "Mesh { " + tri + " 1; 2;0,1;; }", xf::kXBadFile},
        {"no faces", "Mesh { " + tri + " 0;; }", xf::kXBadFile},
        {"normal faces fewer than faces",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 0;; } }", xf::kXBadFile},
        {"a normal face of other corners",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
         xf::kXBadFile},
        {"a normal index past the normals",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }",
         xf::kXBadFile},
        {"texture coordinates of fewer vertices",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }", xf::kXBadFile},
        {"a material index past the list",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; } }", xf::kXBadFile},
        {"a list counting materials nothing could use",
         "Mesh { " + tri + " 1; 3;0,1,2;; MeshMaterialList { 9; 1; 0;; } }", xf::kXBadFile},
        {"no mesh at all", "Frame Empty { }", xf::kXNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded bad;
        LoadInto(device_, kXHeader + c.body, xf::MeshSystemMem, &bad);
        // These are EXPECTs so that one failing case does not hide the rest; the trace above names
        // the case. A refused load must leave all four outputs empty, not partly filled.
        EXPECT_EQ(bad.result, c.expected);
        EXPECT_FALSE(bad.mesh);
        EXPECT_FALSE(bad.adjacency);
        EXPECT_FALSE(bad.materials);
        EXPECT_EQ(bad.materialCount, 0u);
    }
    Loaded notX;
    LoadInto(device_, "not a model", xf::MeshSystemMem, &notX);
    // Only failure is required, not a particular code: a negative result means an error.
    EXPECT_LT(notX.result, 0);
    EXPECT_FALSE(notX.mesh);
    // A list naming fewer materials than it counts pads with the default material.
    Loaded padded;
    LoadInto(device_,
             kXHeader + ("Mesh { " + tri +
                         " 1; 3;0,1,2;; MeshMaterialList { 2; 1; 1;; "
                         "Material { 0;0;0;0.5;; 0; 0;0;0;; 0;0;0;; } } }"),
             xf::MeshSystemMem, &padded);
    ASSERT_EQ(padded.result, platform::kOk);
    EXPECT_EQ(padded.materialCount, 2u);
    EXPECT_EQ(padded.Material(0).material.diffuse.a, 0.5f);
    // The face uses index 1, which is the padding entry, so an index is valid up to the declared
    // count of 2 even though one material is written out. The alpha values 0.5 and 1 tell the
    // written material from the default.
    EXPECT_EQ(padded.Material(1).material.diffuse.a, 1.0f);
}

// A quad whose two triangles give vertices 0 and 2 different normals, weighted to two bones.
const std::string kSkinned = std::string(kXHeader) + R"(
Frame Scene_Root {
 Mesh Skin {
  4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0.6;-0.8;; 2; 3;0,0,0;, 3;1,1,1;; }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights { "S01"; 3; 0,1,2; 0.75,1,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "S02"; 2; 2,3; 0.5,1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,-2.5,1;; }
 }
}
)";

// Parses the text and returns the first child of its first top-level object, so the text must open
// with a frame whose first child is the mesh. The enumeration is handed back through objects,
// which lets the caller reach the frame again.
std::shared_ptr<xf::XDataObject> FirstMesh(xf::XFile& file, const std::string& text,
                                           std::shared_ptr<xf::XEnumObject>* objects) {
    // Templates come first: the parser needs them to know the layout of the objects it reads.
    EXPECT_EQ(file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    EXPECT_EQ(file.EnumerateMemory(text.data(), text.size(), objects), 0) << file.LastError();
    std::shared_ptr<xf::XDataObject> frame;
    std::shared_ptr<xf::XDataObject> mesh;
    (*objects)->GetChild(0, &frame);
    frame->GetChild(0, &mesh);
    return mesh;
}

TEST_F(MeshLoadTest, SkinnedLoadCarriesInfluencesToSplitVertices) {
    xf::XFile file;
    std::shared_ptr<xf::XEnumObject> objects;
    const std::shared_ptr<xf::XDataObject> object = FirstMesh(file, kSkinned, &objects);
    ASSERT_NE(object, nullptr);
    Ref<xf::Mesh> mesh;
    Ref<xf::SkinInfo> skin;
    Ref<xf::DataBuffer> materials;
    uint32_t materialCount = 0;
    ASSERT_EQ(xf::LoadSkinMeshFromXof(*object, xf::MeshSystemMem, device_, nullptr, materials.Out(),
                                      &materialCount, skin.Out(), mesh.Out()),
              platform::kOk);
    // Vertices 0 and 2 are split: their second normals are vertices 4 and 5.
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    // The first face uses normal 0 and keeps vertices 0, 1, 2. The second uses normal 1, so 0 and
    // 2 get copies 4 and 5, while vertex 3 has not been used before and keeps its number.
    EXPECT_THAT(Read(*mesh).indices, ElementsAre(0, 1, 2, 4, 5, 3));
    EXPECT_EQ(materialCount, 1u);
    ASSERT_EQ(skin->GetNumBones(), 2u);
    // The skin counts the split vertices, 4 + 2, so its vertex numbers can be used directly on the
    // mesh.
    EXPECT_EQ(skin->GetNumVertices(), 6u);
    EXPECT_STREQ(skin->GetBoneName(0), "S01");
    EXPECT_STREQ(skin->GetBoneName(1), "S02");
    // Element 14 is row 3, column 2 of the 4 x 4 matrix, the z translation in the row-vector
    // layout used by the file.
    EXPECT_EQ(skin->GetBoneOffsetMatrix(1)[14], -2.5f);
    // Collects one bone's influences as (vertex, weight) pairs. The arrays are sized from the
    // bone's count before the skin fills them, and sorting makes the comparison independent of the
    // order in which influences are stored.
    auto influences = [&](uint32_t bone) {
        std::vector<uint32_t> vertices(skin->GetNumBoneInfluences(bone));
        std::vector<float> weights(vertices.size());
        skin->GetBoneInfluence(bone, vertices.data(), weights.data());
        std::vector<std::pair<uint32_t, float>> pairs;
        for (size_t i = 0; i < vertices.size(); ++i) {
            pairs.emplace_back(vertices[i], weights[i]);
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    using P = std::pair<uint32_t, float>;
    // The file lists vertices 0, 1 and 2 for this bone. Copies 4 and 5 take the weights of 0 and
    // 2; without that they would stay behind when the bone moves. Weights arrive as written:
    // vertex 0 keeps 0.75 although no other bone makes up the rest.
    EXPECT_THAT(influences(0),
                ElementsAre(P{0, 0.75f}, P{1, 1.0f}, P{2, 0.5f}, P{4, 0.75f}, P{5, 0.5f}));
    EXPECT_THAT(influences(1), ElementsAre(P{2, 0.5f}, P{3, 1.0f}, P{5, 0.5f}));
    uint32_t most = 0;
    skin->GetMaxVertexInfluences(&most);
    // Vertices 2 and 5 are held by both bones, the others by one.
    EXPECT_EQ(most, 2u);
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    skin->GetDeclaration(declaration);
    EXPECT_EQ(skin->GetFVF(), mesh->GetFVF());

    // The skinned load takes a Mesh object only.
    std::shared_ptr<xf::XDataObject> frame;
    // The frame does contain a mesh, but the skinned load does not search below the object it is
    // given, so the frame itself is refused.
    objects->GetChild(0, &frame);
    Ref<xf::Mesh> none;
    EXPECT_EQ(
        xf::LoadSkinMeshFromXof(*frame, 0, device_, nullptr, nullptr, nullptr, nullptr, none.Out()),
        platform::kInvalidArg);
    EXPECT_FALSE(none);
}

TEST_F(MeshLoadTest, SkinnedLoadOfAMeshWithoutWeightsHasNoBones) {
    xf::XFile file;
    std::shared_ptr<xf::XEnumObject> objects;
    // FirstMesh expects a frame around the mesh, while kPentagon begins with the header. Its first
    // 17 characters are cut so that the mesh text can be nested behind a fresh header; the number
    // has to change if the header's length does.
    const std::string text = std::string(kXHeader) + "Frame F { " + kPentagon.substr(17) + " }";
    const std::shared_ptr<xf::XDataObject> object = FirstMesh(file, text, &objects);
    ASSERT_NE(object, nullptr);
    Ref<xf::Mesh> mesh;
    Ref<xf::SkinInfo> skin;
    ASSERT_EQ(xf::LoadSkinMeshFromXof(*object, 0, device_, nullptr, nullptr, nullptr, skin.Out(),
                                      mesh.Out()),
              platform::kOk);
    // A mesh without weights still yields a skin object, with no bones, so callers need not handle
    // a null one. Without normals nothing is split, and the vertex count stays at the file's 5.
    EXPECT_EQ(skin->GetNumBones(), 0u);
    EXPECT_EQ(skin->GetNumVertices(), 5u);
}

} // namespace
