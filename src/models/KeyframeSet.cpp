/*
 * Gathers keyframe tracks by frame name and plays them by channel number. Sets are filled either
 * from packed binary records or from .x AnimationSet objects, and both ways end with the last key
 * time and the duration in seconds brought up to date. Sample turns seconds into ticks and leaves
 * the blending to the track.
 */
#include "models/KeyframeSet.h"

#include "models/XFileReader.h"
#include "platform/base/LittleEndian.h"
#include "platform/xfile/StandardTemplates.h"

#include <algorithm>

namespace xf = platform::xfile;

int KeyframeSet::AnimationCount() const {
    return static_cast<int>(tracks_.size());
}

int KeyframeSet::AnimationIndex(const std::string& frameName) const {
    const auto found = tracks_.find(frameName);
    // The channel is an offset into the sorted tracks, so adding a track with a new name can shift
    // the channels after it.
    return found == tracks_.end() ? -1 : static_cast<int>(found - tracks_.begin());
}

const KeyframeTrack* KeyframeSet::Track(int channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= tracks_.size()) {
        return nullptr;
    }
    return Loki::GetImpl((tracks_.begin() + channel)->second);
}

bool KeyframeSet::Sample(SrtTransform& out, int channel, double seconds) const {
    const KeyframeTrack* track = Track(channel);
    // Dividing by 1/4800 gives ticks: 0.5 s becomes 2400.
    return track != nullptr && track->Sample(out, seconds / secondsPerTick_);
}

void KeyframeSet::AddTrack(const SmartPtr<KeyframeTrack>& track) {
    if (Loki::GetImpl(track) == nullptr) {
        return;
    }
    tracks_[track->FrameName()] = track;
    // The time only grows here, so a long track still counts after a shorter one replaces it.
    lastKeyTime_ = std::max(lastKeyTime_, track->LastKeyTime());
    duration_ = secondsPerTick_ * lastKeyTime_;
}

bool KeyframeSet::ReadBinary(platform::ByteReader& reader) {
    lastKeyTime_ = 0;
    duration_ = 0.0;
    const char* name = reader.CString();
    if (name == nullptr) {
        return false;
    }
    name_ = name;
    const uint32_t trackCount = reader.U32();
    if (!reader.ok()) {
        return false;
    }
    for (uint32_t i = 0; i < trackCount; ++i) {
        SmartPtr<KeyframeTrack> track(new KeyframeTrack);
        if (!track->ReadBinary(reader)) {
            return false;
        }
        AddTrack(track);
    }
    return true;
}

bool KeyframeSet::ReadXAnimationSet(XFileData& set) {
    name_ = set.GetNameString();
    bool ok = true;
    set.ResetChildCursor();
    for (XFileDataHandle child = set.NextChild(); child; child = set.NextChild()) {
        if (child->GetType() != xf::kTemplateAnimation || child->ChildCount() < 2) {
            continue;
        }
        SmartPtr<KeyframeTrack> track(new KeyframeTrack);
        // The read stands before ok in the test so that a track is still read after an earlier one
        // failed.
        ok = track->ReadXAnimation(*child) && ok;
        // Stored directly rather than through AddTrack, which would let replaced tracks lengthen
        // the set.
        tracks_[track->FrameName()] = track;
    }
    // The tracks kept, not those a later one replaced, give the duration.
    lastKeyTime_ = 0;
    for (const auto& entry : tracks_) {
        lastKeyTime_ = std::max(lastKeyTime_, entry.second->LastKeyTime());
    }
    duration_ = secondsPerTick_ * lastKeyTime_;
    return ok;
}

bool ReadBinaryAnimationBlock(const void* data, size_t size, KeyframeSetList& sets) {
    platform::ByteReader reader(data, size);
    // The call is still needed to move the reader past these four bytes.
    reader.U32(); // Count: the payload is read by its own counts.
    const uint32_t setCount = reader.U32();
    if (!reader.ok()) {
        return false;
    }
    for (uint32_t i = 0; i < setCount; ++i) {
        SharedHandle<KeyframeSet> set = MakeHandle<KeyframeSet>();
        if (!set->ReadBinary(reader)) {
            // Sets appended before the break stay in the list; the broken one is dropped.
            return false;
        }
        set->SetName(std::string(1, static_cast<char>('a' + i)));
        sets.push_back(set);
    }
    return true;
}
