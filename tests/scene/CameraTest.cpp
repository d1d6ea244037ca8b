/*
 * Drives the cameras with a hand-moved clock and checks projection, view, dragging, following,
 * drifting and the view frustum, then checks segment clipping against boxes. Camera tests set up a
 * view, call Step to advance and tick the shared FrameClock, then call the camera method, which
 * takes its time step from that clock. The order matters: without a Step, drags and easing see no
 * time pass. Tables of cases mostly build a new camera per row, but the drag-event table runs one
 * camera through its rows in sequence. Alt key state and g_seabed are global too, so the tests
 * that change them put them back.
 */
#include "scene/Camera.h"
#include "scene/OrbitCamera.h"
#include "models/ConvexShapes.h"
#include "models/ShapeInstance.h"
#include "scene/SceneCamera.h"
#include "scene/Seabed.h"
#include "scene/SegmentClipping.h"

#include "platform/base/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "services/core/FrameClock.h"
#include "services/math/MathExpect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

using namespace platform;

// The frame clock on a manual source; Step moves time on and ticks, so the cameras see the
// step as their time step (smoothed) and the clock's time.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() : scope_(clock_) { FrameClock::Instance().ReinitialiseForTest(); }
    // The body runs before the members are destroyed, so the frame clock is reset while the manual
    // source is still in place.
    ~CameraTest() override { FrameClock::Instance().Reset(30.0); }

    // The source must move before the tick, because the tick measures the time since the previous
    // one.
    void Step(double seconds) {
        clock_.Advance(seconds);
        FrameClock::Instance().Tick(0.0f);
    }
    // Expected values are built from this rather than from the seconds passed to Step, since
    // smoothing can make the two differ.
    static float Dt() { return static_cast<float>(FrameClock::Instance().SmoothedDelta()); }
    // Angle of the view above the horizon in radians, positive looking up. It relies on Forward
    // having unit length; asin would otherwise give a wrong angle or NaN.
    static float Elevation(const Camera& camera) { return std::asin(camera.Forward().y); }

    // Must be declared before scope_, which is built from it: members are constructed in
    // declaration order and destroyed in reverse, so the source outlives its scope.
    ManualTimeSource clock_;
    ScopedTimeSource scope_;
};

// The window layer's current key state for Alt, as a key message taken from the queue sets it.
void SetAlt(bool down) {
    PostMessage(kNoWindow, down ? kWmSysKeyDown : kWmSysKeyUp, kVkMenu, 0);
    Msg msg;
    // The empty body is intended: taking the message out is what updates the key state. Looping
    // until none is left also clears older system key messages that could otherwise set Alt later.
    while (PeekMessage(msg, kNoWindow, kWmSysKeyDown, kWmSysKeyUp, kPmRemove)) {
    }
}

// Projection -----------------------------------------------------------------------------------

TEST_F(CameraTest, ProjectionStartsAtAQuarterPiAndTheSettersClamp) {
    Camera camera;
    const Matrix4& p = camera.Projection();
    // For a field of view of pi/4 this is 1 / tan(pi/8) = 2.4142135. With near 1 and far 1000, _33
    // is 1000 / 999 = 1.001001 and _43 is -near x _33.
    EXPECT_NEAR(p._22, 2.4142135f, 1e-6f);
    EXPECT_NEAR(p._11, p._22, 0.0f);
    EXPECT_NEAR(p._33, 1.001001f, 1e-6f);
    EXPECT_NEAR(p._43, -1.001001f, 1e-6f);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_NEAR(camera.NearPlane(), 1.0f, 1e-5f);
    EXPECT_NEAR(camera.FarPlane(), 1000.0f, 0.01f);

    // A negative setNear or setFar means the setter is not called. The limits come from a ratio of
    // 10000 between the planes: far 2000 gives a least near of 2000 / 10000 = 0.2, and near 1
    // gives a greatest far of 10000.
    const struct {
        const char* what;
        float nearPlane;
        float farPlane;
        float setNear;
        float setFar;
        float aspect;
        float expectNear;
        float expectFar;
        float expectAspect;
    } cases[] = {
        {"near 0 is far / 10000", 1.0f, 2000.0f, 0.0f, -1.0f, 1.0f, 0.2f, 2000.0f, 1.0f},
        {"near past far is held below it", 1.0f, 2000.0f, 5000.0f, -1.0f, 1.0f, 1999.8f, 2000.0f,
         1.0f},
        {"far 100000 is near x 10000", 1.0f, 1000.0f, -1.0f, 100000.0f, 1.0f, 1.0f, 10000.0f, 1.0f},
        {"far at near is held above it", 10.0f, 1000.0f, -1.0f, 5.0f, 1.0f, 10.0f, 10.001f, 1.0f},
        {"aspect 20 is 10", 1.0f, 1000.0f, -1.0f, -1.0f, 20.0f, 1.0f, 1000.0f, 10.0f},
        {"aspect 0.01 is 0.1", 1.0f, 1000.0f, -1.0f, -1.0f, 0.01f, 1.0f, 1000.0f, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Camera camera;
        camera.SetProjection(0.7853982f, 1.0f, c.nearPlane, c.farPlane);
        // Zero has to pass this test, since the first case sets the near plane to 0 to reach its
        // lower clamp.
        if (c.setNear >= 0.0f) {
            camera.SetNearPlane(c.setNear);
        }
        if (c.setFar >= 0.0f) {
            camera.SetFarPlane(c.setFar);
        }
        // Set last, so that the checks below also show that changing the aspect ratio leaves the
        // planes alone.
        camera.SetAspectRatio(c.aspect);
        // Planes close together read back less exactly from the float projection.
        EXPECT_NEAR(camera.NearPlane(), c.expectNear, c.expectNear * 1e-3f);
        EXPECT_NEAR(camera.FarPlane(), c.expectFar, c.expectFar * 1e-3f);
        // The aspect ratio scales only _11, so dividing _22 by it gives the ratio back: aspect 20
        // is clamped and reads as 10.
        EXPECT_NEAR(camera.Projection()._22 / camera.Projection()._11, c.expectAspect, 1e-5f);
        EXPECT_NEAR(camera.Projection()._22, 2.4142135f, 1e-6f); // the field of view stays
    }
}

TEST_F(CameraTest, ViewIsTheInverseOfThePlacementAndTurnsSkipTheVertical) {
    Camera camera;
    camera.LookAt(Vector3{0, 0, -300}, Vector3{}, Vector3{0, 1, 0});
    // A matrix times its inverse is the identity, which is what a default Matrix4 holds.
    ExpectMatrixNear(camera.GetViewMatrix() * camera.CameraToWorld(), Matrix4(), 1e-5f);
    camera.SetPosition(10, 20, 30);
    Vector3 inView;
    // The camera's own position must land on the origin of view space; this fails if SetPosition
    // leaves the view matrix stale.
    TransformPoint(inView, Vector3{10, 20, 30}, camera.GetViewMatrix());
    ExpectVectorNear(inView, Vector3{}, 1e-4f);

    // A point straight above does not turn the camera; one ahead and to the side does.
    const Matrix4 before = camera.CameraToWorld();
    // Same x and z as the eye, so there is no horizontal direction to turn to. The zero tolerance
    // below demands that the placement is not touched at all.
    camera.TurnTowardPoint(Vector3{10, 500, 30});
    ExpectMatrixNear(camera.CameraToWorld(), before, 0.0f);
    camera.TurnTowardPoint(Vector3{110, 20, 30});
    ExpectVectorNear(camera.Forward(), Vector3{1, 0, 0}, 1e-6f);
    ExpectRotationAxes(camera.CameraToWorld(), 1e-5f);
    ExpectVectorNear(camera.Eye(), Vector3{10, 20, 30}, 0.0f);
}

// Orbit camera -----------------------------------------------------------------------------------

TEST_F(CameraTest, OrbitingPastTheLimitStopsAtTheLimitAboutTheOrbitPoint) {
    // A negative pitch looks up. The limit is taken on the side of the current elevation: from
    // a view a little up it stops looking straight up, from one a little down straight down.
    for (const float pitch : {-2.0f, 2.0f}) {
        SCOPED_TRACE(pitch);
        OrbitCamera camera(true);
        // The eye 10 below the origin looks slightly up, about 0.1 radians, and 10 above looks
        // slightly down. That sign selects which limit applies.
        camera.LookAt(Vector3{0, pitch < 0.0f ? -10.0f : 10.0f, -100}, Vector3{}, Vector3{0, 1, 0});
        camera.Orbit(0.0f, pitch);
        // The limit is 0.49 pi, just short of vertical, where the heading would be lost. The 2
        // radians asked for would go past it.
        EXPECT_NEAR(Elevation(camera), pitch < 0.0f ? 1.5393804f : -1.5393804f, 1e-5f);
        // The orbit point lies Distance ahead of the eye. Stopping at the limit must move the eye
        // and the direction together, or this point would leave the origin.
        ExpectVectorNear(camera.Eye() + camera.Distance() * camera.Forward(), Vector3{}, 1e-3f);
    }
    OrbitCamera camera(true);
    camera.LookAt(Vector3{0, 0, -100}, Vector3{}, Vector3{0, 1, 0});
    camera.Orbit(1.5707964f, 0.0f); // a quarter turn about y: toward +x
    ExpectVectorNear(camera.Forward(), Vector3{1, 0, 0}, 1e-5f);
    ExpectVectorNear(camera.Eye(), Vector3{-100, 0, 0}, 1e-3f);
}

TEST_F(CameraTest, DragEventsTooCloseOrAfterAPauseOnlyMoveTheReference) {
    OrbitCamera camera(true);
    camera.LookAt(Vector3{0, 0, -100}, Vector3{}, Vector3{0, 1, 0});
    const uint32_t right = OrbitCamera::kRightButton;
    // Each row depends on the state left by those before it, so their order is part of the test.
    // Zooming scales the distance by 1 - 0.005 per pixel: 20 pixels take 100 to 90, then 10 pixels
    // take 90 to 85.5, and 10 more give 81.225.
    const struct {
        const char* what;
        double after; // seconds since the previous event
        uint32_t buttons;
        int y;
        bool result;
        float distance;
    } events[] = {
        {"the first event after a pause is the reference", 2.0, right, 0, false, 100.0f},
        {"0.005 s later: ignored, not remembered", 0.005, right, 10, false, 100.0f},
        {"0.02 s after the reference: zooms by 20 pixels", 0.015, right, 20, true, 90.0f},
        {"no button: forgets the time", 0.02, 0, 20, false, 90.0f},
        {"so the next event is a reference again", 0.02, right, 30, false, 90.0f},
        {"and the one after zooms by 10", 0.02, right, 40, true, 85.5f},
        {"Shift and Control are ignored", 0.02, right | 0x04 | 0x08, 50, true, 81.225f},
        {"after more than 1 s: reference only", 1.5, right, 0, false, 81.225f},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.what);
        // The third row comes 0.005 + 0.015 = 0.02 s after the reference. Its drag is 20 pixels,
        // not 10, because the ignored event left the reference at y = 0.
        Step(e.after);
        EXPECT_EQ(camera.HandleMouseMessage(e.buttons, MakeLParam(0, e.y)), e.result);
        EXPECT_NEAR(camera.Distance(), e.distance, 1e-3f);
    }
}

TEST_F(CameraTest, OrbitCameraButtonsOrbitZoomAndPan) {
    const struct {
        uint32_t buttons;
        bool orbits;
        bool zooms;
        bool pans;
    } cases[] = {
        {OrbitCamera::kLeftButton, true, false, false},
        {OrbitCamera::kRightButton, false, true, false},
        {OrbitCamera::kMiddleButton, false, false, true},
        {OrbitCamera::kLeftButton | OrbitCamera::kMiddleButton, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        OrbitCamera camera(true);
        camera.LookAt(Vector3{0, 0, -100}, Vector3{}, Vector3{0, 1, 0});
        // A gap of more than 1 s makes the first drag a mere reference, and the 0.02 s after it is
        // long enough for the second to count.
        Step(2.0);
        camera.Drag(c.buttons, 100, 100);
        Step(0.02);
        EXPECT_TRUE(camera.Drag(c.buttons, 90, 120));
        // The view starts along +z, so a Forward.z away from 1 means that the camera turned.
        EXPECT_EQ(std::fabs(camera.Forward().z - 1.0f) > 1e-4f, c.orbits);
        EXPECT_EQ(camera.Distance() != 100.0f, c.zooms);
        // A pan is recognised by what it leaves alone: same direction, same distance, but an eye
        // more than 1 unit from its start.
        EXPECT_EQ(c.pans, !c.orbits && camera.Distance() == 100.0f &&
                              (camera.Eye() - Vector3{0, 0, -100}).Length() > 1.0f);
    }
    // Orbiting not allowed: a left drag is taken but does not turn.
    OrbitCamera fixed(false);
    Step(2.0);
    fixed.Drag(OrbitCamera::kLeftButton, 0, 0);
    Step(0.02);
    EXPECT_TRUE(fixed.Drag(OrbitCamera::kLeftButton, 50, 0));
    ExpectVectorNear(fixed.Forward(), Vector3{0, 0, 1}, 0.0f);
    // The stored distance never goes below 0.1, the eye still moves the whole way.
    fixed.SetDistance(-5.0f);
    // The eye travels along the view by the old distance minus the requested one, 100 - (-5) =
    // 105, while the stored value is clamped.
    EXPECT_FLOAT_EQ(fixed.Distance(), 0.1f);
    ExpectVectorNear(fixed.Eye(), Vector3{0, 0, 105}, 1e-4f);
    fixed.SetStoredDistance(0.05f);
    EXPECT_FLOAT_EQ(fixed.Distance(), 0.1f);
}

// Scene camera ---------------------------------------------------------------------------------

TEST_F(CameraTest, SceneCameraRemapsTheButtonsAndNeverPans) {
    const struct {
        const char* what;
        uint32_t buttons;
        bool alt;
        bool result;
        bool orbits;
        bool zooms;
    } cases[] = {
        {"left orbits", 0x01, false, true, true, false},
        {"right alone does nothing", 0x02, false, false, false, false},
        {"left and right zoom", 0x03, false, true, false, true},
        {"middle zooms", 0x10, false, true, false, true},
        {"middle with left does nothing", 0x11, false, false, false, false},
        {"left with Alt zooms", 0x01, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the messages are handled, because the camera reads Alt from the window layer
        // and not from the button mask.
        SetAlt(c.alt);
        SceneCamera camera;
        camera.SetProjection(0.7853982f, 1.0f, 1.0f, 2000.0f);
        camera.LookAt(Vector3{0, 0, -100}, Vector3{}, Vector3{0, 1, 0});
        Step(2.0);
        // The result is not checked here, as this message only sets the reference point; the next
        // one does the work.
        camera.HandleMouseMessage(c.buttons, MakeLParam(100, 100));
        Step(0.02);
        EXPECT_EQ(camera.HandleMouseMessage(c.buttons, MakeLParam(90, 120)), c.result);
        EXPECT_EQ(std::fabs(camera.Forward().z - 1.0f) > 1e-4f, c.orbits);
        EXPECT_EQ(camera.Distance() != 100.0f, c.zooms);
    }
    // The key state outlives this test, so Alt is released for those that follow.
    SetAlt(false);

    // Zooms to below 10 or beyond the far plane are ignored.
    SceneCamera camera;
    camera.SetProjection(0.7853982f, 1.0f, 1.0f, 2000.0f);
    // Both calls are dropped rather than clamped, so the starting distance of 100 remains. The
    // lower bound is inclusive: exactly 10 is accepted further down.
    camera.SetDistance(9.0f);
    camera.SetDistance(2001.0f);
    EXPECT_FLOAT_EQ(camera.Distance(), 100.0f);
    camera.SetDistance(10.0f);
    EXPECT_FLOAT_EQ(camera.Distance(), 10.0f);
}

TEST_F(CameraTest, FollowKeepsTheOffsetThenWandersAndEasesTowardTheTarget) {
    SceneCamera camera;
    camera.SetProjection(0.7853982f, 1.0f, 1.0f, 2000.0f);
    // Only 50 from the target, which is inside the least distance of 100 passed to FollowTarget
    // below.
    camera.SetPosition(0.0f, -300.0f, -50.0f);
    Matrix4 target;
    target.SetRow(3, Vector3{0.0f, -300.0f, 0.0f});

    // A target beyond 100000 leaves the camera as it is.
    Matrix4 far;
    far.SetRow(3, Vector3{200000.0f, 0.0f, 0.0f});
    Step(0.02);
    camera.FollowTarget(&far, 100.0f, false);
    // A skipped follow leaves the flag set, so the next valid one still counts as the first and
    // reads a new offset.
    EXPECT_TRUE(camera.ViewChanged());

    // The first follow reads the offset from the view, pushed out to the least distance, and
    // restarts the 15 s follow timer.
    camera.FollowTarget(&target, 100.0f, false);
    EXPECT_FALSE(camera.ViewChanged());
    ExpectVectorNear(camera.FollowOffset().GetRow(3), Vector3{0.0f, 0.0f, -100.0f}, 1e-3f);
    EXPECT_EQ(camera.FollowTimer().duration, 15.0);
    EXPECT_FALSE(camera.Wandering());
    // The offset has jumped to 100 but the eye has not: Distance still reports the actual gap of
    // 50, which the following steps close gradually.
    EXPECT_FLOAT_EQ(camera.Distance(), 50.0f);
    // The eye eases back toward the offset, a step at a time.
    const float before = camera.Eye().z;
    // Fifty steps make about 1 s, well within the 15 s follow timer, so wandering does not start
    // by itself here.
    for (int i = 0; i < 50; ++i) {
        Step(0.02);
        camera.FollowTarget(&target, 100.0f, false);
    }
    EXPECT_LT(camera.Eye().z, before);
    EXPECT_GT(camera.Eye().z, -100.0f);
    ExpectRotationAxes(camera.CameraToWorld(), 1e-4f);
    EXPECT_GT(camera.Forward().z, 0.99f); // looking at the target

    // Forced wandering: the offset moves by noise, within 1 to 3 times the least distance.
    Step(0.02);
    // One forced call is enough. The loop below passes false and the camera goes on wandering,
    // with the follow timer stopped.
    camera.FollowTarget(&target, 100.0f, true);
    EXPECT_TRUE(camera.Wandering());
    EXPECT_FALSE(camera.FollowTimer().IsRunning());
    for (int i = 0; i < 200; ++i) {
        Step(0.02);
        camera.FollowTarget(&target, 100.0f, false);
        const float length = camera.FollowOffset().GetRow(3).Length();
        // The half unit on either side allows for rounding and for the offset being corrected step
        // by step.
        ASSERT_GE(length, 100.0f - 0.5f);
        ASSERT_LE(length, 300.0f + 0.5f);
    }
    EXPECT_TRUE(camera.Wandering());
}

TEST_F(CameraTest, TheTransitionRunsItsTimeAndEnds) {
    SceneCamera camera;
    camera.SetProjection(0.7853982f, 1.0f, 1.0f, 2000.0f);
    Matrix4 target;
    target.SetRow(3, Vector3{300.0f, 0.0f, 300.0f});
    camera.StartTransition(0.1f);
    EXPECT_TRUE(camera.TransitionActive());
    EXPECT_TRUE(camera.ViewChanged());
    int steps = 0;
    // The cap of 100 ends the loop even if the transition does not. At 0.02 s a step, 0.1 s takes
    // about five steps.
    while (camera.TransitionActive() && steps < 100) {
        Step(0.02);
        camera.FollowTarget(&target, 10.0f, false);
        ++steps;
    }
    EXPECT_FALSE(camera.TransitionActive());
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 5);
}

TEST_F(CameraTest, KeepAboveGroundEasesBelowTheCeilingAndAboveTheSeabed) {
    Seabed seabed(20, 20, 2000.0f, 2000.0f, -1200.0f);
    // KeepAboveGround finds the ground through this global pointer, so the test swaps in its own
    // seabed and puts the former one back on its last line.
    Seabed* const saved = g_seabed;
    g_seabed = &seabed;
    Step(0.02);
    // One tick serves all the cases: none of them steps the clock again, so they share this time
    // step.
    const float dt = Dt();
    // The ground under (30, 30), a point off the cell lines.
    const float ground = seabed.HeightAt(30.0f, 30.0f);
    // The "between" case needs this range: with the ground below -1000, a height of -600 is clear
    // of the zone near the ground.
    ASSERT_GT(ground, -2000.0f);
    ASSERT_LT(ground, -1000.0f);
    // Easing adds dt x (goal - y), with a goal of -100 under the ceiling and ground + 20 near the
    // ground. At dt = 0.02, y = 0 moves to -2, and ground + 10 rises by 0.2. Under the ground
    // easing would be too slow, so the height is set at once.
    const struct {
        const char* what;
        float y;
        float expected;
    } cases[] = {
        {"above the ceiling eases down", 0.0f, 0.0f + dt * (-100.0f - 0.0f)},
        {"between stays", -600.0f, -600.0f},
        {"near the ground eases up", ground + 10.0f,
         ground + 10.0f + dt * (ground + 20.0f - (ground + 10.0f))},
        {"below the ground is lifted to 5 above it", ground - 100.0f, ground + 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneCamera camera;
        camera.SetPosition(30.0f, c.y, 30.0f);
        camera.KeepAboveGround();
        EXPECT_NEAR(camera.Eye().y, c.expected, 1e-3f);
    }
    // Without a seabed there is no ground; the ceiling still holds.
    g_seabed = nullptr;
    SceneCamera camera;
    // Far below the seabed used above, so any ground still in use would lift the camera. The exact
    // comparison shows that nothing moved it.
    camera.SetPosition(0.0f, -5000.0f, 0.0f);
    camera.KeepAboveGround();
    EXPECT_EQ(camera.Eye().y, -5000.0f);
    g_seabed = saved;
}

TEST_F(CameraTest, DriftEasesTowardTheHeightShakesAndLevelsTheView) {
    SceneCamera camera;
    // Looks down at 45 degrees, so there is a clear pitch for Drift to level out.
    camera.LookAt(Vector3{0, -300, 0}, Vector3{0, -400, 100}, Vector3{0, 1, 0});
    const float pitchBefore = std::fabs(camera.Forward().y);
    for (int i = 0; i < 100; ++i) {
        Step(0.02);
        camera.Drift(-600.0f);
    }
    EXPECT_LT(camera.Eye().y, -300.0f);
    EXPECT_GT(camera.Eye().y, -600.0f);
    EXPECT_LT(std::fabs(camera.Forward().y), pitchBefore);
    ExpectRotationAxes(camera.CameraToWorld(), 1e-4f);
    // No transition was started here, so the 10 s one comes from Drift. It is still active after
    // about 2 s of drifting.
    EXPECT_TRUE(camera.TransitionActive());
    EXPECT_TRUE(camera.ViewChanged());
    EXPECT_EQ(camera.TransitionTimer().duration, 10.0);

    // A shake pushes the eye along the view axis: amplitude x (1 - t) x sin(4 pi t) a step.
    SceneCamera shaken;
    // Lasts 1 s with an amplitude of 10. The 4 pi in the formula gives two full swings in that
    // time, fading out as t nears 1.
    shaken.StartShake(1.0f, 10.0f);
    Step(0.1);
    const float dt = Dt();
    // Drifting toward its own height leaves no vertical movement, so the change in z is the shake
    // alone.
    shaken.Drift(shaken.Eye().y);
    const float t = dt / 1.0f;
    EXPECT_NEAR(shaken.Eye().z, -10.0f * (1.0f - t) * std::sin(t * 12.566371f), 1e-4f);
}

TEST_F(CameraTest, FrustumCornersWidenTheFarPlaneByATenth) {
    SceneCamera camera;
    camera.SetProjection(1.5707964f, 2.0f, 1.0f, 1000.0f); // 90 degrees: _22 = 1, _11 = 0.5
    camera.GetFrustumShape(true);
    const ViewFrustum& frustum = camera.Frustum();
    // At 1000 ahead, the half height is 1000 / _22 = 1000 and the half width 1000 / _11 = 2000; a
    // tenth more gives 1100 and 2200. The near corners widen by the same factor, to 2.2 and 1.1,
    // but the depths do not.
    ExpectVectorNear(frustum.Corners()[0], Vector3{2200.0f, 1100.0f, 1000.0f}, 0.05f);
    ExpectVectorNear(frustum.Corners()[2], Vector3{-2200.0f, -1100.0f, 1000.0f}, 0.05f);
    ExpectVectorNear(frustum.Corners()[7], Vector3{2.2f, -1.1f, 1.0f}, 1e-3f);
    EXPECT_EQ(frustum.Indices()[5], 5);
    // Without recompute the corners stay as they were.
    camera.SetFarPlane(500.0f);
    camera.GetFrustumShape(false);
    EXPECT_NEAR(frustum.Corners()[0].z, 1000.0f, 0.05f);
    camera.GetFrustumShape(true);
    EXPECT_NEAR(frustum.Corners()[0].z, 500.0f, 0.05f);
}

TEST_F(CameraTest, FrustumShapeHoldsWhatTheCameraSees) {
    SceneCamera camera;
    camera.SetProjection(1.5707964f, 1.0f, 1.0f, 100.0f);                      // 90 degrees square
    camera.LookAt({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}); // Looking along +x
    const ShapeInstance& frustum = camera.GetFrustumShape(true);
    const BoxShape unitBox({0.5f, 0.5f, 0.5f});
    struct Case {
        const char* what;
        Vector3 centre;
        bool inView;
    };
    // At x = 50 the widened side plane lies at 55, so a box reaching z = 54.5 is inside, though a
    // plain 90 degree view would end near 50. The box at 102 starts at 101.5, past the far plane
    // at 100.
    const Case cases[] = {
        {"ahead on the axis", {50.0f, 0.0f, 0.0f}, true},
        {"ahead near the side plane", {50.0f, 0.0f, 54.0f}, true},
        {"beyond the far plane", {102.0f, 0.0f, 0.0f}, false},
        {"behind the eye", {-5.0f, 0.0f, 0.0f}, false},
        {"outside the side plane", {20.0f, 0.0f, -30.0f}, false},
        {"above the view", {20.0f, 30.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix4 placement;
        placement.Translate(c.centre);
        const ShapeInstance body(&unitBox, &placement);
        Vector3 direction;
        // Tested both ways round, since the answer must not depend on which shape makes the call.
        EXPECT_EQ(body.Intersects(frustum, &direction), c.inView);
        EXPECT_EQ(frustum.Intersects(body, &direction), c.inView);
    }
    // The cloud follows the camera: turned about, the box behind is now in view.
    camera.LookAt({0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    Matrix4 behind;
    behind.Translate({-50.0f, 0.0f, 0.0f});
    Vector3 direction;
    // No recompute is needed after a turn: the corners are relative to the camera, and only their
    // placement changes.
    EXPECT_TRUE(
        ShapeInstance(&unitBox, &behind).Intersects(camera.GetFrustumShape(false), &direction));
}

// Segment against a box --------------------------------------------------------------------------

TEST(SegmentClippingTest, SegmentsHitMissAndEnterBoxes) {
    BoundingBox box;
    box.min = Vector3{-1, -1, -1};
    box.max = Vector3{1, 1, 1};
    // A hit needs the parts of the segment inside each slab to overlap. In the diagonal case y
    // leaves its slab a third of the way along, before x enters at two thirds, and z = -1.5 is
    // outside throughout. The segment ending at x = -2 would need 4/3 of its length to reach the
    // box.
    const struct {
        const char* what;
        Vector3 a;
        Vector3 b;
        bool hit;
        Vector3 enter;
    } cases[] = {
        {"through the middle", {-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},
        {"parallel to a slab, outside", {-5, 2, 0}, {5, 2, 0}, false, {}},
        {"parallel on the face", {-5, 1, 0}, {5, 1, 0}, true, {-1, 1, 0}},
        {"starting inside enters at its start", {0.5f, 0, 0}, {5, 0, 0}, true, {0.5f, 0, 0}},
        {"ending before the box", {-5, 0, 0}, {-2, 0, 0}, false, {}},
        {"diagonal past a corner", {-3, 0, -1.5f}, {0, 3, -1.5f}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentHit out;
        // Stops at a wrong answer, because out.enter is only read after a hit.
        ASSERT_EQ(ClipSegmentToBox(box, c.a, c.b, &out), c.hit);
        if (c.hit) {
            ExpectVectorNear(out.enter, c.enter, 1e-5f);
        }
    }
    // Under a matrix: the box turned a quarter about y and moved to x = 10.
    Matrix4 place;
    place.RotateY(1.5707964f, false);
    place.SetRow(3, Vector3{10, 0, 0});
    // The scale applies before the turn, so it stretches the box's own x axis, which ends up along
    // world z. Along world x the box still spans 10 - 1 to 10 + 1; scaling after the turn would
    // give 8 to 12.
    place.PreScale(2, 1, 1);
    SegmentHit out;
    ASSERT_TRUE(
        IntersectRayWithTransformedBox(box, Vector3{0, 0, 0}, Vector3{20, 0, 0}, place, &out));
    ExpectVectorNear(out.enter, Vector3{9, 0, 0}, 1e-4f);
    ExpectVectorNear(out.exit, Vector3{11, 0, 0}, 1e-4f);
    // A null hit pointer is accepted when only the yes or no matters.
    EXPECT_FALSE(
        IntersectRayWithTransformedBox(box, Vector3{0, 5, 0}, Vector3{20, 5, 0}, place, nullptr));
    float tEnter = 0.0f;
    float tExit = 1.0f;
    // A zero first argument means that the segment runs parallel to the slab, so there is no
    // crossing to compute. The second argument then decides: 0 lies on the face and counts as
    // inside, a negative value is outside.
    EXPECT_TRUE(ClipSegmentToSlab(0.0f, 0.0f, tEnter, tExit));
    EXPECT_FALSE(ClipSegmentToSlab(0.0f, -0.1f, tEnter, tExit));
}

} // namespace
