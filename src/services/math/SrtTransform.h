#pragma once

#include "services/math/Quaternion.h"
#include "services/math/Vector3.h"

// Scale, rotation and translation, standing for the matrix S x R x T. Ten floats in this order.
struct SrtTransform {
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Quaternion rotation;
    Vector3 translation;

    // Copy of the ten floats.
    void Assign(const SrtTransform& other);
    // The decomposition of Matrix4::Decompose, the rotation starting from the identity.
    void SetFromMatrix(const Matrix4& m);
    // this = the blend of a and b at t: scale and translation linearly, rotation by slerp.
    void Interpolate(const SrtTransform& a, const SrtTransform& b, float t);
    // out = the rotation's matrix with rows 0 to 2 scaled and the translation in row 3.
    void ToMatrix(Matrix4& out) const;
};
