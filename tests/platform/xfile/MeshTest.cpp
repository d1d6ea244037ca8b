// Mesh objects on the null device: buffers in the pools the options choose, queries, clone,
// semantics, optimisation, adjacency, normals, tangents, skin information and drawing subsets.
#include "MeshTestSupport.h"

#include "platform/xfile/MeshGeometry.h"
#include "platform/xfile/SkinInfo.h"
#include "platform/xfile/VertexCodec.h"
#include "support/DeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using namespace mesh_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using E = gfx::VertexElement;

// Appends the end marker, so callers list only real elements: one element gives a vector of two
// entries. The mesh calls take a raw pointer from data(), so the vector has to stay alive while
// that pointer is in use.
std::vector<E> Decl(std::initializer_list<E> elements) {
    std::vector<E> list(elements);
    list.push_back(gfx::DeclEnd());
    return list;
}

// Fixes the stream at 0 and the method at its default. A test that needs another stream has to
// build the element by hand, as the two-stream case does.
E Element(uint16_t offset, uint8_t type, uint8_t usage, uint8_t index = 0) {
    return E{0, offset, type, gfx::DeclMethodDefault, usage, index};
}

// Position-only vertex bytes.
std::vector<uint8_t> PositionBytes(const std::vector<std::array<float, 3>>& positions) {
    // Twelve bytes are three packed floats. The arrays lie contiguously in the vector, so one copy
    // moves all the positions, and the result matches the stride of an FvfXyz mesh.
    std::vector<uint8_t> bytes(positions.size() * 12);
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    return bytes;
}

// The base fixture supplies device_, on which the meshes are created, and null_, which records the
// draw calls that the DrawSubset test reads back.
class MeshTest : public testing_support::NullDeviceFixture {
protected:
    // A mesh of XYZ vertices with the given triangles and attributes.
    void MakePositions(const std::vector<std::array<float, 3>>& positions,
                       const std::vector<uint32_t>& indices,
                       const std::vector<uint32_t>& attributes, Ref<xf::Mesh>* mesh) {
        // The face count comes from the attributes, one per triangle, so indices must hold three
        // entries for each attribute: {0, 0} goes with six indices. The function returns void
        // because the ASSERT macros require it, which is why the mesh comes back through a
        // pointer.
        ASSERT_EQ(xf::CreateMeshFVF(static_cast<uint32_t>(attributes.size()),
                                    static_cast<uint32_t>(positions.size()), xf::MeshManaged,
                                    gfx::FvfXyz, device_, mesh->Out()),
                  platform::kOk);
        xf::MeshArrays arrays{PositionBytes(positions), indices, attributes};
        ASSERT_EQ((*mesh)->WriteArrays(arrays), platform::kOk);
    }
};

// Creates one mesh per row, then asks the buffers themselves for their descriptions, so the
// options are checked by their effect on the device objects and not just by what GetOptions
// returns.
TEST_F(MeshTest, OptionsChooseThePoolsAndUsagesOfTheBuffers) {
    struct Case {
        uint32_t options;
        gfx::Pool vertexPool;
        uint32_t vertexUsage;
        gfx::Pool indexPool;
        uint32_t indexUsage;
        gfx::Format indexFormat;
    };
    // Vertex and index expectations are separate columns because the two buffers can differ: the
    // fourth row wants dynamic usage on the vertex buffer alone. The last row combines 32-bit
    // indices with write-only usage and expects both buffers in the default pool.
    const Case cases[] = {
        {xf::MeshSystemMem, gfx::PoolSystemMem, 0, gfx::PoolSystemMem, 0, gfx::FmtIndex16},
        {xf::MeshManaged, gfx::PoolManaged, 0, gfx::PoolManaged, 0, gfx::FmtIndex16},
        {xf::MeshDynamic, gfx::PoolDefault, gfx::UsageDynamic, gfx::PoolDefault, gfx::UsageDynamic,
         gfx::FmtIndex16},
        {0x190, gfx::PoolSystemMem, gfx::UsageDynamic, gfx::PoolSystemMem, 0, gfx::FmtIndex16},
        {xf::Mesh32Bit | xf::MeshWriteOnly, gfx::PoolDefault, gfx::UsageWriteOnly, gfx::PoolDefault,
         gfx::UsageWriteOnly, gfx::FmtIndex32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Ref<xf::Mesh> mesh;
        ASSERT_EQ(xf::CreateMeshFVF(2, 4, c.options, gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1,
                                    device_, mesh.Out()),
                  platform::kOk);
        EXPECT_EQ(mesh->GetOptions(), c.options);
        EXPECT_EQ(mesh->GetNumFaces(), 2u);
        EXPECT_EQ(mesh->GetNumVertices(), 4u);
        // Position takes 12 bytes, the normal 12 and one two-float texture coordinate 8, which
        // makes 32. The vertex buffer size below follows as 4 * 32 = 128.
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
        EXPECT_EQ(mesh->GetFVF(), gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1);
        Ref<gfx::VertexBuffer> vertices;
        Ref<gfx::IndexBuffer> indices;
        mesh->GetVertexBuffer(vertices.Out());
        mesh->GetIndexBuffer(indices.Out());
        gfx::VertexBufferDesc vdesc;
        gfx::IndexBufferDesc idesc;
        vertices->GetDesc(&vdesc);
        indices->GetDesc(&idesc);
        EXPECT_EQ(vdesc.pool, c.vertexPool);
        EXPECT_EQ(vdesc.usage, c.vertexUsage);
        EXPECT_EQ(vdesc.size, 4u * 32u);
        EXPECT_EQ(idesc.pool, c.indexPool);
        EXPECT_EQ(idesc.usage, c.indexUsage);
        EXPECT_EQ(idesc.format, c.indexFormat);
        // Two faces need six indices: 12 bytes at 16 bits each, 24 bytes at 32 bits.
        EXPECT_EQ(idesc.size, 6u * (c.indexFormat == gfx::FmtIndex32 ? 4u : 2u));
        Ref<gfx::Device> device;
        mesh->GetDevice(device.Out());
        EXPECT_EQ(device.Get(), device_);
    }
}

// Each row departs from a valid call in a single argument, so a refusal can be traced to that
// argument.
TEST_F(MeshTest, CreateRefusesWhatCannotBeAMesh) {
    const std::vector<E> position = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition)});
    // Fills the whole permitted length without an end marker. The scan for the marker has to be
    // bounded by kMaxVertexElements, or it would run past this vector.
    std::vector<E> endless(gfx::kMaxVertexElements,
                           Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition));
    std::vector<E> twoStreams = position;
    // Inserts before the end marker, not after it. An element behind the marker would lie outside
    // the declaration and the second stream would go unnoticed.
    twoStreams.insert(twoStreams.end() - 1,
                      E{1, 0, gfx::DeclFloat3, gfx::DeclMethodDefault, gfx::DeclUsageNormal, 0});
    struct Case {
        const char* what;
        uint32_t faces;
        uint32_t vertices;
        uint32_t options;
        const E* declaration;
        bool withDevice;
    };
    const Case cases[] = {
        {"no faces", 0, 3, 0, position.data(), true},
        {"no vertices", 1, 0, 0, position.data(), true},
        {"65536 vertices with 16-bit indices", 1, 65536, 0, position.data(), true},
        {"no end marker in 65 elements", 1, 3, 0, endless.data(), true},
        {"two streams", 1, 3, 0, twoStreams.data(), true},
        {"no device", 1, 3, 0, position.data(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<xf::Mesh> mesh;
        EXPECT_EQ(xf::CreateMesh(c.faces, c.vertices, c.options, c.declaration,
                                 c.withDevice ? device_ : nullptr, mesh.Out()),
                  platform::kInvalidArg);
        // A refused creation must leave the output reference empty, not holding a partly built
        // mesh.
        EXPECT_FALSE(mesh);
    }
    // The same 65536 vertices pass once indices are 32 bits wide, so the refusal above depends on
    // index width. It applies even though the highest index, 65535, would still fit in 16 bits.
    Ref<xf::Mesh> wide;
    EXPECT_EQ(xf::CreateMesh(1, 65536, xf::Mesh32Bit, position.data(), device_, wide.Out()),
              platform::kOk);
}

// Converts each format to a declaration and back, which must give the same bits, then checks that
// layouts no format can express yield 0 yet still make a usable mesh.
TEST_F(MeshTest, DeclarationsAndFormatsTranslate) {
    // Layouts a flexible vertex format can express come back as that format.
    for (uint32_t fvf :
         {gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1, gfx::FvfXyzRhw | gfx::FvfDiffuse,
          gfx::FvfXyzB3 | gfx::FvfLastBetaUByte4 | gfx::FvfNormal,
          gfx::FvfXyz | gfx::FvfTex2 | gfx::FvfTexCoordSize3(1)}) {
        // Sized to the maximum so that the translation has room for the longest declaration, end
        // marker included.
        gfx::VertexElement declaration[gfx::kMaxVertexElements];
        ASSERT_TRUE(xf::DeclarationFromFvf(fvf, declaration));
        EXPECT_EQ(xf::FvfFromDeclaration(declaration), fvf) << std::hex << fvf;
    }
    // Others give 0: a tangent, elements out of order, a gap.
    const std::vector<E> tangent = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                         Element(12, gfx::DeclFloat3, gfx::DeclUsageTangent)});
    // Same two elements as an XYZ and normal format, but with the normal first. A flexible format
    // implies a fixed order, so no format describes this.
    const std::vector<E> reordered = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsageNormal),
                                           Element(12, gfx::DeclFloat3, gfx::DeclUsagePosition)});
    // The position ends at byte 12 and the normal starts at 16, leaving four bytes that no format
    // could account for.
    const std::vector<E> gap = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                     Element(16, gfx::DeclFloat3, gfx::DeclUsageNormal)});
    for (const std::vector<E>* d : {&tangent, &reordered, &gap}) {
        EXPECT_EQ(xf::FvfFromDeclaration(d->data()), 0u);
    }
    // The size runs to the end of the furthest element, 16 + 12 = 28, so the gap counts. Adding up
    // the element sizes would give 24.
    EXPECT_EQ(xf::DeclarationVertexSize(gap.data(), 0), 28u);
    Ref<xf::Mesh> mesh;
    ASSERT_EQ(xf::CreateMesh(1, 3, 0, tangent.data(), device_, mesh.Out()), platform::kOk);
    // A format of 0 is not an error here: the mesh exists and its layout is available only through
    // GetDeclaration.
    EXPECT_EQ(mesh->GetFVF(), 0u);
    gfx::VertexElement out[gfx::kMaxVertexElements];
    mesh->GetDeclaration(out);
    EXPECT_EQ(out[1].usage, gfx::DeclUsageTangent);
    EXPECT_TRUE(gfx::IsDeclEnd(out[2]));
    // The final array entry is an end marker too, so the mesh writes the caller's array out to its
    // full length. Callers therefore need room for kMaxVertexElements entries, however short the
    // declaration is.
    EXPECT_TRUE(gfx::IsDeclEnd(out[gfx::kMaxVertexElements - 1]));
}

// Writes four floats as a packed type and reads them back. The expected values show three effects:
// clamping to the type's range, rounding to its steps, and defaults for components the type does
// not store.
TEST_F(MeshTest, ElementTypesReadAndWriteAsFourFloats) {
    struct Case {
        uint8_t type;
        std::array<float, 4> written;
        std::array<float, 4> read;
    };
    // Unstored components read as 0, or as 1 for the fourth: the 7s given to DeclFloat2 come back
    // as 0 and 1. Out-of-range input clamps: for DeclUByte4, 300 becomes 255 and -4 becomes 0, and
    // for DeclShort2, 40000 becomes 32767.
    const Case cases[] = {
        {gfx::DeclFloat2, {1.5f, -2.0f, 7.0f, 7.0f}, {1.5f, -2.0f, 0.0f, 1.0f}},
        {gfx::DeclD3DColor, {1.0f, 0.0f, 0.2f, 0.6f}, {1.0f, 0.0f, 0.2f, 0.6f}},
        {gfx::DeclUByte4, {1.0f, 2.0f, 300.0f, -4.0f}, {1.0f, 2.0f, 255.0f, 0.0f}},
        {gfx::DeclUByte4N, {0.0f, 1.0f, 0.2f, 2.0f}, {0.0f, 1.0f, 0.2f, 1.0f}},
        {gfx::DeclShort2, {-3.0f, 40000.0f, 0.0f, 0.0f}, {-3.0f, 32767.0f, 0.0f, 1.0f}},
        {gfx::DeclShort4N, {-1.0f, 0.5f, 1.0f, 0.0f}, {-1.0f, 0.5f, 1.0f, 0.0f}},
        {gfx::DeclUShort2N, {0.25f, 1.0f, 0.0f, 0.0f}, {0.25f, 1.0f, 0.0f, 1.0f}},
        {gfx::DeclUDec3, {1.0f, 512.0f, 1023.0f, 0.0f}, {1.0f, 512.0f, 1023.0f, 1.0f}},
        {gfx::DeclDec3N, {-1.0f, 0.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.5f, 1.0f}},
        {gfx::DeclFloat16x4, {1.5f, -0.25f, 65504.0f, 1e-7f}, {1.5f, -0.25f, 65504.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Sixteen bytes hold the widest element type, four full floats, so each row fits whatever
        // its packed size.
        uint8_t bytes[16] = {};
        ASSERT_TRUE(xf::WriteElement(c.type, c.written.data(), bytes));
        float read[4] = {};
        ASSERT_TRUE(xf::ReadElement(c.type, bytes, read));
        for (int i = 0; i < 4; ++i) {
            // The tolerance covers the steps of packed types. With ten signed bits, 0.5 * 511 =
            // 255.5 has to round, and 256 / 511 reads back as about 0.501. Integer types differ by
            // whole units, so a wrong integer still fails.
            EXPECT_NEAR(read[i], c.read[i], 2.5e-3f) << "component " << i;
        }
    }
    // D3DCOLOR keeps its bytes in the order b, g, r, a.
    uint8_t color[4] = {};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    xf::WriteElement(gfx::DeclD3DColor, red, color);
    EXPECT_THAT(color, ElementsAre(0, 0, 255, 255));
    float unknown[4] = {};
    // A type that carries no data is reported through the return value instead of being read as
    // zeros.
    EXPECT_FALSE(xf::ReadElement(gfx::DeclUnused, color, unknown));
}

// Clones into a layout that reorders, converts, adds and omits elements, then looks at the raw
// bytes of the result. Vertex 1 is the one inspected because its colour, position and normal all
// have non-zero parts.
TEST_F(MeshTest, CloneMatchesElementsByUsageConvertsTypesAndKeepsTheTable) {
    const std::vector<E> source = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                        Element(12, gfx::DeclFloat3, gfx::DeclUsageNormal),
                                        Element(24, gfx::DeclD3DColor, gfx::DeclUsageColor)});
    Ref<xf::Mesh> mesh;
    ASSERT_EQ(xf::CreateMesh(2, 4, xf::MeshSystemMem, source.data(), device_, mesh.Out()),
              platform::kOk);
    struct In {
        float position[3];
        float normal[3];
        uint32_t color;
    };
    // The vertices are copied as one block, so the struct must match the 12 + 12 + 4 byte
    // declaration exactly. Padding would shift each vertex after the first.
    static_assert(sizeof(In) == 28);
    const In in[4] = {{{0, 0, 0}, {0, 0, -1}, 0xFF0000FFu},
                      {{1, 0, 0}, {0, 1, 0}, 0x80FF0000u},
                      {{1, 1, 0}, {1, 0, 0}, 0xFF00FF00u},
                      {{0, 1, 0}, {0, 0, 1}, 0x00000000u}};
    xf::MeshArrays arrays;
    arrays.vertices.resize(sizeof(in));
    std::memcpy(arrays.vertices.data(), in, sizeof(in));
    arrays.indices = {0, 1, 2, 0, 2, 3};
    arrays.attributes = {3, 5};
    ASSERT_EQ(mesh->WriteArrays(arrays), platform::kOk);
    // Each entry is attribute, first face, face count, first vertex and vertex count. Face 1 uses
    // vertices 0, 2 and 3, so its range must span 0 to 3, a count of 4, although vertex 1 is not
    // used.
    const xf::AttributeRange table[2] = {{3, 0, 1, 0, 3}, {5, 1, 1, 0, 4}};
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), platform::kOk);

    // Colour as four floats first, the normal packed into shorts, a new texture coordinate.
    const std::vector<E> target = Decl({Element(0, gfx::DeclFloat4, gfx::DeclUsageColor),
                                        Element(16, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                        Element(28, gfx::DeclShort4N, gfx::DeclUsageNormal),
                                        Element(36, gfx::DeclFloat2, gfx::DeclUsageTexCoord)});
    Ref<xf::Mesh> clone;
    // The device argument may be null when cloning, unlike in CreateMesh, which refuses it. The
    // options here also widen the indices, which must not change their values.
    ASSERT_EQ(mesh->CloneMesh(xf::MeshManaged | xf::Mesh32Bit, target.data(), nullptr, clone.Out()),
              platform::kOk);
    // The new stride is 16 for the colour, 12 for the position, 8 for the packed normal and 8 for
    // the texture coordinate. Offsets of 44 below therefore address vertex 1.
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 44u);
    EXPECT_EQ(clone->GetOptions(), xf::MeshManaged | xf::Mesh32Bit);
    xf::MeshArrays out;
    ASSERT_EQ(clone->ReadArrays(&out), platform::kOk);
    EXPECT_EQ(out.indices, arrays.indices);
    EXPECT_EQ(out.attributes, arrays.attributes);
    // The table survives because cloning changes neither the order of the faces nor that of the
    // vertices, so its ranges still describe the clone.
    const std::vector<xf::AttributeRange> kept = Table(*clone);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].attribId, 5u);
    EXPECT_EQ(kept[1].vertexCount, 4u);
    float vertex1[11] = {};
    // Only the first 28 bytes are floats, colour then position. The packed normal that follows has
    // to be read as shorts.
    std::memcpy(vertex1, out.vertices.data() + 44, 28);
    // The source colour 0x80FF0000 has alpha 0x80 = 128 and red 255, so it expands to red 1, green
    // 0, blue 0 and alpha 128 / 255.
    EXPECT_THAT(std::vector<float>(vertex1, vertex1 + 4),
                ElementsAre(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    EXPECT_THAT(std::vector<float>(vertex1 + 4, vertex1 + 7), ElementsAre(1.0f, 0.0f, 0.0f));
    int16_t normal[4] = {};
    std::memcpy(normal, out.vertices.data() + 44 + 28, 8);
    // The source normal (0, 1, 0) has three components, so its fourth reads as the default 1.
    // Scaled by 32767, that gives the last short as well as the second.
    EXPECT_THAT(normal, ElementsAre(0, 32767, 0, 32767));
    // Starts at 1 so that the zeros expected below can only have come from the clone, which clears
    // elements the source does not have.
    float uv[2] = {1, 1};
    std::memcpy(uv, out.vertices.data() + 44 + 36, 8);
    EXPECT_THAT(uv, ElementsAre(0.0f, 0.0f));

    // To a format: XYZ | NORMAL keeps positions and normals exactly.
    Ref<xf::Mesh> plain;
    ASSERT_EQ(mesh->CloneMeshFVF(0, gfx::FvfXyz | gfx::FvfNormal, device_, plain.Out()),
              platform::kOk);
    xf::MeshArrays back;
    plain->ReadArrays(&back);
    // The stride is now 24, so vertex 3 starts at byte 72. Comparing 24 bytes covers position and
    // normal and leaves out the colour, which this format drops.
    EXPECT_EQ(std::memcmp(back.vertices.data() + 24 * 3, &in[3], 24), 0);
    Ref<xf::Mesh> none;
    EXPECT_EQ(mesh->CloneMeshFVF(0, 0, device_, none.Out()), platform::kInvalidArg);
}

// Changing semantics relabels the bytes already in the vertex buffer, so the stride must stay the
// same. A refused call must also leave the old declaration in force.
TEST_F(MeshTest, UpdateSemanticsTakesOnlyALayoutOfTheSameSize) {
    Ref<xf::Mesh> mesh;
    ASSERT_EQ(xf::CreateMeshFVF(1, 3, 0, gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1, device_,
                                mesh.Out()),
              platform::kOk);
    const std::vector<E> wider = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                       Element(12, gfx::DeclFloat3, gfx::DeclUsageNormal),
                                       Element(24, gfx::DeclFloat4, gfx::DeclUsageTexCoord)});
    // This layout needs 12 + 12 + 16 = 40 bytes, against the mesh's 32.
    EXPECT_EQ(mesh->UpdateSemantics(wider.data()), platform::kInvalidArg);
    EXPECT_EQ(mesh->GetFVF(), gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1);
    // Same 32 bytes read as position, blend weights and indices.
    const std::vector<E> blended = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                         Element(12, gfx::DeclFloat4, gfx::DeclUsageBlendWeight),
                                         Element(28, gfx::DeclUByte4, gfx::DeclUsageBlendIndices)});
    ASSERT_EQ(mesh->UpdateSemantics(blended.data()), platform::kOk);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    gfx::VertexElement out[gfx::kMaxVertexElements];
    mesh->GetDeclaration(out);
    EXPECT_EQ(out[2].type, gfx::DeclUByte4);
    // The format is worked out again from the new declaration. Four weight floats and one packed
    // index element count as five betas, the last of them held as bytes.
    EXPECT_EQ(mesh->GetFVF(), gfx::FvfXyzB5 | gfx::FvfLastBetaUByte4);
}

// Runs the same mesh with and without compaction. The face order and new indices must be identical
// in both runs; only the fate of the unused vertex 5 differs.
TEST_F(MeshTest, AttributeSortRangesCoverTheirFacesAndCompactionDropsUnusedVertices) {
    const std::vector<std::array<float, 3>> positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                         {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    const std::vector<uint32_t> indices = {0, 1, 2, 2, 3, 4, 1, 3, 2, 4, 3, 0};
    for (bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "attribute sort and compaction" : "attribute sort");
        Ref<xf::Mesh> mesh;
        MakePositions(positions, indices, {1, 0, 1, 0}, &mesh);
        std::vector<uint32_t> faceRemap(4);
        Ref<xf::DataBuffer> vertexRemap;
        const uint32_t flags = xf::MeshOptAttrSort | (compact ? xf::MeshOptCompact : 0u);
        ASSERT_EQ(
            mesh->OptimizeInplace(flags, nullptr, nullptr, faceRemap.data(), vertexRemap.Out()),
            platform::kOk);
        // Faces stably by attribute; vertices by first use, the unused one dropped or last.
        EXPECT_THAT(faceRemap, ElementsAre(1, 3, 0, 2));
        // Each entry gives the old vertex for a new position. Walking the sorted faces 1, 3, 0, 2
        // meets old vertices 2, 3, 4, then 0, then 1. Old vertex 2 thus becomes 0 and old vertex 0
        // becomes 3, so old face 3, (4, 3, 0), turns into (2, 1, 3).
        std::vector<uint32_t> order = {2, 3, 4, 0, 1};
        if (!compact) {
            order.push_back(5);
        }
        EXPECT_EQ(Words(*vertexRemap), order);
        EXPECT_EQ(mesh->GetNumVertices(), order.size());
        const Content content = Read(*mesh);
        EXPECT_THAT(content.attributes, ElementsAre(0, 0, 1, 1));
        EXPECT_THAT(content.indices, ElementsAre(0, 1, 2, 2, 1, 3, 3, 4, 0, 4, 1, 0));
        // Vertex data must move by the same remap as the indices, or the triangles would keep
        // their numbering but change shape.
        for (uint32_t v = 0; v < order.size(); ++v) {
            EXPECT_EQ(content.vertices[v].position, positions[order[v]]);
        }
        const std::vector<xf::AttributeRange> table = Table(*mesh);
        ASSERT_EQ(table.size(), 2u);
        // Checks the rule drawing relies on: each face in a range carries the range's attribute,
        // and each of its indices lies inside the range's vertices.
        for (const xf::AttributeRange& range : table) {
            for (uint32_t f = range.faceStart; f < range.faceStart + range.faceCount; ++f) {
                EXPECT_EQ(content.attributes[f], range.attribId);
                for (uint32_t k = 0; k < 3; ++k) {
                    EXPECT_GE(content.indices[f * 3 + k], range.vertexStart);
                    EXPECT_LT(content.indices[f * 3 + k], range.vertexStart + range.vertexCount);
                }
            }
        }
        EXPECT_EQ(table[0].attribId, 0u);
        EXPECT_EQ(table[0].faceCount, 2u);
        // Attribute 0 now owns faces (0, 1, 2) and (2, 1, 3), which use new vertices 0 to 3.
        EXPECT_EQ(table[0].vertexCount, 4u);
        EXPECT_EQ(table[1].faceStart, 2u);
    }
}

// Adjacency holds three entries per face, one for each edge from corner k to the next. Reordering
// has to move each face's three entries together and also renumber the faces they name.
TEST_F(MeshTest, OptimisationCarriesAdjacencyThroughTheNewFaceOrder) {
    // A strip of three triangles, faces of attributes 1, 0, 1.
    Ref<xf::Mesh> mesh;
    MakePositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                  {0, 1, 2, 2, 1, 3, 2, 3, 4}, {1, 0, 1}, &mesh);
    std::vector<uint32_t> adjacency(9);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), platform::kOk);
    const uint32_t n = xf::kNoNeighbour;
    // Edge 1 of face 0 runs from vertex 1 to 2 and edge 0 of face 1 runs back from 2 to 1, so
    // entry 1 names face 1 and entry 3 names face 0. Faces 1 and 2 meet in entries 5 and 6 the
    // same way.
    EXPECT_THAT(adjacency, ElementsAre(n, 1, n, 0, n, 2, 1, n, n));
    // In and out the same array, as callers pass it.
    ASSERT_EQ(mesh->OptimizeInplace(xf::MeshOptAttrSort | xf::MeshOptCompact, adjacency.data(),
                                    adjacency.data(), nullptr, nullptr),
              platform::kOk);
    // Adjacency computed afresh from the optimised mesh is an independent check on the carried
    // one.
    std::vector<uint32_t> generated(9);
    mesh->GenerateAdjacency(0.0f, generated.data());
    EXPECT_EQ(adjacency, generated);
    // The faces are now old 1, 0, 2. Old face 1 held (0, none, 2); with old face 0 renumbered to 1
    // and face 2 unchanged, the first three entries become (1, none, 2).
    EXPECT_THAT(adjacency, ElementsAre(1, n, 2, n, 0, n, 0, n, n));
    // An entry naming no face is refused, and the mesh is left as it was.
    const std::vector<uint32_t> wrong = {7, n, n, n, n, n, n, n, n};
    EXPECT_EQ(mesh->OptimizeInplace(xf::MeshOptAttrSort, wrong.data(), nullptr, nullptr, nullptr),
              platform::kInvalidArg);
}

// The shared diagonal is edge 2 of both triangles, vertex 2 to 0 in the first and 5 to 3 in the
// second. It joins only if both ends match, and vertices 2 and 3 match only within the tolerance.
TEST_F(MeshTest, AdjacencyJoinsPositionsWithinEpsilonAndGivesPointRepresentatives) {
    // A quad as two triangles with vertices of their own; the second triangle's copy of corner
    // (1, 1) stands 5e-5 off.
    const std::vector<std::array<float, 3>> positions = {{0, 0, 0},        {0, 1, 0}, {1, 1, 0},
                                                         {1, 1.00005f, 0}, {1, 0, 0}, {0, 0, 0}};
    Ref<xf::Mesh> mesh;
    MakePositions(positions, {0, 1, 2, 3, 4, 5}, {0, 0}, &mesh);
    const uint32_t n = xf::kNoNeighbour;
    std::vector<uint32_t> exact(6);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, exact.data()), platform::kOk);
    // Vertices 0 and 5 coincide exactly, but one common point does not make a common edge.
    EXPECT_THAT(exact, ElementsAre(n, n, n, n, n, n));
    std::vector<uint32_t> near(6);
    ASSERT_EQ(mesh->GenerateAdjacency(1e-4f, near.data()), platform::kOk);
    EXPECT_THAT(near, ElementsAre(n, n, 1, n, n, 0));
    std::vector<uint32_t> reps(6);
    ASSERT_EQ(mesh->ConvertAdjacencyToPointReps(near.data(), reps.data()), platform::kOk);
    // Vertices joined across an edge share the lowest index among them: vertex 3 maps to 2 and
    // vertex 5 to 0.
    EXPECT_THAT(reps, ElementsAre(0, 1, 2, 2, 4, 0));
    std::vector<uint32_t> none(6);
    ASSERT_EQ(mesh->ConvertAdjacencyToPointReps(exact.data(), none.data()), platform::kOk);
    // Representatives follow the adjacency, not the positions. Without a joined edge, vertex 5
    // stands for itself even though it lies exactly on vertex 0.
    EXPECT_THAT(none, ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(mesh->GenerateAdjacency(-1.0f, near.data()), platform::kInvalidArg);
    const std::vector<uint32_t> wrong = {9, n, n, n, n, n};
    EXPECT_EQ(mesh->ConvertAdjacencyToPointReps(wrong.data(), reps.data()), platform::kInvalidArg);
}

// Neighbours with consistent winding run their common edge in opposite directions. Face 1 can pair
// with only one of the two forward faces; face 0 gets it, and face 2 is left without a neighbour
// on that edge.
TEST_F(MeshTest, AnEdgeOfThreeFacesJoinsThoseThatRunItOppositeWays) {
    // Faces 0 and 2 run edge (0, 1) forward, face 1 backward.
    Ref<xf::Mesh> mesh;
    MakePositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
                  {0, 1, 2, 1, 0, 3, 0, 1, 4}, {0, 0, 0}, &mesh);
    std::vector<uint32_t> adjacency(9);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), platform::kOk);
    // Entries 0, 3 and 6 are edge 0 of faces 0, 1 and 2, the edge all three share.
    EXPECT_EQ(adjacency[0], 1u);
    EXPECT_EQ(adjacency[3], 0u);
    EXPECT_EQ(adjacency[6], xf::kNoNeighbour);
}

TEST_F(MeshTest, NormalsAreTheNormalisedSumOfFaceNormals) {
    // A roof: two faces meeting at the ridge x = 0, with the ridge's vertices split.
    Ref<xf::Mesh> mesh;
    ASSERT_EQ(
        xf::CreateMeshFVF(2, 6, xf::MeshManaged, gfx::FvfXyz | gfx::FvfNormal, device_, mesh.Out()),
        platform::kOk);
    // The 9s are placeholder normals, far from unit length, so a normal that was not rewritten
    // fails the comparison.
    const float v[6][6] = {{-1, 0, 0, 9, 9, 9}, {0, 1, 0, 9, 9, 9}, {0, 1, 1, 9, 9, 9},
                           {0, 1, 0, 9, 9, 9},  {1, 0, 0, 9, 9, 9}, {0, 1, 1, 9, 9, 9}};
    xf::MeshArrays arrays;
    arrays.vertices.resize(sizeof(v));
    std::memcpy(arrays.vertices.data(), v, sizeof(v));
    arrays.indices = {0, 1, 2, 3, 4, 5};
    arrays.attributes = {0, 0};
    ASSERT_EQ(mesh->WriteArrays(arrays), platform::kOk);
    const float s = 0.70710678f;
    ASSERT_EQ(xf::ComputeNormals(mesh.Get(), nullptr), platform::kOk);
    Content content = Read(*mesh);
    // The first face has edges (1, 1, 0) and (1, 1, 1), whose cross product is (1, -1, 0), or (s,
    // -s, 0) at unit length. Without adjacency, each split vertex sees only its own face.
    EXPECT_THAT(content.vertices[1].normal, Near3(std::array<float, 3>{s, -s, 0}, 1e-6f));
    EXPECT_THAT(content.vertices[3].normal, Near3(std::array<float, 3>{-s, -s, 0}, 1e-6f));
    // With adjacency the split ridge vertices share their sums.
    std::vector<uint32_t> adjacency(6);
    mesh->GenerateAdjacency(0.0f, adjacency.data());
    ASSERT_EQ(xf::ComputeNormals(mesh.Get(), adjacency.data()), platform::kOk);
    content = Read(*mesh);
    // The face normals (s, -s, 0) and (-s, -s, 0) add up to (0, -2s, 0), which normalises to (0,
    // -1, 0). Vertices 0 and 4 are off the ridge and keep the normal of their one face.
    for (uint32_t ridge : {1u, 2u, 3u, 5u}) {
        EXPECT_THAT(content.vertices[ridge].normal, Near3(std::array<float, 3>{0, -1, 0}, 1e-6f));
    }
    EXPECT_THAT(content.vertices[0].normal, Near3(std::array<float, 3>{s, -s, 0}, 1e-6f));
    Ref<xf::Mesh> bare;
    MakePositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0}, &bare);
    // This mesh holds positions only, so there is no normal element to write the result into.
    EXPECT_EQ(xf::ComputeNormals(bare.Get(), nullptr), platform::kInvalidArg);
}

TEST_F(MeshTest, TangentsOfAQuadPointAlongUAndV) {
    const std::vector<E> layout = Decl({Element(0, gfx::DeclFloat3, gfx::DeclUsagePosition),
                                        Element(12, gfx::DeclFloat3, gfx::DeclUsageNormal),
                                        Element(24, gfx::DeclFloat2, gfx::DeclUsageTexCoord),
                                        Element(32, gfx::DeclFloat3, gfx::DeclUsageTangent),
                                        Element(44, gfx::DeclFloat3, gfx::DeclUsageBinormal)});
    Ref<xf::Mesh> mesh;
    ASSERT_EQ(xf::CreateMesh(2, 4, xf::MeshManaged, layout.data(), device_, mesh.Out()),
              platform::kOk);
    // u runs along +x and v along +y over a quad facing -z, whose normals lean a little:
    // without wrapping over half the texture, and with wrapping across the seam at u = 1,
    // where u runs 0.9 to 1.1 the short way round.
    struct Case {
        uint32_t wrap;
        float u0;
        float u1;
    };
    // In the second case the plain difference 0.1 - 0.9 = -0.8 would turn the tangent towards -x.
    // Wrapped, it is +0.2, and the tangent points along +x as in the first case.
    for (const Case& c : {Case{0, 0.0f, 0.5f}, Case{1, 0.9f, 0.1f}}) {
        SCOPED_TRACE(c.wrap);
        // Each row gives 8 of its 14 floats, so the tangent and binormal slots start as zeros. The
        // 14 floats make up the 56-byte stride used in the offsets below.
        const float v[4][14] = {{0, 0, 0, 0.1f, 0, -1, c.u0, 0},
                                {1, 0, 0, 0, 0, -1, c.u1, 0},
                                {1, 1, 0, 0, 0.1f, -1, c.u1, 0.5f},
                                {0, 1, 0, 0, 0, -1, c.u0, 0.5f}};
        xf::MeshArrays arrays;
        arrays.vertices.resize(sizeof(v));
        std::memcpy(arrays.vertices.data(), v, sizeof(v));
        arrays.indices = {0, 3, 2, 0, 2, 1};
        arrays.attributes = {0, 0};
        ASSERT_EQ(mesh->WriteArrays(arrays), platform::kOk);
        ASSERT_EQ(xf::ComputeTangent(mesh.Get(), 0, 0, 0, c.wrap, nullptr), platform::kOk);
        xf::MeshArrays out;
        mesh->ReadArrays(&out);
        for (uint32_t vertex = 0; vertex < 4; ++vertex) {
            SCOPED_TRACE(vertex);
            std::array<float, 3> tangent = {};
            std::array<float, 3> binormal = {};
            std::array<float, 3> normal = {};
            std::memcpy(normal.data(), out.vertices.data() + vertex * 56 + 12, 12);
            std::memcpy(tangent.data(), out.vertices.data() + vertex * 56 + 32, 12);
            std::memcpy(binormal.data(), out.vertices.data() + vertex * 56 + 44, 12);
            // The normals lean, so the result cannot be exactly (1, 0, 0) at each vertex. For the
            // normal (0.1, 0, -1), the perpendicular unit vector nearest +x has x = 1 /
            // sqrt(1.01), about 0.995.
            EXPECT_GT(tangent[0], 0.99f);
            EXPECT_GT(binormal[1], 0.99f);
            EXPECT_NEAR(std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] +
                                  tangent[2] * tangent[2]),
                        1.0f, 1e-5f);
            // Perpendicular to the vertex's normal.
            EXPECT_NEAR(tangent[0] * normal[0] + tangent[1] * normal[1] + tangent[2] * normal[2],
                        0.0f, 1e-5f);
            EXPECT_NEAR(binormal[0] * normal[0] + binormal[1] * normal[1] + binormal[2] * normal[2],
                        0.0f, 1e-5f);
        }
    }
    // The layout's only texture coordinate has usage index 0, so asking for index 1 finds nothing.
    EXPECT_EQ(xf::ComputeTangent(mesh.Get(), 1, 0, 0, 1, nullptr), platform::kInvalidArg);
    Ref<xf::Mesh> plain;
    ASSERT_EQ(xf::CreateMeshFVF(2, 4, 0, gfx::FvfXyz | gfx::FvfNormal | gfx::FvfTex1, device_,
                                plain.Out()),
              platform::kOk);
    // This format has texture coordinates but no tangent or binormal element to receive the
    // result.
    EXPECT_EQ(xf::ComputeTangent(plain.Get(), 0, 0, 0, 1, nullptr), platform::kInvalidArg);
}

// Follows one skin through its unset state, filling, in-place edits, cloning and remapping,
// checking along the way that refused calls change nothing and that the clone is independent.
TEST_F(MeshTest, SkinInfoKeepsBonesOffsetsAndInfluences) {
    Ref<xf::SkinInfo> skin;
    ASSERT_EQ(xf::CreateSkinInfoFVF(4, gfx::FvfXyz | gfx::FvfNormal, 2, skin.Out()), platform::kOk);
    EXPECT_EQ(skin->GetNumBones(), 2u);
    EXPECT_EQ(skin->GetBoneName(0), nullptr);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(1)[15], 1.0f); // The identity until set.
    skin->SetBoneName(0, "S01");
    skin->SetBoneName(1, "S02");
    // Each bone lists vertices with matching weights. Vertices 1 and 3 appear under both bones,
    // with weights summing to 1 (0.5 + 0.5 and 0.25 + 0.75), so the most influences on one vertex
    // is 2. Vertex 2 has none.
    const uint32_t first[] = {0, 1, 3};
    const float firstWeights[] = {1.0f, 0.5f, 0.25f};
    const uint32_t second[] = {1, 3};
    const float secondWeights[] = {0.5f, 0.75f};
    ASSERT_EQ(skin->SetBoneInfluence(0, 3, first, firstWeights), platform::kOk);
    ASSERT_EQ(skin->SetBoneInfluence(1, 2, second, secondWeights), platform::kOk);
    // Four vertices allow indices 0 to 3. The count read after the refused call is still 2, so the
    // bone's earlier influences stay in place.
    const uint32_t outside[] = {4};
    EXPECT_EQ(skin->SetBoneInfluence(1, 1, outside, secondWeights), platform::kInvalidArg);
    EXPECT_EQ(skin->GetNumBoneInfluences(1), 2u);
    uint32_t most = 0;
    skin->GetMaxVertexInfluences(&most);
    EXPECT_EQ(most, 2u);
    // Offsets change in place.
    skin->GetBoneOffsetMatrix(1)[12] = 3.0f;
    EXPECT_EQ(skin->GetBoneOffsetMatrix(1)[12], 3.0f);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(2), nullptr);
    EXPECT_EQ(skin->GetFVF(), gfx::FvfXyz | gfx::FvfNormal);

    // New vertices: 0 copies 3, 1 copies 1, 2 copies 3 again; old vertices 0 and 2 are gone.
    Ref<xf::SkinInfo> copy;
    ASSERT_EQ(skin->Clone(copy.Out()), platform::kOk);
    // The remap lists the old vertex for each new one. An old vertex listed twice has its
    // influences duplicated, and one that is not listed loses them.
    const uint32_t remap[] = {3, 1, 3};
    ASSERT_EQ(copy->Remap(3, remap), platform::kOk);
    EXPECT_EQ(copy->GetNumVertices(), 3u);
    // Remapping can change the number of influences, so the arrays are sized from the copy after
    // the remap.
    std::vector<uint32_t> vertices(copy->GetNumBoneInfluences(0));
    std::vector<float> weights(vertices.size());
    copy->GetBoneInfluence(0, vertices.data(), weights.data());
    // Bone 0 had old vertices 0, 1 and 3. Vertex 0 is gone, 1 stays 1 with weight 0.5, and 3
    // becomes 0 and 2 with 0.25 each. The order follows the old influence list, which is why 1
    // comes first.
    EXPECT_THAT(vertices, ElementsAre(1, 0, 2));
    EXPECT_THAT(weights, ElementsAre(0.5f, 0.25f, 0.25f));
    EXPECT_STREQ(copy->GetBoneName(1), "S02");
    EXPECT_EQ(copy->GetBoneOffsetMatrix(1)[12], 3.0f);
    // The source still has its four vertices, so remapping the clone did not reach it.
    EXPECT_EQ(skin->GetNumVertices(), 4u);
    const uint32_t badRemap[] = {4};
    EXPECT_EQ(copy->Remap(1, badRemap), platform::kInvalidArg);
}

// The faces have attributes 2, 0, 2, so attribute 2 is split into two runs until a sort brings
// them together. The recorded draws show the difference.
TEST_F(MeshTest, DrawSubsetDrawsTheRangesOfItsAttribute) {
    Ref<xf::Mesh> mesh;
    MakePositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                  {0, 1, 2, 2, 1, 3, 1, 4, 3}, {2, 0, 2}, &mesh);
    // Without a table: one draw per run of the attribute's faces, over all vertices.
    null_->ClearRecord();
    ASSERT_EQ(mesh->DrawSubset(2), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 2u);
    // The runs begin at faces 0 and 2, so at indices 0 and 6. With no table to narrow the vertex
    // range, each draw names all five vertices.
    EXPECT_EQ(null_->Draws()[0].call.startIndex, 0u);
    EXPECT_EQ(null_->Draws()[1].call.startIndex, 6u);
    EXPECT_EQ(null_->Draws()[1].call.numVertices, 5u);
    Ref<gfx::VertexBuffer> vertices;
    mesh->GetVertexBuffer(vertices.Out());
    EXPECT_EQ(null_->Draws()[0].stream0, vertices.Get());
    EXPECT_EQ(null_->Draws()[0].stream0Stride, 12u);
    // With one: each entry of the attribute, with its vertex range.
    ASSERT_EQ(mesh->OptimizeInplace(xf::MeshOptAttrSort, nullptr, nullptr, nullptr, nullptr),
              platform::kOk);
    // Clearing the record first means the count below covers only the draw made after the sort.
    null_->ClearRecord();
    ASSERT_EQ(mesh->DrawSubset(2), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 1u);
    const std::vector<xf::AttributeRange> table = Table(*mesh);
    // The sort leaves attribute 0 in face 0 and attribute 2 in faces 1 and 2, so its entry is
    // table[1] and the single draw starts at index 3.
    EXPECT_EQ(null_->Draws()[0].call.startIndex, table[1].faceStart * 3);
    EXPECT_EQ(null_->Draws()[0].call.primitiveCount, 2u);
    EXPECT_EQ(null_->Draws()[0].call.minIndex, table[1].vertexStart);
    EXPECT_EQ(null_->Draws()[0].call.numVertices, table[1].vertexCount);
    null_->ClearRecord();
    // An attribute that no face has is not an error; the call succeeds and draws nothing.
    EXPECT_EQ(mesh->DrawSubset(7), platform::kOk);
    EXPECT_TRUE(null_->Draws().empty());
}

TEST_F(MeshTest, LocksWriteTheBuffersTheMeshHandsOut) {
    Ref<xf::Mesh> mesh;
    MakePositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0}, &mesh);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), platform::kOk);
    // Float 3 is the x of vertex 1, which is byte 12 at this stride. The lock further down reads
    // those same four bytes through the buffer object, showing that both paths reach the same
    // storage.
    static_cast<float*>(data)[3] = 5.0f;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &data), gfx::kErrInvalidCall); // Already locked.
    // The mesh's lock has to be released before the buffer is locked directly, as a second lock on
    // a locked buffer fails.
    mesh->UnlockVertexBuffer();
    Ref<gfx::VertexBuffer> vertices;
    mesh->GetVertexBuffer(vertices.Out());
    ASSERT_EQ(vertices->Lock(12, 4, &data, gfx::LockReadOnly), platform::kOk);
    EXPECT_EQ(*static_cast<float*>(data), 5.0f);
    vertices->Unlock();
    uint32_t* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), platform::kOk);
    attributes[0] = 4;
    EXPECT_EQ(mesh->LockAttributeBuffer(0, &attributes), gfx::kErrInvalidCall);
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), platform::kOk);
    // Attribute locks must pair up: an unlock with no lock outstanding is an invalid call, just
    // like a second lock.
    EXPECT_EQ(mesh->UnlockAttributeBuffer(), gfx::kErrInvalidCall);
    EXPECT_THAT(Read(*mesh).attributes, ElementsAre(4));
    // An index written past the vertices makes the arrays unreadable, not the mesh unsafe.
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), platform::kOk);
    // Written as 16 bits because MakePositions does not ask for 32-bit indices. With three
    // vertices the valid indices are 0 to 2, and locked writes are not checked, so the 9 comes to
    // light only when a later call reads the arrays.
    static_cast<uint16_t*>(data)[2] = 9;
    mesh->UnlockIndexBuffer();
    xf::MeshArrays arrays;
    EXPECT_EQ(mesh->ReadArrays(&arrays), platform::kInvalidArg);
    std::vector<uint32_t> adjacency(3);
    EXPECT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), platform::kInvalidArg);
    EXPECT_EQ(mesh->OptimizeInplace(xf::MeshOptCompact, nullptr, nullptr, nullptr, nullptr),
              platform::kInvalidArg);
    // The range claims two faces in a mesh that has one. Tables are checked against the mesh when
    // they are set.
    const xf::AttributeRange outside = {0, 0, 2, 0, 3};
    EXPECT_EQ(mesh->SetAttributeTable(&outside, 1), platform::kInvalidArg);
}

} // namespace
