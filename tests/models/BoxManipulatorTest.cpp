// The box editor's mouse side: corners picked within 20 pixels of the cursor, axis handles hit by
// the cursor ray, drags that slide the picked corner's face along the selected axis, and the box
// wave's editor, whose drags keep the box a wave's (Shift shears it) and reshape its control.
#include "models/BoxManipulator.h"
#include "models/BoxWaveControl.h"
#include "models/CursorRay.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/Messages.h"
#include "platform/window/VirtualKeys.h"
#include "scene/Camera.h"
#include "services/math/MathExpect.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr float kPi = 3.14159265f;

// The box editor's camera: an oblique view of the box -1.5 .. 1.5 on a viewport wider than high,
// where every two corners lie more than 60 pixels apart (measured as the editor measures).
class BoxEditorMouseTest : public testing_support::NullDeviceFixture {
protected:
    BoxEditorMouseTest() {
        camera_.SetProjection(kPi / 4.0f, static_cast<float>(kWidth) / kHeight, 0.5f, 200.0f);
        camera_.LookAt({5.0f, 4.0f, -7.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        Fresh();
    }

    // A new editor on the box -1.5 .. 1.5.
    void Fresh() {
        own_ = std::make_unique<BoxManipulator>();
        editor_ = own_.get();
        PrimitiveVertex* corners = editor_->Corners().Vertices();
        for (int c = 0; c < 8; ++c) {
            corners[c].position = corners[c].position * 3.0f;
        }
    }

    // Where a world point shows, in normalised device coordinates.
    Vector3 Ndc(const Vector3& point) const {
        Vector4 p{point.x, point.y, point.z, 1.0f};
        p.Transform(camera_.CameraToWorld().Inverse() * camera_.Projection());
        return {p.x / p.w, p.y / p.w, p.z / p.w};
    }
    // An event at a world point's place on the screen, moved by pixels (right and up).
    EditorMouseEvent At(int kind, const Vector3& point, float rightPixels = 0.0f,
                        float upPixels = 0.0f) const {
        const Vector3 ndc = Ndc(point);
        return Event(kind, ndc.x + rightPixels * 2.0f / kWidth, ndc.y + upPixels * 2.0f / kHeight);
    }
    EditorMouseEvent Event(int kind, float x, float y) const {
        EditorMouseEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.viewportWidth = kWidth;
        event.viewportHeight = kHeight;
        event.camera = &camera_;
        return event;
    }
    Vector3 Corner(int c) const { return editor_->CornerPosition(c); }
    std::vector<Vector3> CornerPositions() const {
        std::vector<Vector3> positions;
        for (int c = 0; c < 8; ++c) {
            positions.push_back(Corner(c));
        }
        return positions;
    }

    // Picks a corner by a press on it and draws once, so that the handles have their size.
    void PickAndDraw(int corner) {
        ASSERT_TRUE(editor_->HandleMouse(At(EditorMouseEvent::kButtonDown, Corner(corner))));
        ASSERT_EQ(editor_->PickedCorner(), corner);
        ASSERT_EQ(editor_->Draw(device_), platform::kOk);
    }
    // A point on a handle of the picked corner: along the axis by that many handle scales.
    Vector3 OnHandle(int axis, float scales) const {
        Vector3 along;
        (axis == 0 ? along.x : axis == 1 ? along.y : along.z) = scales * editor_->HandleScale();
        return Corner(editor_->PickedCorner()) + along;
    }

    // An event moved from a point by pixels along the screen direction of an axis (+1 world
    // unit from the point).
    EditorMouseEvent AlongAxis(int kind, const Vector3& point, int axis, float pixels) const {
        Vector3 unit;
        (axis == 0 ? unit.x : axis == 1 ? unit.y : unit.z) = 1.0f;
        const Vector3 a = Ndc(point);
        const Vector3 b = Ndc(point + unit);
        const float dx = (b.x - a.x) * kWidth / 2.0f;
        const float dy = (b.y - a.y) * kHeight / 2.0f;
        const float length = std::sqrt(dx * dx + dy * dy);
        return At(kind, point, pixels * dx / length, pixels * dy / length);
    }

    Camera camera_;
    std::unique_ptr<BoxManipulator> own_;
    BoxManipulator* editor_ = nullptr;
};

// A new editor: the unit box, corner i on the high side of x, y, z by bits 2, 1, 0; nothing
// picked or selected, handles at the origin with scale 1.
TEST(BoxEditorStartTest, StartsIdleOnAUnitBox) {
    BoxManipulator editor;
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        ExpectVectorNear(
            editor.CornerPosition(c),
            Vector3{(c & 4) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 1) ? 0.5f : -0.5f}, 0.0f);
    }
    EXPECT_FALSE(editor.IsCornerPicked());
    EXPECT_EQ(editor.SelectedAxis(), BoxManipulator::kNoAxis);
    EXPECT_FALSE(editor.IsActive());
    EXPECT_EQ(editor.HandleScale(), 1.0f);
    EXPECT_EQ(editor.HandlePlacement(), Matrix4());
}

// The cursor ray runs from the eye through the cursor to the far plane; a point is near the
// cursor by (|dx| + |dy|) x height / 2, and never from behind the eye.
TEST_F(BoxEditorMouseTest, CursorRayRunsFromTheEyeToTheFarPlane) {
    const Vector3 target{1.0f, -0.5f, 2.0f};
    const Vector3 ndc = Ndc(target);
    const CursorRay ray(camera_, ndc.x, ndc.y);
    ExpectVectorNear(ray.Origin(), camera_.Eye(), 0.0f);
    const Vector3 toFar = ray.FarPoint() - camera_.Eye();
    const Vector3 toTarget = target - camera_.Eye();
    EXPECT_NEAR(Dot(toFar, camera_.Forward()), 200.0f, 0.05f) << "on the far plane";
    EXPECT_NEAR(
        Cross(toFar * (1.0f / toFar.Length()), toTarget * (1.0f / toTarget.Length())).Length(),
        0.0f, 1e-4f)
        << "through the cursor's point";

    // Through a box about the target, with and without a box-to-world matrix.
    const BoundingBox box{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
    Matrix4 placed;
    placed.SetRow(3, target);
    SegmentHit hit;
    EXPECT_TRUE(ray.IntersectBox(box, &placed, &hit));
    EXPECT_LT((hit.enter - target).Length(), 0.2f);
    EXPECT_FALSE(ray.IntersectBox(box, nullptr, nullptr)) << "the box at the origin is missed";
    EXPECT_TRUE(
        ray.IntersectBox({target - Vector3{0.1f, 0.1f, 0.1f}, target + Vector3{0.1f, 0.1f, 0.1f}},
                         nullptr, nullptr));

    // 4 and 6 pixels above the point against a distance of 5.
    EXPECT_TRUE(ray.IsPointNearCursor(ndc.x, ndc.y + 8.0f / kHeight, target, kHeight, 5.0f));
    EXPECT_FALSE(ray.IsPointNearCursor(ndc.x, ndc.y + 12.0f / kHeight, target, kHeight, 5.0f));
    // Straight behind the eye a point would project onto the cursor mirrored.
    const Vector3 behind = camera_.Eye() - toTarget;
    EXPECT_FALSE(ray.IsPointNearCursor(ndc.x, ndc.y, behind, kHeight, 1000.0f));
}

// Presses near corners: within 20 pixels the first such corner is picked and the handles move
// there; sideways offsets are measured in units of the height, so on this 400 x 300 view a
// corner is picked from 26 pixels to the side but not from 25 pixels above.
TEST_F(BoxEditorMouseTest, APressWithinTwentyPixelsPicksTheCorner) {
    struct Case {
        const char* name;
        int corner;
        float right; // pixels
        float up;
        bool picks;
    };
    const Case cases[] = {
        {"on corner 0", 0, 0.0f, 0.0f, true},
        {"15 above corner 3", 3, 0.0f, 15.0f, true},
        {"15 below corner 3", 3, 0.0f, -15.0f, true},
        {"20 above corner 5", 5, 0.0f, 19.9f, true},
        {"25 above corner 3", 3, 0.0f, 25.0f, false},
        {"26 right of corner 6", 6, 26.0f, 0.0f, true},
        {"28 left of corner 6", 6, -28.0f, 0.0f, false},
        {"12 right and 10 up of corner 7", 7, 12.0f, 10.0f, true},
        {"12 right and 12 up of corner 7", 7, 12.0f, 12.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const bool picked = editor_->HandleMouse(
            At(EditorMouseEvent::kButtonDown, Corner(c.corner), c.right, c.up));
        EXPECT_EQ(picked, c.picks);
        EXPECT_EQ(editor_->IsCornerPicked(), c.picks);
        if (c.picks) {
            EXPECT_EQ(editor_->PickedCorner(), c.corner);
            Matrix4 placement;
            placement.SetRow(3, Corner(c.corner));
            EXPECT_EQ(editor_->HandlePlacement(), placement);
        }
        EXPECT_FALSE(editor_->IsActive()) << "a corner press starts no drag";
    }
    // 25 pixels straight above or below any corner picks nothing.
    for (int corner = 0; corner < 8; ++corner) {
        for (float up : {25.0f, -25.0f}) {
            SCOPED_TRACE(std::to_string(corner) + " " + std::to_string(up));
            Fresh();
            EXPECT_FALSE(
                editor_->HandleMouse(At(EditorMouseEvent::kButtonDown, Corner(corner), 0.0f, up)));
        }
    }
}

// Drawn once, the handles are 10 pixels thick at the corner's depth; presses along a handle
// within 10 handle scales of the corner select its axis (x first where they overlap) and start a
// drag; a press beyond every handle drops the pick.
TEST_F(BoxEditorMouseTest, APressOnAHandleSelectsItsAxis) {
    PickAndDraw(6);
    // 10 pixels at the corner's depth: the corner and a point a handle scale above it (across
    // the view) lie 10 pixels apart on the screen.
    const Vector3 corner = Corner(6);
    const Vector3 above = corner + camera_.Up() * editor_->HandleScale();
    EXPECT_NEAR((Ndc(above).y - Ndc(corner).y) * kHeight / 2.0f, 10.0f, 0.2f);

    struct Case {
        const char* name;
        int axis;     // the handle the point lies on
        float scales; // how far along it
        int selects;  // kNoAxis: nothing
    };
    const Case cases[] = {
        {"on the corner", 0, 0.0f, BoxManipulator::kAxisX},
        {"x at 3", 0, 3.0f, BoxManipulator::kAxisX},
        {"y at 2", 1, 2.0f, BoxManipulator::kAxisY},
        {"z at 4", 2, 4.0f, BoxManipulator::kAxisZ},
        {"y at 8, past its drawn end", 1, 8.0f, BoxManipulator::kAxisY},
        {"y at 12, past its end", 1, 12.0f, BoxManipulator::kNoAxis},
        {"x backwards", 0, -5.0f, BoxManipulator::kNoAxis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        PickAndDraw(6);
        const bool taken =
            editor_->HandleMouse(At(EditorMouseEvent::kButtonDown, OnHandle(c.axis, c.scales)));
        EXPECT_EQ(editor_->SelectedAxis(), c.selects);
        EXPECT_EQ(editor_->IsActive(), c.selects != BoxManipulator::kNoAxis);
        if (c.selects != BoxManipulator::kNoAxis) {
            EXPECT_TRUE(taken);
            ExpectVectorNear(editor_->HandlePosition(), corner, 0.0f);
            // The release ends the drag and keeps the corner picked.
            EXPECT_TRUE(editor_->HandleMouse(At(EditorMouseEvent::kButtonUp, corner)));
            EXPECT_EQ(editor_->SelectedAxis(), BoxManipulator::kNoAxis);
            EXPECT_FALSE(editor_->IsActive());
            EXPECT_TRUE(editor_->IsCornerPicked());
        } else {
            // Far from every corner too (the backward point lies 50 pixels off): no pick.
            EXPECT_FALSE(taken);
            EXPECT_FALSE(editor_->IsCornerPicked());
            EXPECT_FALSE(editor_->HandleMouse(At(EditorMouseEvent::kButtonUp, corner)));
        }
    }
}

// Drags: the cursor's move since the press, scaled by 0.042 x the handle scale per pixel along
// the camera's right and up axes, projected onto the handle axis, moves the picked corner's face
// across that axis; the other corners stay; the handles follow; moving back restores the box.
TEST_F(BoxEditorMouseTest, DraggingAHandleSlidesThePickedCornersFace) {
    struct Case {
        const char* name;
        int corner;
        int axis;
        float right; // pixels
        float up;
        std::vector<int> moved;
    };
    const Case cases[] = {
        {"corner 6 along x", 6, 0, 30.0f, 0.0f, {4, 5, 6, 7}},
        {"corner 6 along y", 6, 1, 0.0f, 40.0f, {2, 3, 6, 7}},
        {"corner 6 along z", 6, 2, 30.0f, -10.0f, {0, 2, 4, 6}},
        {"corner 1 along x", 1, 0, -30.0f, 10.0f, {0, 1, 2, 3}},
        {"corner 1 along z", 1, 2, 15.0f, 15.0f, {1, 3, 5, 7}},
    };
    const Vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::vector<Vector3> before = CornerPositions();
        PickAndDraw(c.corner);
        const EditorMouseEvent press = At(EditorMouseEvent::kButtonDown, OnHandle(c.axis, 3.0f));
        ASSERT_TRUE(editor_->HandleMouse(press));
        ASSERT_EQ(editor_->SelectedAxis(), c.axis);

        EditorMouseEvent move = press;
        move.kind = EditorMouseEvent::kMove;
        move.x += c.right * 2.0f / kWidth;
        move.y += c.up * 2.0f / kHeight;
        const float scale = editor_->HandleScale();
        const Vector3 travel = (scale * c.right * 2.0f * 0.042f) * camera_.Right() +
                               (scale * c.up * 2.0f * 0.042f) * camera_.Up();
        const Vector3 delta = Dot(travel, axes[c.axis]) * axes[c.axis];
        ASSERT_GT(delta.Length(), 0.1f);
        // Two moves to the same place move the face once.
        EXPECT_TRUE(editor_->HandleMouse(move));
        EXPECT_TRUE(editor_->HandleMouse(move));
        for (int corner = 0; corner < 8; ++corner) {
            SCOPED_TRACE(corner);
            const bool moves = std::find(c.moved.begin(), c.moved.end(), corner) != c.moved.end();
            ExpectVectorNear(Corner(corner), moves ? before[corner] + delta : before[corner],
                             1e-4f);
        }
        ExpectVectorNear(editor_->HandlePlacement().GetRow(3), Corner(c.corner), 1e-5f);

        // Back at the press's place the box is as it was; after the release moves do nothing.
        EXPECT_TRUE(editor_->HandleMouse(Event(EditorMouseEvent::kMove, press.x, press.y)));
        for (int corner = 0; corner < 8; ++corner) {
            ExpectVectorNear(Corner(corner), before[corner], 1e-4f);
        }
        EXPECT_TRUE(editor_->HandleMouse(Event(EditorMouseEvent::kButtonUp, move.x, move.y)));
        EXPECT_FALSE(editor_->HandleMouse(move));
        ExpectVectorNear(Corner(c.corner), before[c.corner], 1e-4f);
    }
}

// Without a handle pressed, or without a picked corner, a move changes nothing; events without a
// camera or viewport are not taken.
TEST_F(BoxEditorMouseTest, MovesWithoutAPressedHandleChangeNothing) {
    const std::vector<Vector3> before = CornerPositions();
    EXPECT_FALSE(editor_->HandleMouse(Event(EditorMouseEvent::kMove, 0.3f, 0.2f)));
    PickAndDraw(2);
    EXPECT_FALSE(editor_->HandleMouse(Event(EditorMouseEvent::kMove, 0.3f, 0.2f)));
    EXPECT_FALSE(editor_->HandleMouse(Event(EditorMouseEvent::kButtonUp, 0.3f, 0.2f)))
        << "no drag to end";
    EXPECT_EQ(CornerPositions(), before);

    EditorMouseEvent bad = At(EditorMouseEvent::kButtonDown, Corner(5));
    bad.camera = nullptr;
    EXPECT_FALSE(editor_->HandleMouse(bad));
    bad = At(EditorMouseEvent::kButtonDown, Corner(5));
    bad.viewportHeight = 0;
    EXPECT_FALSE(editor_->HandleMouse(bad));
    bad = At(EditorMouseEvent::kButtonDown, Corner(5));
    bad.kind = 7;
    EXPECT_FALSE(editor_->HandleMouse(bad));
    EXPECT_EQ(editor_->PickedCorner(), 2);
}

// The window layer's current key state for Shift, as a key message taken from the queue sets it.
void SetShift(bool down) {
    platform::PostMessage(platform::kNoWindow, down ? platform::kWmKeyDown : platform::kWmKeyUp,
                          platform::kVkShift, 0);
    platform::Msg msg;
    while (platform::PeekMessage(msg, platform::kNoWindow, platform::kWmKeyDown, platform::kWmKeyUp,
                                 platform::kPmRemove)) {
    }
}

// A box wave's control with its editor in step: the box -1.5 .. 1.5, the wave running along z
// (main), fading along y (falloff) and moving along x (wave).
class BoxWaveDragTest : public BoxEditorMouseTest {
protected:
    BoxWaveDragTest() { FreshControl(); }
    ~BoxWaveDragTest() override { SetShift(false); }

    void FreshControl() {
        control_ = std::make_unique<BoxWaveControl>();
        BoxWaveRecord& record = control_->Parameters();
        record.min = {-1.5f, -1.5f, -1.5f};
        record.max = {1.5f, 1.5f, 1.5f};
        record.iMainAxie = 2;
        record.iFalloffAxie = 1;
        record.iWaveSizeAxie = 0;
        control_->ResolveAxes();
        control_->Editor().SetFromBoxWave(record);
        editor_ = &control_->Editor();
    }

    std::unique_ptr<BoxWaveControl> control_;
};

// Drags through the control's editor hook keep the box a box wave's and give the control the
// edited box: along the main axis the picked face moves; along the falloff axis the picked face
// across it moves, or with Shift the picked end of the main axis shears; along the wave axis the
// picked side of the falloff axis widens symmetrically. The record is measured again from the
// corners (fSecondRatio = the shear / the main length, fFalloffRatio = 2 x corner 7's widening
// / the wave extent), and setting the editor from the record gives the same corners back.
TEST_F(BoxWaveDragTest, TheControlFollowsTheEditedBox) {
    struct Case {
        const char* name;
        int corner;
        int axis;
        bool shift;
        std::vector<int> plus;  // corners that move by +delta
        std::vector<int> minus; // and by -delta
        float shear;            // fSecondRatio per unit of delta along the falloff axis
        float widening;         // sign of fFalloffRatio
    };
    const Case cases[] = {
        {"main from corner 7", 7, 2, false, {1, 3, 5, 7}, {}, 0.0f, 0.0f},
        {"main from corner 7 with Shift", 7, 2, true, {1, 3, 5, 7}, {}, 0.0f, 0.0f},
        {"main from corner 2", 2, 2, false, {0, 2, 4, 6}, {}, 0.0f, 0.0f},
        {"falloff from corner 7", 7, 1, false, {2, 3, 6, 7}, {}, 0.0f, 0.0f},
        {"falloff from corner 4", 4, 1, false, {0, 1, 4, 5}, {}, 0.0f, 0.0f},
        {"falloff from corner 7 with Shift", 7, 1, true, {1, 3, 5, 7}, {}, 1.0f / 3.0f, 0.0f},
        {"falloff from corner 6 with Shift", 6, 1, true, {0, 2, 4, 6}, {}, -1.0f / 3.0f, 0.0f},
        {"wave from corner 7", 7, 0, false, {6, 7}, {2, 3}, 0.0f, 1.0f},
        {"wave from corner 7 with Shift", 7, 0, true, {6, 7}, {2, 3}, 0.0f, 1.0f},
        {"wave from corner 5", 5, 0, false, {4, 5}, {0, 1}, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshControl();
        SetShift(c.shift);
        const std::vector<Vector3> before = CornerPositions();
        ASSERT_TRUE(
            control_->HandleEditorMouse(At(EditorMouseEvent::kButtonDown, Corner(c.corner))));
        ASSERT_EQ(editor_->PickedCorner(), c.corner);
        ASSERT_EQ(control_->DrawEditor(device_), 0);
        const Vector3 handle = OnHandle(c.axis, 3.0f);
        ASSERT_TRUE(control_->HandleEditorMouse(At(EditorMouseEvent::kButtonDown, handle)));
        ASSERT_EQ(editor_->SelectedAxis(), c.axis);
        ASSERT_TRUE(
            control_->HandleEditorMouse(AlongAxis(EditorMouseEvent::kMove, handle, c.axis, 40.0f)));
        EXPECT_TRUE(control_->HandleEditorMouse(At(EditorMouseEvent::kButtonUp, handle)));

        // The handle went outward along +axis; the picked corner followed it.
        const Vector3 delta = editor_->HandlePosition() - before[c.corner];
        const float d = c.axis == 0 ? delta.x : c.axis == 1 ? delta.y : delta.z;
        ASSERT_GT(d, 0.2f);
        EXPECT_NEAR(delta.Length(), d, 1e-5f) << "along the axis only";
        BoundingBox bounds;
        std::vector<Vector3> expected = before;
        for (int corner : c.plus) {
            expected[corner] = expected[corner] + delta;
        }
        for (int corner : c.minus) {
            expected[corner] = expected[corner] - delta;
        }
        for (int corner = 0; corner < 8; ++corner) {
            SCOPED_TRACE(corner);
            ExpectVectorNear(Corner(corner), expected[corner], 1e-4f);
            bounds.Extend(expected[corner]);
        }

        const BoxWaveRecord& record = control_->Parameters();
        ExpectVectorNear(record.min, bounds.min, 1e-4f);
        ExpectVectorNear(record.max, bounds.max, 1e-4f);
        EXPECT_EQ(record.iMainAxie, 2u);
        EXPECT_EQ(record.iFalloffAxie, 1u);
        EXPECT_EQ(record.iWaveSizeAxie, 0u);
        EXPECT_NEAR(record.fMainLength, bounds.max.z - bounds.min.z, 1e-4f);
        EXPECT_NEAR(record.fWaveSize, (bounds.max.x - bounds.min.x) / 2.0f, 1e-4f);
        EXPECT_NEAR(record.fSecondRatio, c.shear * d, 1e-4f);
        EXPECT_NEAR(record.fFalloffRatio, c.widening * 2.0f * d / (3.0f + 2.0f * d), 1e-4f);

        // The control's box, set back into the editor, is the edited box.
        control_->Editor().SetFromBoxWave(record);
        EXPECT_FALSE(editor_->IsCornerPicked()) << "setting the box clears the pick";
        for (int corner = 0; corner < 8; ++corner) {
            SCOPED_TRACE(corner);
            ExpectVectorNear(Corner(corner), expected[corner], 1e-4f);
        }
        SetShift(false);
    }
}

// A record whose axes are not x, y and z in some order takes no drag: nothing moves and the
// record is left as it was.
TEST_F(BoxWaveDragTest, NothingMovesAlongAnAxisThatIsNotTheRecords) {
    control_->Parameters().iWaveSizeAxie = 7;
    const BoxWaveRecord before = control_->Parameters();
    const std::vector<Vector3> corners = CornerPositions();
    ASSERT_TRUE(control_->HandleEditorMouse(At(EditorMouseEvent::kButtonDown, Corner(7))));
    ASSERT_EQ(control_->DrawEditor(device_), 0);
    const Vector3 handle = OnHandle(0, 3.0f);
    ASSERT_TRUE(control_->HandleEditorMouse(At(EditorMouseEvent::kButtonDown, handle)));
    ASSERT_EQ(editor_->SelectedAxis(), BoxManipulator::kAxisX);
    EXPECT_FALSE(control_->HandleEditorMouse(AlongAxis(EditorMouseEvent::kMove, handle, 0, 40.0f)));
    EXPECT_EQ(CornerPositions(), corners);
    EXPECT_EQ(std::memcmp(&control_->Parameters(), &before, sizeof before), 0);
}

} // namespace
