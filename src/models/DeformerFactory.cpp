/*
 * Turns a type number into a new deformer that still has to be bound; an unknown number gives an
 * empty handle, which callers test before binding.
 */
#include "models/DeformerFactory.h"

#include "models/BoxWaveDeformer.h"
#include "models/HingeDeformer.h"
#include "models/LookAroundDeformer.h"
#include "models/MorphDeformer.h"

DeformerFactory& DeformerFactory::Instance() {
    static DeformerFactory factory;
    return factory;
}

// The parameter is an int because kLookAround (4) lies outside the controls' Type enum.
DeformerHandle DeformerFactory::CreateByType(int type) const {
    switch (type) {
    case DeformerControl::kBoxWave:
        return DeformerHandle(new BoxWaveDeformer);
    case DeformerControl::kHinge:
        return DeformerHandle(new HingeDeformer);
    case DeformerControl::kMorph:
        return DeformerHandle(new MorphDeformer);
    case kLookAround:
        return DeformerHandle(new LookAroundDeformer);
    default:
        return DeformerHandle();
    }
}
