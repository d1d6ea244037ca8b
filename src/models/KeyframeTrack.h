#pragma once

#include "services/math/SrtTransform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
}
class XFileData;

// One key of a keyframe track, 44 bytes laid out as the .x template SRTKey: the time in ticks
// (1/4800 s), then scale x y z, rotation x y z w and position x y z, which are an SrtTransform
// and are copied as one.
struct SRTKey {
    uint32_t dwTimeStamp = 0;
    SrtTransform transform;
};
static_assert(sizeof(SRTKey) == 44, "an SRTKey is the 44 bytes of its .x template");

// The animation of one frame: keys in ascending time order.
class KeyframeTrack {
public:
    // The transform at a time in ticks (binary search for the key). At or after the last key,
    // the last key; before the first, the first; between two keys the blend of both (rotation
    // by slerp, scale and position linearly). False without keys.
    bool Sample(SrtTransform& out, double ticks) const;

    // Reads a packed track at the reader: the NUL-terminated frame name, a DWORD key count and
    // that many 44-byte keys. False when the record runs past the reader's end; the track then
    // keeps what it held before.
    bool ReadBinary(platform::ByteReader& reader);

    // Reads a standard .x Animation object's children in order: a reference to a frame names the
    // track; AnimationKey objects of types 0 (rotation, stored w x y z, kept as x y z -w), 1
    // (scale) and 2 (position) merge by time into keys that start from the identity; a type 4
    // object (matrices) sets the keys from the decomposed matrices, which the merged keys
    // replace; an SRTKeys object sets the keys as they are. Other children and key types are
    // skipped. False when a key object's data is shorter than its counts say; what was read
    // before it stays.
    bool ReadXAnimation(XFileData& animation);

    const std::string& FrameName() const { return frameName_; }
    const std::vector<SRTKey>& Keys() const { return keys_; }
    // The time stamp of the last key; 0 without keys.
    uint32_t LastKeyTime() const { return lastKeyTime_; }

    // Sets the keys (in ascending time order) and the frame name; for building tracks in code.
    void SetKeys(const std::string& frameName, std::vector<SRTKey> keys);

private:
    std::vector<SRTKey> keys_;
    std::string frameName_;
    uint32_t lastKeyTime_ = 0;
};
