/*
 * Exercises SceneGraph on a null Direct3D device: device set-up and teardown, construction,
 * creating and removing entities, draw order, picking, the per-frame update and clearing. Most
 * tests cache a stub prototype under a path and let the graph clone it, so no model files are
 * needed; others place entities directly at known positions. Checks go through the graph's own
 * state: its entity list, kind table, model cache and the members of its ocean box.
 * ShaderSettings, EffectCache, DeviceListenerRegistry and FrameClock are process-wide singletons,
 * so tests that change settings or the clock put them back for those that follow.
 */
#include "scene/SceneGraph.h"

#include "StubModel.h"
#include "creatures/DolphinEvent.h"
#include "models/Mover.h"
#include "models/ModelSource.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "scene/ActorBody.h"
#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/NullDevice.h"
#include "scene/BubbleSystem.h"
#include "scene/Camera.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"
#include "scene/Material.h"
#include "scene/ModelKind.h"
#include "scene/SceneNode.h"
#include "services/core/FrameClock.h"
#include "services/textures/TextureStore.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The effect level follows the pixel shader version and the skinning level the vertex shader
// version, each on its own: "ps=2.0,vs=1.1" keeps effects at 2 but brings skinning down to 1.
TEST(SceneGraphTest, ShaderLevelsComeDownToTheDevicesBestProfiles) {
    const struct {
        const char* caps; // the device caps override, as PELAGON_DEVICE_CAPS takes it
        int effectLevel;
        int skinningLevel;
    } cases[] = {
        {"ps=3.0,vs=3.0", 2, 2}, {"ps=2.0,vs=2.0", 2, 2}, {"ps=2.0,vs=1.1", 2, 1},
        {"ps=1.4,vs=3.0", 1, 2}, {"ps=1.1,vs=1.1", 1, 1}, {"ps=0.0,vs=0.0", 0, 0},
    };
    // One graph serves all the cases, so each round has to end with its device objects destroyed
    // before the next device is created.
    SceneGraph graph;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        // Both levels go back to 2 in each round because the graph only lowers them. After
        // "ps=2.0,vs=1.1" skinning stands at 1, and the next case, which expects 2, would fail
        // without this.
        ShaderSettings::Instance().effectLevel = 2;
        ShaderSettings::Instance().skinningLevel = 2;
        gfx::NullDirect3D* d3d = gfx::CreateNullDirect3D();
        // The caps belong to the adapter and are changed before CreateDevice, so that the device
        // is made from the overridden values.
        gfx::ApplyCapsOverride(d3d->Adapter(0).caps, c.caps);
        gfx::PresentParameters pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        gfx::Device* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, gfx::DevTypeHal, nullptr,
                                    gfx::CreateHardwareVertexProcessing, &pp, &device),
                  kOk);
        fx::EffectPool* pool = fx::CreateEffectPool();
        EXPECT_EQ(graph.CreateDeviceObjects(device, pool), kOk);
        EXPECT_EQ(ShaderSettings::Instance().effectLevel, c.effectLevel);
        EXPECT_EQ(ShaderSettings::Instance().skinningLevel, c.skinningLevel);
        EXPECT_EQ(EffectCache::Instance().GetPool(), pool);
        EXPECT_EQ(DeviceListenerRegistry::Instance().CurrentDevice(), device);
        EXPECT_EQ(graph.GetDevice(), device);
        // Must come before the releases below: until then the graph, the effect cache and the
        // listener registry still refer to the device or the pool.
        EXPECT_EQ(graph.DestroyDeviceObjects(), kOk);
        EXPECT_EQ(graph.GetDevice(), nullptr);
        EXPECT_EQ(EffectCache::Instance().GetPool(), nullptr);
        pool->Release();
        // Release returns the remaining reference count, so 0 shows that neither the graph nor the
        // singletons kept a reference to the device.
        EXPECT_EQ(device->Release(), 0u);
        d3d->Release();
    }
    ShaderSettings::Instance().effectLevel = 2;
    ShaderSettings::Instance().skinningLevel = 2;
}

// The folder is emptied first, so the value found afterwards can only come from construction.
TEST(SceneGraphTest, ConstructionSetsUpTheFolderTheOceanBoxAndTheListenersOnce) {
    ShaderSettings::Instance().folder.clear();
    const size_t before = DeviceListenerRegistry::Instance().Count();
    SceneGraph first;
    const size_t registered = DeviceListenerRegistry::Instance().Count();
    SceneGraph second; // the singletons are registered once, however many graphs there are
    EXPECT_EQ(DeviceListenerRegistry::Instance().Count(), registered);
    // An upper bound, not an exact count: an earlier test in the same process may already have
    // registered the singletons, in which case constructing a graph adds none.
    EXPECT_LE(registered, before + 3);
    EXPECT_EQ(ShaderSettings::Instance().folder, ".\\Shader\\");
    ASSERT_NE(first.OceanBox()->GetMatrix(), nullptr);
    EXPECT_EQ(first.OceanBox()->Name(), "OceanBox");
    // The matrix holds the size on its diagonal and the centre in its last row: the box is 500
    // wide in x, reaching 250 to either side of _41, and is centred at y = -500.
    EXPECT_EQ(first.OceanBox()->GetMatrix()->_11, 500.0f);
    EXPECT_EQ(first.OceanBox()->GetMatrix()->_42, -500.0f);
    EXPECT_TRUE(first.Entities().empty());
    EXPECT_FALSE(first.PickEntity(0.0f, 0.0f, Camera()));
    ShaderSettings::Instance().folder.clear();
}

// A material that draws nothing and counts the device's resets and losses; it cannot be
// cloned, so clones share it.
class CountingMaterial : public Material {
public:
    Material* Clone() const override { return nullptr; }
    HResult LoadTextures(gfx::Device*, const MaterialRecord&, TextureLoader&) override {
        return kOk;
    }
    HResult PrepareMesh(xfile::Mesh*&) override { return kOk; }
    HResult Begin(uint32_t* passes, uint32_t) override {
        *passes = 0;
        return kOk;
    }
    HResult End() override { return kOk; }
    HResult BeginPass(uint32_t) override { return kOk; }
    HResult EndPass() override { return kOk; }
    int Accept(MaterialVisitor&) override { return 0; }
    HResult OnCreateDevice(gfx::Device*) override { return kOk; }
    HResult OnDestroyDevice() override { return kOk; }
    // Counts calls, not devices: a material shared by several entities is told once for each of
    // them.
    HResult OnResetDevice(gfx::Device*, const gfx::SurfaceDesc*) override {
        ++resets;
        return kOk;
    }
    HResult OnLostDevice() override {
        ++losses;
        return kOk;
    }

    int resets = 0;
    int losses = 0;
};

// Gives each test a graph of its own beside the null device of the base fixture, with helpers for
// the two ways of filling it: through the model cache, or by direct placement.
class SceneGraphEntityTest : public testing_support::NullDeviceFixture {
protected:
    // Runs before the base fixture is destroyed, so entities and prototypes go while the device
    // they were made with is still there.
    ~SceneGraphEntityTest() override { graph_.Clear(); }

    // A prototype of the path, cached so that CreateEntity clones it.
    SharedHandle<ModelEntity> CacheStub(const std::string& path) {
        SharedHandle<ModelEntity> prototype = scenetest::StubPrototype(device_, path);
        graph_.CachePrototype(path, prototype);
        return prototype;
    }
    // An entity at that place, looking along +z, its mesh a box 2 x 2 x 10 about its origin.
    SharedHandle<ModelEntity> PlaceAt(const Vector3& position) {
        // The node handle is empty, yet the entity does end up with a node: the update test relies
        // on its body having one. The position is set only after adding, so it replaces whatever
        // place the entity had until then.
        SharedHandle<ModelEntity> entity = graph_.AddEntity(
            scenetest::StubPrototype(device_, "fish\\Placed.rsp"), SharedHandle<SceneNode>());
        Matrix4 m;
        m.SetRow(3, position);
        entity->SetWorldMatrix(m);
        return entity;
    }
    // A snapshot of the graph's list, which Render itself sorts, so after a Render this is the
    // draw order. The pointers are borrowed and hold only while the entities live.
    std::vector<ModelEntity*> Order() const {
        std::vector<ModelEntity*> order;
        for (const SharedHandle<ModelEntity>& entity : graph_.Entities()) {
            order.push_back(entity.Get());
        }
        return order;
    }

    SceneGraph graph_;
};

TEST_F(SceneGraphEntityTest, EntitiesOfACachedModelAreClonesPlacedInTheOceanBox) {
    const SharedHandle<ModelEntity> prototype = CacheStub("fish\\GraphClone.rsp");
    ModelFile source("fish\\GraphClone.rsp");
    const uint32_t kind = GetModelKindId("GraphClone");
    // A handle comes back only when exactly one entity is asked for. The calls ask for 0, 3 and 1,
    // which makes four entities, but only the last returns one.
    EXPECT_FALSE(graph_.CreateEntities(source, device_, 0));
    EXPECT_EQ(CountEntitiesOfKind(graph_, kind), 0u);
    EXPECT_FALSE(graph_.CreateEntities(source, device_, 3));
    const SharedHandle<ModelEntity> fourth = graph_.CreateEntities(source, device_, 1);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(graph_.Entities().size(), 4u);
    EXPECT_EQ(CountEntitiesOfKind(graph_, kind), 4u);
    // Indices start at 0 in order of creation, so the fourth entity has index 3 and index 4 is
    // past the end.
    EXPECT_EQ(GetEntityOfKind(graph_, kind, 3), fourth.Get());
    EXPECT_EQ(GetEntityOfKind(graph_, kind, 4), nullptr);
    EXPECT_EQ(GetEntityOfKind(graph_, kind + 1000, 0), nullptr);
    EXPECT_EQ(graph_.OceanBox()->Members().size(), 4u);
    const Matrix4& box = *graph_.OceanBox()->GetMatrix();
    for (const SharedHandle<ModelEntity>& entity : graph_.Entities()) {
        EXPECT_NE(entity, prototype);
        EXPECT_EQ(entity->meshNode->Wrapper(), prototype->meshNode->Wrapper());
        EXPECT_EQ(entity->body->node, graph_.OceanBox().Get());
        const Vector3 p = entity->worldMatrix.GetRow(3);
        // Each clone lies within half the box's size of its centre; the small addition allows for
        // float rounding.
        EXPECT_LE(std::fabs(p.x - box._41), 0.5f * box._11 + 1e-3f);
        EXPECT_LE(std::fabs(p.y - box._42), 0.5f * box._22 + 1e-3f);
    }
    // The prototype is never placed.
    EXPECT_EQ(prototype->body->node, nullptr);
    EXPECT_EQ(graph_.ModelCache().size(), 1u);
}

// A failed load must leave no trace: an empty entry in the cache or the kind table would look like
// a loaded model later on.
TEST_F(SceneGraphEntityTest, AModelThatDoesNotLoadMakesNothing) {
    ModelFile missing("fish\\NoSuchModel.rsp");
    EXPECT_FALSE(graph_.CreateEntities(missing, device_, 1));
    EXPECT_FALSE(graph_.LoadModel("fish\\NoSuchModel.rsp", device_));
    EXPECT_FALSE(graph_.LoadModel("fish\\NoSuchModel.txt", device_));
    EXPECT_TRUE(graph_.Entities().empty());
    EXPECT_TRUE(graph_.ModelCache().empty());
    EXPECT_TRUE(graph_.KindTable().empty());
}

TEST_F(SceneGraphEntityTest, RemovalTakesTheEntityOutOfItsKindTheMembersAndTheList) {
    CacheStub("fish\\GraphRemove.rsp");
    ModelFile source("fish\\GraphRemove.rsp");
    const uint32_t kind = GetModelKindId("GraphRemove");
    const SharedHandle<ModelEntity> first = graph_.CreateEntities(source, device_, 1);
    const SharedHandle<ModelEntity> second = graph_.CreateEntities(source, device_, 1);
    const WeakHandle<ModelEntity> watched(first);
    EXPECT_TRUE(graph_.RemoveEntity(first.Get()));
    // The second removal finds nothing and returns false. The pointer is still valid because the
    // test's own handle keeps the entity alive.
    EXPECT_FALSE(graph_.RemoveEntity(first.Get()));
    EXPECT_FALSE(graph_.RemoveEntity(nullptr));
    EXPECT_EQ(GetEntityOfKind(graph_, kind, 0), second.Get());
    EXPECT_EQ(graph_.OceanBox()->Members().size(), 1u);
    EXPECT_EQ(graph_.Entities().size(), 1u);
    // A performer carries another kind id while it performs; it is still found.
    second->body->kindId = kPerformerKindId;
    // Removal therefore cannot rely on the body's present kind id; the entity is still filed in
    // the table under the kind it was created with.
    EXPECT_TRUE(graph_.RemoveEntity(second.Get()));
    // The kind's entry goes with its last entity instead of staying behind as an empty list.
    EXPECT_EQ(graph_.KindTable().count(kind), 0u);
    EXPECT_TRUE(graph_.OceanBox()->Members().empty());
}

// The sort key is the depth along the camera's view, and the sort must be stable, so the two
// entities at z = 300 keep their relative order through both renders.
TEST_F(SceneGraphEntityTest, RenderDrawsBackToFrontAlongTheViewAndKeepsTies) {
    const SharedHandle<ModelEntity> near = PlaceAt({0, 0, 100});
    const SharedHandle<ModelEntity> farTie1 = PlaceAt({-50, 0, 300});
    const SharedHandle<ModelEntity> middle = PlaceAt({0, 0, 200});
    const SharedHandle<ModelEntity> farTie2 = PlaceAt({50, 0, 300});
    Camera camera;
    EXPECT_EQ(graph_.Render(device_, camera), kOk);
    EXPECT_EQ(Order(),
              (std::vector<ModelEntity*>{farTie1.Get(), farTie2.Get(), middle.Get(), near.Get()}));
    // Turned round, the near one is the farthest.
    Matrix4 back;
    // Half a turn makes the view run along -z, so depths become -100, -200 and -300, and the
    // entity at z = 100 is drawn first.
    back.RotateY(3.14159265f, false);
    camera.SetWorldMatrix(back);
    graph_.Render(device_, camera);
    EXPECT_EQ(Order(),
              (std::vector<ModelEntity*>{near.Get(), middle.Get(), farTie1.Get(), farTie2.Get()}));
}

TEST_F(SceneGraphEntityTest, PickingFindsTheNearestBoxOnTheRay) {
    Camera camera; // at the origin looking along +z, far plane 1000
    EXPECT_FALSE(graph_.PickEntity(0.0f, 0.0f, camera));
    const SharedHandle<ModelEntity> far = PlaceAt({0, 0, 400});
    const SharedHandle<ModelEntity> near = PlaceAt({0, 0, 200});
    PlaceAt({300, 0, 300}); // off the ray
    // The boxes reach 5 units either way along z, so the ray enters this one at 195 and the other
    // at 395.
    EXPECT_EQ(graph_.PickEntity(0.0f, 0.0f, camera), near);
    // Beside both boxes, nothing.
    EXPECT_FALSE(graph_.PickEntity(0.5f, 0.5f, camera));
    // Beyond the far plane, nothing.
    near->worldMatrix.SetRow(3, Vector3{0, 0, 1500});
    far->worldMatrix.SetRow(3, Vector3{0, 0, 1600});
    // Their front faces lie at 1495 and 1595, past the far plane at 1000. The third box is still
    // in range but off the ray.
    EXPECT_FALSE(graph_.PickEntity(0.0f, 0.0f, camera));
    // Of two boxes at the same distance the first in the render order wins.
    near->worldMatrix.SetRow(3, Vector3{0, 0, 250});
    far->worldMatrix.SetRow(3, Vector3{0, 0, 250});
    EXPECT_EQ(graph_.PickEntity(0.0f, 0.0f, camera), graph_.Entities().front());
    // A box seen off the centre of the view.
    near->worldMatrix.SetRow(3, Vector3{-100, 50, 250});
    // Projects the centre of the box's front face, at z = 250 - 5 = 245, into view coordinates.
    // The angle is half of a 45 degree field of view, with tangent about 0.414, so x is about
    // -0.985 and y about 0.493, just inside the left edge.
    const float x = -100.0f / 245.0f / std::tan(0.3926991f);
    const float y = 50.0f / 245.0f / std::tan(0.3926991f);
    EXPECT_EQ(graph_.PickEntity(x, y, camera), near);
}

// A plain mover that writes into a log, under its creature's name, when the body steers it
// (noting whether the body keeps to its node's box by then) and when it moves.
class LoggingMover : public Mover {
public:
    // The log and the body are held by reference, so the mover may be steered or updated only
    // while both exist.
    LoggingMover(std::vector<std::string>& log, std::string name, const ActorBody& body)
        : Mover(nullptr), log_(log), name_(std::move(name)), body_(body) {}

    void Steer(const Vector3& force, float maxSpeed) override {
        // Compares addresses, not values: a frame with equal contents that is not the node's own
        // matrix counts as on stage. The node is tested first because it may be null.
        const bool home = body_.node != nullptr && body_.referenceFrame == body_.node->GetMatrix();
        log_.push_back(name_ + (home ? " steers at home" : " steers on stage"));
        Mover::Steer(force, maxSpeed);
    }
    void Update() override {
        log_.push_back(name_ + " moves");
        Mover::Update();
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    const ActorBody& body_;
};

// Puts the end of the event into the same log as the movers, so that its place before the steering
// can be checked.
class LoggedEvent : public DolphinEvent {
public:
    explicit LoggedEvent(std::vector<std::string>& log) : log_(log) {}
    bool Finish() override {
        log_.push_back("event ends");
        return true;
    }

private:
    std::vector<std::string>& log_;
};

TEST_F(SceneGraphEntityTest, UpdatePacesTheFrameThenEndsEventsSteersAndMovesEachEntityInTurn) {
    // The frame clock goes back to the system's time when the test ends.
    struct ClockBack {
        // Declared ahead of the manual time source and therefore destroyed after it, so the clock
        // is reinitialised once the manual source is no longer in force.
        ~ClockBack() { FrameClock::Instance().ReinitialiseForTest(); }
    } clockBack;
    ManualTimeSource clock;
    ScopedTimeSource scope(clock);
    // Has to follow the scope above, so that the clock starts from the manual source.
    FrameClock::Instance().ReinitialiseForTest();
    std::vector<std::string> log;
    std::vector<SharedHandle<ModelEntity>> placed;
    for (const char* name : {"first", "second"}) {
        const SharedHandle<ModelEntity> entity = PlaceAt({0, 0, 100});
        entity->mover = std::make_unique<LoggingMover>(log, name, *entity->body);
        // The matrix is unchanged; it is set again because the mover was replaced after PlaceAt
        // had set it.
        entity->SetWorldMatrix(entity->worldMatrix);
        placed.push_back(entity);
    }
    // The first creature performs an event, away from its box, whose time runs out within the
    // frame's pacing.
    auto event = MakeHandle<LoggedEvent>(log);
    // Shorter than the 0.01 s step, so a single Update is enough for it to run out.
    event->timeout = 0.005;
    ASSERT_TRUE(placed[0]->SetEvent(event));
    const Matrix4 stage;
    // Puts the body on a frame other than its node's. The log can read "steers at home" only if
    // ending the event brings the body back before it is steered.
    placed[0]->body->SetReferenceFrame(&stage);

    graph_.Update();
    // Steering and moving alternate per entity: the first has already moved when the second is
    // steered.
    EXPECT_EQ(log, (std::vector<std::string>{"event ends", "first steers at home", "first moves",
                                             "second steers at home", "second moves"}));
    EXPECT_FALSE(placed[0]->event);
    // Paced to the simulation step in 1 ms sleeps, no busy wait.
    EXPECT_NEAR(FrameClock::Instance().Time(), 0.01, 0.0011);
    // After the update each entity's world matrix must match the one its mover reports, as drawing
    // and picking work from the entity's matrix.
    for (const SharedHandle<ModelEntity>& entity : placed) {
        Matrix4 moved;
        entity->mover->GetWorldMatrix(moved);
        EXPECT_EQ(entity->worldMatrix, moved);
    }
}

TEST_F(SceneGraphEntityTest, ResetAndLossReachPlacedEntitiesAndCachedPrototypes) {
    const SharedHandle<ModelEntity> prototype = CacheStub("fish\\GraphReset.rsp");
    auto material = MakeHandle<CountingMaterial>();
    // Set before any clone is made, so that the clones take this material over from the prototype.
    prototype->meshNode->SetMaterial(SharedHandle<Material>(material));
    ModelFile source("fish\\GraphReset.rsp");
    graph_.CreateEntities(source, device_, 2);
    gfx::SurfaceDesc backBuffer;
    backBuffer.width = 320;
    backBuffer.height = 240;
    EXPECT_EQ(graph_.ResetDeviceObjects(device_, backBuffer), kOk);
    EXPECT_EQ(material->resets, 3); // two clones sharing the material, and the prototype
    EXPECT_EQ(graph_.LoseDeviceObjects(), kOk);
    EXPECT_EQ(material->losses, 3);
}

TEST_F(SceneGraphEntityTest, ClearingEmptiesTheSceneAndLetsThePrototypesGo) {
    const SharedHandle<ModelEntity> prototype = CacheStub("fish\\GraphClear.rsp");
    ModelFile source("fish\\GraphClear.rsp");
    // Only a weak handle is kept; the returned strong one ends with this statement, leaving the
    // graph to decide how long the entity lives.
    const WeakHandle<ModelEntity> placed(graph_.CreateEntities(source, device_, 1));
    // A prototype normally has no node. Attaching it here checks that Clear detaches prototypes as
    // well, which matters because this one outlives the cache through the test's handle.
    prototype->body->AttachToNode(graph_.OceanBox().Get());
    graph_.Clear();
    EXPECT_FALSE(placed.IsLive());
    EXPECT_TRUE(graph_.Entities().empty());
    EXPECT_TRUE(graph_.KindTable().empty());
    EXPECT_TRUE(graph_.ModelCache().empty());
    EXPECT_TRUE(graph_.OceanBox()->Members().empty());
    EXPECT_EQ(prototype->body->node, nullptr);
    EXPECT_EQ(prototype->body->referenceFrame, nullptr);
    // The ocean box itself survives with its matrix; only its members are gone.
    ASSERT_NE(graph_.OceanBox()->GetMatrix(), nullptr);
}

} // namespace
