#pragma once

#include "models/AnimationSet.h"
#include "models/KeyframeTrack.h"
#include "services/core/Handles.h"
#include "services/core/SmartPtr.h"

#include <loki/AssocVector.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
}
class XFileData;

// A keyframed animation of a model: one track per animated frame, timed in ticks of 1/4800 s.
// Built once when a model loads and then shared, by SharedHandle, by every entity cloned from it;
// sampling never changes it.
class KeyframeSet : public AnimationSet {
public:
    static constexpr double kTicksPerSecond = 4800.0;

    // The number of tracks.
    int AnimationCount() const override;
    // The position of the track with exactly that frame name (tracks are sorted by name), -1
    // when none.
    int AnimationIndex(const std::string& frameName) const override;
    // The track's sample at seconds x 4800 ticks; false for a channel outside the tracks or an
    // empty track.
    bool Sample(SrtTransform& out, int channel, double seconds) const override;
    // The duration: the last key time of the longest track in seconds.
    double Period() const override { return duration_; }

    // Reads one packed set record at the reader: its NUL-terminated name, a DWORD track count
    // and the tracks (KeyframeTrack::ReadBinary), a later track of a frame replacing an earlier
    // one. False when the record runs past the reader's end; the set then holds the tracks read
    // before the break.
    bool ReadBinary(platform::ByteReader& reader);

    // Reads a standard .x AnimationSet object: its name, and a track from every Animation child
    // that has at least two children of its own (KeyframeTrack::ReadXAnimation), a later track
    // of a frame replacing an earlier one; the last key time is the largest of the tracks kept.
    // False when a track's key data was short; the tracks read stay.
    bool ReadXAnimationSet(XFileData& set);

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // The largest last key time of the tracks, in ticks.
    uint32_t LastKeyTime() const { return lastKeyTime_; }
    // The track of a channel, or null outside the tracks.
    const KeyframeTrack* Track(int channel) const;

    // Stores a track under its frame name, replacing one already there; the last key time
    // becomes the larger of its own and the track's.
    void AddTrack(const SmartPtr<KeyframeTrack>& track);

private:
    Loki::AssocVector<std::string, SmartPtr<KeyframeTrack>> tracks_;
    std::string name_;
    uint32_t lastKeyTime_ = 0;
    double secondsPerTick_ = 1.0 / kTicksPerSecond;
    double duration_ = 0.0;
};

// A model's keyframe sets in the order read; the list itself is held by SharedHandle.
using KeyframeSetList = std::vector<SharedHandle<KeyframeSet>>;

// Reads the locked data of a BinaryAnimationBlock object: the DWORD Count (not compared with
// what follows), then in the payload a DWORD set count and that many set records, each read by
// KeyframeSet::ReadBinary and named with one character, "a" for the block's first set, "b" for
// the second and so on (the stored names are replaced). Every set read whole is appended to sets.
// False when the data ends before the sets do.
bool ReadBinaryAnimationBlock(const void* data, size_t size, KeyframeSetList& sets);
