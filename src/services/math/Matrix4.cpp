/*
 * Implements 4 x 4 matrix arithmetic for row vectors: points multiply from the left, rows 0 to 2
 * hold the axes and row 3 the translation. Elements are stored row by row, so element (row,
 * column) is m[4 * row + column]. The member operations build on the free functions at the end, of
 * which MatrixMultiply and MatrixInverse need an output separate from their inputs; the members
 * and MatrixMultiplyAliased go through a temporary where the two may coincide. Rotations, axis
 * setup and the quaternion conversion share one handedness, with X = Y x Z.
 */
#include "services/math/Matrix4.h"

#include "services/math/Quaternion.h"
#include "services/math/SrtTransform.h"

#include <cassert>
#include <cmath>

namespace {

// Below this length a projected hint is treated as parallel to the axis, before 1 / length grows
// huge and turns rounding noise into a direction.
constexpr float kMinAxisLength = 1e-6f;

// Determinant of the 3 x 3 minor of m without the given row and column.
float Minor(const Matrix4& m, int skipRow, int skipColumn) {
    int rows[3] = {0, 0, 0};
    int columns[3] = {0, 0, 0};
    // Collects the three indices that remain on each side: skipping row 1 leaves rows 0, 2 and 3.
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
        if (i != skipRow) {
            rows[r++] = i;
        }
        if (i != skipColumn) {
            columns[c++] = i;
        }
    }
    auto e = [&](int r, int c) { return m(rows[r], columns[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

// h minus its projection on the unit axis, normalised; false when shorter than 1e-6.
bool PerpendicularTo(const Vector3& axis, const Vector3& h, Vector3& out) {
    // The axis must have unit length, otherwise the projection is off. out is written even when
    // the result is false, so callers have to test the return value.
    out = h - axis * Dot(h, axis);
    const float length = out.Length();
    if (length < kMinAxisLength) {
        return false;
    }
    out *= 1.0f / length;
    return true;
}

// The axis perpendicular to the unit axis nearest the hint, or to each fallback in turn.
Vector3 PerpendicularWithFallbacks(const Vector3& axis, const Vector3& hint,
                                   const Vector3& firstFallback, const Vector3& lastFallback) {
    Vector3 result;
    if (!PerpendicularTo(axis, hint, result) && !PerpendicularTo(axis, firstFallback, result)) {
        // Reached when the axis is parallel to both the hint and the first fallback. The callers
        // pass two fallbacks at right angles to each other, so the last one cannot be parallel
        // too. With axis and hint along Y and fallbacks Y and Z, the result is Z.
        result = lastFallback - axis * Dot(lastFallback, axis);
        result.Normalize();
    }
    return result;
}

// m = m x the rotation that turns column first towards column second by angle radians (rows 0
// to 2, and row 3 with includeTranslation): about X with columns (1, 2), about Y with (2, 0).
void RotateColumns(Matrix4& m, int first, int second, float angle, bool includeTranslation) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const int rows = includeTranslation ? 4 : 3;
    for (int row = 0; row < rows; ++row) {
        // Both old values are read before either is written, since each new value needs both.
        const float a = m(row, first);
        const float b = m(row, second);
        m(row, first) = a * c - b * s;
        m(row, second) = a * s + b * c;
    }
}

} // namespace

Matrix4::Matrix4()
    : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

Matrix4::Matrix4(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                 float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                 float m43, float m44)
    : m{m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44} {}

Matrix4 Matrix4::Zero() {
    Matrix4 zero;
    // A new matrix is the identity, so clearing the diagonal is enough.
    zero._11 = zero._22 = zero._33 = zero._44 = 0.0f;
    return zero;
}

// Reads the first three elements of the row; the fourth column is left out, and SetRow likewise
// leaves it untouched.
Vector3 Matrix4::GetRow(int row) const {
    return {m[4 * row], m[4 * row + 1], m[4 * row + 2]};
}

void Matrix4::SetRow(int row, const Vector3& v) {
    m[4 * row] = v.x;
    m[4 * row + 1] = v.y;
    m[4 * row + 2] = v.z;
}

void Matrix4::SetIdentity() {
    *this = Matrix4();
}

void Matrix4::Product(Matrix4& out, const Matrix4& other) const {
    // The temporary lets out be this matrix or the other one, which PostMultiply relies on.
    Matrix4 result = Zero();
    MatrixMultiply(result, *this, other);
    out = result;
}

void Matrix4::PostMultiply(const Matrix4& other) {
    Product(*this, other);
}

bool Matrix4::InverseInto(Matrix4& out, float* determinant) const {
    // MatrixInverse still reads its input while it writes the output, so inverting in place needs
    // a temporary.
    if (&out == this) {
        Matrix4 result = Zero();
        const bool inverted = MatrixInverse(result, *this, determinant);
        out = result;
        return inverted;
    }
    return MatrixInverse(out, *this, determinant);
}

Matrix4 Matrix4::Inverse() const {
    Matrix4 result = Zero();
    MatrixInverse(result, *this, nullptr);
    return result;
}

bool Matrix4::Invert() {
    return InverseInto(*this, nullptr);
}

void Matrix4::InverseProjection(Matrix4& out) const {
    // The four inputs are copied first, so out may be this matrix. The formula fits a perspective
    // matrix whose remaining elements are zero except _34 = 1; _11, _22 and _43 must not be zero.
    const float a = _11;
    const float b = _22;
    const float c = _33;
    const float d = _43;
    out = Zero();
    out._11 = 1.0f / a;
    out._22 = 1.0f / b;
    out._34 = 1.0f / d;
    out._43 = 1.0f;
    out._44 = -c / d;
}

void Matrix4::RotateX(float angle, bool includeTranslation) {
    RotateColumns(*this, 1, 2, angle, includeTranslation);
}

void Matrix4::RotateY(float angle, bool includeTranslation) {
    RotateColumns(*this, 2, 0, angle, includeTranslation);
}

void Matrix4::RotateAxis(const Vector3& axis, float angle, bool includeTranslation) {
    Matrix4 rotation;
    rotation.SetAxisAngle(axis, angle, true);
    // The product also turns the translation about the origin, so the old row 3 is saved and put
    // back when the matrix should turn in place.
    const Vector3 translation = GetRow(3);
    PostMultiply(rotation);
    if (!includeTranslation) {
        SetRow(3, translation);
    }
}

void Matrix4::SetAxisAngle(const Vector3& axis, float angle, bool resetRest) {
    Vector3 n;
    // The formula below needs a unit axis, so callers may pass one of any non-zero length. A
    // quarter turn about Z gives _12 = 1 and _21 = -1, which takes X to Y.
    axis.Normalized(n);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    _11 = t * n.x * n.x + c;
    _12 = t * n.x * n.y + s * n.z;
    _13 = t * n.x * n.z - s * n.y;
    _21 = t * n.x * n.y - s * n.z;
    _22 = t * n.y * n.y + c;
    _23 = t * n.y * n.z + s * n.x;
    _31 = t * n.x * n.z + s * n.y;
    _32 = t * n.y * n.z - s * n.x;
    _33 = t * n.z * n.z + c;
    if (resetRest) {
        _14 = _24 = _34 = 0.0f;
        _41 = _42 = _43 = 0.0f;
        _44 = 1.0f;
    }
}

void Matrix4::Translate(const Vector3& v) {
    // Matches a multiplication by a translation matrix from the right as long as _14, _24 and _34
    // are zero; the axes are not touched.
    _41 += v.x * _44;
    _42 += v.y * _44;
    _43 += v.z * _44;
}

void Matrix4::PostScale(float sx, float sy, float sz) {
    // Scales columns, and so the translation as well: a translation of 5 in x with sx = 2 becomes
    // 10.
    for (int row = 0; row < 4; ++row) {
        m[4 * row] *= sx;
        m[4 * row + 1] *= sy;
        m[4 * row + 2] *= sz;
    }
}

void Matrix4::PreScale(float sx, float sy, float sz) {
    const float scale[3] = {sx, sy, sz};
    // Scales the axis rows and leaves row 3 alone, so the object grows about its own origin.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            m[4 * row + column] *= scale[row];
        }
    }
}

void Matrix4::SetAxesFromForward(const Vector3& forward, const Vector3& upHint, bool clearRest) {
    // forward must not have zero length. It is kept exactly as Z, while the up hint gives way and
    // is bent until it is perpendicular.
    const Vector3 axisZ = forward * (1.0f / forward.Length());
    const Vector3 axisY = PerpendicularWithFallbacks(axisZ, upHint, Vector3{0.0f, 1.0f, 0.0f},
                                                     Vector3{0.0f, 0.0f, 1.0f});
    SetRow(0, Cross(axisY, axisZ));
    SetRow(1, axisY);
    SetRow(2, axisZ);
    _44 = 1.0f;
    // Without clearRest the translation and the fourth column keep their values, apart from _44.
    if (clearRest) {
        _14 = _24 = _34 = 0.0f;
        _41 = _42 = _43 = 0.0f;
    }
}

void Matrix4::SetAxesFromUp(const Vector3& up, const Vector3& forwardHint, bool clearRest) {
    const Vector3 axisY = up * (1.0f / up.Length());
    const Vector3 axisZ = PerpendicularWithFallbacks(axisY, forwardHint, Vector3{0.0f, 0.0f, 1.0f},
                                                     Vector3{0.0f, 1.0f, 0.0f});
    SetRow(0, Cross(axisY, axisZ));
    SetRow(1, axisY);
    SetRow(2, axisZ);
    // Unlike in SetAxesFromForward, the fourth column is cleared in every case; clearRest decides
    // about the translation alone.
    _14 = _24 = _34 = 0.0f;
    _44 = 1.0f;
    if (clearRest) {
        _41 = _42 = _43 = 0.0f;
    }
}

void Matrix4::ToQuaternion(Quaternion& out) const {
    const Matrix4& r = *this;
    // Expects rows of unit length at right angles; Decompose removes the scale before calling. A
    // positive trace means w is large enough to divide by. The identity has trace 3, so s = 2 and
    // w = 1.
    const float trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float half = 0.5f / s;
        out.w = s * 0.5f;
        out.x = (r(1, 2) - r(2, 1)) * half;
        out.y = (r(2, 0) - r(0, 2)) * half;
        out.z = (r(0, 1) - r(1, 0)) * half;
        return;
    }
    // With w possibly near zero, the largest diagonal element picks the largest of x, y and z to
    // divide by instead. A half turn about X has the diagonal 1, -1, -1, so i = 0, s = 2 and x =
    // 1.
    int i = 0;
    if (r(1, 1) > r(0, 0)) {
        i = 1;
    }
    if (r(2, 2) > r(i, i)) {
        i = 2;
    }
    // j and k follow i in cyclic order, which keeps the sign of w in line with the first branch.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float* q[3] = {&out.x, &out.y, &out.z};
    const float s = std::sqrt(r(i, i) - (r(j, j) + r(k, k)) + 1.0f);
    *q[i] = s * 0.5f;
    if (s != 0.0f) {
        const float half = 0.5f / s;
        *q[j] = (r(i, j) + r(j, i)) * half;
        *q[k] = (r(i, k) + r(k, i)) * half;
        out.w = (r(j, k) - r(k, j)) * half;
    }
}

void Matrix4::Decompose(SrtTransform& out) const {
    Matrix4 rotation = *this;
    float* scale[3] = {&out.scale.x, &out.scale.y, &out.scale.z};
    for (int row = 0; row < 3; ++row) {
        // The scale is the length of each axis row, so it is not negative. A row (0, 2, 0) gives
        // scale 2 and the axis (0, 1, 0). No axis row may have zero length, because of the
        // division.
        const Vector3 axis = rotation.GetRow(row);
        const float length = axis.Length();
        *scale[row] = length;
        rotation.SetRow(row, axis * (1.0f / length));
    }
    out.translation = GetRow(3);
    rotation.ToQuaternion(out.rotation);
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 result = Matrix4::Zero();
    MatrixMultiplyAliased(result, a, b);
    return result;
}

bool operator==(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i) {
        // An exact comparison without tolerance: 0 and -0 are equal, and a matrix holding NaN
        // differs even from itself.
        if (a.m[i] != b.m[i]) {
            return false;
        }
    }
    return true;
}

bool operator!=(const Matrix4& a, const Matrix4& b) {
    return !(a == b);
}

void MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    // Elements are written while the inputs are still being read, so sharing storage would mix new
    // values into later sums.
    assert(&out != &a && &out != &b);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out(row, column) = a(row, 0) * b(0, column) + a(row, 1) * b(1, column) +
                               a(row, 2) * b(2, column) + a(row, 3) * b(3, column);
        }
    }
}

void MatrixMultiplyAliased(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    if (&out == &a || &out == &b) {
        Matrix4 result = Matrix4::Zero();
        MatrixMultiply(result, a, b);
        out = result;
        return;
    }
    MatrixMultiply(out, a, b);
}

bool MatrixInverse(Matrix4& out, const Matrix4& m, float* determinant) {
    assert(&out != &m);
    // The adjugate: element (row, column) is the cofactor of m at (column, row).
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float sign = ((row + column) % 2 == 0) ? 1.0f : -1.0f;
            out(row, column) = sign * Minor(m, column, row);
        }
    }
    // Expands along the first column of m, reusing the cofactors that already stand in row 0 of
    // out.
    const float det =
        m(0, 0) * out(0, 0) + m(1, 0) * out(0, 1) + m(2, 0) * out(0, 2) + m(3, 0) * out(0, 3);
    // Just an exact zero counts as singular. On this path out holds the undivided cofactors and
    // the determinant is not reported.
    if (det == 0.0f) {
        return false;
    }
    if (determinant != nullptr) {
        *determinant = det;
    }
    for (float& e : out.m) {
        e /= det;
    }
    return true;
}

void TransformPoint(Vector3& out, const Vector3& p, const Matrix4& m) {
    // The copy allows out and p to be the same vector, as in TransformPointInPlace. The fourth
    // column is ignored and nothing is divided by w, so a perspective matrix needs more than this.
    const Vector3 v = p;
    out.x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
    out.y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
    out.z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
}

void TransformPointInPlace(Vector3& p, const Matrix4& m) {
    TransformPoint(p, p, m);
}

void TransformVector(Vector3& out, const Vector3& v, const Matrix4& m) {
    // Row 3 is left out because directions do not move with a translation. The length changes with
    // the scale of the matrix.
    const Vector3 d = v;
    out.x = d.x * m._11 + d.y * m._21 + d.z * m._31;
    out.y = d.x * m._12 + d.y * m._22 + d.z * m._32;
    out.z = d.x * m._13 + d.y * m._23 + d.z * m._33;
}

const Matrix4* IdentityMatrix() {
    // Built on the first call and shared by all callers; the pointer stays valid until the
    // program's static objects are destroyed.
    static const Matrix4 identity;
    return &identity;
}
