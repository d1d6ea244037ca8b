// The packed keyframe sets of a BinaryAnimationBlock object's data, as its locked bytes hold
// them: the sets that read whole are sampled across their length.

#include "fuzz/FuzzTarget.h"
#include "models/KeyframeSet.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of its own, so a read past the end is a read past an allocation.
    const std::vector<uint8_t> bytes(data, data + size);
    KeyframeSetList sets;
    ReadBinaryAnimationBlock(bytes.data(), bytes.size(), sets);
    for (const SharedHandle<KeyframeSet>& set : sets) {
        fuzz::Require(set->Name().size() == 1, "a set of a block is named with one character");
        for (int channel = 0; channel < set->AnimationCount(); ++channel) {
            const KeyframeTrack* track = set->Track(channel);
            fuzz::Require(track != nullptr, "every channel has a track");
            for (double t : {-1.0, 0.0, set->Period() * 0.5, set->Period() + 1.0}) {
                SrtTransform out;
                fuzz::Require(set->Sample(out, channel, t) == !track->Keys().empty(),
                              "a track with keys always samples");
            }
        }
    }
    return 0;
}
