#pragma once

#include "models/BoundingBox.h"
#include "models/PrimitiveGeometry.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/Camera.h"
#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

struct BoxWaveRecord;

// A mouse event of the box editor, as a 3D view passes it on. The camera is the view's; it is
// only read during the call.
struct EditorMouseEvent {
    enum Kind : int { kButtonDown = 0, kMove = 1, kButtonUp = 2 };

    int kind = kMove;
    // The cursor in normalised device coordinates (-1 .. 1, y up).
    float x = 0.0f;
    float y = 0.0f;
    // The view's size in pixels.
    int viewportWidth = 0;
    int viewportHeight = 0;
    const Camera* camera = nullptr;
};

// A mouse editor of a box in the 3D view: eight corners kept as the vertices of a BoxGeometry
// (corner i has x from bit 2 of i, y from bit 1 and z from bit 0; 0 the low side, 1 the high
// side). A button press near a corner picks it and puts three axis handles there; pressing on a
// handle and moving the mouse slides the picked corner's face across that axis along it; the
// release ends the drag. The running screensaver never feeds it mouse events, so it stays idle.
class BoxManipulator {
public:
    // Columns of the corner-neighbour table: the corner across x, y or z, and the opposite one.
    enum CornerNeighbour : int { AcrossX = 0, AcrossY = 1, AcrossZ = 2, Opposite = 3 };
    // Handle axes; kNoAxis while none is selected.
    enum Axis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2, kNoAxis = 3 };

    // A cursor within this many pixels of a corner picks it.
    static constexpr float kPickPixels = 20.0f;

    // Corners of a unit box (-0.5 .. 0.5); handles at the origin with scale 1, no axis selected,
    // not active; no corner picked.
    BoxManipulator();
    virtual ~BoxManipulator() = default;
    BoxManipulator(const BoxManipulator&) = delete;
    BoxManipulator& operator=(const BoxManipulator&) = delete;

    // A button press picks (PickCornerOrFace), a move drags (Drag), a release ends a drag on a
    // picked corner (deselects the axis and deactivates the handles; true). Whether the event
    // was taken. Events without a camera or with an empty viewport, and other kinds, are not.
    virtual bool HandleMouse(const EditorMouseEvent& event);

    // Draws the corner box in wireframe (the fill mode given back afterwards) with a material of
    // diffuse and ambient (1, 1, 0.5, 1), under the device's current world transform; when a
    // corner is picked, then the axis handles (DrawBoxLines) for the camera and viewport of the
    // last mouse event, which leave the world transform at the last handle's. 0.
    virtual platform::HResult Draw(platform::gfx::Device* device);

    // Remembers the event's camera and viewport. With a corner picked, a press on one of its
    // handles starts a drag (true). Otherwise the pick is cleared and the corners are tested in
    // order 0 .. 7: the first within kPickPixels of the cursor (CursorRay::IsPointNearCursor)
    // becomes the picked corner and the handles move there. Whether a corner is picked.
    bool PickCornerOrFace(const EditorMouseEvent& event);
    // When no drag is active: the handles x, y, z in turn, each 10 x scale long from the handle
    // origin along its axis and scale thick, placed by the handle matrix, against the cursor
    // ray; the first hit selects its axis and activates the handles, remembering the cursor and
    // the handle position as the drag's start. Whether an axis is selected (always while active).
    bool HitTestHandles(const EditorMouseEvent& event);
    // While active: the cursor's move since the drag's start, dx = scale x (x - start x) x
    // width x 0.042 along the camera's right axis plus dy = scale x (y - start y) x height x
    // 0.042 along its up axis, projected onto the selected handle axis, gives the handle
    // position = drag start + that projection. False when not active.
    bool MapMouseDelta(const EditorMouseEvent& event);
    // With a corner picked and a drag active: every corner on the picked corner's side of the
    // selected axis moves by (new handle position - picked corner), so that face slides along
    // the axis; the handles follow. Whether anything moved.
    bool Drag(const EditorMouseEvent& event);
    // Sets the handle scale to the world size of 10 pixels at the handle origin's depth (view
    // depth x 2 / (projection _22 x viewport height) x 10), then, in solid fill (given back
    // afterwards), draws each handle (only the selected one while active) as a box 5 x scale
    // long from the handle origin along its axis and scale thick, placed by the handle matrix,
    // in red (x), green (y) or blue (z).
    void DrawBoxLines(platform::gfx::Device* device, const Camera& camera, int viewportHeight);
    // The world size of 10 pixels at a point's depth in the camera's view.
    static float HandleScaleAt(const Camera& camera, const Vector3& point, int viewportHeight);

    // Corners = the record's box min .. max, and the pick is cleared. When fSecondRatio s is not
    // 0 the box is sheared by offset = |s| x fMainLength along the falloff axis, as the wave's
    // falloff runs: with the anchor corner 7, or its neighbour across the main axis when s < 0,
    // the corners on the anchor's side of the main axis that lie on the low side of the falloff
    // axis move up by offset, and those on the other side of the main axis that lie on the high
    // side move down by it. When fFalloffRatio a is not 0, the face across the falloff axis where
    // the wave fades (the high side for a < 0, the low side for a > 0) is narrowed along the wave
    // axis by |a| x the wave extent / 2 on each side, so that the ratio can be read back from the
    // corners. A record with axes outside 0 .. 2 or repeated sets the plain box.
    void SetFromBoxWave(const BoxWaveRecord& record);

    BoxGeometry& Corners() { return corners_; }
    const BoxGeometry& Corners() const { return corners_; }
    const Vector3& CornerPosition(int corner) const {
        return corners_.Vertices()[corner & 7].position;
    }

    bool IsCornerPicked() const { return picked_; }
    // The picked corner 0 .. 7; meaningful while IsCornerPicked.
    int PickedCorner() const { return pickedCorner_; }
    int SelectedAxis() const { return selectedAxis_; }
    bool IsActive() const { return active_; }
    float HandleScale() const { return handleScale_; }
    // Rows 0 .. 2 the drag axes, row 3 the handle origin.
    const Matrix4& HandlePlacement() const { return placement_; }
    const Vector3& HandlePosition() const { return handlePosition_; }

    // The corner across an axis from corner (bit 2 - k inverted for axis k), or the opposite
    // corner (all bits inverted); corner is 0 .. 7.
    static int NeighbourCorner(int corner, CornerNeighbour column);
    // The bit of a corner number that tells its side along an axis 0 .. 2 (x 4, y 2, z 1); 0 for
    // any other axis.
    static int AxisBit(int axis) { return axis >= 0 && axis <= 2 ? 4 >> axis : 0; }

protected:
    // Whether an event can be handled: it has a camera and a viewport of some size.
    static bool IsUsable(const EditorMouseEvent& event);
    // Keeps a copy of a usable event's camera and its viewport size for drawing.
    void RememberView(const EditorMouseEvent& event);
    // Ends a drag on a picked corner: the axis deselected, the handles inactive. Whether there
    // was a picked corner with an active drag.
    bool EndDrag();
    // The handle position the drag has reached minus the picked corner.
    Vector3 DragDelta() const;
    // Moves by delta every corner whose bits under mask equal the picked corner's.
    void MoveCornersWith(int mask, const Vector3& delta);
    // Of the corners whose bits under sideMask equal the picked corner's, moves those that also
    // match it under signMask by +delta and the others by -delta.
    void SpreadCornersWith(int sideMask, int signMask, const Vector3& delta);
    // Puts the handle origin on the drag's handle position.
    void FollowHandle();

private:
    // The handle of an axis, length long from the handle origin and thickness across.
    static BoundingBox HandleBox(int axis, float length, float thickness);

    BoxGeometry corners_;
    Matrix4 placement_;
    float handleScale_ = 1.0f;
    int selectedAxis_ = kNoAxis;
    bool active_ = false;
    float startX_ = 0.0f;
    float startY_ = 0.0f;
    Vector3 dragStart_;
    Vector3 handlePosition_;
    int pickedCorner_ = 0;
    bool picked_ = false;
    // A copy of the last event's camera, so that drawing never reads a camera that is gone.
    Camera camera_;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
};
