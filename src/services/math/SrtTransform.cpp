/*
 * Blends and converts transforms part by part, leaving the rotation work to Quaternion and the
 * decomposition to Matrix4.
 */
#include "services/math/SrtTransform.h"

#include "services/math/Matrix4.h"

namespace {
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a * (1.0f - t) + b * t;
}
} // namespace

void SrtTransform::Assign(const SrtTransform& other) {
    *this = other;
}

void SrtTransform::SetFromMatrix(const Matrix4& m) {
    rotation = Quaternion();
    m.Decompose(*this);
}

void SrtTransform::Interpolate(const SrtTransform& a, const SrtTransform& b, float t) {
    scale = Lerp(a.scale, b.scale, t);
    translation = Lerp(a.translation, b.translation, t);
    rotation.Slerp(a.rotation, b.rotation, t);
}

void SrtTransform::ToMatrix(Matrix4& out) const {
    // This writes the whole matrix, so it must come before the rows are scaled. Scaling rows puts
    // S before R: scale.x = 2 doubles row 0.
    rotation.ToMatrix(out);
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row) {
        out.SetRow(row, out.GetRow(row) * factors[row]);
    }
    out.SetRow(3, translation);
}
