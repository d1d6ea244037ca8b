/*
 * Lets the mouse reshape a box by its corners, and can lay those corners out from a wave record. A
 * press picks a corner, a second press on one of its handles starts a drag, moves shift the
 * corners and the release ends it. The handle matrix, the handle position and the picked corner
 * are shared by these steps and must agree when a drag starts. Drawing also feeds back into input,
 * since it sets the handle scale that hit testing and dragging use.
 */
#include "models/BoxManipulator.h"

#include "models/AxisComponent.h"
#include "models/BoxWaveControl.h"
#include "models/CursorRay.h"
#include "models/DebugDraw.h"
#include "models/RenderStateScope.h"
#include "platform/gfx/Constants.h"

#include <algorithm>
#include <cmath>

namespace {

namespace gfx = platform::gfx;

// For corner c: the corners across x, y and z, then the opposite corner.
constexpr int kCornerNeighbours[8][4] = {{4, 2, 1, 7}, {5, 3, 0, 6}, {6, 0, 3, 5}, {7, 1, 2, 4},
                                         {0, 6, 5, 3}, {1, 7, 4, 2}, {2, 4, 7, 1}, {3, 5, 6, 0}};

// Mouse travel to world travel of a drag, per pixel and handle scale.
constexpr float kDragSpeed = 0.042f;
// Handle lengths in handle scales: as drawn, and as hit by the cursor.
constexpr float kDrawnHandleLength = 5.0f;
constexpr float kHitHandleLength = 10.0f;

void SetMaterialColour(gfx::Device* device, const gfx::ColorValue& colour) {
    gfx::Material material;
    material.diffuse = colour;
    material.ambient = colour;
    device->SetMaterial(&material);
}

} // namespace

BoxManipulator::BoxManipulator() : corners_(1.0f, false) {}

bool BoxManipulator::HandleMouse(const EditorMouseEvent& event) {
    if (!IsUsable(event)) {
        return false;
    }
    // Done for moves and releases too, so that Draw scales the handles for the latest view even
    // when the event itself is not taken.
    RememberView(event);
    switch (event.kind) {
    case EditorMouseEvent::kButtonDown:
        return PickCornerOrFace(event);
    case EditorMouseEvent::kMove:
        return Drag(event);
    case EditorMouseEvent::kButtonUp:
        return EndDrag();
    default:
        return false;
    }
}

platform::HResult BoxManipulator::Draw(gfx::Device* device) {
    {
        // The inner block ends the wireframe mode before the handles are drawn.
        const WireframeScope wireframe(device);
        SetMaterialColour(device, {1.0f, 1.0f, 0.5f, 1.0f});
        DrawPrimitiveMesh(device, corners_);
    }
    if (picked_) {
        DrawBoxLines(device, camera_, viewportHeight_);
    }
    return platform::kOk;
}

// Expects an event that passes IsUsable, which HandleMouse has already checked.
bool BoxManipulator::PickCornerOrFace(const EditorMouseEvent& event) {
    RememberView(event);
    // Handles are tried before corners, so a press where both lie under the cursor starts a drag
    // instead of picking again. A miss drops the old pick.
    if (picked_ && HitTestHandles(event)) {
        return true;
    }
    picked_ = false;
    const CursorRay ray(*event.camera, event.x, event.y);
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3& position = CornerPosition(corner);
        if (ray.IsPointNearCursor(event.x, event.y, position,
                                  static_cast<float>(event.viewportHeight), kPickPixels)) {
            picked_ = true;
            pickedCorner_ = corner;
            // Identity rows make the handle axes the unit x, y and z axes, which the projection in
            // MapMouseDelta relies on.
            placement_.SetIdentity();
            placement_.SetRow(3, position);
            handlePosition_ = position;
            break;
        }
    }
    return picked_;
}

bool BoxManipulator::HitTestHandles(const EditorMouseEvent& event) {
    // A further press during a drag keeps its axis and starting point.
    if (active_) {
        return selectedAxis_ != kNoAxis;
    }
    selectedAxis_ = kNoAxis;
    const CursorRay ray(*event.camera, event.x, event.y);
    for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
        const BoundingBox handle = HandleBox(axis, kHitHandleLength * handleScale_, handleScale_);
        // The handles overlap around their shared origin; there x wins over y and y over z,
        // whichever is nearer to the viewer.
        if (ray.IntersectBox(handle, &placement_, nullptr)) {
            selectedAxis_ = axis;
            break;
        }
    }
    if (selectedAxis_ == kNoAxis) {
        return false;
    }
    active_ = true;
    startX_ = event.x;
    startY_ = event.y;
    // The start stays fixed for the whole drag, and each move is measured from it rather than from
    // the previous event, so rounding does not build up.
    dragStart_ = placement_.GetRow(3);
    handlePosition_ = dragStart_;
    return true;
}

bool BoxManipulator::MapMouseDelta(const EditorMouseEvent& event) {
    if (!active_ || selectedAxis_ == kNoAxis) {
        return false;
    }
    // At scale 1, a cursor move of 0.1 in a view 800 pixels wide gives 0.1 * 800 * 0.042 = 3.36
    // units along the camera's right axis.
    const float dx =
        handleScale_ * (event.x - startX_) * static_cast<float>(event.viewportWidth) * kDragSpeed;
    const float dy =
        handleScale_ * (event.y - startY_) * static_cast<float>(event.viewportHeight) * kDragSpeed;
    const Vector3 move = dx * event.camera->Right() + dy * event.camera->Up();
    const Vector3 axis = placement_.GetRow(selectedAxis_);
    // Only the part of the move along the axis counts: (1, 2, 0) on the y handle shifts it by (0,
    // 2, 0).
    handlePosition_ = dragStart_ + Dot(move, axis) * axis;
    return true;
}

bool BoxManipulator::Drag(const EditorMouseEvent& event) {
    if (!picked_ || !MapMouseDelta(event)) {
        return false;
    }
    // With corner 5 picked and the x axis selected, the mask is 4 and corners 4 to 7 move. The
    // picked corner lands on the handle position, so a repeated event at the same cursor adds
    // nothing.
    MoveCornersWith(AxisBit(selectedAxis_), DragDelta());
    FollowHandle();
    return true;
}

void BoxManipulator::DrawBoxLines(gfx::Device* device, const Camera& camera, int viewportHeight) {
    // HitTestHandles and MapMouseDelta use this stored scale, so they work with the size from the
    // latest draw, or 1 before the first.
    handleScale_ = HandleScaleAt(camera, placement_.GetRow(3), viewportHeight);
    const RenderStateScope solid(device, gfx::RsFillMode, gfx::FillSolid);
    const gfx::ColorValue colours[3] = {
        {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
        if (active_ && axis != selectedAxis_) {
            continue;
        }
        SetMaterialColour(device, colours[axis]);
        DrawBox(device, HandleBox(axis, kDrawnHandleLength * handleScale_, handleScale_),
                placement_, false);
    }
}

float BoxManipulator::HandleScaleAt(const Camera& camera, const Vector3& point,
                                    int viewportHeight) {
    Vector3 inView;
    TransformPoint(inView, point, camera.CameraToWorld().Inverse());
    // At depth 100 with _22 = 2 and a height of 500, the view is 100 units high, a pixel covers
    // 0.2 and the result is 2.
    return inView.z * 2.0f / (camera.Projection()._22 * static_cast<float>(viewportHeight)) * 10.0f;
}

int BoxManipulator::NeighbourCorner(int corner, CornerNeighbour column) {
    return kCornerNeighbours[corner & 7][column];
}

void BoxManipulator::SetFromBoxWave(const BoxWaveRecord& record) {
    picked_ = false;
    active_ = false;
    selectedAxis_ = kNoAxis;
    corners_.SetFromBounds(BoundingBox{record.min, record.max}, false);
    const uint32_t main = record.iMainAxie;
    const uint32_t falloff = record.iFalloffAxie;
    const uint32_t wave = record.iWaveSizeAxie;
    // Passing this check also makes the cast of main to CornerNeighbour valid, as AcrossX to
    // AcrossZ are 0 to 2.
    if (main > 2 || falloff > 2 || wave > 2 || main == falloff || main == wave || falloff == wave) {
        return;
    }
    PrimitiveVertex* corners = corners_.Vertices();
    const int mainBit = AxisBit(static_cast<int>(main));
    const int falloffBit = AxisBit(static_cast<int>(falloff));
    const int waveBit = AxisBit(static_cast<int>(wave));
    if (record.fSecondRatio != 0.0f) {
        // With main x, falloff y, a ratio of 0.5 and a length of 10, the offset is 5: corners 4
        // and 5 rise in y and corners 2 and 3 drop. At -0.5 the anchor is corner 3, so corners 0
        // and 1 rise and 6 and 7 drop.
        const float offset = std::fabs(record.fSecondRatio) * record.fMainLength;
        const int anchor =
            record.fSecondRatio > 0.0f ? 7 : NeighbourCorner(7, CornerNeighbour(main));
        for (int c = 0; c < 8; ++c) {
            const bool anchorSide = (c & mainBit) == (anchor & mainBit);
            const bool high = (c & falloffBit) != 0;
            if (anchorSide && !high) {
                AxisComponent(corners[c].position, falloff) += offset;
            } else if (!anchorSide && high) {
                AxisComponent(corners[c].position, falloff) -= offset;
            }
        }
    }
    // Beyond 1 in size the two sides of the narrowed face would cross; at exactly 1 they meet in
    // the middle.
    const float ratio = std::clamp(record.fFalloffRatio, -1.0f, 1.0f);
    if (ratio != 0.0f) {
        // A wave extent of 8 and a ratio of -0.5 give an inset of 2, leaving the high falloff face
        // 4 wide. The shear above moves corners along another axis, so neither step disturbs the
        // other.
        const float inset = std::fabs(ratio) * 0.5f *
                            (AxisComponent(record.max, wave) - AxisComponent(record.min, wave));
        // The wave fades toward the high side of the falloff axis for a negative ratio.
        const bool fadeHigh = ratio < 0.0f;
        for (int c = 0; c < 8; ++c) {
            if (((c & falloffBit) != 0) == fadeHigh) {
                AxisComponent(corners[c].position, wave) += (c & waveBit) != 0 ? -inset : inset;
            }
        }
    }
}

bool BoxManipulator::IsUsable(const EditorMouseEvent& event) {
    return event.camera != nullptr && event.viewportWidth > 0 && event.viewportHeight > 0;
}

void BoxManipulator::RememberView(const EditorMouseEvent& event) {
    camera_ = *event.camera;
    viewportWidth_ = event.viewportWidth;
    viewportHeight_ = event.viewportHeight;
}

bool BoxManipulator::EndDrag() {
    if (!picked_ || !active_) {
        return false;
    }
    // The corner stays picked, so its handles remain and the next press can drag again.
    selectedAxis_ = kNoAxis;
    active_ = false;
    return true;
}

Vector3 BoxManipulator::DragDelta() const {
    return handlePosition_ - CornerPosition(pickedCorner_);
}

void BoxManipulator::MoveCornersWith(int mask, const Vector3& delta) {
    PrimitiveVertex* corners = corners_.Vertices();
    for (int corner = 0; corner < 8; ++corner) {
        // A mask of 0, which AxisBit gives for kNoAxis, matches every corner and would move the
        // whole box.
        if ((corner & mask) == (pickedCorner_ & mask)) {
            corners[corner].position = corners[corner].position + delta;
        }
    }
}

void BoxManipulator::SpreadCornersWith(int sideMask, int signMask, const Vector3& delta) {
    PrimitiveVertex* corners = corners_.Vertices();
    for (int corner = 0; corner < 8; ++corner) {
        if ((corner & sideMask) != (pickedCorner_ & sideMask)) {
            continue;
        }
        // With corner 7 picked, sideMask 4 and signMask 2, corners 6 and 7 move by delta, corners
        // 4 and 5 by its opposite, and 0 to 3 stay.
        const bool sameSide = (corner & signMask) == (pickedCorner_ & signMask);
        corners[corner].position = corners[corner].position + (sameSide ? delta : -delta);
    }
}

void BoxManipulator::FollowHandle() {
    placement_.SetRow(3, handlePosition_);
}

BoundingBox BoxManipulator::HandleBox(int axis, float length, float thickness) {
    BoundingBox box{{-0.5f * thickness, -0.5f * thickness, -0.5f * thickness},
                    {0.5f * thickness, 0.5f * thickness, 0.5f * thickness}};
    // The handle starts at the origin and extends to the positive side: for x, length 5 and
    // thickness 1 it spans (0, -0.5, -0.5) to (5, 0.5, 0.5).
    AxisComponent(box.min, axis) = 0.0f;
    AxisComponent(box.max, axis) = length;
    return box;
}
