/*
 * Builds vertex declarations by inserting elements ahead of the end markers and working out their
 * packed offsets.
 */
#include "scene/MaterialVertexElements.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/CoreObjects.h"

#include <algorithm>

using namespace platform::gfx;

VertexElementList MakeVertexElementList() {
    return VertexElementList(kMaxVertexElements, DeclEnd());
}

bool AppendVertexElement(VertexElementList& list, VertexElement element) {
    const auto end =
        std::find_if(list.begin(), list.end(), [](const VertexElement& e) { return IsDeclEnd(e); });
    if (end == list.end()) {
        return false;
    }
    if (end == list.begin()) {
        element.offset = 0;
    } else {
        const VertexElement& previous = *(end - 1);
        if (previous.type > DeclFloat16x4) {
            return false;
        }
        // A FLOAT3 at offset 12 takes 12 bytes, so the next element starts at 24. The type check
        // above keeps DeclTypeSize to types that have a size.
        element.offset = static_cast<uint16_t>(previous.offset + DeclTypeSize(previous.type));
    }
    // Inserting lengthens the list by one and keeps every end marker, so the declaration stays
    // terminated.
    list.insert(end, element);
    return true;
}
