// The generated creatures as data: sizes and proportions, meshes the readers accept, marker
// groups whose vertices coincide with the drawn ones, skeletons and skin weights.
#include "lib/creatures/AtlasLayout.h"
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/CreatureBuilder.h"
#include "lib/creatures/Hand.h"
#include "lib/creatures/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace tools::creatures;

// Marker faces are told by their material's texture name. Searching backwards from position 0 can
// match only at the start, so this tests for a prefix.
bool IsMarker(const CreatureMesh& mesh, uint32_t face) {
    return mesh.materials[mesh.faceMaterials[face]].texture.rfind("0000-", 0) == 0;
}

// Drops the 5 characters of the marker prefix and everything from the last dot: \"0000-pel.tga\"
// gives \"pel\". The name must carry the prefix, so call this only for faces that IsMarker
// accepts.
std::string GroupOf(const MeshMaterial& material) {
    const std::string& name = material.texture;
    return name.substr(5, name.rfind('.') - 5);
}

// The marker groups of a mesh, each with its vertex positions.
std::map<std::string, std::vector<Vector3>> MarkerGroups(const CreatureMesh& mesh) {
    std::map<std::string, std::vector<Vector3>> groups;
    for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
        if (IsMarker(mesh, f)) {
            for (uint32_t corner : mesh.faces[f]) {
                // One position is added for each corner, so a vertex shared by several faces
                // appears several times, in face order.
                groups[GroupOf(mesh.materials[mesh.faceMaterials[f]])].push_back(
                    mesh.vertices[corner].position);
            }
        }
    }
    return groups;
}

// The creature is centred along z. A kind 100 units long must measure 98 to 102, with its snout
// between z = 49 and 51.
TEST(CreatureGeometryTest, EveryKindIsAsLongAsItsPlanWithTheSnoutAtPlusZ) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const CreatureMesh mesh = BuildCreatureMesh(kind);
        Vector3 min;
        Vector3 max;
        mesh.Bounds(min, max);
        EXPECT_NEAR(max.z - min.z, kind.length, 0.02f * kind.length) << min.z << " " << max.z;
        EXPECT_NEAR(max.z, 0.5f * kind.length, 0.01f * kind.length) << "the snout";
        // The snout is on the centre line, not a fin.
        const MeshPart* trunk = mesh.FindPart("trunk");
        ASSERT_NE(trunk, nullptr);
        // Starts below any z a creature can have, so the first trunk vertex replaces it.
        float front = -1e9f;
        for (uint32_t i = trunk->firstVertex; i < trunk->endVertex; ++i) {
            front = std::max(front, mesh.vertices[i].position.z);
        }
        EXPECT_NEAR(front, max.z, 0.01f * kind.length);
    }
}

TEST(CreatureGeometryTest, SizesReadInTheWorldAsTheDesignAsks) {
    int longer60 = 0;
    int longer100 = 0;
    float prey = 0.0f;
    float largestHunter = 0.0f;
    std::set<std::string> titles;
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        // The insertion reports false if the stem is already in the set.
        EXPECT_TRUE(titles.insert(kind.stem).second) << "file titles tell the kinds apart";
        if (kind.folder == "Fish") {
            // Group creatures: cetaceans of 80 to 140 units.
            EXPECT_GE(kind.length, 80.0f);
            EXPECT_LE(kind.length, 140.0f);
            EXPECT_EQ(kind.beat, Beat::kVertical);
            largestHunter = std::max(largestHunter, kind.length);
        } else {
            // Each comparison adds 1 when true and 0 when false.
            longer60 += kind.length > 60.0f;
            longer100 += kind.length > 100.0f;
            // Kinds outside the Fish folder are either longer than 60 or between 12 and 35, so a
            // length of 50 fails here.
            if (kind.length <= 60.0f) {
                EXPECT_GE(kind.length, 12.0f);
                EXPECT_LE(kind.length, 35.0f);
            }
            if (kind.stem == "KV20006") {
                // If no kind has this stem, prey stays 0 and the last check fails as soon as there
                // is a group kind.
                prey = kind.length;
            }
        }
    }
    EXPECT_GE(longer60, 1);
    EXPECT_GE(longer100, 1);
    // A hunter of 140 units needs prey of at least 28.
    EXPECT_GE(prey, largestHunter / 5.0f) << "the feeding school is prey for every group kind";
}

// Measures the outline functions of the plan and not the built mesh, so everything here is a
// fraction of body length.
TEST(CreatureGeometryTest, ProportionsFollowTheAnimals) {
    // Deepest station of the trunk (t) and the greatest depth (fraction of L).
    struct Case {
        const char* stem;
        float deepestMin, deepestMax;
        float depthMin, depthMax;
    };
    const Case cases[] = {
        {"KV10001", 0.28f, 0.42f, 0.17f, 0.23f}, // bottlenose: deepest about 0.35 L
        {"KV10002", 0.22f, 0.38f, 0.19f, 0.25f}, // orca: deepest about 0.3 L
        {"KV20008", 0.24f, 0.36f, 0.13f, 0.19f}, // reef shark: deepest about 0.3 L
        {"KV20034", 0.25f, 0.45f, 0.22f, 0.28f}, // tuna: 0.25 L deep
        {"KV20033", 0.25f, 0.45f, 0.18f, 0.22f}, // sardine: 0.18 to 0.22 L
        {"KV20036", 0.2f, 0.45f, 0.5f, 0.7f},    // angelfish: a disc 0.5 to 0.7 L deep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const KindPlan kind = FindKind(c.stem);
        // An empty stem means that no kind was found under this title.
        ASSERT_FALSE(kind.stem.empty());
        float bestT = 0.0f;
        float bestDepth = 0.0f;
        // Samples the trunk every 0.005 of its length. Depth is the sum of the parts above and
        // below the centre line, so the line need not run through the middle. Only a greater depth
        // replaces the best, so of equal ones the foremost stays.
        for (float t = 0.0f; t < kind.body.end; t += 0.005f) {
            const float depth = kind.body.upper(t) + kind.body.lower(t);
            if (depth > bestDepth) {
                bestDepth = depth;
                bestT = t;
            }
        }
        EXPECT_GE(bestT, c.deepestMin);
        EXPECT_LE(bestT, c.deepestMax);
        EXPECT_GE(bestDepth, c.depthMin);
        EXPECT_LE(bestDepth, c.depthMax);
    }
}

TEST(CreatureGeometryTest, MeshesAreTrianglesWithUnitNormalsAndTexturesInTheAtlas) {
    std::vector<std::pair<std::string, CreatureMesh>> meshes;
    for (const KindPlan& kind : CreatureKinds()) {
        meshes.emplace_back(kind.stem, BuildCreatureMesh(kind));
    }
    meshes.emplace_back("hand", BuildHandMesh());
    for (const auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        // Keeps each vertex index within 16 bits.
        EXPECT_LT(mesh.vertices.size(), 65536u);
        EXPECT_GT(mesh.faces.size(), 500u);
        for (const MeshVertex& vertex : mesh.vertices) {
            EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-3f);
            EXPECT_GE(vertex.u, 0.0f);
            EXPECT_LE(vertex.u, 1.0f);
            EXPECT_GE(vertex.v, 0.0f);
            EXPECT_LE(vertex.v, 1.0f);
        }
        for (const auto& face : mesh.faces) {
            for (uint32_t corner : face) {
                // Stops the test on a bad index, because the winding check below uses these
                // corners to look up vertices.
                ASSERT_LT(corner, mesh.vertices.size());
            }
        }
        // Drawn faces wind outward: their normal agrees with their vertices' smooth normals.
        int inward = 0;
        int drawn = 0;
        for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
            // Only drawn faces are held to the winding rule.
            if (IsMarker(mesh, f)) {
                continue;
            }
            const auto& face = mesh.faces[f];
            const Vector3& a = mesh.vertices[face[0]].position;
            // Only the sign of the product with the smooth normal is used, so neither vector is
            // scaled to unit length.
            const Vector3 n =
                Cross(mesh.vertices[face[1]].position - a, mesh.vertices[face[2]].position - a);
            const Vector3 smooth = mesh.vertices[face[0]].normal + mesh.vertices[face[1]].normal +
                                   mesh.vertices[face[2]].normal;
            ++drawn;
            inward += Dot(n, smooth) < 0.0f;
        }
        // Fewer than one face in a hundred may wind inward. The division is whole, so 1550 drawn
        // faces give a limit of 15 and allow 14.
        EXPECT_LT(inward, drawn / 100) << inward << " of " << drawn << " faces wind inward";
    }
}

TEST(CreatureGeometryTest, TheTrunkUsesTheBodyRegionAndFinsTheirSlots) {
    const KindPlan kind = FindKind("KV10001");
    const CreatureMesh mesh = BuildCreatureMesh(kind);
    const AtlasRect body = BodyRect();
    const MeshPart* trunk = mesh.FindPart("trunk");
    ASSERT_NE(trunk, nullptr);
    for (uint32_t i = trunk->firstVertex; i < trunk->endVertex; ++i) {
        // The small margin allows for rounding when coordinates are mapped into the atlas.
        EXPECT_GE(mesh.vertices[i].u, body.u0 - 1e-6f);
        EXPECT_LE(mesh.vertices[i].u, body.u1 + 1e-6f);
    }
    const MeshPart* dorsal = mesh.FindPart("dorsal");
    ASSERT_NE(dorsal, nullptr);
    // The dorsal fin has slot 0. Only the slot's lower u edge and upper v edge are checked.
    const AtlasRect slot = SlotRect(0);
    for (uint32_t i = dorsal->firstVertex; i < dorsal->endVertex; ++i) {
        EXPECT_GE(mesh.vertices[i].u, slot.u0 - 1e-6f);
        EXPECT_LE(mesh.vertices[i].v, slot.v1 + 1e-6f);
    }
}

TEST(CreatureGeometryTest, MarkerGroupsCoincideWithDrawnVertices) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const CreatureMesh mesh = BuildCreatureMesh(kind);
        // Holds the exact coordinates of drawn corners. The lookup below has no tolerance, so a
        // marker vertex must have the very same floats as a drawn one; a position worked out again
        // with different rounding would fail.
        std::set<std::tuple<float, float, float>> drawn;
        for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
            if (!IsMarker(mesh, f)) {
                for (uint32_t corner : mesh.faces[f]) {
                    const Vector3& p = mesh.vertices[corner].position;
                    drawn.insert({p.x, p.y, p.z});
                }
            }
        }
        const auto groups = MarkerGroups(mesh);
        // These four groups are required of each kind, and its fins add theirs. An empty group
        // name means that the fin has none on that side, and a group named twice counts once.
        std::set<std::string> planned = {"ey", "mo1", "pel", "per"};
        for (const FinPlan& fin : kind.fins) {
            for (const std::string& group : {fin.group, fin.mirrorGroup}) {
                if (!group.empty()) {
                    planned.insert(group);
                }
            }
        }
        for (const std::string& group : planned) {
            EXPECT_EQ(groups.count(group), 1u) << group;
        }
        // Together with the loop above, equal counts rule out groups that were not planned.
        EXPECT_EQ(groups.size(), planned.size());
        for (const auto& [group, positions] : groups) {
            for (const Vector3& p : positions) {
                ASSERT_EQ(drawn.count({p.x, p.y, p.z}), 1u) << group << " has a vertex of its own";
            }
        }
        // The eyes lie on both sides of x = 0.
        int left = 0;
        int right = 0;
        // Corners exactly on x = 0 count for neither side.
        for (const Vector3& p : groups.at("ey")) {
            left += p.x < 0.0f;
            right += p.x > 0.0f;
        }
        EXPECT_GT(left, 0);
        // Equal counts are asked of corners, so both eyes need as many marker corners as each
        // other.
        EXPECT_EQ(left, right);
        // The pectorals are mirror images, left and right.
        ASSERT_EQ(groups.at("pel").size(), groups.at("per").size());
        // The pel group starts at negative x and per at positive x. Equal sizes above and these
        // first corners are what is compared, not each mirrored position.
        EXPECT_LT(groups.at("pel").front().x, 0.0f);
        EXPECT_GT(groups.at("per").front().x, 0.0f);
    }
}

// The frames must form one chain from the snout backwards. Spine frames are numbered and the side
// frames after each carry its number and a letter.
TEST(CreatureGeometryTest, SkeletonsChainSpineAndSideFramesFromTheSnout) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const Skeleton skeleton = BuildSkeleton(kind);
        ASSERT_FALSE(skeleton.frames.empty());
        EXPECT_EQ(skeleton.frames[0].name, "Scene_Root");
        // A plan without frames gets the root alone, and the chain checks do not apply to it.
        if (kind.frames.empty()) {
            EXPECT_EQ(skeleton.frames.size(), 1u) << "the loader makes this kind's skeleton";
            continue;
        }
        // The root is not counted towards the limit of 20.
        EXPECT_LE(skeleton.frames.size() - 1, 20u);
        EXPECT_EQ(skeleton.frames[1].name, "S01");
        EXPECT_NEAR(skeleton.frames[1].combined._43, 0.5f * kind.length, 1e-3f) << "at the snout";
        // S01 is checked above, so counting goes on from 1. The letters start again at A after
        // each spine frame, giving a run such as S02, S02A, S02B, S03.
        int spine = 1;
        char side = 'A';
        for (size_t i = 2; i < skeleton.frames.size(); ++i) {
            const SkeletonFrame& frame = skeleton.frames[i];
            // Parents are given as indices, and each frame hangs on the one just before it in the
            // list.
            EXPECT_EQ(frame.parent, static_cast<int>(i) - 1) << "one chain";
            EXPECT_LT(frame.local._43, 0.0f) << "each frame lies behind its parent";
            char expected[8] = {};
            // A name of three characters is a spine frame and takes the next number. Any other
            // length is expected to be a side frame, which repeats the current number and uses up
            // a letter.
            if (frame.name.size() == 3) {
                std::snprintf(expected, sizeof expected, "S%02d", ++spine);
                side = 'A';
            } else {
                std::snprintf(expected, sizeof expected, "S%02d%c", spine, side++);
            }
            EXPECT_EQ(frame.name, expected);
        }
        if (kind.idleSet) {
            EXPECT_EQ(spine, 3) << "a plain mover";
        } else {
            EXPECT_GE(spine, 4) << "a swimmer";
        }
    }
}

TEST(CreatureGeometryTest, SkinWeightsSumToOneWithFewInfluencesOnTheChain) {
    for (const KindPlan& kind : CreatureKinds()) {
        SCOPED_TRACE(kind.stem);
        const CreatureMesh mesh = BuildCreatureMesh(kind);
        const Skeleton skeleton = BuildSkeleton(kind);
        std::set<uint32_t> bones;
        for (const MeshVertex& vertex : mesh.vertices) {
            // Kinds without frames must carry no weights at all.
            if (kind.frames.empty()) {
                ASSERT_TRUE(vertex.influences.empty());
                continue;
            }
            ASSERT_FALSE(vertex.influences.empty());
            EXPECT_LE(vertex.influences.size(), 4u);
            float sum = 0.0f;
            for (const Influence& influence : vertex.influences) {
                // Bone indices are positions in the skeleton's frame list, where 0 is Scene_Root.
                ASSERT_GE(influence.bone, 1u) << "never the root";
                ASSERT_LT(influence.bone, skeleton.frames.size());
                sum += influence.weight;
                // Collects the bones in use over the whole mesh for the two checks after the loop.
                bones.insert(influence.bone);
            }
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        if (!kind.frames.empty()) {
            EXPECT_LE(bones.size(), 20u) << "one palette holds every bone";
            // The last frame ends the chain and may have no vertex weighted to it.
            EXPECT_EQ(bones.count(static_cast<uint32_t>(skeleton.frames.size() - 1)), 0u)
                << "the tail's tip moves nothing";
        }
    }
}

// Uses a bare mesh with two probe vertices, so the weights come from AssignSpineWeights alone.
TEST(CreatureGeometryTest, AVertexAtAFrameBlendsHalfWithTheFrameBefore) {
    const KindPlan kind = FindKind("KV10001");
    const Skeleton skeleton = BuildSkeleton(kind);
    CreatureMesh mesh;
    const float white[4] = {1, 1, 1, 1};
    mesh.BeginPart("probe", "", mesh.Material("x", white));
    const SkeletonFrame& s02 = skeleton.frames[static_cast<size_t>(skeleton.Find("S02"))];
    const SkeletonFrame& s02a = skeleton.frames[static_cast<size_t>(skeleton.Find("S02A"))];
    // The first probe lies exactly at S02 and must be shared half and half by two bones.
    mesh.AddVertex({0.0f, 0.0f, s02.z}, 0, 0);
    // The second lies midway between S02 and the next frame, S02A, where S02 must hold it alone.
    mesh.AddVertex({0.0f, 0.0f, 0.5f * (s02.z + s02a.z)}, 0, 0);
    AssignSpineWeights(mesh, skeleton);
    ASSERT_EQ(mesh.vertices[0].influences.size(), 2u);
    EXPECT_NEAR(mesh.vertices[0].influences[0].weight, 0.5f, 1e-5f);
    ASSERT_EQ(mesh.vertices[1].influences.size(), 1u);
    EXPECT_EQ(mesh.vertices[1].influences[0].bone, static_cast<uint32_t>(skeleton.Find("S02")));
}

// The hand is about 30 units long with its front between z = 10 and 20, which puts the origin
// inside it and not at one end.
TEST(CreatureGeometryTest, TheHandPointsAlongZWithItsFingertipsAhead) {
    const CreatureMesh hand = BuildHandMesh();
    Vector3 min;
    Vector3 max;
    hand.Bounds(min, max);
    EXPECT_GE(max.z, 10.0f);
    EXPECT_LE(max.z, 20.0f);
    EXPECT_NEAR(max.z - min.z, 30.0f, 3.0f);
    EXPECT_LT(max.x - min.x, max.z - min.z);
    EXPECT_EQ(hand.materials.size(), 1u);
    EXPECT_EQ(hand.materials[0].texture, kHandTexture);
}

// Builds one kind twice and asks for exact equality, without tolerance, so any state carried over
// between builds or any random choice that affects the mesh would show.
TEST(CreatureGeometryTest, BuildingTwiceGivesTheSameMesh) {
    const KindPlan kind = FindKind("KV20006");
    const CreatureMesh a = BuildCreatureMesh(kind);
    const CreatureMesh b = BuildCreatureMesh(kind);
    // Equal counts come first because the loop indexes both meshes by the length of one.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        ASSERT_EQ(a.vertices[i].position, b.vertices[i].position);
        ASSERT_EQ(a.vertices[i].normal, b.vertices[i].normal);
    }
    EXPECT_EQ(a.faces, b.faces);
}

} // namespace
