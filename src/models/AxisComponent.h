#pragma once

#include "services/math/Vector3.h"

#include <cstdint>

// The component of a vector along axis 0 (x), 1 (y) or 2 (z); any other axis reads z.
inline float& AxisComponent(Vector3& v, uint32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
inline float AxisComponent(const Vector3& v, uint32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The axis of the largest (smallest) component: z when strictly larger (smaller) than both
// others, else y when strictly larger (smaller) than x, else x.
inline uint32_t LargestAxis(const Vector3& v) {
    if (v.z > v.x && v.z > v.y) {
        return 2;
    }
    return v.y > v.x ? 1 : 0;
}
inline uint32_t SmallestAxis(const Vector3& v) {
    if (v.z < v.x && v.z < v.y) {
        return 2;
    }
    return v.y < v.x ? 1 : 0;
}
