/*
 * Comparison helpers for vectors, matrices and rotations, shared by math tests. They use the
 * non-fatal EXPECT macros, so one call can report several wrong components and the calling test
 * goes on.
 */
#pragma once

#include "services/math/Matrix4.h"
#include "services/math/Quaternion.h"
#include "services/math/Vector3.h"

#include <gtest/gtest.h>

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        // Elements are stored row by row, so i / 4 is the row and i % 4 the column.
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i / 4 << "," << i % 4;
    }
}

// Quaternions q and -q are the same rotation.
inline void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected,
                               float tolerance) {
    // A negative dot product means the two lie on opposite sides, so the expected value is flipped
    // first. With (0, 0, 0, -1) against (0, 0, 0, 1) the dot is -1, and the comparison becomes -1
    // with -1.
    const float sign = Dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}

// Rows 0 to 2 unit length, mutually perpendicular, determinant +1.
inline void ExpectRotationAxes(const Matrix4& m, float tolerance) {
    const Vector3 x = m.GetRow(0);
    const Vector3 y = m.GetRow(1);
    const Vector3 z = m.GetRow(2);
    EXPECT_NEAR(x.Length(), 1.0f, tolerance);
    EXPECT_NEAR(y.Length(), 1.0f, tolerance);
    EXPECT_NEAR(z.Length(), 1.0f, tolerance);
    EXPECT_NEAR(Dot(x, y), 0.0f, tolerance);
    EXPECT_NEAR(Dot(y, z), 0.0f, tolerance);
    EXPECT_NEAR(Dot(x, z), 0.0f, tolerance);
    // For unit, perpendicular rows this product is +1 or -1. The length and dot checks above would
    // also accept a mirrored set of axes; this one rejects it.
    EXPECT_NEAR(Dot(x, Cross(y, z)), 1.0f, tolerance);
}
