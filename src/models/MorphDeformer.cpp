/*
 * Moves the vertices of a mesh between key shapes over time. BindKeyShapes matches the first key
 * to mesh vertices and stores each vertex's position in every key; Apply then asks InterpolateKeys
 * for the current pair of keys and the fraction between them, and writes the blended positions.
 * The timing lives in the control, so deformers that share one also share its place in the cycle.
 */
#include "models/MorphDeformer.h"

#include "models/FaceSort.h"
#include "models/MeshNode.h"
#include "services/core/FrameClock.h"

#include <cmath>

MorphControl* MorphDeformer::Control() const {
    // Null for an empty handle and also for a control of another type.
    return dynamic_cast<MorphControl*>(Loki::GetImpl(control_));
}

bool MorphDeformer::Bind(const std::vector<Vector3>&, MeshNode&, const FaceSort&, ControlHandle) {
    return true;
}

bool MorphDeformer::BindKeyShapes(int keyCount, const std::vector<Vector3>& chain, MeshNode& node,
                                  const FaceSort& faceSort, ControlHandle control) {
    // Clones share this list but have their own span_ and control_, so bind before cloning.
    records_->clear();
    span_ = VertexSpan();
    const size_t n = keyCount > 0 ? static_cast<size_t>(keyCount) : 0;
    const size_t m = n > 0 ? chain.size() / n : 0;
    const std::vector<Vector3> first(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(m));
    for (const Match& match : MatchVertices(first, node, faceSort, kTolerance)) {
        KeyedVertex vertex;
        vertex.index = match.vertex;
        for (size_t key = 0; key < n; ++key) {
            // Only the first key is matched by position; the others follow by stride. With m = 4,
            // position 2 takes chain[2], chain[6], chain[10] and so on.
            vertex.keys.push_back(chain[match.position + key * m]);
        }
        records_->push_back(vertex);
        span_.Extend(match.vertex);
    }
    if (dynamic_cast<MorphControl*>(Loki::GetImpl(control)) != nullptr) {
        control_ = control;
    } else {
        control_ = ControlHandle(new MorphControl);
    }
    Control()->SetKeyShapes(keyCount, chain);
    return true;
}

bool MorphDeformer::InterpolateKeys(MorphControl& control, double t) {
    MorphRecord& record = control.Parameters();
    MorphControl::Timing& timing = control.State();
    const int n = timing.keyCount;
    const bool backAndForth = record.bBool[1] != 0;
    // Four keys back and forth give 6 segments, 0-1-2-3-2-1-0. Otherwise they give 4, the last one
    // running from key 3 back to key 0.
    const int segments = backAndForth ? 2 * n - 2 : n;
    const uint32_t stop = record.dwStopPoint;
    // A stop point of segments + 1 pauses after the last segment; beyond that it is ignored.
    const bool pauses = stop != 0 && stop <= static_cast<uint32_t>(segments) + 1;
    if (record.bBool[0] != 0) {
        timing.segmentTimes.clear();
        timing.cycle = 0.0f;
        if (n >= 2 && record.fFreq > 0.0f) {
            const float cycle = 1.0f / record.fFreq;
            // The pause is an extra entry that lengthens the cycle. With 4 keys played one way,
            // fFreq 0.5, stop point 2 and fStopTime 1, the entries are 0.5, 1, 0.5, 0.5, 0.5 and
            // the cycle is 3 seconds.
            timing.segmentTimes.assign(static_cast<size_t>(segments) + (pauses ? 1 : 0),
                                       cycle / static_cast<float>(segments));
            timing.cycle = cycle;
            if (pauses) {
                timing.segmentTimes[stop - 1] = record.fStopTime;
                timing.cycle += record.fStopTime;
            }
        }
        record.bBool[0] = 0;
    }
    // The negated comparison also turns away a NaN cycle, which fmod could not use.
    if (n < 2 || timing.segmentTimes.empty() || !(timing.cycle > 0.0f) ||
        !std::isfinite(timing.cycle)) {
        return false;
    }
    const double phase = std::fmod(t, static_cast<double>(timing.cycle));
    size_t i = 0;
    double start = 0.0;
    // Stopping at the last entry keeps i in range even if rounding makes the sum of the entries
    // fall short of the cycle.
    while (i + 1 < timing.segmentTimes.size() && start + timing.segmentTimes[i] <= phase) {
        start += timing.segmentTimes[i];
        ++i;
    }
    if (pauses && i == stop - 1) {
        return false;
    }
    const float length = timing.segmentTimes[i];
    timing.fraction = length > 0.0f ? static_cast<float>((phase - start) / length) : 0.0f;
    int current = static_cast<int>(i);
    // Entries after the pause are one ahead of their segment: with stop point 2, entry 2 is
    // segment 1, from key 1 to key 2.
    if (pauses && i > stop - 1) {
        --current;
    }
    int next = current + 1;
    if (backAndForth) {
        const int last = n - 1;
        // Folds the way back onto the keys. With 4 keys, segment 4 has current 4 and next 5, which
        // become keys 2 and 1.
        if (current > last) {
            current = 2 * last - current;
        }
        if (next > last) {
            next = 2 * last - next;
        }
    } else {
        next %= n;
    }
    timing.currentKey = current;
    timing.nextKey = next;
    return true;
}

bool MorphDeformer::Apply(platform::xfile::Mesh* mesh) {
    MorphControl* control = Control();
    // The timing advances even when no vertex was matched. Having nothing to write counts as
    // success, and the mesh is left as it is.
    if (control == nullptr || !InterpolateKeys(*control, FrameClock::Instance().Time()) ||
        span_.empty) {
        return true;
    }
    LockedPositions vertices(mesh, span_, false);
    if (!vertices.Locked()) {
        return false;
    }
    const MorphControl::Timing& timing = control->State();
    const size_t current = static_cast<size_t>(timing.currentKey);
    const size_t next = static_cast<size_t>(timing.nextKey);
    for (const KeyedVertex& v : *records_) {
        // The control can be shared with a deformer bound to another number of keys, so its key
        // numbers may not fit these records.
        if (current < v.keys.size() && next < v.keys.size()) {
            const Vector3& a = v.keys[current];
            vertices.Set(v.index, a + (v.keys[next] - a) * timing.fraction);
        }
    }
    return true;
}

DeformerHandle MorphDeformer::Clone() const {
    auto* clone = new MorphDeformer;
    clone->records_ = records_;
    clone->span_ = span_;
    clone->control_ = control_;
    return DeformerHandle(clone);
}
