#include "models/BoxWaveDeformer.h"
#include "models/DeformerFactory.h"
#include "models/DeformerSet.h"
#include "models/FishAttributes.h"
#include "models/HingeDeformer.h"
#include "models/LookAroundDeformer.h"
#include "models/MorphDeformer.h"
#include "platform/base/Clock.h"
#include "services/core/FrameClock.h"
#include "support/DeviceFixture.h"

#include "DeformerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace deformer_test;

// A body of "-d." quads, one per group, and a marker over copies of each group's quad. Quads lie
// in planes of constant z, 1 x 1, placed apart along x.
struct FishSpec {
    std::vector<SubsetSpec> bodyParts;
    std::vector<SubsetSpec> extra; // subsets after the body and its markers
    std::vector<std::string> groups;

    void AddGroup(const std::string& name, const Vector3& at) {
        bodyParts.push_back(Quad("", at, {1, 0, 0}, {0, 1, 0}));
        groups.push_back(name);
    }
    std::vector<SubsetSpec> Subsets() const {
        std::vector<SubsetSpec> subsets = {Joined("fish-d.tga", bodyParts)};
        for (size_t i = 0; i < groups.size(); ++i) {
            subsets.push_back(Marked("0000-" + groups[i] + ".bmp", bodyParts[i]));
        }
        subsets.insert(subsets.end(), extra.begin(), extra.end());
        return subsets;
    }
};

class DeformerSetTest : public testing_support::NullDeviceFixture {
protected:
    ~DeformerSetTest() override { nodes_.clear(); }

    DeformerSet& Bind(const FishSpec& spec, bool indices32 = false) {
        nodes_ = {MakeNode(device_, spec.Subsets(), indices32)};
        EXPECT_TRUE(set_.Bind(attributes_, nodes_));
        return set_;
    }
    xf::Mesh* Mesh() const { return nodes_.front()->Wrapper()->GetMesh(); }

    template <class T> T* As(const std::string& name) const {
        return dynamic_cast<T*>(set_.FindDeformer(name));
    }

    FishAttributes attributes_;
    std::vector<SharedHandle<MeshNode>> nodes_;
    DeformerSet set_;
};

TEST_F(DeformerSetTest, MarkersAreHiddenAndFinsGetTheirDefaultDeformers) {
    FishSpec spec;
    spec.AddGroup("ta", {0, 0, 0});
    spec.AddGroup("ey", {3, 0, 1});
    spec.AddGroup("mo1", {6, 0, 2});
    Bind(spec);

    const std::vector<MeshSubset>& subsets = nodes_[0]->Wrapper()->Subsets();
    ASSERT_EQ(subsets.size(), 4u);
    EXPECT_TRUE(subsets[0].draw);
    EXPECT_FALSE(subsets[1].draw);
    EXPECT_FALSE(subsets[2].draw);
    EXPECT_FALSE(subsets[3].draw);
    EXPECT_EQ(set_.BoundNode(), nodes_[0].Get());

    // "ta" waves as a caudal fin, "ey" looks around. The mouth "mo1" is a numbered series of
    // one: a morph "mo" of a single key, which never writes.
    ASSERT_NE(As<BoxWaveDeformer>("ta"), nullptr);
    ASSERT_NE(As<LookAroundDeformer>("ey"), nullptr);
    ASSERT_NE(As<MorphDeformer>("mo"), nullptr);
    EXPECT_EQ(set_.Deformers().size(), 3u);
    EXPECT_FALSE(MorphDeformer::InterpolateKeys(*As<MorphDeformer>("mo")->Control(), 0.5));
    EXPECT_EQ(As<BoxWaveDeformer>("ta")->Records().size(), 4u);
    EXPECT_EQ(As<LookAroundDeformer>("ey")->Records().size(), 4u);

    // The attributes now list every group: the box wave's own control with the "ta" preset,
    // empty entries for the others.
    const ControlHandle* ta = attributes_.FindControl("ta");
    ASSERT_NE(ta, nullptr);
    EXPECT_TRUE(Loki::GetImpl(*ta) == Loki::GetImpl(As<BoxWaveDeformer>("ta")->GetControl()));
    const BoxWaveRecord& wave = As<BoxWaveDeformer>("ta")->Control()->Parameters();
    EXPECT_EQ(wave.iMainAxie, 1u);
    EXPECT_EQ(wave.iWaveSizeAxie, 0u);
    EXPECT_EQ(wave.iFalloffAxie, 2u);
    EXPECT_FLOAT_EQ(wave.fFalloffRatio, -1.0f);
    const ControlHandle* eyes = attributes_.FindControl("ey");
    ASSERT_NE(eyes, nullptr);
    EXPECT_FALSE(*eyes);
    ASSERT_NE(attributes_.FindControl("mo"), nullptr);
    EXPECT_EQ(attributes_.FindControl("mo1"), nullptr);

    const std::vector<Vector3>* mouth = set_.FindPointSet("mo1");
    ASSERT_NE(mouth, nullptr);
    EXPECT_EQ(*mouth, (std::vector<Vector3>{{6, 0, 2}, {7, 0, 2}, {6, 1, 2}, {7, 1, 2}}));
    EXPECT_EQ(set_.FindPointSet("gills"), nullptr);
}

TEST_F(DeformerSetTest, AttributeControlsReplaceOrSwitchOffTheDefaults) {
    FishSpec spec;
    spec.AddGroup("ta", {0, 0, 0});
    spec.AddGroup("do", {3, 0, 0});
    spec.AddGroup("ey", {6, 0, 0});
    spec.AddGroup("fin", {9, 0, 0});
    // A hinge on the tail, nothing on the dorsal fin (a SubDeformer without a child); "ey"
    // without a child stores nothing, so the eyes keep their default; "fin" is no fin of the
    // table but has a box wave; "gone" names no group.
    auto* hinge = new HingeControl;
    attributes_.FindOrInsertControl("ta") = ControlHandle(hinge);
    attributes_.FindOrInsertControl("do") = ControlHandle();
    attributes_.FindOrInsertControl("fin") = ControlHandle(new BoxWaveControl);
    attributes_.FindOrInsertControl("gone") = ControlHandle(new BoxWaveControl);
    Bind(spec);

    ASSERT_NE(As<HingeDeformer>("ta"), nullptr);
    EXPECT_EQ(As<HingeDeformer>("ta")->Control(), hinge);
    EXPECT_EQ(set_.FindDeformer("do"), nullptr);
    EXPECT_FALSE(*attributes_.FindControl("do"));
    EXPECT_NE(As<LookAroundDeformer>("ey"), nullptr);
    EXPECT_NE(As<BoxWaveDeformer>("fin"), nullptr);
    EXPECT_EQ(set_.FindDeformer("gone"), nullptr);
    EXPECT_EQ(set_.Deformers().size(), 3u);
}

TEST_F(DeformerSetTest, NumberedGroupsBecomeTheKeyShapesOfAMorph) {
    FishSpec spec;
    spec.AddGroup("pel1", {0, 0, 0});
    // The second key shape exists only as a marker: the same quad raised by 0.5.
    spec.extra.push_back(Quad("0000-pel2.bmp", {0, 0, 0.5f}, {1, 0, 0}, {0, 1, 0}));
    spec.AddGroup("ab", {3, 0, 0});
    Bind(spec);

    const PointSetMap& sets = set_.PointSets();
    EXPECT_EQ(sets.MergedGroups().count("pel1"), 1u);
    EXPECT_EQ(sets.MergedGroups().count("pel2"), 1u);
    EXPECT_EQ(sets.PlainGroups().count("pel1"), 0u);
    ASSERT_EQ(sets.PlainGroups().count("pel"), 1u);
    EXPECT_EQ(sets.PlainGroups().at("pel").size(), 8u);
    ASSERT_EQ(sets.PartCounts().count("pel"), 1u);
    EXPECT_EQ(sets.PartCounts().at("pel").count, 2);
    EXPECT_EQ(sets.PartCounts().at("pel").chain, &sets.PlainGroups().at("pel"));
    // FindPointSet reaches merged groups too.
    ASSERT_NE(set_.FindPointSet("pel2"), nullptr);
    EXPECT_EQ(set_.FindPointSet("pel2")->front(), (Vector3{0, 0, 0.5f}));

    MorphDeformer* morph = As<MorphDeformer>("pel");
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->Control()->State().keyCount, 2);
    ASSERT_EQ(morph->Records().size(), 4u);
    EXPECT_EQ(morph->Records()[0].keys, (std::vector<Vector3>{{0, 0, 0}, {0, 0, 0.5f}}));
    EXPECT_TRUE(Loki::GetImpl(*attributes_.FindControl("pel")) ==
                Loki::GetImpl(morph->GetControl()));
}

TEST_F(DeformerSetTest, DeformersRunInNameOrder) {
    // "ab", "do", "ey" and "pel" over one quad: each later deformer writes over the earlier ones,
    // so the quad ends where the last one, "pel", puts it.
    FishSpec spec;
    const SubsetSpec quad = Quad("", {1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    spec.bodyParts = {quad};
    for (const char* name : {"pel", "ey", "ab", "do"}) {
        spec.extra.push_back(Marked(std::string("0000-") + name + ".bmp", quad));
    }
    auto* hinge = new HingeControl;
    hinge->Parameters().iHingeAxis = 1;
    hinge->Parameters().min = {1, 0, 0};
    hinge->Parameters().max = {2, 1, 0};
    attributes_.FindOrInsertControl("pel") = ControlHandle(hinge);
    Bind(spec);

    std::vector<std::string> order;
    for (const auto& [name, deformer] : set_.Deformers()) {
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ab", "do", "ey", "pel"}));

    platform::ManualTimeSource time;
    const platform::ScopedTimeSource scoped(time);
    FrameClock::Instance().Reset(30.0);
    time.Advance(1.25);
    FrameClock::Instance().Tick(0.0f);
    ASSERT_TRUE(set_.Apply());
    hinge->ComputePeriod();
    const double t = FrameClock::Instance().Time();
    const std::vector<Vector3> moved = Positions(Mesh());
    for (uint16_t v = 0; v < 4; ++v) {
        const Vector3 want = HingeDeformer::RotateVertex(quad.vertices[v], *hinge, t);
        EXPECT_NEAR(moved[v].x, want.x, 1e-5f);
        EXPECT_NEAR(moved[v].y, want.y, 1e-5f);
        EXPECT_NEAR(moved[v].z, want.z, 1e-5f);
    }
    EXPECT_NE(moved[1], quad.vertices[1]);
    FrameClock::Instance().Reset(30.0);
}

TEST_F(DeformerSetTest, MeshesWithThirtyTwoBitIndicesGiveNoGroups) {
    FishSpec spec;
    spec.AddGroup("ta", {0, 0, 0});
    Bind(spec, true);
    EXPECT_TRUE(set_.PointSets().PlainGroups().empty());
    EXPECT_TRUE(set_.Deformers().empty());
    EXPECT_TRUE(set_.GetFaceSort().Indices()->empty());
    EXPECT_FALSE(nodes_[0]->Wrapper()->Subsets()[1].draw);
    const std::vector<Vector3> before = Positions(Mesh());
    EXPECT_TRUE(set_.Apply());
    EXPECT_EQ(Positions(Mesh()), before);
}

TEST_F(DeformerSetTest, NoMeshBindsNothing) {
    std::vector<SharedHandle<MeshNode>> none;
    EXPECT_FALSE(set_.Bind(attributes_, none));
    std::vector<SharedHandle<MeshNode>> empty = {MakeHandle<MeshNode>()};
    EXPECT_FALSE(set_.Bind(attributes_, empty));
    EXPECT_TRUE(set_.Apply());
}

TEST_F(DeformerSetTest, MarkersAreReadFromEveryNodeAndOddNamesAreIgnored) {
    // A second node's marker joins the group of the first node's; a marker without a "." and
    // one named by a "." before it give nothing.
    FishSpec spec;
    spec.AddGroup("py", {0, 0, 0});
    spec.extra.push_back(Quad("0000-ab", {5, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    spec.extra.push_back(Quad("x.y/0000-do", {5, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    nodes_ = {MakeNode(device_, spec.Subsets()),
              MakeNode(device_, {Quad("0000-py.tga", {0, 5, 0}, {1, 0, 0}, {0, 1, 0})})};
    ASSERT_TRUE(set_.Bind(attributes_, nodes_));
    std::vector<std::string> names;
    for (const auto& [name, positions] : set_.PointSets().PlainGroups()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"py"}));
    EXPECT_EQ(set_.FindPointSet("py")->size(), 8u);
    // Only the first node is bound; its "py" vertices are the ones that move.
    EXPECT_EQ(As<BoxWaveDeformer>("py")->Records().size(), 4u);
}

TEST(PointSetMapTest, NumberedSeriesChainInNameOrder) {
    // Built through the merge alone: plain groups as a model could list them.
    struct Case {
        std::vector<std::string> groups;
        std::vector<std::string> plainAfter;
        std::vector<std::pair<std::string, int>> parts;
    };
    const std::vector<Case> cases = {
        {{"pel1", "pel2", "pel3"}, {"pel"}, {{"pel", 3}}},
        // pel10 ends in '0' and stays; a series without its '1' stays too.
        {{"pel1", "pel10", "pel2", "ab2", "ab3"}, {"ab2", "ab3", "pel", "pel10"}, {{"pel", 2}}},
        {{"a1", "a2", "b1", "b2", "b3"}, {"a", "b"}, {{"a", 2}, {"b", 3}}},
        // A following name of another base does not join the open series.
        {{"a1", "a2", "c2"}, {"a", "c2"}, {{"a", 2}}},
    };
    for (const Case& c : cases) {
        PointSetMap map;
        float z = 0.0f;
        for (const std::string& name : c.groups) {
            map.PlainGroup(name) = {Vector3{0, 0, z}};
            z += 1.0f;
        }
        map.MergeNumberedGroups();
        std::vector<std::string> names;
        for (const auto& [name, positions] : map.PlainGroups()) {
            names.push_back(name);
        }
        EXPECT_EQ(names, c.plainAfter);
        std::vector<std::pair<std::string, int>> parts;
        for (const auto& [name, part] : map.PartCounts()) {
            parts.emplace_back(name, part.count);
            EXPECT_EQ(part.chain->size(), static_cast<size_t>(part.count));
        }
        EXPECT_EQ(parts, c.parts);
    }
}

} // namespace
