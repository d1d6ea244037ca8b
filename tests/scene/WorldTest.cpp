#include "creatures/GroupDirector.h"
#include "platform/gfx/Constants.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "StubModel.h"
#include "scene/Environment.h"
#include "scene/ModelEntity.h"
#include "scene/ModelKind.h"
#include "scene/SceneGraph.h"
#include "scene/SceneCamera.h"
#include "scene/ViewRegions.h"
#include "scene/WorldFixture.h"
#include "services/math/MathExpect.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
using scenetest::WorldFixture;

constexpr uint32_t kWater = 0x001939A0u;

class WorldTest : public WorldFixture {
protected:
    platform::fx::Effect* Global() { return world().Surroundings().globalEffect.GetEffect(); }

    std::vector<float> Vector(const char* name) {
        float value[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
        EXPECT_EQ(Global()->GetVector(name, value), kOk) << name;
        return {value[0], value[1], value[2], value[3]};
    }

    Matrix4 MatrixOf(const char* name) {
        Matrix4 value = Matrix4::Zero();
        EXPECT_EQ(Global()->GetMatrix(name, value.data()), kOk) << name;
        return value;
    }

    Matrix4 Transform(uint32_t state) {
        Matrix4 value = Matrix4::Zero();
        device_->GetTransform(state, value.data());
        return value;
    }
};

void ExpectFloats(const std::vector<float>& actual, const std::vector<float>& expected,
                  float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// Device lifecycle and the frame ------------------------------------------------------------

TEST_F(WorldTest, OneFrameSetsTransformsStatesLightAndFogAndClearsToTheWater) {
    device_->BeginScene();
    null_->ClearRecord();
    ASSERT_EQ(world().RenderFrame(device_), kOk);
    const std::vector<RecordedCall> calls = null_->Calls();
    device_->EndScene();

    struct Call {
        const char* name;
        std::vector<uint64_t> args;
    };
    const Call expected[] = {
        {"SetTransform", {TsView}},
        {"SetTransform", {TsProjection}},
        {"SetRenderState", {RsShadeMode, ShadeGouraud}},
        {"SetRenderState", {RsAlphaBlendEnable, 1}},
        {"SetRenderState", {RsSrcBlend, BlendSrcAlpha}},
        {"SetRenderState", {RsDestBlend, BlendInvSrcAlpha}},
        {"SetRenderState", {RsFogEnable, 1}},
        {"SetMaterial", {}},
        {"SetLight", {0}},
        {"SetRenderState", {RsLighting, 1}},
        {"LightEnable", {0, 1}},
        {"SetRenderState", {RsFogColor, kWater}},
        {"Clear", {0, ClearTarget | ClearZBuffer, kWater, FloatBits(1.0f), 0}},
        {"SetRenderState", {RsFillMode, FillSolid}},
        {"SetTransform", {TsWorld}},
    };
    // The seabed and the water surface draw after these.
    ASSERT_GT(calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + " " + expected[i].name);
        EXPECT_EQ(calls[i].name, expected[i].name);
        EXPECT_EQ(calls[i].args, expected[i].args);
    }

    // The camera's view and projection (pi/4, 320 / 240, near 1, far 2000); world identity.
    SceneCamera& camera = world().Camera();
    ExpectMatrixNear(Transform(TsView), camera.GetViewMatrix(), 1e-5f);
    const Matrix4 projection = Transform(TsProjection);
    EXPECT_NEAR(projection._22, 2.4142135f, 1e-5f);
    EXPECT_NEAR(projection._11, 2.4142135f * 240.0f / 320.0f, 1e-5f);
    EXPECT_NEAR(camera.NearPlane(), 1.0f, 1e-4f);
    EXPECT_NEAR(camera.FarPlane(), 2000.0f, 1.0f); // read back from the float projection
    ExpectMatrixNear(Transform(TsWorld), Matrix4(), 0.0f);

    // Light 0 points straight down; the material is white.
    Light light;
    device_->GetLight(0, &light);
    EXPECT_EQ(light.type, LightDirectional);
    EXPECT_EQ(light.direction.y, -1.0f);
    EXPECT_EQ(light.direction.x, 0.0f);
    EXPECT_EQ(light.position.y, 100.0f);
    EXPECT_EQ(light.diffuse.r, 1.0f);
    EXPECT_EQ(light.ambient.g, 0.1f);
    EXPECT_EQ(light.range, 1000.0f);
    EXPECT_EQ(light.attenuation0, 1.0f);
    platform::gfx::Material material;
    device_->GetMaterial(&material);
    EXPECT_EQ(material.diffuse.a, 1.0f);
    EXPECT_EQ(material.ambient.b, 1.0f);
    EXPECT_EQ(material.specular.r, 0.0f);
}

TEST_F(WorldTest, GlobalParametersHoldTheFogTheLightAndTheCamera) {
    ASSERT_NE(Global(), nullptr);
    Frame();
    ExpectFloats(Vector("g_vFogParam"), {0.2f, 0.6f, 1.0f, 0.0f}, 0.0f);
    ExpectFloats(Vector("g_vFogDist"), {1200.0f, 1900.0f, 1.0f / 1200.0f, 1.0f / 700.0f}, 0.0f);
    float fog[3] = {};
    ASSERT_EQ(Global()->GetValue("g_vFogColor", fog, sizeof fog), kOk);
    EXPECT_NEAR(fog[0], 25.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(fog[1], 57.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(fog[2], 160.0f / 255.0f, 1e-6f);
    float intensity = 0.0f;
    ASSERT_EQ(Global()->GetFloat("g_fLightIntensity", intensity), kOk);
    EXPECT_FLOAT_EQ(intensity, 0.6f);
    ExpectFloats(Vector("g_cAmbientColor1"), {0.25f, 0.25f, 0.25f, 1.0f}, 0.0f);
    const float k = std::pow(0.6f, 0.3f);
    ExpectFloats(Vector("g_cDiffuseColor1"), {k, k, k, 1.0f}, 1e-6f);
    // The direction towards the light: up.
    const std::vector<float> towardLight = Vector("g_vLightDir1");
    ExpectFloats({towardLight[0], towardLight[1], towardLight[2]}, {0.0f, 1.0f, 0.0f}, 0.0f);

    SceneCamera& camera = world().Camera();
    ExpectMatrixNear(MatrixOf("g_mViewInvert"), camera.CameraToWorld(), 0.0f);
    ExpectMatrixNear(MatrixOf("g_mViewProj"), camera.GetViewMatrix() * camera.Projection(), 1e-4f);
}

TEST_F(WorldTest, BackgroundColourSetsTheClearTheFogAndTheLightIntensity) {
    const struct {
        uint32_t color;
        float intensity;
    } cases[] = {
        {0x00FFFFFFu, 0.7f},                                    // white
        {0x00000000u, 0.0f},                                    // black
        {kWater, (25.0f + 57.0f + 160.0f) * 0.7f / 765.0f},     // the start colour
        {0xFF102030u, (16.0f + 32.0f + 48.0f) * 0.7f / 765.0f}, // alpha does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        world().SetBackgroundColor(c.color);
        EXPECT_EQ(world().clearColor, c.color);
        EXPECT_NEAR(world().lightIntensity, c.intensity, 1e-6f);
        null_->ClearRecord();
        Frame();
        const RecordedCall* clear = null_->LastCall("Clear");
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->args[2], c.color);
        const float k = std::pow(c.intensity, 0.3f);
        ExpectFloats(Vector("g_cDiffuseColor1"), {k, k, k, 1.0f}, 1e-6f);
        float fog[3] = {};
        Global()->GetValue("g_vFogColor", fog, sizeof fog);
        EXPECT_NEAR(fog[0], static_cast<float>((c.color >> 16) & 0xFF) / 255.0f, 1e-6f);
        EXPECT_NEAR(fog[2], static_cast<float>(c.color & 0xFF) / 255.0f, 1e-6f);
    }
}

TEST_F(WorldTest, FixedFunctionFogOnlyWithoutEffects) {
    // Effect level 2: the effects fog by themselves.
    null_->ClearRecord();
    world().ResetDeviceObjects(device_, backBuffer_);
    for (const RecordedCall& call : null_->Calls()) {
        EXPECT_FALSE(call.name == "SetRenderState" && call.args[0] == RsFogEnd);
    }

    ShaderSettings::Instance().effectLevel = 0;
    world().ResetDeviceObjects(device_, backBuffer_);
    uint32_t value = 0;
    device_->GetRenderState(RsFogStart, &value);
    EXPECT_EQ(BitsFloat(value), 0.0f);
    device_->GetRenderState(RsFogEnd, &value);
    EXPECT_EQ(BitsFloat(value), 1800.0f);
    device_->GetRenderState(RsFogVertexMode, &value);
    EXPECT_EQ(value, FogLinear);
    EXPECT_EQ(world().backBufferWidth, 320u);
    EXPECT_EQ(world().backBufferHeight, 240u);
}

// Keys ---------------------------------------------------------------------------------------

TEST_F(WorldTest, EveryKeyMessageWhileWIsHeldTogglesTheWireframe) {
    const struct {
        uint32_t message;
        uint32_t key;
        bool wireframe;
    } steps[] = {
        {kWmKeyDown, 'W', true},    // press
        {kWmKeyDown, 'W', false},   // key repeat
        {kWmKeyDown, 'X', true},    // another key while W is held
        {kWmKeyUp, 'X', false},     // and its release
        {kWmKeyUp, 'W', false},     // W released: no toggle
        {kWmKeyDown, 'X', false},   // nothing while W is up
        {kWmSysKeyDown, 'W', true}, // system keys count too
        {kWmSysKeyUp, 'W', true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        Send(steps[i].message, steps[i].key);
        EXPECT_EQ(world().wireframe, steps[i].wireframe);
    }
    Frame();
    uint32_t fill = 0;
    device_->GetRenderState(RsFillMode, &fill);
    EXPECT_EQ(fill, FillWireframe);
}

TEST_F(WorldTest, DSetsTheLightAgain) {
    null_->ClearRecord();
    Send(kWmKeyDown, 'D');
    EXPECT_EQ(null_->CountCalls("SetLight"), 1u);
    EXPECT_EQ(null_->CountCalls("LightEnable"), 1u);
    Send(kWmKeyUp, 'D');
    EXPECT_EQ(null_->CountCalls("SetLight"), 1u);
}

// Mouse ----------------------------------------------------------------------------------------

TEST_F(WorldTest, WheelZoomsAndLeftDragOrbitsOnlyWithTheFreeCamera) {
    SceneCamera& camera = world().Camera();
    // Automatic mode (as device creation leaves it): the wheel does nothing.
    Send(kWmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(120)) << 16);
    EXPECT_FLOAT_EQ(camera.Distance(), 100.0f);

    world().SetFreeCameraMode(true);
    const Vector3 eye = camera.Eye();
    // One notch toward the user zooms in by 12 %, away zooms out.
    Send(kWmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(120)) << 16);
    EXPECT_FLOAT_EQ(camera.Distance(), 88.0f);
    ExpectVectorNear(camera.Eye(), eye + 12.0f * camera.Forward(), 1e-3f);
    Send(kWmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(-120)) << 16);
    EXPECT_NEAR(camera.Distance(), 88.0f * 1.12f, 1e-3f);

    // A left drag: the first move is the reference, the next one a frame later orbits by
    // 0.005 rad a pixel and restarts the focus timer.
    const Vector3 forward = camera.Forward();
    world().focusTimer = Timer{0.0, 1000.0};
    clock_.Advance(2.0); // the first drag of all only becomes the reference
    Frame(false);
    Send(kWmMouseMove, OrbitCamera::kLeftButton, MakeLParam(100, 100));
    Frame(false);
    Send(kWmMouseMove, OrbitCamera::kLeftButton, MakeLParam(200, 100));
    const float turned = std::acos(Dot(forward, camera.Forward()));
    EXPECT_NEAR(turned, 0.5f, 1e-3f);
    EXPECT_GE(world().focusTimer.duration, 30.0);
    EXPECT_LE(world().focusTimer.duration, 50.0);
    EXPECT_EQ(world().focusTimer.elapsed, 0.0);
}

TEST_F(WorldTest, MousePositionsAreTakenInBackBufferPixels) {
    // A window of twice the back buffer's size shows it stretched (as full screen does): a
    // drag of 100 window pixels is one of 50 back-buffer pixels.
    WindowClass windowClass;
    windowClass.name = "WorldTestStretched";
    windowClass.proc = [](Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    RegisterWindowClass(windowClass);
    const Hwnd window =
        CreateWindow("WorldTestStretched", "Stretched", 0x90000000u, 0, 0, 640, 480, kNoWindow);
    ASSERT_NE(window, kNoWindow);
    world().SetFreeCameraMode(true);
    SceneCamera& camera = world().Camera();
    const Vector3 forward = camera.Forward();
    clock_.Advance(2.0);
    Frame(false);
    world().HandleMessage(window, kWmMouseMove, OrbitCamera::kLeftButton, MakeLParam(100, 100));
    Frame(false);
    world().HandleMessage(window, kWmMouseMove, OrbitCamera::kLeftButton, MakeLParam(200, 100));
    EXPECT_NEAR(std::acos(Dot(forward, camera.Forward())), 0.25f, 1e-3f);
    DestroyWindow(window);
    UnregisterWindowClass("WorldTestStretched");
}

TEST_F(WorldTest, AClickOnEmptyWaterGivesTheFocusBackToTheGroup) {
    world().SetFreeCameraMode(true);
    const SharedHandle<ModelEntity> creature = MakeHandle<ModelEntity>();
    Environment& environment = world().Surroundings();
    ASSERT_TRUE(environment.SetFocusTarget(creature));
    EXPECT_FALSE(environment.SetFocusTarget(creature)); // the same one again changes nothing
    Send(kWmLButtonDown, OrbitCamera::kLeftButton, MakeLParam(160, 120));
    Send(kWmLButtonUp, 0, MakeLParam(160, 120));
    EXPECT_FALSE(environment.focusTarget.IsLive());

    // A press, a move and a release is a drag, not a click.
    ASSERT_TRUE(environment.SetFocusTarget(creature));
    Send(kWmLButtonDown, OrbitCamera::kLeftButton, MakeLParam(160, 120));
    Send(kWmMouseMove, OrbitCamera::kLeftButton, MakeLParam(170, 120));
    Send(kWmLButtonUp, 0, MakeLParam(170, 120));
    EXPECT_EQ(environment.focusTarget.Get(), creature.Get());
}

TEST_F(WorldTest, AClickFollowsTheCreatureUnderTheMouseOrANearbyOne) {
    world().SetFreeCameraMode(true);
    world().Graph().CachePrototype("fish\\ClickTest.rsp",
                                   scenetest::StubPrototype(device_, "fish\\ClickTest.rsp"));
    ASSERT_EQ(world().SetFishCount("ClickTest.rsp", 1), kOk);
    const SharedHandle<ModelEntity> creature = world().Graph().Entities().front();
    Environment& environment = world().Surroundings();
    environment.focusTarget.Reset();
    // The creature 200 ahead of the camera: its box (2 x 2 x 10) covers the centre of the view.
    SceneCamera& camera = world().Camera();
    Matrix4 placed = camera.CameraToWorld();
    placed.SetRow(3, camera.Eye() + camera.Forward() * 200.0f);
    creature->SetWorldMatrix(placed);
    const auto click = [this](int x, int y) {
        Send(kWmLButtonDown, OrbitCamera::kLeftButton, MakeLParam(x, y));
        Send(kWmLButtonUp, 0, MakeLParam(x, y));
    };
    click(160, 120);
    EXPECT_EQ(environment.focusTarget.Get(), creature.Get());
    // Just above it, on water: the first retry, 0.03 below the point, finds it.
    environment.focusTarget.Reset();
    placed.SetRow(3, placed.GetRow(3) - camera.Up() * 3.0f);
    creature->SetWorldMatrix(placed);
    click(160, 120);
    EXPECT_EQ(environment.focusTarget.Get(), creature.Get());
    // Far beside it: the focus goes back to the group.
    click(20, 20);
    EXPECT_FALSE(environment.focusTarget.IsLive());
}

TEST_F(WorldTest, EachRetryOfAClickLooksBesideThePointInItsTurn) {
    world().SetFreeCameraMode(true);
    world().Graph().CachePrototype("fish\\RetryTest.rsp",
                                   scenetest::StubPrototype(device_, "fish\\RetryTest.rsp"));
    ASSERT_EQ(world().SetFishCount("RetryTest.rsp", 2), kOk);
    ASSERT_EQ(world().Graph().Entities().size(), 2u);
    const SharedHandle<ModelEntity> a = world().Graph().Entities().front();
    const SharedHandle<ModelEntity> b = world().Graph().Entities().back();
    Environment& environment = world().Surroundings();
    SceneCamera& camera = world().Camera();
    // A creature (its box 2 x 2 x 10, facing away from the camera) 200 ahead, on the ray
    // through the click's point moved by (dx, dy): a retry's offset moves it off the centre
    // ray by more than its half width.
    const float depth = 200.0f;
    const float right = depth / camera.Projection()._11;
    const float up = depth / camera.Projection()._22;
    ASSERT_GT(0.03f * std::min(right, up), 1.5f);
    const auto place = [&](ModelEntity& creature, float dx, float dy) {
        Matrix4 placed = camera.CameraToWorld();
        placed.SetRow(3, camera.Eye() + camera.Forward() * depth + camera.Right() * (dx * right) +
                             camera.Up() * (dy * up));
        creature.SetWorldMatrix(placed);
    };
    struct Offset {
        float dx, dy;
    };
    const Offset below{0.0f, -0.03f}, left{-0.03f, 0.0f}, above{0.0f, 0.03f}, rightOf{0.03f, 0.0f},
        away{0.5f, 0.5f};
    struct Case {
        const char* name;
        Offset a, b;
        const ModelEntity* found;
    };
    const Case cases[] = {
        {"first retry, below", below, away, a.Get()},
        {"second retry, left", left, away, a.Get()},
        {"third retry, above", above, away, a.Get()},
        {"fourth retry, right", rightOf, away, a.Get()},
        {"below before left", left, below, b.Get()},
        {"left before above", left, above, a.Get()},
        {"above before right", rightOf, above, b.Get()},
        {"nothing near", away, away, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(*a, c.a.dx, c.a.dy);
        place(*b, c.b.dx, c.b.dy);
        environment.focusTarget.Reset();
        Send(kWmLButtonDown, OrbitCamera::kLeftButton, MakeLParam(160, 120));
        Send(kWmLButtonUp, 0, MakeLParam(160, 120));
        EXPECT_EQ(environment.focusTarget.Get(), c.found);
    }
}

TEST_F(WorldTest, FishCountMakesOrRemovesCreaturesOfTheKind) {
    const uint32_t kind = GetModelKindId("CountTest");
    world().Graph().CachePrototype("fish\\CountTest.rsp",
                                   scenetest::StubPrototype(device_, "fish\\CountTest.rsp"));
    SceneGraph& graph = world().Graph();
    ASSERT_EQ(world().SetFishCount("CountTest.rsp", 3), kOk);
    EXPECT_EQ(CountEntitiesOfKind(graph, kind), 3u);
    EXPECT_EQ(world().Director().members.size(), 3u);
    EXPECT_EQ(world().Director().memberCount, 3u);
    const ModelEntity* third = GetEntityOfKind(graph, kind, 2);
    // The current count changes nothing.
    EXPECT_EQ(world().SetFishCount("CountTest.rsp", 3), kOk);
    EXPECT_EQ(CountEntitiesOfKind(graph, kind), 3u);
    // Fewer: the first ones of the kind go.
    EXPECT_EQ(world().SetFishCount("CountTest.rsp", 1), kOk);
    EXPECT_EQ(CountEntitiesOfKind(graph, kind), 1u);
    EXPECT_EQ(GetEntityOfKind(graph, kind, 0), third);
    EXPECT_EQ(world().SetFishCount("CountTest.rsp", 0), kOk);
    EXPECT_EQ(CountEntitiesOfKind(graph, kind), 0u);
    EXPECT_TRUE(graph.Entities().empty());
    Frame(false);
    EXPECT_EQ(world().Director().memberCount, 0u);
    // A model that does not load makes nothing, and that is no failure.
    EXPECT_EQ(world().SetFishCount("NoSuchFish.rsp", 2), kOk);
    EXPECT_TRUE(graph.Entities().empty());
    // Without a device nothing changes.
    world().LoseDeviceObjects();
    world().DestroyDeviceObjects();
    EXPECT_EQ(world().SetFishCount("CountTest.rsp", 2), kFail);
    EXPECT_TRUE(graph.Entities().empty());
}

// Free camera and the show -------------------------------------------------------------------

TEST_F(WorldTest, WithoutAutomaticFocusTheNextFrameGivesTheFocusBackToTheGroup) {
    world().SetFreeCameraMode(true);
    Environment& environment = world().Surroundings();
    const SharedHandle<ModelEntity> member = MakeHandle<ModelEntity>();
    member->worldMatrix.SetRow(3, Vector3{50.0f, -400.0f, 300.0f});
    world().Director().members.push_back(member);
    const SharedHandle<ModelEntity> followed = MakeHandle<ModelEntity>();
    followed->worldMatrix.SetRow(3, Vector3{-100.0f, -350.0f, 200.0f});
    ASSERT_TRUE(environment.SetFocusTarget(followed));
    Frame(false);
    // The focus timer runs (30..50 s): the creature keeps the focus.
    EXPECT_EQ(environment.focusTarget.Get(), followed.Get());

    world().SetAutoFocus(false);
    EXPECT_FALSE(world().focusTimer.IsRunning());
    Frame(false);
    EXPECT_FALSE(environment.focusTarget.IsLive());
    EXPECT_EQ(world().Director().memberCount, 1u);
    EXPECT_TRUE(world().Camera().TransitionActive()); // turning to the group

    // With no focus and no group the camera only keeps above the ground.
    world().Director().members.clear();
    Frame(false);
    EXPECT_EQ(world().Director().GetGroupFrame(), nullptr);
    EXPECT_LE(world().Camera().Eye().y, SceneCamera::kDefaultCeiling + 1.0f);
}

TEST_F(WorldTest, TheEndOfABumpHandsTheShowOverToTheFreeCamera) {
    ASSERT_FALSE(world().freeCameraMode); // device creation leaves the automatic show
    ASSERT_TRUE(world().Director().stage);
    // A bump event that ended: the director reports it once, the world takes the free camera.
    world().Director().state = GroupDirector::kBumpEvent;
    Frame(false);
    EXPECT_TRUE(world().freeCameraMode);
    EXPECT_EQ(world().Director().state, GroupDirector::kIdle);
    EXPECT_FALSE(world().Director().stage); // the stage is cleared with the show
    EXPECT_FLOAT_EQ(static_cast<float>(world().Camera().FollowTimer().duration), 5.0f);

    // In free-camera mode the end of a bump changes nothing.
    world().Director().state = GroupDirector::kBumpEvent;
    Frame(false);
    EXPECT_TRUE(world().freeCameraMode);
}

TEST_F(WorldTest, ShowsAreRefusedWithTheFreeCameraAndTheShowTimerCanStop) {
    world().SetFreeCameraMode(true);
    EXPECT_FALSE(world().StartTouchEvent());
    EXPECT_FALSE(world().StartFeedingShow());
    EXPECT_FALSE(world().StartBumpEvent());

    world().SetFreeCameraMode(false);
    EXPECT_TRUE(world().StartFeedingShow());
    EXPECT_TRUE(world().Director().hunting);
    EXPECT_FALSE(world().StartTouchEvent()); // no group member to perform
    EXPECT_FALSE(world().performing);

    // The show timer: due after 60 s of frames; stopped, never due.
    world().EnableShowTimer(false);
    EXPECT_EQ(world().showTimer.duration, Timer::kEndless);
    EXPECT_TRUE(world().showTimer.IsRunning());
    world().EnableShowTimer(true);
    EXPECT_EQ(world().showTimer.duration, 60.0);
    EXPECT_EQ(world().showTimer.elapsed, 0.0);
}

TEST_F(WorldTest, TheAutomaticShowDriftsTowardTheStageAndMovesTheStageWithTheCamera) {
    ASSERT_FALSE(world().freeCameraMode);
    for (int i = 0; i < 20; ++i) {
        Frame(false);
    }
    // The stage is the near region of the camera as it stands.
    const Matrix4 expected = MakeNearViewRegion(world().Camera().CameraToWorld());
    ExpectMatrixNear(*world().Director().stage, expected, 1e-3f);
    EXPECT_TRUE(world().Camera().TransitionActive());
    EXPECT_EQ(world().Camera().TransitionTimer().duration, 10.0);
    // Twenty frames of the smoothed step (which starts at 1/30 s and eases toward 1/50 s).
    EXPECT_GT(world().showTimer.elapsed, 20 * 0.02);
    EXPECT_LT(world().showTimer.elapsed, 20 * (1.0 / 30.0));
}

} // namespace
