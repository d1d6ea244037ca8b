#pragma once

// Three- and four-component float vectors. Points and directions are row vectors, multiplied on
// the left of a Matrix4 (see Matrix4.h).

struct Matrix4;

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // out = this + other.
    void Add(const Vector3& other, Vector3& out) const;
    // out = this - other.
    void Subtract(const Vector3& other, Vector3& out) const;
    // Scales in place.
    void Scale(float factor);
    // Normalises in place; a vector of length 1e-6 or less is left unchanged.
    void Normalize();
    // Writes the normalised vector into out; a plain copy when the length is 1e-6 or less.
    void Normalized(Vector3& out) const;

    float Length() const;
    float LengthSquared() const;

    Vector3& operator+=(const Vector3& other);
    Vector3& operator-=(const Vector3& other);
    Vector3& operator*=(float factor);
};

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& v);
Vector3 operator*(const Vector3& v, float factor);
Vector3 operator*(float factor, const Vector3& v);
bool operator==(const Vector3& a, const Vector3& b);
bool operator!=(const Vector3& a, const Vector3& b);

float Dot(const Vector3& a, const Vector3& b);
// The usual component formula (ay bz - az by, az bx - ax bz, ax by - ay bx).
Vector3 Cross(const Vector3& a, const Vector3& b);
// out = factor x v.
void ScaleVector(Vector3& out, float factor, const Vector3& v);

// (0, 1, 0), made on first use; the pointer stays valid until exit.
const Vector3* UpVector();

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // v = v x m with all four components, in place.
    void Transform(const Matrix4& m);
};
