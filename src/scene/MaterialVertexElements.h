#pragma once

#include "platform/gfx/Types.h"

#include <vector>

// Vertex declarations as the materials and the scene's grids build them: a growable list of
// elements that starts as kMaxVertexElements end markers, to which elements are appended in
// front of the first end marker with offsets that follow from the element before.

using VertexElementList = std::vector<platform::gfx::VertexElement>;

// A list of kMaxVertexElements end markers.
VertexElementList MakeVertexElementList();

// Appends element in front of the first end marker of the list: at offset 0 when it is the
// first element, otherwise right after the element before it (its offset plus its type's
// size). False, and the list unchanged, when the list holds no end marker or the element
// before has a type above FLOAT16_4 (no size). Only the offset of element is replaced.
bool AppendVertexElement(VertexElementList& list, platform::gfx::VertexElement element);
