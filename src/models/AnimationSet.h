#pragma once

#include "services/math/SrtTransform.h"

#include <string>

// A source of motion with named channels, one per animated frame, sampled at a time into a
// transform. Keyframed sets end; the movers' body set and the swimming spine never do. Held by
// SharedHandle<AnimationSet> everywhere.
class AnimationSet {
public:
    virtual ~AnimationSet() = default;

    // The number of channels.
    virtual int AnimationCount() const = 0;
    // The channel of that frame, -1 when the set has none.
    virtual int AnimationIndex(const std::string& frameName) const = 0;
    // Writes the channel's transform at the time (seconds); false, with out untouched, when
    // nothing was written.
    virtual bool Sample(SrtTransform& out, int channel, double seconds) const = 0;
    // The length in seconds; the largest float for endless sets.
    virtual double Period() const = 0;
};
