#pragma once

#include "services/math/Vector3.h"

// A rotation as x, y, z, w; the identity is (0, 0, 0, 1). Same layout as Vector4.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The rotation matrix (row-vector convention), translation 0, element (3, 3) 1.
    void ToMatrix(Matrix4& out) const;
    // this = the spherical blend of a and b at t (0 gives a, 1 gives b) along the shorter arc;
    // nearly equal rotations blend linearly. The result is not normalised.
    void Slerp(const Quaternion& a, const Quaternion& b, float t);
    // The rotation by angle radians about the axis (any length); the identity when the axis is
    // shorter than 1e-7.
    void SetAxisAngle(float angle, const Vector3& axis);
};

float Dot(const Quaternion& a, const Quaternion& b);
