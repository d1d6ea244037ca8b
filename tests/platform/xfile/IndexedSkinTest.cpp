// Converting a skinned mesh for indexed blending: influences kept and renormalised, faces split
// into bone combinations that fit the palette, blend indices the device's vertex blending and a
// GLSL skinning stage read alike, and the converted mesh drawn both ways on OpenGL.
#include "MeshTestSupport.h"

#include "platform/gfx/FixedFunction.h"
#include "platform/gfx/VertexBlend.h"
#include "platform/xfile/IndexedSkin.h"
#include "platform/xfile/VertexCodec.h"
#include "support/DeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

namespace {

using namespace mesh_test;
using gfx::Matrix16;
using ::testing::ElementsAre;

constexpr float kPi = 3.14159265f;

// A tube along x through the bones' bind points, vertex (ring r, side s) at r * sides + s:
// position, radial normal, a colour shaded along the tube.
struct TubeVertex {
    // MakeTube copies these structs byte for byte into the mesh, so the members must keep the
    // order and sizes that kTubeFvf declares: 12 bytes of position, 12 of normal and 4 of colour,
    // 28 in all with no padding.
    float position[3];
    float normal[3];
    uint32_t color;
};
// Given to both the mesh and its skin info, so the two agree on the vertex layout.
constexpr uint32_t kTubeFvf = gfx::FvfXyz | gfx::FvfNormal | gfx::FvfDiffuse;
constexpr float kTubeLength = 4.0f;

// Spaces the bones evenly from -2 to 2: of 25 bones, bone 0 sits at -2, bone 12 at 0 and bone 24
// at 2. At least two bones are needed, as the divisor is bones - 1.
float BoneX(uint32_t bone, uint32_t bones) {
    return -0.5f * kTubeLength + kTubeLength * static_cast<float>(bone) / (bones - 1);
}

// For row vectors the translation belongs in the fourth row, elements 12 to 14, which is where
// TransformPoint reads it.
Matrix16 Translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Rotation by angle about a unit axis (row vectors).
Matrix16 Rotation(const std::array<float, 3>& a, float angle) {
    // The axis must have unit length, or the result also scales. About z the first row becomes (c,
    // s, 0), so a positive angle turns +x towards +y.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    return {t * a[0] * a[0] + c,
            t * a[0] * a[1] + s * a[2],
            t * a[0] * a[2] - s * a[1],
            0,
            t * a[0] * a[1] - s * a[2],
            t * a[1] * a[1] + c,
            t * a[1] * a[2] + s * a[0],
            0,
            t * a[0] * a[2] + s * a[1],
            t * a[1] * a[2] - s * a[0],
            t * a[2] * a[2] + c,
            0,
            0,
            0,
            0,
            1};
}

// The source data of a test. The vertices stay here as a plain copy, so that a test can skin the
// original positions itself and compare.
struct Tube {
    Ref<xf::Mesh> mesh;
    Ref<xf::SkinInfo> skin;
    std::vector<TubeVertex> vertices;
};

// Each ring is moved by up to four bones around its place along the tube (weights summing to 1,
// the two nearest heaviest); bone b's offset takes mesh space to its bind point.
void MakeTube(gfx::Device* device, uint32_t rings, uint32_t sides, uint32_t bones, Tube* tube) {
    // Rings share their vertices with the faces on both sides, and the last side wraps to the
    // first instead of repeating a column: 60 rings of 12 sides make 720 vertices and 59 * 12 * 2
    // = 1416 faces. At least two rings and two bones are required. The function returns void
    // because the ASSERT macros can only be used in such functions, hence the out parameter.
    const uint32_t count = rings * sides;
    const uint32_t faces = (rings - 1) * sides * 2;
    ASSERT_EQ(
        xf::CreateMeshFVF(faces, count, xf::MeshSystemMem, kTubeFvf, device, tube->mesh.Out()),
        platform::kOk);
    xf::MeshArrays arrays;
    tube->vertices.resize(count);
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < sides; ++s) {
            const float angle = 2.0f * kPi * static_cast<float>(s) / sides;
            const float shade = static_cast<float>(r) / (rings - 1);
            TubeVertex& v = tube->vertices[r * sides + s];
            // Red runs from 40 to 240 and blue from 230 to 30 along the tube, while green varies
            // from 120 to 220 around it. Each stays below 256, so no channel spills into the next
            // when shifted.
            v = {{-0.5f * kTubeLength + kTubeLength * shade, 0.3f * std::cos(angle),
                  0.3f * std::sin(angle)},
                 {0.0f, std::cos(angle), std::sin(angle)},
                 0xFF000000u | (static_cast<uint32_t>(40 + 200 * shade) << 16) |
                     (static_cast<uint32_t>(120 + 100 * std::cos(angle) * std::cos(angle)) << 8) |
                     static_cast<uint32_t>(230 - 200 * shade)};
        }
    }
    for (uint32_t r = 0; r + 1 < rings; ++r) {
        for (uint32_t s = 0; s < sides; ++s) {
            // Corners a and b lie on this ring, c and d straight across on the next. The modulo
            // joins the last side to side 0 and closes the tube, while its two ends stay open.
            const uint32_t a = r * sides + s;
            const uint32_t b = r * sides + (s + 1) % sides;
            const uint32_t c = a + sides;
            const uint32_t d = b + sides;
            arrays.indices.insert(arrays.indices.end(), {a, c, b, b, c, d});
            // One attribute for both triangles of the quad, so a tube can be split into
            // combinations only because of its bones, not its materials.
            arrays.attributes.insert(arrays.attributes.end(), {0, 0});
        }
    }
    arrays.vertices.resize(count * sizeof(TubeVertex));
    std::memcpy(arrays.vertices.data(), tube->vertices.data(), arrays.vertices.size());
    ASSERT_EQ(tube->mesh->WriteArrays(arrays), platform::kOk);

    ASSERT_EQ(xf::CreateSkinInfoFVF(count, kTubeFvf, bones, tube->skin.Out()), platform::kOk);
    // The loop below goes ring by ring, but SetBoneInfluence takes a bone's whole vertex list in
    // one call, so the lists are gathered per bone first.
    std::vector<std::vector<uint32_t>> ids(bones);
    std::vector<std::vector<float>> weights(bones);
    for (uint32_t r = 0; r < rings; ++r) {
        // The ring's place measured in bones. With 60 rings and 25 bones, ring 30 gives t = 30 *
        // 24 / 59 = 12.203, so b0 = 12 and f = 0.203. The raw weights 0.897, 0.303, 0.15 and 0.05
        // for bones 12, 13, 11 and 14 sum to 1.4 and become about 0.640, 0.217, 0.107 and 0.036.
        const float t = static_cast<float>(r) * (bones - 1) / (rings - 1);
        // On the last ring t is bones - 1, and b0 + 1 would name a bone that does not exist. The
        // clamp holds b0 at bones - 2 there, with f = 1.
        const uint32_t b0 = std::min(static_cast<uint32_t>(t), bones - 2);
        const float f = t - static_cast<float>(b0);
        // The 0.1 added to both keeps either weight above zero even where f is 0 or 1.
        std::vector<std::pair<uint32_t, float>> raw = {{b0, 1.1f - f}, {b0 + 1, f + 0.1f}};
        // The first interval has no bone below it and the last none above, so with 25 bones the
        // rings at the tube's ends carry three influences instead of four.
        if (b0 > 0) {
            raw.push_back({b0 - 1, 0.15f});
        }
        if (b0 + 2 < bones) {
            raw.push_back({b0 + 2, 0.05f});
        }
        float sum = 0.0f;
        for (const auto& [bone, w] : raw) {
            sum += w;
        }
        for (uint32_t s = 0; s < sides; ++s) {
            for (const auto& [bone, w] : raw) {
                ids[bone].push_back(r * sides + s);
                weights[bone].push_back(w / sum);
            }
        }
    }
    for (uint32_t b = 0; b < bones; ++b) {
        tube->skin->SetBoneInfluence(b, static_cast<uint32_t>(ids[b].size()), ids[b].data(),
                                     weights[b].data());
        // Bind poses have no rotation, so undoing one is a plain shift: a point at the bone's own
        // x lands at 0. A rotation in the pose then turns the tube about that bone and not about
        // the middle of the mesh.
        const Matrix16 offset = Translation(-BoneX(b, bones), 0.0f, 0.0f);
        tube->skin->SetBoneOffsetMatrix(b, offset.data());
    }
}

struct Converted {
    // Starts as a failure, so a Converted that never went through Convert cannot pass for a
    // success.
    platform::HResult result = platform::kFail;
    Ref<xf::Mesh> mesh;
    Ref<xf::DataBuffer> table;
    Ref<xf::DataBuffer> vertexRemap;
    std::vector<uint32_t> faceRemap;
    uint32_t maxInfluences = 0;
    uint32_t combinations = 0;

    // The table is one raw buffer of consecutive records. It may be read only after a successful
    // conversion and with c below combinations.
    const xf::BoneCombination& Record(uint32_t c) const {
        return static_cast<const xf::BoneCombination*>(table->GetBufferPointer())[c];
    }
    // Maps each vertex of the converted mesh to the vertex of the source mesh it was copied from.
    std::vector<uint32_t> Remap() const { return Words(*vertexRemap); }
};

void Convert(const xf::SkinInfo& skin, const xf::Mesh& mesh, uint32_t palette, Converted* out,
             const uint32_t* adjacencyIn = nullptr, uint32_t* adjacencyOut = nullptr) {
    // The conversion writes one entry per face through a bare pointer, so the array must have its
    // full size before the call.
    out->faceRemap.assign(mesh.GetNumFaces(), 0);
    out->result = skin.ConvertToIndexedBlendedMesh(
        &mesh, 0, palette, adjacencyIn, adjacencyOut, out->faceRemap.data(), out->vertexRemap.Out(),
        &out->maxInfluences, &out->combinations, out->table.Out(), out->mesh.Out());
}

std::vector<gfx::VertexElement> Elements(const xf::Mesh& mesh) {
    // GetDeclaration fills a caller's array, which therefore has room for the longest declaration.
    // The vector made from it holds the real elements without the end marker, so its size can be
    // compared directly.
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    mesh.GetDeclaration(declaration);
    return xf::DeclarationElements(declaration);
}

// The blend-index fix the mesh nodes apply: BLENDINDICES 0 read as UBYTE4, byte k = slot k.
void ReadIndicesAsUbyte4(xf::Mesh* mesh) {
    gfx::VertexElement declaration[gfx::kMaxVertexElements];
    mesh->GetDeclaration(declaration);
    // Only the type changes. Both types take four bytes, so offsets, stride and vertex data stay
    // as they are. Read as a D3DCOLOR, the bytes would arrive scaled to 0..1 and with the first
    // and third swapped, and influence 0 would pick up the slot of influence 2.
    for (uint32_t i = 0; !gfx::IsDeclEnd(declaration[i]); ++i) {
        if (declaration[i].usage == gfx::DeclUsageBlendIndices && declaration[i].usageIndex == 0) {
            declaration[i].type = gfx::DeclUByte4;
        }
    }
    ASSERT_EQ(mesh->UpdateSemantics(declaration), platform::kOk);
}

// Per vertex its influences as the skin gives them, largest first.
std::vector<std::vector<std::pair<uint32_t, float>>> Influences(const xf::SkinInfo& skin) {
    // Turns the skin's lists, which are kept per bone, into lists per vertex. Bones are visited in
    // ascending order, so each vertex's list starts out in bone order.
    std::vector<std::vector<std::pair<uint32_t, float>>> out(skin.GetNumVertices());
    for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
        const uint32_t n = skin.GetNumBoneInfluences(b);
        std::vector<uint32_t> ids(n);
        std::vector<float> weights(n);
        skin.GetBoneInfluence(b, ids.data(), weights.data());
        for (uint32_t i = 0; i < n; ++i) {
            out[ids[i]].push_back({b, weights[i]});
        }
    }
    for (auto& list : out) {
        // Stability matters: influences of equal weight stay in bone order, which is the order the
        // conversion is expected to use for ties. A plain sort could swap them and make the byte
        // by byte comparison fail.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    return out;
}

// Takes w as 1 and does not divide, so it suits only matrices without perspective, such as the
// bone matrices here.
std::array<float, 3> TransformPoint(const float p[3], const Matrix16& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
            p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Per bone offset x pose.
std::vector<Matrix16> SkinMatrices(const xf::SkinInfo& skin, const std::vector<Matrix16>& poses) {
    std::vector<Matrix16> out;
    for (uint32_t b = 0; b < skin.GetNumBones(); ++b) {
        Matrix16 offset{};
        std::memcpy(offset.data(), skin.GetBoneOffsetMatrix(b), sizeof(offset));
        // With row vectors the left factor applies first: a vertex goes into the bone's space,
        // then to its posed place. The poses must hold an entry for each bone of the skin.
        out.push_back(gfx::Multiply(offset, poses[b]));
    }
    return out;
}

// The converted vertices blended as the device blends them, one combination at a time.
std::vector<std::array<float, 3>> DeviceBlend(const Converted& converted,
                                              const std::vector<Matrix16>& skinMatrices) {
    xf::MeshArrays arrays;
    EXPECT_EQ(converted.mesh->ReadArrays(&arrays), platform::kOk);
    const std::vector<gfx::VertexElement> elements = Elements(*converted.mesh);
    const uint32_t stride = converted.mesh->GetNumBytesPerVertex();
    gfx::DeviceState state;
    // The state counts the weights stored in the vertex, one fewer than the influences, since the
    // last is what remains of 1. Four influences give 3. For a single influence the subtraction
    // would give 0, Direct3D's value for no blending, so that case has a constant of its own.
    state.renderStates[gfx::RsVertexBlend] =
        converted.maxInfluences == 1 ? gfx::Vbf0Weights : converted.maxInfluences - 1;
    state.renderStates[gfx::RsIndexedVertexBlendEnable] = 1;
    std::vector<std::array<float, 3>> out(converted.mesh->GetNumVertices());
    for (uint32_t c = 0; c < converted.combinations; ++c) {
        const xf::BoneCombination& record = converted.Record(c);
        // A slot stands for a different bone in each combination, so all 20 are loaded anew.
        // Unused slots get a zero matrix: a vertex that wrongly named one would lose that part of
        // its position, where a matrix left from the previous combination could hide the error.
        for (uint32_t j = 0; j < 20; ++j) {
            state.transforms[static_cast<size_t>(gfx::TransformSlot(gfx::TsWorldMatrix(j)))] =
                record.boneId[j] == xf::kUnusedBone ? Matrix16{} : skinMatrices[record.boneId[j]];
        }
        std::vector<uint8_t> blended;
        // The input starts at the combination's first vertex and the output at 0, so n counts from
        // 0 in blended but from vertexStart in out. Blended vertices keep the stride, with the
        // position in the first 12 bytes.
        gfx::BlendVertices(state, elements, &arrays.vertices[record.vertexStart * stride], stride,
                           record.vertexCount, &blended);
        for (uint32_t n = 0; n < record.vertexCount; ++n) {
            std::memcpy(out[record.vertexStart + n].data(), &blended[n * stride], 12);
        }
    }
    return out;
}

// The device is needed to create meshes; these tests draw nothing and do the blending on the CPU.
class IndexedSkinTest : public testing_support::NullDeviceFixture {};

// With 25 bones in use and 20 slots, no single palette can serve the whole tube, so at least two
// combinations must come out.
TEST_F(IndexedSkinTest, TwentyFiveBonesSplitIntoCombinationsOfTwentyThatCoverEveryFace) {
    Tube tube;
    MakeTube(device_, 60, 12, 25, &tube);
    Converted converted;
    Convert(*tube.skin, *tube.mesh, std::min(tube.skin->GetNumBones(), 20u), &converted);
    ASSERT_EQ(converted.result, platform::kOk);
    EXPECT_EQ(converted.maxInfluences, 4u);
    ASSERT_GE(converted.combinations, 2u);

    // The declaration: position first, three weights, the indices, then the mesh's own.
    const std::vector<gfx::VertexElement> elements = Elements(*converted.mesh);
    ASSERT_EQ(elements.size(), 5u);
    // Each row is offset, type, usage and usage index. The 12 bytes of weights and 4 of indices go
    // in after the position, moving the normal from 12 to 28 and the colour from 24 to 40. Only
    // three weights are stored for four influences; the fourth is 1 minus their sum.
    const std::vector<std::array<uint32_t, 4>> expected = {
        {0, gfx::DeclFloat3, gfx::DeclUsagePosition, 0},
        {12, gfx::DeclFloat3, gfx::DeclUsageBlendWeight, 0},
        {24, gfx::DeclD3DColor, gfx::DeclUsageBlendIndices, 0},
        {28, gfx::DeclFloat3, gfx::DeclUsageNormal, 0},
        {40, gfx::DeclD3DColor, gfx::DeclUsageColor, 0}};
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ((std::array<uint32_t, 4>{elements[i].offset, elements[i].type, elements[i].usage,
                                           elements[i].usageIndex}),
                  expected[i]);
    }
    EXPECT_EQ(converted.mesh->GetOptions() & xf::Mesh32Bit, 0u);

    // Every face in exactly one combination; each combination's bones distinct and within the
    // palette, the unused slots marked; the table is the records'.
    xf::MeshArrays arrays;
    ASSERT_EQ(converted.mesh->ReadArrays(&arrays), platform::kOk);
    const std::vector<xf::AttributeRange> table = Table(*converted.mesh);
    ASSERT_EQ(table.size(), converted.combinations);
    // Once sorted, the remap must read 0, 1, 2 and so on. A lost face would leave a gap and a face
    // taken twice a repeat, and either breaks the sequence.
    std::vector<uint32_t> sortedFaces = converted.faceRemap;
    std::sort(sortedFaces.begin(), sortedFaces.end());
    for (uint32_t f = 0; f < sortedFaces.size(); ++f) {
        ASSERT_EQ(sortedFaces[f], f);
    }
    const std::vector<uint32_t> remap = converted.Remap();
    ASSERT_EQ(remap.size(), converted.mesh->GetNumVertices());
    const auto influences = Influences(*tube.skin);
    const uint32_t stride = converted.mesh->GetNumBytesPerVertex();
    // Running ends of the records so far. Each record must start exactly where the previous one
    // stopped, so together with the totals checked after the loop the ranges cover all faces and
    // vertices without gap or overlap.
    uint32_t nextFace = 0;
    uint32_t nextVertex = 0;
    for (uint32_t c = 0; c < converted.combinations; ++c) {
        const xf::BoneCombination& record = converted.Record(c);
        SCOPED_TRACE("combination " + std::to_string(c));
        EXPECT_EQ(record.faceStart, nextFace);
        EXPECT_EQ(record.vertexStart, nextVertex);
        nextFace += record.faceCount;
        nextVertex += record.vertexCount;
        EXPECT_EQ(table[c].faceStart, record.faceStart);
        EXPECT_EQ(table[c].faceCount, record.faceCount);
        EXPECT_EQ(table[c].vertexStart, record.vertexStart);
        EXPECT_EQ(table[c].vertexCount, record.vertexCount);
        // Counts the slots filled from the front. The loop further down requires the rest to be
        // marked unused, so a bone placed after a gap is caught as well.
        uint32_t used = 0;
        while (used < 20 && record.boneId[used] != xf::kUnusedBone) {
            ++used;
        }
        std::set<uint32_t> distinct(record.boneId, record.boneId + used);
        EXPECT_EQ(distinct.size(), used);
        for (uint32_t j = used; j < 20; ++j) {
            EXPECT_EQ(record.boneId[j], xf::kUnusedBone);
        }
        // A combination's faces may use only its own vertices, because the slot numbers in a
        // vertex mean something only with that combination's palette.
        for (uint32_t i = record.faceStart * 3; i < (record.faceStart + record.faceCount) * 3;
             ++i) {
            ASSERT_GE(arrays.indices[i], record.vertexStart);
            ASSERT_LT(arrays.indices[i], record.vertexStart + record.vertexCount);
        }
        // Byte k of the indices is the slot of influence k; weights largest first.
        for (uint32_t n = record.vertexStart; n < record.vertexStart + record.vertexCount; ++n) {
            const uint8_t* vertex = &arrays.vertices[n * stride];
            // The expected influences are looked up by source vertex, since the converted mesh has
            // its vertices in a new order and some of them more than once.
            const auto& want = influences[remap[n]];
            float weights[3] = {};
            std::memcpy(weights, vertex + 12, sizeof(weights));
            for (uint32_t k = 0; k < want.size(); ++k) {
                const uint8_t slot = vertex[24 + k];
                ASSERT_LT(slot, used);
                EXPECT_EQ(record.boneId[slot], want[k].first) << "vertex " << n << " byte " << k;
                // The vertex has room for three weights, at bytes 12 to 23. The fourth influence
                // shows only in its index byte.
                if (k < 3) {
                    EXPECT_NEAR(weights[k], want[k].second, 1e-6f);
                }
            }
        }
    }
    EXPECT_EQ(nextFace, converted.mesh->GetNumFaces());
    // A vertex shared by faces of two combinations may need different slot numbers in each, so it
    // has to be stored once per combination. That is why the total exceeds the source mesh's
    // count.
    EXPECT_EQ(nextVertex, converted.mesh->GetNumVertices());
    // Vertices at the seams of combinations are copies; the rest are each used once.
    EXPECT_GT(converted.mesh->GetNumVertices(), tube.mesh->GetNumVertices());
}

TEST_F(IndexedSkinTest, DeviceBlendingOfTheConvertedMeshMatchesSkinningTheOriginal) {
    Tube tube;
    MakeTube(device_, 40, 8, 25, &tube);
    Converted converted;
    Convert(*tube.skin, *tube.mesh, 20, &converted);
    ASSERT_EQ(converted.result, platform::kOk);
    // Has to come before DeviceBlend, which takes the declaration from the mesh and hands it to
    // the blending code.
    ReadIndicesAsUbyte4(converted.mesh.Get());
    const std::vector<uint32_t> remap = converted.Remap();
    const auto influences = Influences(*tube.skin);
    // A fixed seed gives the same poses on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int pose = 0; pose < 5; ++pose) {
        std::vector<Matrix16> poses;
        for (uint32_t b = 0; b < tube.skin->GetNumBones(); ++b) {
            // Adding 2 puts z between 1 and 3, so the axis is never close to zero length and the
            // division below is well defined.
            std::array<float, 3> axis = {unit(random), unit(random), unit(random) + 2.0f};
            const float length =
                std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            for (float& a : axis) {
                a /= length;
            }
            // Turns the bone by up to 1.5 radians about its bind point, which the offset matrix
            // has moved to the origin, and then shifts it by up to 1 along each axis.
            poses.push_back(gfx::Multiply(Rotation(axis, 1.5f * unit(random)),
                                          Translation(unit(random), unit(random), unit(random))));
        }
        const std::vector<Matrix16> matrices = SkinMatrices(*tube.skin, poses);
        const std::vector<std::array<float, 3>> blended = DeviceBlend(converted, matrices);
        float worst = 0.0f;
        for (uint32_t n = 0; n < blended.size(); ++n) {
            std::array<float, 3> want = {0, 0, 0};
            // The reference result: the source position is moved by each of its bones in full and
            // the results are summed by weight. No tube vertex has more than four influences, so
            // the conversion drops none and both sides blend the same bones.
            for (const auto& [bone, w] : influences[remap[n]]) {
                const std::array<float, 3> p =
                    TransformPoint(tube.vertices[remap[n]].position, matrices[bone]);
                for (int c = 0; c < 3; ++c) {
                    want[c] += w * p[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::fabs(blended[n][c] - want[c]));
            }
        }
        // Leaves room for float rounding only; the converted mesh, for instance, has its last
        // weight rebuilt by subtraction instead of stored.
        EXPECT_LE(worst, 1e-5f) << "pose " << pose;
    }
}

// A small mesh whose vertices carry the given influences (bone, weight) on bones 0..3.
struct SmallCase {
    const char* name;
    std::vector<std::vector<std::pair<uint32_t, float>>> influences; // per vertex 0..3
    std::vector<uint32_t> attributes;                                // per face of 0 1 2 / 1 3 2
    // Slots offered to the conversion. The expected counts below are compared only where the
    // result is kOk.
    uint32_t palette;
    platform::HResult result;
    uint32_t maxInfluences;
    uint32_t combinations;
};

TEST_F(IndexedSkinTest, InfluencesAreKeptLargestFirstAndFacesGroupedByAttribute) {
    // Some cases in numbers: of the five influences 0.05 is dropped and the rest, 0.95 in sum, are
    // scaled back to 1. With a palette of 2 the first face alone needs bones 0, 1 and 2, so no
    // split can help and the call is refused. With 3 that face fits exactly, but the second brings
    // in bone 3 and must open another combination.
    const std::vector<SmallCase> cases = {
        {"no influence binds to bone 0", {{}, {}, {}, {}}, {0, 0}, 4, platform::kOk, 1, 1},
        {"five influences keep the four largest",
         {{{0, 0.1f}, {1, 0.3f}, {2, 0.05f}, {3, 0.25f}, {4, 0.3f}}, {{0, 1}}, {{0, 1}}, {{0, 1}}},
         {0, 0},
         8,
         platform::kOk,
         4,
         1},
        {"zero and negative weights drop",
         {{{1, 0.0f}, {2, -1.0f}, {3, 2.0f}}, {{3, 1}}, {{3, 1}}, {{3, 1}}},
         {0, 0},
         4,
         platform::kOk,
         1,
         1},
        {"attributes split even when bones fit",
         {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}},
         {1, 0},
         4,
         platform::kOk,
         1,
         2},
        {"palette too small for one face",
         {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{0, 1}}},
         {0, 0},
         2,
         platform::kInvalidArg,
         0,
         0},
        {"second face needs a new palette",
         {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}},
         {0, 0},
         3,
         platform::kOk,
         1,
         2},
        {"palette of none", {{}, {}, {}, {}}, {0, 0}, 0, platform::kInvalidArg, 0, 0},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<xf::Mesh> mesh;
        ASSERT_EQ(xf::CreateMeshFVF(2, 4, xf::MeshSystemMem, gfx::FvfXyz | gfx::FvfTex1, device_,
                                    mesh.Out()),
                  platform::kOk);
        xf::MeshArrays arrays;
        // Each vertex has texture coordinates of its own, so after the conversion they show which
        // source vertex the data came from.
        const float vertices[4][5] = {{0, 0, 0, 0.1f, 0.2f},
                                      {1, 0, 0, 0.3f, 0.4f},
                                      {0, 1, 0, 0.5f, 0.6f},
                                      {1, 1, 0, 0.7f, 0.8f}};
        arrays.vertices.resize(sizeof(vertices));
        std::memcpy(arrays.vertices.data(), vertices, sizeof(vertices));
        arrays.indices = {0, 1, 2, 1, 3, 2};
        arrays.attributes = c.attributes;
        ASSERT_EQ(mesh->WriteArrays(arrays), platform::kOk);
        Ref<xf::SkinInfo> skin;
        // Five bones, because one case uses bone 4; in the other cases it stays without vertices.
        ASSERT_EQ(xf::CreateSkinInfoFVF(4, mesh->GetFVF(), 5, skin.Out()), platform::kOk);
        // Regroups the case's lists from per vertex to per bone, the form the skin takes. A bone
        // that no vertex names is set with an empty list.
        for (uint32_t b = 0; b < 5; ++b) {
            std::vector<uint32_t> ids;
            std::vector<float> weights;
            for (uint32_t v = 0; v < 4; ++v) {
                for (const auto& [bone, w] : c.influences[v]) {
                    if (bone == b) {
                        ids.push_back(v);
                        weights.push_back(w);
                    }
                }
            }
            skin->SetBoneInfluence(b, static_cast<uint32_t>(ids.size()), ids.data(),
                                   weights.data());
        }
        Converted converted;
        Convert(*skin, *mesh, c.palette, &converted);
        ASSERT_EQ(converted.result, c.result);
        if (c.result != platform::kOk) {
            // A refused conversion must not hand out a mesh, and there is nothing further to
            // compare for such a case.
            EXPECT_FALSE(converted.mesh);
            continue;
        }
        EXPECT_EQ(converted.maxInfluences, c.maxInfluences);
        EXPECT_EQ(converted.combinations, c.combinations);
        const std::vector<gfx::VertexElement> elements = Elements(*converted.mesh);
        xf::MeshArrays out;
        ASSERT_EQ(converted.mesh->ReadArrays(&out), platform::kOk);
        const uint32_t stride = converted.mesh->GetNumBytesPerVertex();
        // One influence stores no weights, four store 12 bytes. Position and indices add 16, so
        // the texture coordinates are found at byte 16 or at byte 28.
        const uint32_t weightBytes = 4 * (c.maxInfluences - 1);
        // The texture coordinates follow the indices unchanged.
        const std::vector<uint32_t> remap = converted.Remap();
        for (uint32_t n = 0; n < remap.size(); ++n) {
            float uv[2] = {};
            std::memcpy(uv, &out.vertices[n * stride + 16 + weightBytes], sizeof(uv));
            // Compared exactly, as these values are carried over and not computed.
            EXPECT_EQ(uv[0], vertices[remap[n]][3]);
            EXPECT_EQ(uv[1], vertices[remap[n]][4]);
        }
        if (c.maxInfluences == 1) {
            ASSERT_EQ(elements.size(), 3u); // No weights.
            EXPECT_EQ(elements[1].usage, gfx::DeclUsageBlendIndices);
            // In the cases with one influence, the last entry listed for vertex 0 is the one with
            // a positive weight, as with bone 3 in the case of zero and negative weights. An empty
            // list stands for bone 0.
            EXPECT_EQ(converted.Record(0).boneId[0],
                      c.influences[0].empty() ? 0u : c.influences[0].back().first);
        }
        if (c.maxInfluences == 4) {
            // Vertex 0: bones 1 and 4 (0.3 each, bone order), 3, then 0; renormalised by 0.95.
            const xf::BoneCombination& record = converted.Record(0);
            const uint8_t* v0 = &out.vertices[0];
            float w[3] = {};
            std::memcpy(w, v0 + 12, sizeof(w));
            EXPECT_NEAR(w[0], 0.3f / 0.95f, 1e-6f);
            EXPECT_NEAR(w[1], 0.3f / 0.95f, 1e-6f);
            EXPECT_NEAR(w[2], 0.25f / 0.95f, 1e-6f);
            // Slot numbers are the conversion's own choice, so each index byte is looked up in the
            // palette and the bones are compared instead. Bone 0 comes last and its weight is not
            // stored: 1 - 0.316 - 0.316 - 0.263 leaves about 0.105, which is 0.1 / 0.95.
            EXPECT_THAT(std::vector<uint32_t>({record.boneId[v0[24]], record.boneId[v0[25]],
                                               record.boneId[v0[26]], record.boneId[v0[27]]}),
                        ElementsAre(1, 4, 3, 0));
        }
        if (c.attributes[0] == 1) {
            // Attribute 0's face comes first.
            EXPECT_THAT(converted.faceRemap, ElementsAre(1, 0));
            EXPECT_EQ(converted.Record(0).attribId, 0u);
            EXPECT_EQ(converted.Record(1).attribId, 1u);
            EXPECT_THAT(out.attributes, ElementsAre(0, 1));
        }
    }
}

// Converts the same tube twice, once with its adjacency given and once without, and expects the
// same adjacency for the new faces both times.
TEST_F(IndexedSkinTest, AdjacencyIsCarriedOntoTheNewFaces) {
    Tube tube;
    MakeTube(device_, 30, 6, 25, &tube);
    // Three entries per face, one for each edge.
    std::vector<uint32_t> adjacency(tube.mesh->GetNumFaces() * 3);
    ASSERT_EQ(tube.mesh->GenerateAdjacency(0.0f, adjacency.data()), platform::kOk);
    std::vector<uint32_t> carried(adjacency.size());
    std::vector<uint32_t> made(adjacency.size());
    Converted converted;
    Convert(*tube.skin, *tube.mesh, 20, &converted, adjacency.data(), carried.data());
    ASSERT_EQ(converted.result, platform::kOk);
    ASSERT_GE(converted.combinations, 2u);
    Converted again;
    Convert(*tube.skin, *tube.mesh, 20, &again, nullptr, made.data());
    EXPECT_EQ(carried, made);
    // Equality alone would also hold if neither call had written its zero-filled buffer. The tube
    // is open at both ends, so the six faces along each rim have an edge without a neighbour, and
    // the marker has to appear.
    EXPECT_NE(std::count(carried.begin(), carried.end(), xf::kNoNeighbour), 0);
}

TEST_F(IndexedSkinTest, RefusesSkinsThatDoNotFitTheMesh) {
    Tube tube;
    MakeTube(device_, 4, 4, 3, &tube);
    Ref<xf::SkinInfo> other;
    // The tube has 4 * 4 = 16 vertices. This skin has bones but covers 5 vertices; the next one
    // covers all 16 but has no bones.
    ASSERT_EQ(xf::CreateSkinInfoFVF(5, kTubeFvf, 2, other.Out()), platform::kOk);
    Ref<xf::SkinInfo> boneless;
    ASSERT_EQ(xf::CreateSkinInfoFVF(16, kTubeFvf, 0, boneless.Out()), platform::kOk);
    Converted converted;
    for (const xf::SkinInfo* skin : {other.Get(), boneless.Get()}) {
        Convert(*skin, *tube.mesh, 20, &converted);
        EXPECT_EQ(converted.result, platform::kInvalidArg);
        EXPECT_FALSE(converted.mesh);
    }
    // A vertex stores each slot in one byte, so no more than 256 slots can be told apart and 257
    // must be refused.
    Convert(*tube.skin, *tube.mesh, 257, &converted);
    EXPECT_EQ(converted.result, platform::kInvalidArg);
    xf::Mesh* out = nullptr;
    // Called directly because Convert takes the mesh by reference and cannot pass null.
    EXPECT_EQ(tube.skin->ConvertToIndexedBlendedMesh(nullptr, 0, 20, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, &out),
              platform::kInvalidArg);
    EXPECT_EQ(out, nullptr);
}

// ---- Drawn on OpenGL ----

constexpr uint32_t kSide = 160;

const char* const kSkinningVertexShader = R"(#version 330
uniform mat4 u_palette[20];
uniform mat4 u_viewProjection;
uniform vec2 u_halfPixel;
in vec4 a_position;
in vec4 a_blendWeight;
in vec4 a_blendIndices;
in vec4 a_color0;
out vec4 v_color0;
void main() {
    ivec4 slot = ivec4(a_blendIndices + 0.5);
    float last = 1.0 - a_blendWeight.x - a_blendWeight.y - a_blendWeight.z;
    vec4 p = vec4(a_position.xyz, 1.0);
    vec4 skinned = a_blendWeight.x * (u_palette[slot.x] * p) +
                   a_blendWeight.y * (u_palette[slot.y] * p) +
                   a_blendWeight.z * (u_palette[slot.z] * p) + last * (u_palette[slot.w] * p);
    gl_Position = u_viewProjection * skinned;
    gl_Position.xy += gl_Position.w * u_halfPixel;
    v_color0 = a_color0;
}
)";

// Passes the interpolated colour through, which matches the fixed-function path with lighting off
// and no texture.
const char* const kColourPixelShader = R"(#version 330
in vec4 v_color0;
out vec4 o_color0;
void main() { o_color0 = v_color0; }
)";

class IndexedSkinDrawTest : public testing_support::GlDeviceFixture {
protected:
    IndexedSkinDrawTest() : GlDeviceFixture({kSide, kSide, true, gfx::FmtA8R8G8B8}) {}

    // Draws every combination with its palette; with a vertex shader the palette and the
    // view-projection go to its uniforms, else to the world matrices and the transforms.
    std::vector<uint32_t> Draw(const Converted& converted, const std::vector<Matrix16>& matrices,
                               gfx::Shader* vertexShader, gfx::Shader* pixelShader) {
        // A field of view of 60 degrees, as scale = 1 / tan(30 degrees) = 1.732, with depth 1
        // mapped to 0 and depth 20 to 1 as Direct3D has it. The frame is square, so x and y share
        // the scale.
        const float f = 20.0f;
        const float n = 1.0f;
        const float scale = 1.0f / std::tan(kPi / 6.0f);
        const Matrix16 projection = {
            scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, f / (f - n), 1, 0, 0, -n * f / (f - n), 0};
        const Matrix16 identity = Translation(0, 0, 0);
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, 0xFF081828, 1.0f, 0);
        // The tube is open and seen from both sides, so no face may be dropped for its winding.
        device_->SetRenderState(gfx::RsCullMode, gfx::CullNone);
        device_->SetRenderState(gfx::RsLighting, 0);
        device_->SetTransform(gfx::TsView, identity.data());
        device_->SetTransform(gfx::TsProjection, projection.data());
        device_->SetVertexShader(vertexShader);
        device_->SetPixelShader(pixelShader);
        if (vertexShader != nullptr) {
            vertexShader->SetFloats(vertexShader->GetUniform("u_viewProjection"), projection.data(),
                                    16);
            // The device's own vertex stage puts pixel centres where Direct3D has them (half a
            // pixel right, a hair less than half a pixel down); a shader does it itself.
            const float halfPixel[2] = {1.0f / kSide, -(1.0f - 1.0f / 32.0f) / kSide};
            // Clip space is 2 wide over 160 pixels, so half a pixel is 1/160. The second value is
            // negative because y points up in clip space.
            vertexShader->SetFloats(vertexShader->GetUniform("u_halfPixel"), halfPixel, 2);
        } else {
            // Needs at least two influences, which the tube supplies; with its four the state is
            // 3.
            device_->SetRenderState(gfx::RsVertexBlend, converted.maxInfluences - 1);
            device_->SetRenderState(gfx::RsIndexedVertexBlendEnable, 1);
        }
        gfx::VertexElement declaration[gfx::kMaxVertexElements];
        // Takes the index type from the mesh as it stands, so ReadIndicesAsUbyte4 must have run
        // before the draw.
        converted.mesh->GetDeclaration(declaration);
        gfx::VertexDeclaration* vertexDeclaration = nullptr;
        EXPECT_EQ(device_->CreateVertexDeclaration(declaration, &vertexDeclaration), platform::kOk);
        gfx::VertexBuffer* vertices = nullptr;
        gfx::IndexBuffer* indices = nullptr;
        // These calls hand out references that this function has to give back, which it does at
        // the end.
        converted.mesh->GetVertexBuffer(&vertices);
        converted.mesh->GetIndexBuffer(&indices);
        device_->SetStreamSource(0, vertices, 0, converted.mesh->GetNumBytesPerVertex());
        device_->SetIndices(indices);
        device_->SetVertexDeclaration(vertexDeclaration);
        device_->BeginScene();
        for (uint32_t c = 0; c < converted.combinations; ++c) {
            const xf::BoneCombination& record = converted.Record(c);
            // Built afresh for each combination, so slots it leaves unused are zero in the
            // shader's palette.
            std::vector<float> palette(20 * 16, 0.0f);
            for (uint32_t j = 0; j < 20; ++j) {
                if (record.boneId[j] == xf::kUnusedBone) {
                    continue;
                }
                const Matrix16& m = matrices[record.boneId[j]];
                // Slot j fills floats j * 16 to j * 16 + 15, so u_palette[j] in the shader is the
                // matrix for blend index j.
                std::copy(m.begin(), m.end(), palette.begin() + j * 16);
                if (vertexShader == nullptr) {
                    device_->SetTransform(gfx::TsWorldMatrix(j), m.data());
                }
            }
            if (vertexShader != nullptr) {
                vertexShader->SetFloats(vertexShader->GetUniform("u_palette"), palette.data(),
                                        20 * 16);
            }
            // The indices already count from the start of the whole vertex buffer, so the base
            // vertex is 0 and vertexStart only tells the device which range is used. The first
            // index is three times the first face.
            EXPECT_EQ(device_->DrawIndexedPrimitive(gfx::PtTriangleList, 0, record.vertexStart,
                                                    record.vertexCount, record.faceStart * 3,
                                                    record.faceCount),
                      platform::kOk);
        }
        device_->EndScene();
        // Blending, shaders and buffers are all reset, so the next Draw on the same device starts
        // from a known state and nothing is still bound when it is released below.
        device_->SetRenderState(gfx::RsIndexedVertexBlendEnable, 0);
        device_->SetRenderState(gfx::RsVertexBlend, gfx::VbfDisable);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        device_->SetVertexDeclaration(nullptr);
        vertexDeclaration->Release();
        vertices->Release();
        indices->Release();
        return Read();
    }
};

TEST_F(IndexedSkinDrawTest, FixedFunctionBlendingAndGlslSkinningDrawTheSamePixels) {
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    Tube tube;
    MakeTube(device_, 60, 16, 25, &tube);
    Converted converted;
    Convert(*tube.skin, *tube.mesh, 20, &converted);
    ASSERT_EQ(converted.result, platform::kOk);
    ASSERT_GE(converted.combinations, 2u);
    // Both ways of drawing depend on this: each expects byte k of the indices to be the slot of
    // influence k.
    ReadIndicesAsUbyte4(converted.mesh.Get());
    // A spine bent into a wave, each bone turned about its bind point, 6 in front of the eye.
    std::vector<Matrix16> poses;
    const uint32_t bones = tube.skin->GetNumBones();
    float y = 0.0f;
    // The angle swings by up to 0.6 radians, with about 1.7 waves over the 25 bones. Each step
    // adds the rise of one segment, 4 / 24 long, at that angle, so the bones climb and fall along
    // the bend instead of merely turning in place.
    for (uint32_t b = 0; b < bones; ++b) {
        const float angle = 0.6f * std::sin(static_cast<float>(b) * 0.45f);
        y += std::sin(angle) * kTubeLength / (bones - 1);
        poses.push_back(gfx::Multiply(Rotation({0, 0, 1}, angle),
                                      Translation(BoneX(b, bones), y - 0.3f, 6.0f)));
    }
    const std::vector<Matrix16> matrices = SkinMatrices(*tube.skin, poses);

    gfx::Shader* vs = nullptr;
    gfx::Shader* ps = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(kSkinningVertexShader, &vs), platform::kOk);
    ASSERT_EQ(device_->CreatePixelShader(kColourPixelShader, &ps), platform::kOk);
    const std::vector<uint32_t> shaded = Draw(converted, matrices, vs, ps);
    // Draw has already unbound both shaders, so they can be released before the second drawing.
    vs->Release();
    ps->Release();
    testing_support::WritePng(testing_support::ArtifactPath("IndexedSkinDrawTest", "GlslSkinning"),
                              shaded, kSide, kSide);
    const std::vector<uint32_t> fixed = Draw(converted, matrices, nullptr, nullptr);
    testing_support::WritePng(
        testing_support::ArtifactPath("IndexedSkinDrawTest", "FixedFunctionBlending"), fixed, kSide,
        kSide);

    uint32_t covered = 0;
    uint32_t worst = 0;
    for (size_t i = 0; i < fixed.size(); ++i) {
        // Compares blue, green and red; alpha, in the top byte, is left out.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((fixed[i] >> shift) & 0xFF);
            const int b = static_cast<int>((shaded[i] >> shift) & 0xFF);
            worst = std::max<uint32_t>(worst, static_cast<uint32_t>(std::abs(a - b)));
        }

        // Counts the pixels that differ from the colour Draw clears to, so the two constants must
        // be kept the same.
        covered += fixed[i] != 0xFF081828u ? 1 : 0;
    }
    // One step out of 255 is allowed per channel, as the two vertex paths may round differently.
    EXPECT_LE(worst, 1u);
    // The tube spans most of the width and bends: it covers a band, not the whole frame.
    EXPECT_GT(covered, kSide * kSide / 20);
    // In a frame of 25600 pixels the tube must cover more than 1280 and fewer than 12800.
    EXPECT_LT(covered, kSide * kSide / 2);
    // The limits start out reversed, so an empty picture leaves left at 160 and right at 0 and
    // fails both checks below.
    uint32_t left = kSide;
    uint32_t right = 0;
    for (uint32_t yy = 0; yy < kSide; ++yy) {
        for (uint32_t x = 0; x < kSide; ++x) {
            if (Pixel(fixed, x, yy) != 0xFF081828u) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // At distance 6 half the frame spans 6 / 1.732 = 3.46 units, so bones at -2 and 2 project to
    // about pixels 34 and 126, outside the limits of 40 and 120.
    EXPECT_LT(left, kSide / 4);
    EXPECT_GT(right, kSide * 3 / 4);
}

} // namespace
