/*
 * Takes a creature entity through assembly, cloning, random placement, per-frame updates, events
 * and node membership, using stub models on a null device. The fixture feeds the global frame
 * clock from a manual time source, so each test decides how much time an update sees. Entities are
 * assembled from StubComponents or taken from StubPrototype, and the later tests place them in a
 * SceneNode. The checks then compare states that must agree: the entity's world matrix, the
 * mover's matrix, and the body's pointers to its node and reference frame.
 */
#include "scene/ModelEntity.h"

#include "StubModel.h"
#include "creatures/DolphinEvent.h"
#include "models/TransparentSubsetOrder.h"
#include "models/TriangleMeshShape.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "scene/ActorBody.h"
#include "scene/ModelKind.h"
#include "scene/SceneNode.h"
#include "services/core/FrameClock.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenetest::StubComponents;
using scenetest::StubPrototype;

// An event that records its calls; it fails when told to.
class RecordingEvent : public DolphinEvent {
public:
    // Forwards to the base class before counting, so the recorder adds to the normal attachment
    // instead of replacing it.
    void SetEntity(ModelEntity* performer) override {
        DolphinEvent::SetEntity(performer);
        ++entitySets;
    }
    bool HasFailed() override { return failed; }
    // The base Finish is not called, so the body's return to its node's frame, checked in the
    // timeout test, cannot come from there.
    bool Finish() override {
        ++finishes;
        return true;
    }

    bool failed = false;
    int entitySets = 0;
    int finishes = 0;
};

class ModelEntityTest : public testing_support::NullDeviceFixture {
protected:
    // The initialiser list puts the manual source in place before the body reinitialises the frame
    // clock. The clock is a shared instance, so without this its state would carry over from
    // whichever test ran before.
    ModelEntityTest() : scope_(clock_) { FrameClock::Instance().ReinitialiseForTest(); }
    // Runs before the members are destroyed, so the clock is reset while the manual source still
    // exists.
    ~ModelEntityTest() override { FrameClock::Instance().Reset(30.0); }

    // Time moves on by the step and the clock ticks.
    void Step(double seconds) {
        // Advancing comes first; a tick taken before it would still see the old time, and the step
        // would only show up one frame later.
        clock_.Advance(seconds);
        FrameClock::Instance().Tick(0.0f);
    }

    // Must be declared before scope_, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the source outlives the scope.
    platform::ManualTimeSource clock_;
    platform::ScopedTimeSource scope_;
};

TEST(ModelKindTest, KindsGoByFileTitleInTheOrderTitlesAreFirstSeen) {
    // Later ids are checked relative to this one because kinds persist for the whole process and
    // other tests may have claimed numbers already. The offsets hold as long as nobody else
    // registers these titles in a different order.
    const uint32_t first = GetModelKindId("fish\\KindTestFirst.rsp");
    EXPECT_EQ(GetModelKindId("fish\\event\\KindTestSecond.rsp"), first + 1);
    // The same title in another folder or with another ending is the same kind.
    EXPECT_EQ(GetModelKindId("KindTestFirst.x"), first);
    EXPECT_EQ(GetModelKindId("media\\old\\KindTestFirst.rsp"), first);
    // The title is cut at a "." after the last backslash only; titles keep their case.
    EXPECT_EQ(GetModelKindId("fish.d\\KindTestThird"), first + 2);
    EXPECT_EQ(GetModelKindId("KindTestThird.rsp"), first + 2);
    EXPECT_EQ(GetModelKindId("kindtestthird.rsp"), first + 3);
    EXPECT_GE(first, 1u);
}

TEST_F(ModelEntityTest, ANewBodyHasUnitSizeAHalfUnitBoxAndWandersAlone) {
    ModelEntity entity;
    ActorBody& body = *entity.body;
    EXPECT_EQ(body.size, 1.0f);
    EXPECT_EQ(body.BodyBox().HalfExtents(), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(body.reachFactor, 10.0f);
    EXPECT_EQ(body.worldMatrix, &entity.worldMatrix);
    EXPECT_EQ(body.behaviours->Size(), 1u);
    EXPECT_TRUE(body.GetCurrentBehaviour());
    EXPECT_EQ(body.node, nullptr);
    EXPECT_EQ(body.referenceFrame, nullptr);
    // No node lists this body as a member yet. The name-group test shows the other side: after
    // AddMember this handle leads back to the body.
    EXPECT_FALSE(body.GetOwnerEntity().IsLive());
    EXPECT_EQ(body.GetGroupMembers(), nullptr);
    EXPECT_EQ(entity.GetBounds(), nullptr);
    EXPECT_FALSE(entity.GetEvent().IsLive());
    EXPECT_EQ(entity.GetWeakBody().Get(), entity.body.Get());
    // Bodies made later have larger serials: members are ordered the same on every run.
    ModelEntity later;
    EXPECT_GT(later.body->serial, body.serial);
}

// The expected size is the extent along z, so the first case gives 6 - (-4) = 10. The expected
// half extents equal the max corner in every case, not half the mesh's extent: the second case
// wants {2, 4, 9}, where half its extent would be {0.5, 1, 3}.
TEST_F(ModelEntityTest, AssemblySizesTheBodyFromTheMeshsOwnBounds) {
    const struct {
        Vector3 min, max;
        float size;
        Vector3 half;
    } cases[] = {
        {{-2, -1, -4}, {3, 1, 6}, 10.0f, {3, 1, 6}},
        {{1, 2, 3}, {2, 4, 9}, 6.0f, {2, 4, 9}},
        // A model of no length counts one unit long.
        {{-1, -1, 2}, {1, 1, 2}, 1.0f, {1, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto attributes = MakeHandle<FishAttributes>();
        attributes->SetVector(76, Vector3{2.0f, 2.0f, 2.0f}); // the size scale
        ModelEntity entity;
        // Set before Assemble, because the kind id checked below comes from this file title.
        entity.name = "fish\\AssemblyTest.rsp";
        entity.Assemble(StubComponents(device_, c.min, c.max, attributes));
        ASSERT_NE(entity.GetBounds(), nullptr);
        EXPECT_EQ(entity.GetBounds()->min, c.min);
        EXPECT_EQ(entity.GetBounds()->max, c.max);
        EXPECT_EQ(entity.body->size, c.size);
        EXPECT_EQ(entity.body->BodyBox().HalfExtents(), c.half);
        EXPECT_EQ(entity.body->attributes, attributes.Get());
        EXPECT_EQ(entity.body->kindId, GetModelKindId("AssemblyTest"));
        // The size scale reaches only the mesh node's own box.
        const BoundingBox& scaled = *entity.meshNode->NodeBounds();
        // With the scale of 2, the first case's node box is 20 long while the body's size stays
        // 10. The flat third case stays at 0 here, although its body counts as one unit long.
        EXPECT_FLOAT_EQ(scaled.max.z - scaled.min.z, 2.0f * (c.max.z - c.min.z));
        EXPECT_GE(entity.sequencer->MotionTrack(), 0);
        EXPECT_EQ(entity.mover->Attributes(), attributes.Get());
        // Neither attribute flag of the next test is set here, so assembly leaves both optional
        // parts empty.
        EXPECT_FALSE(entity.collisionShape);
        EXPECT_FALSE(entity.transparentOrder);
    }
}

TEST_F(ModelEntityTest, AttributeFlagsAskForTheSubsetOrderAndTheCollisionShape) {
    auto attributes = MakeHandle<FishAttributes>();
    attributes->SetByte(27, 1);
    attributes->SetByte(140, 1);
    ModelEntity entity;
    entity.Assemble(StubComponents(device_, {-1, -1, -1}, {1, 1, 1}, attributes));
    EXPECT_TRUE(entity.transparentOrder);
    ASSERT_TRUE(entity.collisionShape);
    // The single triangle belongs to the stub's mesh, so this count follows StubModel.h and not
    // the bounds passed in.
    EXPECT_EQ(entity.CollisionShape()->TriangleCount(), 1u);
}

TEST_F(ModelEntityTest, ACloneSharesTheModelAndHasItsOwnBodyMoverAndPlayer) {
    auto attributes = MakeHandle<FishAttributes>();
    attributes->SetByte(140, 1);
    ModelEntity prototype;
    prototype.name = "fish\\CloneTest.rsp";
    prototype.Assemble(StubComponents(device_, {-1, -2, -3}, {1, 2, 5}, attributes));
    const SharedHandle<ModelEntity> clone = prototype.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->name, prototype.name);
    // The clone gets its own node around the same wrapper, so the model is shared while
    // per-creature state stays separate.
    EXPECT_NE(clone->meshNode, prototype.meshNode);
    EXPECT_EQ(clone->meshNode->Wrapper(), prototype.meshNode->Wrapper());
    EXPECT_EQ(clone->attributes, prototype.attributes);
    EXPECT_EQ(clone->collisionShape, prototype.collisionShape);
    EXPECT_NE(clone->sequencer, prototype.sequencer);
    EXPECT_GE(clone->sequencer->MotionTrack(), 0);
    ASSERT_NE(clone->mover, nullptr);
    EXPECT_NE(clone->mover.get(), prototype.mover.get());
    EXPECT_EQ(clone->mover->Attributes(), attributes.Get());
    EXPECT_NE(clone->body, prototype.body);
    // Derived from the stub bounds along z: 5 - (-3) = 8.
    EXPECT_EQ(clone->body->size, 8.0f);
    EXPECT_EQ(clone->body->kindId, prototype.body->kindId);
    EXPECT_EQ(clone->GetBounds()->max, (Vector3{1, 2, 5}));
    EXPECT_FALSE(clone->event);
    EXPECT_EQ(clone->body->node, nullptr);
}

TEST_F(ModelEntityTest, RandomPlacementLiesInTheNodesBoxWithAGentlePitch) {
    const SharedHandle<SceneNode> node = MakeHandle<SceneNode>("PlacementBox");
    Matrix4 box;
    // The box is 200 x 40 x 100 around the centre in row 3, so the limits tested below are the
    // half sizes 100, 20 and 50.
    box.PreScale(200.0f, 40.0f, 100.0f);
    box.SetRow(3, Vector3{1000.0f, -500.0f, 0.0f});
    node->SetMatrix(box);
    const SharedHandle<SceneNode> open = MakeHandle<SceneNode>("Open");
    SharedHandle<ModelEntity> entity = StubPrototype(device_, "fish\\PlacementTest.rsp");
    platform::Srand(11);
    entity->PlaceRandomlyInNode(node);
    // Kept from the first placement after seeding; the replay at the end must reproduce it
    // exactly, whatever placements happened in between.
    const Matrix4 first = entity->worldMatrix;
    for (int i = 0; i < 200; ++i) {
        entity->PlaceRandomlyInNode(node);
        const Vector3 p = entity->worldMatrix.GetRow(3);
        EXPECT_LE(std::fabs(p.x - 1000.0f), 100.0f);
        EXPECT_LE(std::fabs(p.y + 500.0f), 20.0f);
        EXPECT_LE(std::fabs(p.z), 50.0f);
        // A pitch within pi/10 of level; the mover is placed there too.
        EXPECT_LE(std::fabs(entity->worldMatrix.GetRow(2).y), std::sin(0.31415927f) + 1e-5f);
        Matrix4 moved;
        entity->mover->GetWorldMatrix(moved);
        EXPECT_LT((moved.GetRow(3) - p).Length(), 1e-3f);
    }
    EXPECT_EQ(entity->body->node, node.Get());
    // Compares addresses: the body points at the node's own matrix and holds no copy of it.
    EXPECT_EQ(entity->body->referenceFrame, node->GetMatrix());
    // The same seed places the same way.
    platform::Srand(11);
    entity->PlaceRandomlyInNode(node);
    EXPECT_EQ(entity->worldMatrix, first);
    // A node without a box only takes the body in.
    entity->PlaceRandomlyInNode(open);
    // Without a box there is nothing to place within, so the matrix keeps its last value while the
    // node and reference frame still change.
    EXPECT_EQ(entity->worldMatrix, first);
    EXPECT_EQ(entity->body->node, open.Get());
    EXPECT_EQ(entity->body->referenceFrame, nullptr);
}

// The timeout is 1.0 s. Both rounds update once at 0.5 s, when the event must survive. The timeout
// round then steps to 1.1 s; the failure round lets no more time pass, so only the failure can end
// the event.
TEST_F(ModelEntityTest, AnEventEndsInTheFrameItFailsOrTimesOutAndTheBodyGoesHome) {
    for (const bool byFailure : {false, true}) {
        SCOPED_TRACE(byFailure ? "failure" : "timeout");
        const SharedHandle<SceneNode> node = MakeHandle<SceneNode>("EventHome");
        node->SetMatrix(Matrix4());
        SharedHandle<ModelEntity> entity = StubPrototype(device_, "fish\\EventTest.rsp");
        entity->PlaceRandomlyInNode(node);
        auto event = MakeHandle<RecordingEvent>();
        event->timeout = 1.0;
        ASSERT_TRUE(entity->SetEvent(event));
        EXPECT_EQ(event->entitySets, 1);
        EXPECT_EQ(event->entity, entity.Get());
        // A second event is refused while one is attached.
        EXPECT_FALSE(entity->SetEvent(MakeHandle<RecordingEvent>()));
        EXPECT_EQ(entity->GetEvent().Get(), event.Get());
        // The event took the creature out of its box.
        const Matrix4 stage;
        // The body keeps this pointer to a local matrix, and the ending event must swap it back to
        // the node's matrix.
        entity->body->SetReferenceFrame(&stage);
        Step(0.5);
        entity->Update();
        EXPECT_TRUE(entity->event);
        if (byFailure) {
            event->failed = true;
        } else {
            Step(0.6);
        }
        entity->Update();
        EXPECT_FALSE(entity->event);
        // Exactly one finish, whichever way the event ended.
        EXPECT_EQ(event->finishes, 1);
        EXPECT_EQ(entity->body->referenceFrame, node->GetMatrix());
    }
}

TEST_F(ModelEntityTest, SettingNoEventWithoutOneFinishesNothing) {
    SharedHandle<ModelEntity> entity = StubPrototype(device_, "fish\\EventTest.rsp");
    EXPECT_TRUE(entity->SetEvent(SharedHandle<DolphinEvent>()));
    auto event = MakeHandle<RecordingEvent>();
    EXPECT_TRUE(entity->SetEvent(event));
    // An empty handle is accepted while an event is attached, unlike a second event, and it ends
    // the current one. Repeating it finds nothing attached, so the finish count stays at 1.
    EXPECT_TRUE(entity->SetEvent(SharedHandle<DolphinEvent>()));
    EXPECT_EQ(event->finishes, 1);
    EXPECT_TRUE(entity->SetEvent(SharedHandle<DolphinEvent>()));
    EXPECT_EQ(event->finishes, 1);
}

TEST_F(ModelEntityTest, TheMoverMovesTheEntityAndTheWandererKeepsItInItsBox) {
    const SharedHandle<SceneNode> node = MakeHandle<SceneNode>("WanderBox");
    Matrix4 box;
    // Six units a side means 3 from the centre to each face; the 4.5 limit below leaves 1.5 units
    // for overshoot while turning back.
    box.PreScale(6.0f, 6.0f, 6.0f);
    box.SetRow(3, Vector3{0.0f, -500.0f, 0.0f});
    node->SetMatrix(box);
    // A mover without a frame tree is one unit long: it swims a unit a second.
    auto attributes = MakeHandle<FishAttributes>();
    attributes->SetFloat(4, 1.0f);
    SharedHandle<ModelEntity> entity = MakeHandle<ModelEntity>();
    entity->Assemble(StubComponents(device_, {-1, -1, -5}, {1, 1, 5}, attributes));
    platform::Srand(3);
    entity->PlaceRandomlyInNode(node);
    const Vector3 start = entity->worldMatrix.GetRow(3);
    float farthest = 0.0f;
    float travelled = 0.0f;
    Vector3 last = start;
    for (int frame = 0; frame < 6000; ++frame) {
        Step(0.02);
        entity->Update();
        Matrix4 moved;
        entity->mover->GetWorldMatrix(moved);
        // Exact equality is intended: after every update the entity's matrix must be the mover's,
        // with no drift between them.
        ASSERT_EQ(entity->worldMatrix, moved);
        const Vector3 p = entity->worldMatrix.GetRow(3);
        // Sums the path frame by frame, because the distance from the start stays small inside the
        // box. 6000 frames of 0.02 s make 120 s, about 120 units at full speed, and the test asks
        // for more than half of that.
        travelled += (p - last).Length();
        last = p;
        // The box is not rotated, so subtracting its centre is enough to get box coordinates.
        const Vector3 local = p - Vector3{0.0f, -500.0f, 0.0f};
        farthest = std::max({farthest, std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)});
    }
    // Two minutes at a unit a second: far longer than the box, and still about inside it.
    EXPECT_GT(travelled, 60.0f);
    EXPECT_LT(farthest, 4.5f) << "travelled " << travelled;
    EXPECT_GE(entity->body->reachFactor, 10.0f);
}

TEST_F(ModelEntityTest, NodesSharingANameGroupShareTheirMembers) {
    const SharedHandle<SceneNode> first = MakeHandle<SceneNode>("Q_first");
    const SharedHandle<SceneNode> second = MakeHandle<SceneNode>("Q_second");
    const SharedHandle<SceneNode> apart1 = MakeHandle<SceneNode>("QQ1");
    const SharedHandle<SceneNode> apart2 = MakeHandle<SceneNode>("QQ2");
    const SharedHandle<SceneNode> other = MakeHandle<SceneNode>("R_other");
    // The two names starting with "Q_" share one member map, while QQ1 and QQ2, which have no
    // underscore, each keep their own.
    EXPECT_EQ(first->MemberMapHandle(), second->MemberMapHandle());
    EXPECT_NE(apart1->MemberMapHandle(), apart2->MemberMapHandle());
    EXPECT_NE(first->MemberMapHandle(), other->MemberMapHandle());

    SharedHandle<ModelEntity> entity = StubPrototype(device_, "fish\\GroupTest.rsp");
    entity->PlaceRandomlyInNode(first);
    // Added through the first node only; the checks that follow find the body through the second.
    first->AddMember(entity->GetWeakBody());
    EXPECT_EQ(second->Members().size(), first->Members().size());
    EXPECT_EQ(second->GetMemberHandle(*entity->body).Get(), entity->body.Get());
    EXPECT_EQ(entity->body->GetOwnerEntity().Get(), entity->body.Get());
    EXPECT_EQ(entity->body->GetGroupMembers(), &first->Members());
    EXPECT_FALSE(apart1->GetMemberHandle(*entity->body).IsLive());
    // A body that goes leaves its node.
    const size_t before = first->Members().size();
    // The node was given a weak handle, so dropping this last owner destroys the entity, and its
    // body must take itself out of the shared map.
    entity.Reset();
    EXPECT_EQ(second->Members().size(), before - 1);
    // A node that goes lets its members go.
    SharedHandle<ModelEntity> member = StubPrototype(device_, "fish\\GroupTest.rsp");
    {
        const SharedHandle<SceneNode> gone = MakeHandle<SceneNode>("Gone");
        member->PlaceRandomlyInNode(gone);
        gone->AddMember(member->GetWeakBody());
    }
    // Both are plain pointers to the node or its matrix, so they would dangle if the dying node
    // did not clear them in its members.
    EXPECT_EQ(member->body->node, nullptr);
    EXPECT_EQ(member->body->referenceFrame, nullptr);
}

TEST_F(ModelEntityTest, TheMouthLiesAtTheAttributesPointInBodySizes) {
    auto attributes = MakeHandle<FishAttributes>();
    attributes->SetVector(92, Vector3{0.0f, 0.1f, 0.5f});
    ModelEntity entity;
    entity.Assemble(StubComponents(device_, {-1, -1, -5}, {1, 1, 5}, attributes));
    entity.SetWorldMatrix(Matrix4());
    // Written straight into the entity's matrix; the body sees it because it holds a pointer to
    // that matrix.
    entity.worldMatrix.SetRow(3, Vector3{10.0f, 0.0f, 0.0f});
    // The body size is 5 - (-5) = 10, so the point {0, 0.1, 0.5} becomes {0, 1, 5}, and the
    // entity's position moves it to {10, 1, 5}.
    const Vector3 mouth = entity.body->GetMouthPosition();
    EXPECT_FLOAT_EQ(mouth.x, 10.0f);
    EXPECT_FLOAT_EQ(mouth.y, 1.0f);
    EXPECT_FLOAT_EQ(mouth.z, 5.0f);
}

} // namespace
