// The generated installation's creatures, read with the program's own readers: every package of
// "Fish\\", "fish\\event\\" and the touch hand holds what the model loader, the deformers, the
// animation player, the behaviours and the fish catalogue expect of it.
#include "lib/creatures/Catalogue.h"
#include "models/FishAttributes.h"
#include "platform/gfx/Constants.h"
#include "tools/CreaturePackages.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace creature_packages;
namespace xf = platform::xfile;
namespace gfx = platform::gfx;

// Opens each generated creature package, loads its model on the null device and compares the
// result with fixed rules. CheckCreature carries the rules shared by the user and event kinds and
// hands the loaded mesh, attributes, chain length and animation sets back through its reference
// parameters, so each test can add the checks of its own group. BoundsOf also serves the hand,
// which has no skeleton and is loaded another way. A failing ASSERT inside CheckCreature leaves
// only that method: the calling test goes on with whatever was filled in until then.
class CreatureInstallationTest : public testing_support::NullDeviceFixture {
protected:
    // Checks one creature package against the rules of the model files; the loaded mesh stays in
    // loaded for further checks.
    void CheckCreature(const std::string& path, const std::string& stem, LoadedMesh& loaded,
                       FishAttributes& attributes, size_t& chainLength, KeyframeSetList& sets) {
        // A package that cannot be opened is already reported here but comes back without entries,
        // so the lookup of the model below is what ends the check.
        const Package package = ReadPackage(path, stem);
        // Entries: the model (also as ".X"), its attributes, its textures named after the stem.
        const std::vector<uint8_t>* text = Entry(package, stem + ".X");
        // Entry ignores case, so this one lookup finds the model under ".x" as well as ".X".
        ASSERT_NE(text, nullptr) << stem << ".x";
        ASSERT_NE(Entry(package, stem + ".att"), nullptr);
        // Only the first stem.size() characters are compared, without case: "KV10001-d.tga" passes
        // for "KV10001", while a name shorter than the stem fails.
        for (const auto& [name, bytes] : package.entries) {
            EXPECT_EQ(strncasecmp(name.c_str(), stem.c_str(), stem.size()), 0)
                << name << " starts with the model's stem";
        }
        const Model model = ReadModel(*text);
        EXPECT_EQ(model.rootName, "Scene_Root");
        EXPECT_TRUE(model.transforms) << "every frame has a FrameTransformMatrix";
        // ReadModel keeps the last Mesh object it meets, so exactly one is required for model.mesh
        // to stand for the whole model.
        ASSERT_EQ(model.meshes, 1);
        ASSERT_NE(model.root, nullptr);
        // The skinned mesh, loaded as the model loader does.
        ASSERT_TRUE(LoadSkinned(model, device_, loaded));
        // Every vertex must be reachable through a 16-bit index, 65535 being the highest;
        // ReadMeshData also expects indices of that width.
        EXPECT_LT(loaded.mesh->GetNumVertices(), 65536u);
        EXPECT_NE(loaded.mesh->GetFVF() & gfx::FvfNormal, 0u) << "MeshNormals";
        EXPECT_NE(loaded.mesh->GetFVF() & gfx::FvfTex1, 0u) << "MeshTextureCoords";
        // One "-d." atlas named after the stem; every other material is a marker.
        int atlases = 0;
        // Each material takes one of two ways: a texture with "-d." in its name has to be this
        // stem's atlas, and anything else has to be a marker.
        for (uint32_t i = 0; i < loaded.materialCount; ++i) {
            const std::string texture = loaded.Texture(i);
            if (texture.find("-d.") != std::string::npos) {
                EXPECT_EQ(texture, stem + "-d.tga");
                ASSERT_NE(Entry(package, texture), nullptr);
                const xf::Image atlas = Decode(*Entry(package, texture));
                EXPECT_EQ(atlas.info.width, 256u);
                EXPECT_EQ(atlas.info.height, 256u);
                ++atlases;
            } else {
                // rfind with position 0 can match only at the start, so this is a prefix test.
                EXPECT_EQ(texture.rfind("0000-", 0), 0u) << texture;
            }
        }
        EXPECT_EQ(atlases, 1);
        ASSERT_NE(Entry(package, stem + "-b.dds"), nullptr) << "the normal map";
        EXPECT_EQ(Decode(*Entry(package, stem + "-b.dds")).info.width, 256u);
        // Markers coincide with the atlas subsets' vertices; the eyes lie on both sides.
        const auto positions = PositionsByTexture(loaded);
        // Exact coordinates, without a tolerance: a marker vertex has to repeat an atlas vertex's
        // three floats, and one that is merely close to it fails.
        std::set<std::tuple<float, float, float>> drawn;
        // at() needs the atlas's name as a key, and PositionsByTexture makes a key only for a
        // material that some face uses.
        for (const Vector3& p : positions.at(stem + "-d.tga")) {
            drawn.insert({p.x, p.y, p.z});
        }
        std::set<std::string> groups;
        for (const auto& [texture, points] : positions) {
            if (texture.rfind("0000-", 0) != 0) {
                continue;
            }
            // Cuts the group out between the five characters of "0000-" and the last dot: in
            // "0000-ey.tga" the dot is at 7, so two characters from position 5 give "ey".
            const std::string group = texture.substr(5, texture.rfind('.') - 5);
            groups.insert(group);
            for (const Vector3& p : points) {
                ASSERT_EQ(drawn.count({p.x, p.y, p.z}), 1u) << group;
            }
            // The sign of x tells the sides apart. A point at exactly x = 0 counts for neither, so
            // a single eye in the middle would fail both checks.
            if (group == "ey") {
                EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                        [](const Vector3& p) { return p.x < 0; }));
                EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                        [](const Vector3& p) { return p.x > 0; }));
            }
        }
        // These four groups are the required minimum; further marker groups are accepted.
        for (const char* group : {"ey", "mo1", "pel", "per"}) {
            EXPECT_EQ(groups.count(group), 1u) << group;
        }
        // The frames: S01 at the snout, S02 ... with side frames chained between them, and the
        // bones named after them with the inverse of their combined matrices as offsets.
        const std::vector<const FrameNode*> chain = Chain(*model.root);
        // Counts spine and side frames together, unlike spine below. It is stored before the
        // checks on the chain, so the caller has it even when one of them fails.
        chainLength = chain.size();
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front()->Name(), "S01");
        // The expected names come from counters, so a gap, a repeat or a wrong order shows up as a
        // mismatch.
        int spine = 0;
        char side = 'A';
        for (const FrameNode* frame : chain) {
            char expected[8] = {};
            // A name of three characters counts as a spine frame and restarts the side letters;
            // any other length is expected to be a side frame of the current spine number. The
            // chain S01, S02, S02A, S02B, S03 passes, whereas S02B straight after S02 fails
            // because "S02A" is expected there.
            if (frame->Name().size() == 3) {
                std::snprintf(expected, sizeof expected, "S%02d", ++spine);
                side = 'A';
            } else {
                std::snprintf(expected, sizeof expected, "S%02d%c", spine, side++);
            }
            EXPECT_EQ(frame->Name(), expected);
        }
        EXPECT_GE(spine, 3);
        EXPECT_LE(spine, 20);
        Vector3 min;
        Vector3 max;
        BoundsOf(loaded, min, max);
        // _43 is the z translation of the frame's combined matrix, which relies on ReadModel
        // having updated the tree. The tolerance is one percent of the model's length: 0.3 for a
        // model 30 units long.
        EXPECT_NEAR(chain.front()->CombinedMatrix()._43, max.z, 0.01f * (max.z - min.z))
            << "S01 at the snout, the head at +z";
        ASSERT_NE(loaded.skin, nullptr);
        EXPECT_GE(loaded.skin->GetNumBones(), 2u);
        EXPECT_LE(loaded.skin->GetNumBones(), 20u) << "one palette of 20";
        uint32_t influences = 0;
        loaded.skin->GetMaxVertexInfluences(&influences);
        EXPECT_LE(influences, 4u);
        // Bones are matched to frames by name, not by position, so their order in the skin may
        // differ from the order of the chain.
        for (uint32_t b = 0; b < loaded.skin->GetNumBones(); ++b) {
            FrameNode* frame = model.root->FindByName(loaded.skin->GetBoneName(b), true);
            ASSERT_NE(frame, nullptr) << loaded.skin->GetBoneName(b);
            // The offset takes a vertex from mesh space into the bone's own space. Being the
            // inverse of the frame's combined matrix, it cancels that matrix in the rest pose, and
            // the unanimated mesh keeps its shape.
            const Matrix4 offset = frame->CombinedMatrix().Inverse();
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(loaded.skin->GetBoneOffsetMatrix(b)[i], offset.m[i], 1e-3f);
            }
        }
        // Attributes and animations.
        const std::vector<uint8_t>& att = *Entry(package, stem + ".att");
        EXPECT_TRUE(attributes.ReadFromMemory(att.data(), att.size()));
        // The animation is optional here. Without one, sets stays as the caller passed it, and a
        // test that needs animations checks the number itself.
        if (const std::vector<uint8_t>* anim = Entry(package, stem + ".anim")) {
            sets = ReadAnimation(*anim);
            for (const auto& set : sets) {
                // Each set has to key every frame of the chain, side frames included.
                for (const FrameNode* frame : chain) {
                    EXPECT_GE(set->AnimationIndex(frame->Name()), 0) << frame->Name() << " keyed";
                }
            }
        }
    }

    // Grows a box from an inverted start, so the first point sets both corners. Only vertices used
    // by a face are counted, since the points come from PositionsByTexture; a mesh without faces
    // leaves min above max.
    static void BoundsOf(const LoadedMesh& loaded, Vector3& min, Vector3& max) {
        min = {1e9f, 1e9f, 1e9f};
        max = {-1e9f, -1e9f, -1e9f};
        for (const auto& [texture, points] : PositionsByTexture(loaded)) {
            for (const Vector3& p : points) {
                min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
                max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
            }
        }
    }
};

TEST_F(CreatureInstallationTest, UserSlotKindsAreGroupCreaturesWithEverySet) {
    std::vector<std::string> stems;
    // The iterator does not descend, so packages in "Fish/event" are not picked up here. The order
    // of a directory listing is unspecified, hence the sort afterwards.
    for (const auto& entry : std::filesystem::directory_iterator(NativeFolder() + "/Fish")) {
        if (entry.path().extension() == ".rsp") {
            stems.push_back(entry.path().stem().string());
        }
    }
    std::sort(stems.begin(), stems.end());
    // The three slots have to exist, but the checks below run on every package found, so a further
    // user fish must meet the same rules.
    for (const char* slot : {"KV10001", "KV10002", "KV10003"}) {
        EXPECT_NE(std::find(stems.begin(), stems.end(), slot), stems.end()) << slot;
    }
    for (const std::string& stem : stems) {
        // Adds the stem to every failure message of this round, including those from
        // CheckCreature, most of which do not name the creature.
        SCOPED_TRACE(stem);
        // Declared inside the loop so that each creature starts with empty results and its mesh is
        // released before the next one loads.
        LoadedMesh loaded;
        FishAttributes attributes;
        size_t chain = 0;
        KeyframeSetList sets;
        CheckCreature(ProgramFolder() + "Fish\\" + stem + ".rsp", stem, loaded, attributes, chain,
                      sets);
        EXPECT_GE(chain, 5u) << "a swimmer";
        // The values at 140, 116 and 124 set user fish apart from event fish, for which the event
        // test expects zero in all three.
        EXPECT_EQ(attributes.GetByte(140), 1);
        EXPECT_FLOAT_EQ(attributes.GetFloat(116), 2.0f);
        EXPECT_NE(attributes.GetFloat(124), 0.0f);
        EXPECT_GE(attributes.GetFloat(4), 0.4f);
        EXPECT_LE(attributes.GetFloat(4), 0.6f);
        // One set for each letter, W being the 23rd; ReadAnimation yields one set per block.
        EXPECT_EQ(sets.size(), 23u) << "A .. W";
        // The catalogue's files beside the package.
        const std::string base = NativeFolder() + "/Fish/" + stem;
        const std::vector<uint8_t> thumbnail = ReadNative(base + ".bmp");
        const std::vector<uint8_t> framed = ReadNative(base + ".tga");
        const std::vector<uint8_t> name = ReadNative(base + ".txt");
        EXPECT_GT(Decode(thumbnail).info.width, 0u);
        const xf::Image picture = Decode(framed);
        // The picture test at the end of the file walks exactly 92 by 38 pixels of four bytes, so
        // a change of size or format here has to be made there too.
        EXPECT_EQ(picture.info.width, 92u);
        EXPECT_EQ(picture.info.height, 38u);
        EXPECT_EQ(picture.pixelFormat, gfx::FmtA8R8G8B8);
        // A missing file reads as no bytes, so this also proves that the title exists.
        EXPECT_GT(name.size(), 0u);
        EXPECT_LE(name.size(), 63u);
    }
}

TEST_F(CreatureInstallationTest, EventAndAmbientKindsSchoolAsThePopulationExpects) {
    const std::string folder = NativeFolder() + "/Fish/event";
    for (const char* stem :
         {"KV20033", "KV20034", "KV20036", "KV20037", "KV20006", "KV20008", "KV20038"}) {
        SCOPED_TRACE(stem);
        EXPECT_FALSE(std::filesystem::exists(NativeFolder() + "/Fish/" + stem + ".rsp"))
            << "an event fish never has a user fish's title";
        LoadedMesh loaded;
        FishAttributes attributes;
        size_t chain = 0;
        KeyframeSetList sets;
        const tools::creatures::KindPlan plan = tools::creatures::FindKind(stem);
        // An empty frame list in the plan marks a kind without a skeleton. CheckCreature would
        // fail on it, having no chain to follow, so a shorter set of checks is made in place.
        if (plan.frames.empty()) {
            // The unskinned fish: one mesh without bones under "Scene_Root"; the loader makes its
            // skeleton.
            const Package package =
                ReadPackage(ProgramFolder() + "fish\\event\\" + stem + ".rsp", stem);
            ASSERT_NE(Entry(package, std::string(stem) + ".x"), nullptr);
            const Model model = ReadModel(*Entry(package, std::string(stem) + ".x"));
            EXPECT_EQ(model.rootName, "Scene_Root");
            ASSERT_EQ(model.meshes, 1);
            ASSERT_TRUE(LoadSkinned(model, device_, loaded));
            // A missing skin and a skin with no bones are both accepted as unskinned.
            EXPECT_EQ(loaded.skin == nullptr ? 0u : loaded.skin->GetNumBones(), 0u);
            const std::vector<uint8_t>& att = *Entry(package, std::string(stem) + ".att");
            EXPECT_TRUE(attributes.ReadFromMemory(att.data(), att.size()));
        } else {
            CheckCreature(ProgramFolder() + "fish\\event\\" + stem + ".rsp", stem, loaded,
                          attributes, chain, sets);
            // Works both ways: a kind with idleSet must have exactly three frames in its chain,
            // and a kind without it must not have three.
            EXPECT_EQ(chain == 3u, plan.idleSet) << "the manta is a plain mover";
        }
        // The school size is accepted from 8 to 40, both included.
        const uint32_t school = attributes.GetDword(68);
        EXPECT_GE(school, 8u);
        EXPECT_LE(school, 40u);
        EXPECT_EQ(attributes.GetByte(140), 0);
        EXPECT_EQ(attributes.GetFloat(124), 0.0f);
        EXPECT_EQ(attributes.GetFloat(116), 0.0f);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/KV20032.rsp"));
}

TEST_F(CreatureInstallationTest, EveryMaterialPathHasAKindWithItsCompanions) {
    std::set<tools::creatures::MaterialPath> paths;
    for (const tools::creatures::KindPlan& plan : tools::creatures::CreatureKinds()) {
        const std::string folder = plan.folder == "Fish" ? "Fish\\" : "fish\\event\\";
        const Package package =
            ReadPackage(ProgramFolder() + folder + plan.stem + ".rsp", plan.stem);
        paths.insert(plan.material);
        // Three of the material paths use light maps; the other kinds must not carry any.
        const bool lightMaps = plan.material == tools::creatures::MaterialPath::kLightmap ||
                               plan.material == tools::creatures::MaterialPath::kQuadLightmap ||
                               plan.material == tools::creatures::MaterialPath::kMultiTexture;
        for (int i = 1; i <= 3; ++i) {
            const std::string name = plan.stem + "-L" + std::to_string(i) + ".tga";
            // Compares presence with need, so a light map missing from a kind that uses them
            // fails, and so does a stray one in a kind that does not.
            EXPECT_EQ(Entry(package, name) != nullptr, lightMaps) << name;
            if (Entry(package, name) != nullptr) {
                EXPECT_EQ(Decode(*Entry(package, name)).info.width, 256u);
            }
        }
    }
    // The set keeps each path once, however many kinds share it. Removing the last kind of a path
    // therefore fails here even if every remaining package is correct.
    EXPECT_EQ(paths.size(), 5u) << "basic, layered, light map, quad light map, multi-texture";
}

TEST_F(CreatureInstallationTest, TheHandPointsAheadInAColourOfItsOwn) {
    const Package package = ReadPackage(ProgramFolder() + "media\\hand.rsp", "hand");
    const std::vector<uint8_t>* text = Entry(package, "hand.x");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(Entry(package, "hand-d.tga"), nullptr);
    xf::DataBuffer* adjacency = nullptr;
    LoadedMesh loaded;
    // The hand is loaded straight from its text as a plain mesh, without ReadModel or LoadSkinned,
    // so loaded.skin stays null.
    ASSERT_GE(xf::LoadMeshFromXInMemory(text->data(), text->size(), xf::MeshSystemMem, device_,
                                        &adjacency, &loaded.materials, &loaded.materialCount,
                                        &loaded.mesh),
              0);
    // Only needed for the load itself; it is not part of LoadedMesh and has to be released by
    // hand.
    adjacency->Release();
    EXPECT_NE(loaded.mesh->GetFVF() & gfx::FvfNormal, 0u);
    ASSERT_EQ(loaded.materialCount, 1u);
    EXPECT_EQ(loaded.Texture(0), "hand-d.tga");
    Vector3 min;
    Vector3 max;
    BoundsOf(loaded, min, max);
    EXPECT_GE(max.z, 10.0f) << "fingertips ahead of the origin";
    EXPECT_LE(max.z, 20.0f);
    // The length may be 26 to 34. With the fingertips at 10 to 20, the other end lies between -24
    // and -6, so the origin is inside the hand.
    EXPECT_NEAR(max.z - min.z, 30.0f, 4.0f);
    // Its colour: warm, unlike any creature's atlas average.
    const xf::Image skin = Decode(*Entry(package, "hand-d.tga"));
    // Samples a single pixel; with an even number of rows, half the level's bytes is the start of
    // the middle row. Blue is stored first and red third, so a blue of 100 needs a red of at least
    // 141.
    const uint8_t* p = skin.levels[0].bytes.data() + skin.levels[0].bytes.size() / 2;
    EXPECT_GT(p[2], p[0] + 40) << "more red than blue";
}

TEST_F(CreatureInstallationTest, TheFishListsPicturesShowEachKind) {
    // A strip of every framed picture, kept to look at.
    std::vector<std::string> stems;
    for (const auto& entry : std::filesystem::directory_iterator(NativeFolder() + "/Fish")) {
        if (entry.path().extension() == ".tga") {
            stems.push_back(entry.path().stem().string());
        }
    }
    std::sort(stems.begin(), stems.end());
    ASSERT_FALSE(stems.empty());
    const uint32_t scale = 3;
    // The pictures stand side by side, each enlarged to 276 by 114: three of them make a strip 828
    // pixels wide.
    std::vector<uint32_t> strip(92 * scale * stems.size() * 38 * scale, 0xFF000000u);
    const uint32_t width = 92 * scale * static_cast<uint32_t>(stems.size());
    for (size_t k = 0; k < stems.size(); ++k) {
        const xf::Image picture = Decode(ReadNative(NativeFolder() + "/Fish/" + stems[k] + ".tga"));
        ASSERT_EQ(picture.levels.size(), 1u);
        const xf::ImageLevel& level = picture.levels[0];
        // Enlarging repeats each pixel nine times, but the set keeps a colour once, so the count
        // is that of the original picture.
        std::set<uint32_t> colours;
        for (uint32_t y = 0; y < 38 * scale; ++y) {
            for (uint32_t x = 0; x < 92 * scale; ++x) {
                uint32_t argb = 0;
                // Dividing by scale repeats the nearest pixel: x from 0 to 2 reads column 0, and
                // 275 reads column 91. Rows are stepped by the level's pitch.
                std::memcpy(&argb, level.bytes.data() + (y / scale) * level.pitch + (x / scale) * 4,
                            4);
                // k * 276 moves to the picture's own column block within the shared row.
                strip[static_cast<size_t>(y) * width + k * 92 * scale + x] = argb;
                colours.insert(argb);
            }
        }
        EXPECT_GT(colours.size(), 100u) << stems[k] << " shows a creature, not a plain field";
    }
    // An empty path means that the picture could not be written, which fails the test too.
    EXPECT_FALSE(testing_support::SaveScreenshot(strip, width, 38 * scale).empty());
}

} // namespace
