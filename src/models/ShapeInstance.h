#pragma once

#include "services/math/Matrix4.h"

class CollisionShape;
struct Vector3;

// A collision shape placed in the world by a matrix that is owned elsewhere (null: the
// identity). Neither the shape nor the matrix is owned; both must outlive the instance, and the
// matrix may move between tests.
class ShapeInstance {
public:
    ShapeInstance(const CollisionShape* shape, const Matrix4* matrix)
        : shape_(shape), matrix_(matrix) {}
    virtual ~ShapeInstance() = default;
    ShapeInstance(const ShapeInstance&) = delete;
    ShapeInstance& operator=(const ShapeInstance&) = delete;

    // Whether the two placed shapes overlap. The shape of the smaller kind goes first (a triangle
    // mesh before a convex shape), whichever order the caller used. The search direction belongs
    // to the caller: a test starts from the direction the last test with it left (null: from
    // zero).
    bool Intersects(const ShapeInstance& other, Vector3* searchDirection) const;

    const CollisionShape* Shape() const { return shape_; }
    const Matrix4* Matrix() const { return matrix_; }

protected:
    const CollisionShape* shape_;
    const Matrix4* matrix_;
};

// A shape instance that keeps its own copy of the matrix it was given and is placed by that copy.
class OwningShapeInstance : public ShapeInstance {
public:
    OwningShapeInstance(const CollisionShape* shape, const Matrix4& matrix)
        : ShapeInstance(shape, nullptr), ownMatrix_(matrix) {
        matrix_ = &ownMatrix_;
    }

    // The owned copy, which moves the instance.
    Matrix4& OwnMatrix() { return ownMatrix_; }

private:
    Matrix4 ownMatrix_;
};
