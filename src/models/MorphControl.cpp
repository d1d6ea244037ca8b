/*
 * Loads and saves a morph's 40-byte record and cuts a chain of positions into the key shapes that
 * the morph plays.
 */
#include "models/MorphControl.h"

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"

#include <cstddef>

bool MorphControl::Load(XFileData& object) {
    if (object.GetType() != kTemplateMorphControl) {
        return false;
    }
    return CopyData(object, &record_, sizeof(record_));
}

DeformerControl::Record MorphControl::SavedRecord() const {
    return {kTemplateMorphControl, &record_, sizeof(record_)};
}

void MorphControl::SetKeyShapes(int keyCount, const std::vector<Vector3>& chain) {
    timing_.keyCount = keyCount > 0 ? keyCount : 0;
    timing_.keyShapes.assign(static_cast<size_t>(timing_.keyCount), {});
    // With 3 keys and a chain of 12, m is 4 and key 1 takes elements 4 to 7. Positions left over
    // by the division are ignored.
    const size_t m =
        timing_.keyCount > 0 ? chain.size() / static_cast<size_t>(timing_.keyCount) : 0;
    for (size_t i = 0; i < timing_.keyShapes.size(); ++i) {
        timing_.keyShapes[i].assign(chain.begin() + static_cast<std::ptrdiff_t>(i * m),
                                    chain.begin() + static_cast<std::ptrdiff_t>(i * m + m));
    }
    // The number of segments depends on the key count, so InterpolateKeys must rebuild its times.
    record_.bBool[0] = 1;
}
