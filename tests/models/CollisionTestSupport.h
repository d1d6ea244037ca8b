#pragma once

// Shapes for the collision tests: placements, triangle meshes over the test's own points, and a
// convex shape that counts its support queries.

#include "models/ConvexShapes.h"
#include "models/TriangleMeshShape.h"
#include "services/math/Matrix4.h"

#include <array>
#include <memory>
#include <vector>

namespace collision_test {

// Rotation about the normalised axis, then the translation.
inline Matrix4 Placement(const Vector3& axis, float angle, const Vector3& translation) {
    Matrix4 m;
    Vector3 unit = axis;
    unit.Normalize();
    m.SetAxisAngle(unit, angle, true);
    m.Translate(translation);
    return m;
}

inline Matrix4 Translation(const Vector3& translation) {
    Matrix4 m;
    m.Translate(translation);
    return m;
}

// A triangle mesh shape over points the test keeps (they must outlive it).
inline void BuildMesh(TriangleMeshShape& mesh, const std::vector<Vector3>& points,
                      const std::vector<std::array<uint16_t, 3>>& triangles) {
    std::vector<std::unique_ptr<TriangleShape>> list;
    for (const std::array<uint16_t, 3>& t : triangles) {
        list.push_back(std::make_unique<TriangleShape>(points.data(), 12u, t[0], t[1], t[2]));
    }
    mesh.BuildTree(std::move(list));
}

// A convex shape that forwards to another and counts the support queries it answered.
class CountingShape : public ConvexShape {
public:
    explicit CountingShape(const ConvexShape& inner) : inner_(inner) {}
    Vector3 Support(const Vector3& direction) const override {
        ++calls;
        return inner_.Support(direction);
    }
    mutable int calls = 0;

private:
    const ConvexShape& inner_;
};

} // namespace collision_test
