#pragma once

#include "models/Deformer.h"

// Makes deformers by their type number.
class DeformerFactory {
public:
    // Deformer types beyond the controls' three.
    static constexpr int kLookAround = 4;

    // The one factory.
    static DeformerFactory& Instance();

    // A new deformer: 1 box wave, 2 hinge, 3 morph, 4 look-around; empty for any other type.
    DeformerHandle CreateByType(int type) const;

private:
    DeformerFactory() = default;
};
