#pragma once

#include "services/math/Vector3.h"

struct Quaternion;
struct SrtTransform;

// A 4 x 4 float matrix in the Direct3D layout: row-major, element (row, column) at index
// 4 x row + column, 16 contiguous floats (data() is what the device takes). Points are row
// vectors multiplied on the left (p' = p x M): rows 0 to 2 are the transformed x, y and z axes,
// row 3 the translation, element (3, 3) normally 1. A product a x b applies a first, then b.
struct Matrix4 {
    union {
        float m[16];
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
    };

    // The identity.
    Matrix4();
    Matrix4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
            float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    static Matrix4 Zero();

    float* data() { return m; }
    const float* data() const { return m; }
    float& operator()(int row, int column) { return m[4 * row + column]; }
    float operator()(int row, int column) const { return m[4 * row + column]; }

    // Elements 0 to 2 of a row (rows 0 to 2 are the axes, row 3 the translation).
    Vector3 GetRow(int row) const;
    // Sets elements 0 to 2 of a row; column 3 is kept.
    void SetRow(int row, const Vector3& v);
    void SetIdentity();

    // out = this x other, through a temporary: out may be this or other.
    void Product(Matrix4& out, const Matrix4& other) const;
    // this = this x other.
    void PostMultiply(const Matrix4& other);

    // The inverse by MatrixInverse; false for a singular matrix (out then holds the adjugate).
    bool InverseInto(Matrix4& out, float* determinant) const;
    // The inverse as a new matrix (the adjugate when singular).
    Matrix4 Inverse() const;
    // Inverts in place; false when singular (this then holds the adjugate).
    bool Invert();
    // Closed-form inverse of a left-handed perspective matrix (non-zero elements (0,0), (1,1),
    // (2,2), (3,2) and 1 at (2,3)).
    void InverseProjection(Matrix4& out) const;

    // this = this x the rotation about X (respectively Y) by angle radians; the translation row
    // is rotated too only with includeTranslation.
    void RotateX(float angle, bool includeTranslation);
    void RotateY(float angle, bool includeTranslation);
    // this = this x the rotation of SetAxisAngle; without includeTranslation the translation row
    // is kept.
    void RotateAxis(const Vector3& axis, float angle, bool includeTranslation);
    // The 3 x 3 rotation about the normalised axis by angle radians; with resetRest the fourth
    // row and column become those of the identity, otherwise they are kept.
    void SetAxisAngle(const Vector3& axis, float angle, bool resetRest);
    // Row 3 xyz += v x element (3, 3).
    void Translate(const Vector3& v);
    // this = this x S: columns 0, 1 and 2 multiplied.
    void PostScale(float sx, float sy, float sz);
    // this = S x this: rows 0, 1 and 2 multiplied.
    void PreScale(float sx, float sy, float sz);

    // Orthonormal axes with row 2 along forward and row 1 as near the up hint as possible;
    // falls back to (0, 1, 0) and then (0, 0, 1) when the hint is parallel to forward. Forward
    // must not be zero. With clearRest the translation and elements (0..2, 3) become 0.
    void SetAxesFromForward(const Vector3& forward, const Vector3& upHint, bool clearRest);
    // Orthonormal axes with row 1 along up and row 2 as near the forward hint as possible;
    // falls back to (0, 0, 1) and then (0, 1, 0). Elements (0..2, 3) become 0; with clearRest
    // the translation does too.
    void SetAxesFromUp(const Vector3& up, const Vector3& forwardHint, bool clearRest);

    // The rotation part (rows 0 to 2 orthonormal) as a unit quaternion.
    void ToQuaternion(Quaternion& out) const;
    // Scale (row lengths), rotation and translation; rows of length 0 are not checked.
    void Decompose(SrtTransform& out) const;
};

static_assert(sizeof(Matrix4) == 16 * sizeof(float), "Matrix4 is 16 contiguous floats");

// a x b.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
bool operator==(const Matrix4& a, const Matrix4& b);
bool operator!=(const Matrix4& a, const Matrix4& b);

// out = a x b; out must be neither a nor b.
void MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
// out = a x b; out may be a or b.
void MatrixMultiplyAliased(Matrix4& out, const Matrix4& a, const Matrix4& b);
// out = inverse of m. When the determinant is exactly 0 returns false and leaves the undivided
// adjugate in out; otherwise stores the determinant through the optional pointer and returns
// true. out must not be m.
bool MatrixInverse(Matrix4& out, const Matrix4& m, float* determinant);

// out = (p, 1) x m, x y z only.
void TransformPoint(Vector3& out, const Vector3& p, const Matrix4& m);
void TransformPointInPlace(Vector3& p, const Matrix4& m);
// out = (v, 0) x m: a direction, without the translation.
void TransformVector(Vector3& out, const Vector3& v, const Matrix4& m);

// The identity, made on first use; the pointer stays valid until exit.
const Matrix4* IdentityMatrix();
