#pragma once

#include "services/math/Vector3.h"

#include <cfloat>

// An axis-aligned box {min, max}. A new box is empty: min = +FLT_MAX and max = -FLT_MAX on every
// axis, so that the first point it takes in becomes both corners.
struct BoundingBox {
    Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};
