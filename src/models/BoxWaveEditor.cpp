/*
 * Lets the mouse reshape a box wave by dragging the corners of its box. SetFromBoxWave turns the
 * record into corners, DragKeepingShape moves them in ways the record can express, and
 * RecomputeBoxWave turns them back into the record. Both directions work on the bound record
 * directly, so the owning control sees a drag at once.
 */
#include "models/BoxWaveEditor.h"

#include "models/AxisComponent.h"
#include "models/BoxWaveControl.h"
#include "platform/gfx/Constants.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"
#include "services/math/Matrix4.h"

#include <algorithm>
#include <cstring>

bool BoxWaveEditor::HandleMouse(const EditorMouseEvent& event) {
    if (event.kind != EditorMouseEvent::kMove) {
        return BoxManipulator::HandleMouse(event);
    }
    if (!IsUsable(event)) {
        return false;
    }
    RememberView(event);
    if (!DragKeepingShape(event)) {
        return false;
    }
    // Runs only after corners have moved, so a move without a drag leaves the record untouched.
    RecomputeBoxWave();
    return true;
}

bool BoxWaveEditor::DragKeepingShape(const EditorMouseEvent& event) {
    if (!IsCornerPicked() || !MapMouseDelta(event)) {
        return false;
    }
    const uint32_t axis = static_cast<uint32_t>(SelectedAxis());
    const Vector3 delta = DragDelta();
    const int mainBit = AxisBit(static_cast<int>(record_->iMainAxie));
    const int falloffBit = AxisBit(static_cast<int>(record_->iFalloffAxie));
    const int waveBit = AxisBit(static_cast<int>(record_->iWaveSizeAxie));
    // The record's axes decide which corners go along, not the picked corner alone. A SelectedAxis
    // that matches none of the three leaves the corners and the handle where they are.
    if (axis == record_->iMainAxie) {
        MoveCornersWith(mainBit, delta);
    } else if (axis == record_->iFalloffAxie) {
        const bool shift = platform::GetKeyState(platform::kVkShift) < 0;
        MoveCornersWith(shift ? mainBit : falloffBit, delta);
    } else if (axis == record_->iWaveSizeAxie) {
        SpreadCornersWith(falloffBit, waveBit, delta);
    } else {
        return false;
    }
    FollowHandle();
    return true;
}

platform::HResult BoxWaveEditor::Draw(platform::gfx::Device* device) {
    device->SetTransform(platform::gfx::TsWorld, IdentityMatrix()->data());
    return BoxManipulator::Draw(device);
}

void BoxWaveEditor::SetFromBoxWave(const BoxWaveRecord& record) {
    // The comparison is bytewise, which works because the record's 60 bytes are exactly its
    // fields, with no padding between them.
    if (&record != record_ && std::memcmp(&record, record_, sizeof(record)) != 0) {
        *record_ = record;
    }
    BoxManipulator::SetFromBoxWave(*record_);
}

void BoxWaveEditor::RecomputeBoxWave() {
    BoxWaveRecord& record = *record_;
    const PrimitiveVertex* corners = Corners().Vertices();
    BoundingBox bounds;
    for (int c = 0; c < 8; ++c) {
        bounds.Extend(corners[c].position);
    }
    record.min = bounds.min;
    record.max = bounds.max;
    const uint32_t main = record.iMainAxie;
    const uint32_t falloff = record.iFalloffAxie;
    const uint32_t wave = record.iWaveSizeAxie;
    // The ratios are defined only for three different axes; otherwise they are left alone here and
    // ResolveBoxWaveAxes repairs the axes below.
    if (main <= 2 && falloff <= 2 && wave <= 2 && main != falloff && main != wave &&
        falloff != wave) {
        const Vector3& anchor = corners[7].position;
        const Vector3& acrossFalloff =
            corners[NeighbourCorner(7, CornerNeighbour(falloff))].position;
        const Vector3& acrossMain = corners[NeighbourCorner(7, CornerNeighbour(main))].position;
        const float waveExtent = AxisComponent(record.max, wave) - AxisComponent(record.min, wave);
        // Corners spread symmetrically, so twice the offset on one side is the whole loss of
        // width. With a wave extent of 4, corner 7 at 2 and its neighbour at 0.5, the ratio is 2 x
        // 1.5 / 4 = 0.75, and the narrow end keeps a quarter of the width, matching d = 0.25 in
        // BoxWaveDeformer::Falloff at c = 0.
        record.fFalloffRatio =
            waveExtent > 0.0f
                ? std::clamp(
                      2.0f * (AxisComponent(anchor, wave) - AxisComponent(acrossFalloff, wave)) /
                          waveExtent,
                      -1.0f, 1.0f)
                : 0.0f;
        if (record.fMainLength != 0.0f) {
            record.fSecondRatio =
                (AxisComponent(anchor, falloff) - AxisComponent(acrossMain, falloff)) /
                record.fMainLength;
        }
    }
    // Must come last: it measures the lengths from the new min and max, and fMainLength is still
    // read above with its earlier value. Valid, distinct axes pass through unchanged and keep the
    // new falloff ratio.
    ResolveBoxWaveAxes(record);
}
