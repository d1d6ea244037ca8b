/*
 * Checks how a shadow volume is built from a mesh and how it then lives and draws on a device.
 * Small hand-made meshes go through GenerateShadowVolumeMesh, and the result is read back into
 * vectors so that its counts, normals and closedness can be tested. The later tests take a volume
 * through reset, render and loss and judge it by the draws the null device recorded, so the record
 * is cleared before the rendering that is counted. Meshes are reference-counted raw pointers, and
 * the tests release the ones they make.
 */
#include "scene/ShadowVolume.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/NullDevice.h"
#include "scene/Camera.h"
#include "scene/ModelEntity.h"
#include "scene/WorldFixture.h"
#include "support/DeviceFixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
namespace xf = platform::xfile;

using Point = std::array<float, 3>;

// A position-only mesh of the points and faces (three indices each), in system memory.
xf::Mesh* MakeMesh(Device* device, const std::vector<Point>& points,
                   const std::vector<uint32_t>& indices) {
    xf::Mesh* mesh = nullptr;
    const uint32_t faces = static_cast<uint32_t>(indices.size() / 3);
    if (Failed(xf::CreateMeshFVF(faces, static_cast<uint32_t>(points.size()), xf::MeshSystemMem,
                                 FvfXyz, device, &mesh))) {
        return nullptr;
    }
    xf::MeshArrays arrays;
    arrays.vertices.resize(points.size() * sizeof(Point));
    std::memcpy(arrays.vertices.data(), points.data(), arrays.vertices.size());
    arrays.indices = indices;
    // Attributes go by face, not by vertex; a 0 for every face puts the whole mesh in one subset.
    arrays.attributes.assign(faces, 0);
    if (Failed(mesh->WriteArrays(arrays))) {
        // The mesh exists by now, so it is given back here; a caller that gets null has nothing to
        // release.
        mesh->Release();
        return nullptr;
    }
    return mesh;
}

// A unit cube whose faces have corners of their own (24 vertices), as a mesh split by normals
// is; clockwise seen from outside.
void Cube(std::vector<Point>& points, std::vector<uint32_t>& indices) {
    // The first two entries of a row are the axes the corners run along, the third is the axis
    // held fixed. Every row is a cyclic turn of 0, 1, 2, which keeps the handedness, so one corner
    // order gives the same winding on each pair of sides.
    const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    for (int side = 0; side < 6; ++side) {
        const float level = (side % 2 == 0) ? -0.5f : 0.5f;
        // Taken before the side's own corners are added: side 2 starts at vertex 8, so its quad
        // uses vertices 8 to 11.
        const uint32_t base = static_cast<uint32_t>(points.size());
        const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
        for (const auto& corner : corners) {
            Point p{};
            p[axes[side][0]] = corner[0];
            p[axes[side][1]] = corner[1];
            p[axes[side][2]] = level;
            points.push_back(p);
        }
        // The same corner order seen from the opposite side runs the other way round. Sides at
        // +0.5 therefore swap the last two indices, 0, 1, 2 becoming 0, 2, 1, to stay clockwise
        // from outside.
        const bool flip = side % 2 == 1;
        const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; i += 3) {
            indices.push_back(base + quad[i]);
            indices.push_back(base + (flip ? quad[i + 2] : quad[i + 1]));
            indices.push_back(base + (flip ? quad[i + 1] : quad[i + 2]));
        }
    }
}

// A copy of the volume's buffers, still valid after the mesh is released.
struct VolumeContent {
    std::vector<ShadowVolumeVertex> vertices;
    std::vector<uint32_t> indices;
};

VolumeContent ReadVolume(xf::Mesh* volume) {
    VolumeContent content;
    xf::MeshArrays arrays;
    EXPECT_EQ(volume->ReadArrays(&arrays), kOk);
    content.vertices.resize(volume->GetNumVertices());
    // The raw bytes are laid over ShadowVolumeVertex, so the mesh's stride has to equal the size
    // of that struct: the target is sized by vertex count, the copy by bytes.
    std::memcpy(content.vertices.data(), arrays.vertices.data(), arrays.vertices.size());
    content.indices = arrays.indices;
    return content;
}

// Edges of the volume between distinct positions that are not run once each way by its
// faces (empty for a closed volume). Edges between copies of one point have no length and
// close up as the copies move together.
std::vector<std::tuple<Point, Point>> UnpairedEdges(const VolumeContent& volume) {
    // Directed edges are counted by position, not by index, so split vertices with equal
    // coordinates act as one point. The comparison is exact; even a tiny offset makes two points.
    std::map<std::tuple<Point, Point>, int> runs;
    for (size_t f = 0; f + 2 < volume.indices.size(); f += 3) {
        for (int k = 0; k < 3; ++k) {
            const ShadowVolumeVertex& a = volume.vertices[volume.indices[f + k]];
            const ShadowVolumeVertex& b = volume.vertices[volume.indices[f + (k + 1) % 3]];
            const Point pa{a.position[0], a.position[1], a.position[2]};
            const Point pb{b.position[0], b.position[1], b.position[2]};
            if (pa != pb) {
                ++runs[{pa, pb}];
            }
        }
    }
    std::vector<std::tuple<Point, Point>> unpaired;
    for (const auto& [edge, count] : runs) {
        const auto back = runs.find({std::get<1>(edge), std::get<0>(edge)});
        // The counts have to match, not merely exist: an edge run twice one way needs two runs
        // back.
        if (back == runs.end() || back->second != count) {
            unpaired.push_back(edge);
        }
    }
    return unpaired;
}

// Release returns the count that is left, so a matching AddRef beforehand reads the count without
// changing it.
uint32_t DeviceReferences(Device* device) {
    device->AddRef();
    return device->Release();
}

class ShadowVolumeMeshTest : public testing_support::NullDeviceFixture {};

// The edge table -------------------------------------------------------------------------------

TEST(FindEdgeInMappingTest, FindsTheReversedEdgeOrTheFirstEmptyEntry) {
    // Entries start out empty, so with 0 and 1 filled below, 2 is the first free one.
    std::vector<EdgeMapping> table(4);
    table[0].oldEdge[0] = 1;
    table[0].oldEdge[1] = 2;
    table[1].oldEdge[0] = 3;
    table[1].oldEdge[1] = 4;
    struct Case {
        int a;
        int b;
        int count;
        int found;
    };
    // The count limits how many entries are searched, so one table serves for several: with 2, the
    // free entries 2 and 3 are out of reach and an unknown edge gives -1.
    const Case cases[] = {
        {2, 1, 4, 0},  // the neighbour runs 1 -> 2 as 2 -> 1
        {4, 3, 4, 1},  //
        {1, 2, 4, 2},  // the same direction is another face's edge: the first empty entry
        {5, 6, 4, 2},  // a new edge
        {5, 6, 2, -1}, // a full table
        {2, 1, 0, -1}, // no table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " in " << c.count);
        EXPECT_EQ(FindEdgeInMapping(c.a, c.b, table.data(), c.count), c.found);
    }
    const EdgeMapping empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.newEdge[1][1], -1);
}

// Building the volume --------------------------------------------------------------------------

TEST_F(ShadowVolumeMeshTest, ClosedMeshGetsAZeroAreaQuadOnEveryEdge) {
    std::vector<Point> points;
    std::vector<uint32_t> indices;
    Cube(points, indices);
    // Corners of neighbouring sides lie within the adjacency's epsilon of one another.
    points[4][0] += 0.00005f;
    // Point 4 is the first corner of the side at z = 0.5. Moved along x it stays in that plane, so
    // the side's normals don't change, but it no longer equals its copies on the neighbouring
    // sides.
    xf::Mesh* cube = MakeMesh(device_, points, indices);
    ASSERT_NE(cube, nullptr);
    xf::Mesh* volume = nullptr;
    ASSERT_EQ(GenerateShadowVolumeMesh(device_, cube, &volume), kOk);
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(volume->GetOptions() & xf::Mesh32Bit, 0u);
    EXPECT_EQ(volume->GetNumBytesPerVertex(), 56u);
    // 12 faces of 3 vertices each; 18 edges of 2 triangles each, no patch.
    EXPECT_EQ(volume->GetNumVertices(), 36u);
    // The 18 edges are the cube's own 12 and the 6 diagonals that split its sides.
    EXPECT_EQ(volume->GetNumFaces(), 12u + 36u);

    const VolumeContent content = ReadVolume(volume);
    // The moved corner counts as a point of its own here, so the list is empty only if the edge
    // quads really join it to its copies.
    EXPECT_TRUE(UnpairedEdges(content).empty());
    // Vertices 3f .. 3f + 2 are face f's own, with its outward normal.
    for (uint32_t f = 0; f < 12; ++f) {
        const ShadowVolumeVertex& corner = content.vertices[f * 3];
        // The corner comes from the source mesh, so the check also holds the builder to the
        // source's order of faces.
        const Point& source = points[indices[f * 3]];
        float outward = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            // The dot product is the signed distance of the face's plane from the cube's centre:
            // normal (0, 0, -1) and corner (-0.5, -0.5, -0.5) give 0.5, while an inward normal
            // would give -0.5.
            outward += corner.normal[axis] * source[axis];
        }
        EXPECT_NEAR(outward, 0.5f, 1e-4f) << "face " << f;
    }
    volume->Release();
    cube->Release();
}

TEST_F(ShadowVolumeMeshTest, OpenBordersArePatched) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::vector<uint32_t> indices;
    };
    const std::vector<Case> cases = {
        {"one triangle", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2}},
        {"a square of two", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3}},
        // An open box: five sides of the cube, the top's border a loop of four edges.
        {"an open box", {}, {}},
    };
    // Taken by value, because the box case fills in its own points and indices below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.points.empty()) {
            Cube(c.points, c.indices);
            // The last six indices are the two triangles of the side at y = +0.5. Its four
            // vertices stay in the mesh, used by no face.
            c.indices.resize(c.indices.size() - 6);
        }
        xf::Mesh* mesh = MakeMesh(device_, c.points, c.indices);
        ASSERT_NE(mesh, nullptr);
        xf::Mesh* volume = nullptr;
        ASSERT_EQ(GenerateShadowVolumeMesh(device_, mesh, &volume), kOk);
        const VolumeContent content = ReadVolume(volume);
        EXPECT_TRUE(UnpairedEdges(content).empty());
        EXPECT_GT(volume->GetNumFaces(), mesh->GetNumFaces());
        volume->Release();
        mesh->Release();
    }
}

TEST_F(ShadowVolumeMeshTest, PatchFacesCarryTheirOwnNormal) {
    // A flat triangle facing -z: its patch is the same triangle turned over, facing +z.
    xf::Mesh* mesh = MakeMesh(device_, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    ASSERT_NE(mesh, nullptr);
    xf::Mesh* volume = nullptr;
    ASSERT_EQ(GenerateShadowVolumeMesh(device_, mesh, &volume), kOk);
    const VolumeContent content = ReadVolume(volume);
    // The face, its patch, and a quad on each of the three edges.
    EXPECT_EQ(volume->GetNumVertices(), 6u);
    // Each edge is shared by the face and its patch, so three edges with two triangles each make
    // the 6.
    EXPECT_EQ(volume->GetNumFaces(), 2u + 6u);
    int facingBack = 0;
    int facingFront = 0;
    // Face and patch lie on the same positions but can't share vertices, as their normals are
    // opposite; hence three vertices each way.
    for (const ShadowVolumeVertex& vertex : content.vertices) {
        EXPECT_FLOAT_EQ(std::fabs(vertex.normal[2]), 1.0f);
        (vertex.normal[2] < 0.0f ? facingBack : facingFront) += 1;
    }
    EXPECT_EQ(facingBack, 3);
    EXPECT_EQ(facingFront, 3);
    volume->Release();
    mesh->Release();
}

TEST_F(ShadowVolumeMeshTest, EveryFailureReleasesWhatWasMadeOnTheWay) {
    EXPECT_EQ(GenerateShadowVolumeMesh(device_, nullptr, nullptr), kInvalidArg);
    // Starts as a non-null value that is never dereferenced, so the null found afterwards must
    // have been written by the call.
    xf::Mesh* volume = reinterpret_cast<xf::Mesh*>(&volume);
    EXPECT_EQ(GenerateShadowVolumeMesh(device_, nullptr, &volume), kInvalidArg);
    EXPECT_EQ(volume, nullptr);

    std::vector<Point> points;
    std::vector<uint32_t> indices;
    Cube(points, indices);
    xf::Mesh* cube = MakeMesh(device_, points, indices);
    ASSERT_NE(cube, nullptr);
    // Read after the cube is made, so references the cube holds on the device are part of the
    // baseline.
    const uint32_t before = DeviceReferences(device_);
    // Each buffer on the way is refused in turn: the clone's two, then the volume's two.
    uint32_t refused = 0;
    // Lets one more buffer through each round until the build succeeds. Rounds 0 to 3 fail and
    // round 4 succeeds, which gives the four refusals expected below.
    for (uint32_t after = 0;; ++after) {
        SCOPED_TRACE(testing::Message() << "refused after " << after << " buffers");
        null_->RefuseBuffers(kOutOfMemory, after);
        volume = reinterpret_cast<xf::Mesh*>(&volume);
        const HResult result = GenerateShadowVolumeMesh(device_, cube, &volume);
        // Refusal is switched off before the result is looked at, so it can't leak into later
        // buffer creation.
        null_->RefuseBuffers(kOk, 0);
        if (Succeeded(result)) {
            ASSERT_NE(volume, nullptr);
            volume->Release();
            break;
        }
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(volume, nullptr);
        // An unchanged count shows that no half-built mesh is still holding the device.
        EXPECT_EQ(DeviceReferences(device_), before);
        ++refused;
        // Ends the loop if the build should never succeed.
        ASSERT_LT(after, 10u);
    }
    EXPECT_EQ(refused, 4u);
    EXPECT_EQ(DeviceReferences(device_), before);

    // A locked source cannot be read.
    void* data = nullptr;
    ASSERT_EQ(cube->LockVertexBuffer(0, &data), kOk);
    // The pointer still holds the stale address from the successful round, so the null check below
    // again proves a write.
    EXPECT_TRUE(Failed(GenerateShadowVolumeMesh(device_, cube, &volume)));
    EXPECT_EQ(volume, nullptr);
    cube->UnlockVertexBuffer();
    EXPECT_EQ(DeviceReferences(device_), before);
    cube->Release();
}

// The facility on a device ---------------------------------------------------------------------

class ShadowVolumeTest : public scenetest::WorldFixture {
protected:
    xf::Mesh* MakeCube() {
        std::vector<Point> points;
        std::vector<uint32_t> indices;
        Cube(points, indices);
        return MakeMesh(device_, points, indices);
    }
};

TEST_F(ShadowVolumeTest, BuiltAtResetReleasedAtLossAndDrawnInEveryPass) {
    xf::Mesh* cube = MakeCube();
    ASSERT_NE(cube, nullptr);
    ShadowVolume shadow;
    shadow.SetOwner(cube, 3);
    // The test's own reference goes before the build, so the reset below depends on the one the
    // shadow took.
    cube->Release();
    EXPECT_EQ(shadow.Volume(), nullptr);
    ASSERT_EQ(shadow.OnResetDevice(device_, &backBuffer_), kOk);
    xf::Mesh* built = shadow.Volume();
    ASSERT_NE(built, nullptr);
    // A second reset keeps the volume it has.
    EXPECT_EQ(shadow.OnResetDevice(device_, &backBuffer_), kOk);
    // Comparing pointers shows that the mesh was kept and not rebuilt with equal content.
    EXPECT_EQ(shadow.Volume(), built);

    Camera camera;
    camera.LookAt(Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 0.0f, 0.0f},
                  Vector3{0.0f, 1.0f, 0.0f});
    shadow.world.SetIdentity();
    null_->ClearRecord();
    device_->BeginScene();
    EXPECT_EQ(shadow.Render(device_, camera), kOk);
    device_->EndScene();
    // Two passes: the back faces, then the front faces, blended over the scene.
    ASSERT_EQ(null_->Draws().size(), 2u);
    // Front faces are clockwise, so culling clockwise ones leaves the back faces for the first
    // pass.
    EXPECT_EQ(null_->Draws()[0].renderStates[RsCullMode], static_cast<uint32_t>(CullCw));
    EXPECT_EQ(null_->Draws()[1].renderStates[RsCullMode], static_cast<uint32_t>(CullCcw));
    for (const RecordedDraw& draw : null_->Draws()) {
        EXPECT_EQ(draw.call.primitiveCount, built->GetNumFaces());
        EXPECT_EQ(draw.stream0Stride, 56u);
        EXPECT_EQ(draw.renderStates[RsAlphaBlendEnable], 1u);
        // The volume is blended over the scene and must not write depth, or its first pass could
        // hide parts of the second.
        EXPECT_EQ(draw.renderStates[RsZWriteEnable], 0u);
        EXPECT_NE(draw.vertexShader, nullptr);
    }
    // Read after Render, so the effect holds the values that the draw left in it.
    platform::fx::Effect* effect = EffectHandle("ShadowVolume.fx").GetEffect();
    ASSERT_NE(effect, nullptr);
    int32_t bones = 0;
    EXPECT_EQ(effect->GetInt("g_iNumBones", bones), kOk);
    EXPECT_EQ(bones, 3);
    float far = 0.0f;
    EXPECT_EQ(effect->GetFloat("g_fFarClip", far), kOk);
    EXPECT_FLOAT_EQ(far, camera.FarPlane());
    // The light (0, 800, 0) seen from the eye at z -10 looking along +z.
    float light[3] = {};
    EXPECT_EQ(effect->GetValue("g_vLightView", light, sizeof light), kOk);
    EXPECT_NEAR(light[0], 0.0f, 1e-3f);
    EXPECT_NEAR(light[1], 800.0f, 1e-3f);
    // The view axes match the world's, so only the eye's offset counts: 0 - (-10) = 10.
    EXPECT_NEAR(light[2], 10.0f, 1e-3f);

    EXPECT_EQ(shadow.OnLostDevice(), kOk);
    EXPECT_EQ(shadow.Volume(), nullptr);
    null_->ClearRecord();
    // Rendering between loss and reset is allowed: it succeeds and draws nothing.
    EXPECT_EQ(shadow.Render(device_, camera), kOk);
    EXPECT_TRUE(null_->Draws().empty());
    shadow.ReleaseResources();
    EXPECT_EQ(shadow.Owner(), nullptr);
    // Without an owner a reset makes nothing.
    EXPECT_EQ(shadow.OnResetDevice(device_, &backBuffer_), kOk);
    EXPECT_EQ(shadow.Volume(), nullptr);
    shadow.ReleaseResources();
}

TEST_F(ShadowVolumeTest, AnEntityForwardsTheDeviceToItsVolumeAndDrawsIt) {
    ModelEntity entity;
    Camera camera;
    camera.LookAt(Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 0.0f, 0.0f},
                  Vector3{0.0f, 1.0f, 0.0f});
    // Without a volume the entity draws nothing of one.
    EXPECT_EQ(entity.OnResetDevice(device_, &backBuffer_), kOk);
    null_->ClearRecord();
    EXPECT_EQ(entity.Render(device_, camera), kOk);
    EXPECT_TRUE(null_->Draws().empty());

    xf::Mesh* cube = MakeCube();
    ASSERT_NE(cube, nullptr);
    entity.shadowVolume = MakeHandle<ShadowVolume>();
    // Attached after the entity's first reset, so it takes the second one to build the volume.
    entity.shadowVolume->SetOwner(cube, 0);
    cube->Release();
    entity.worldMatrix.SetIdentity();
    // Element 13 is the y of the translation row (3 * 4 + 1), so the entity is raised by 2.
    entity.worldMatrix.m[13] = 2.0f;
    EXPECT_EQ(entity.OnResetDevice(device_, &backBuffer_), kOk);
    EXPECT_NE(entity.shadowVolume->Volume(), nullptr);
    null_->ClearRecord();
    device_->BeginScene();
    EXPECT_EQ(entity.Render(device_, camera), kOk);
    device_->EndScene();
    // The entity has no model parts, so both draws are the volume's two passes.
    EXPECT_EQ(null_->Draws().size(), 2u);
    // Render hands the entity's matrix on to the volume; nothing in the test sets the volume's
    // own.
    EXPECT_FLOAT_EQ(entity.shadowVolume->world.m[13], 2.0f);
    EXPECT_EQ(entity.OnLostDevice(), kOk);
    EXPECT_EQ(entity.shadowVolume->Volume(), nullptr);
    entity.shadowVolume->ReleaseResources();
}

} // namespace
