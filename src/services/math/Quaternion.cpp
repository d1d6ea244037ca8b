/*
 * Builds rotations from an axis and angle, blends them and turns them into matrices. ToMatrix
 * expects a unit quaternion; another length would distort the axes.
 */
#include "services/math/Quaternion.h"

#include "services/math/Matrix4.h"

#include <cmath>

void Quaternion::ToMatrix(Matrix4& out) const {
    out = Matrix4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w),
                  0.0f, //
                  2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w),
                  0.0f, //
                  2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y),
                  0.0f, //
                  0.0f, 0.0f, 0.0f, 1.0f);
}

void Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    // q and -q are the same rotation, so a negative dot product means the other sign of b is
    // nearer.
    float d = Dot(a, b);
    if (d < 0.0f) {
        end = Quaternion{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float weightA = 1.0f - t;
    float weightB = t;
    // Above this limit the sine is at least about 0.045, so the divisions are stable; below it the
    // linear weights also keep acos away from a d rounded above 1.
    if (1.0f - d > 0.001f) {
        const float angle = std::acos(d);
        const float sine = std::sin(angle);
        weightA = std::sin((1.0f - t) * angle) / sine;
        weightB = std::sin(t * angle) / sine;
    }
    x = weightA * a.x + weightB * end.x;
    y = weightA * a.y + weightB * end.y;
    z = weightA * a.z + weightB * end.z;
    w = weightA * a.w + weightB * end.w;
}

void Quaternion::SetAxisAngle(float angle, const Vector3& axis) {
    const float length = axis.Length();
    if (length > 1e-7f) {
        // Dividing by the length normalises the axis: (0, 0, 2) with angle pi gives z = 1, w = 0.
        const float s = std::sin(angle * 0.5f) / length;
        x = axis.x * s;
        y = axis.y * s;
        z = axis.z * s;
        w = std::cos(angle * 0.5f);
    } else {
        *this = Quaternion();
    }
}

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
