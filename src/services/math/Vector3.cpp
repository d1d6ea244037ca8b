/*
 * Component arithmetic for the vector types. The named methods and compound forms rest on the
 * operators, and Vector4 adds the full product with a matrix.
 */
#include "services/math/Vector3.h"

#include "services/math/Matrix4.h"

#include <cmath>

namespace {
constexpr float kMinLength = 1e-6f;
}

void Vector3::Add(const Vector3& other, Vector3& out) const {
    out = *this + other;
}

void Vector3::Subtract(const Vector3& other, Vector3& out) const {
    out = *this - other;
}

void Vector3::Scale(float factor) {
    *this *= factor;
}

// Multiplies by the reciprocal of the length. Very short vectors are skipped to avoid dividing by
// 0, so callers cannot assume length 1 afterwards.
void Vector3::Normalize() {
    const float length = Length();
    if (length > kMinLength) {
        *this *= 1.0f / length;
    }
}

// Copies first and then normalises the copy, so out may be this vector.
void Vector3::Normalized(Vector3& out) const {
    out = *this;
    out.Normalize();
}

float Vector3::Length() const {
    return std::sqrt(LengthSquared());
}

float Vector3::LengthSquared() const {
    return x * x + y * y + z * z;
}

Vector3& Vector3::operator+=(const Vector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

Vector3& Vector3::operator-=(const Vector3& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vector3& Vector3::operator*=(float factor) {
    x *= factor;
    y *= factor;
    z *= factor;
    return *this;
}

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 operator-(const Vector3& v) {
    return {-v.x, -v.y, -v.z};
}

Vector3 operator*(const Vector3& v, float factor) {
    return {v.x * factor, v.y * factor, v.z * factor};
}

Vector3 operator*(float factor, const Vector3& v) {
    return v * factor;
}

// Exact comparison without a tolerance: 0 equals -0, and a NaN component makes the vectors
// unequal.
bool operator==(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool operator!=(const Vector3& a, const Vector3& b) {
    return !(a == b);
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The result is built before it is returned, so it can be assigned to a or b.
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void ScaleVector(Vector3& out, float factor, const Vector3& v) {
    out = v * factor;
}

const Vector3* UpVector() {
    static const Vector3 up{0.0f, 1.0f, 0.0f};
    return &up;
}

void Vector4::Transform(const Matrix4& m) {
    const float* e = m.m;
    // The copy keeps the old components, since x, y and z are overwritten while later sums still
    // need them. With w = 1 the translation e[12] to e[14] is added in full.
    const Vector4 v = *this;
    x = v.x * e[0] + v.y * e[4] + v.z * e[8] + v.w * e[12];
    y = v.x * e[1] + v.y * e[5] + v.z * e[9] + v.w * e[13];
    z = v.x * e[2] + v.y * e[6] + v.z * e[10] + v.w * e[14];
    w = v.x * e[3] + v.y * e[7] + v.z * e[11] + v.w * e[15];
}
