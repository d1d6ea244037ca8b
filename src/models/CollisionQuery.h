#pragma once

#include "services/math/Matrix4.h"
#include "services/math/Vector3.h"

class CollisionShape;

// The state of one pair test between a first and a second shape, each placed by a world matrix
// (null is the identity). It lives on the caller's stack for that one test. The matrices that
// relate the two shapes' spaces are made on first use and kept inside the query (no allocation);
// where one is simply a given matrix, the query hands out that matrix itself.
class CollisionQuery {
public:
    enum Kind {
        Overlap = 0,
        OverlapWithClosestPoints = 1, // On overlap, the closest points land in the query.
        OverlapRecordingShapes = 2,   // On overlap, the two shapes land in the query.
        Contact = 3,                  // Closest points and the separation vector; always true.
    };

    // The matrices are not owned and must outlive the query. The search direction belongs to the
    // caller and keeps its value from one test to the next; null gives the query a direction of
    // its own, starting at zero.
    CollisionQuery(int kind, const Matrix4* first, const Matrix4* second, Vector3* searchDirection);
    CollisionQuery(const CollisionQuery&) = delete;
    CollisionQuery& operator=(const CollisionQuery&) = delete;

    int GetKind() const { return kind_; }
    const Matrix4* First() const { return first_; }
    const Matrix4* Second() const { return second_; }
    Vector3& SearchDirection() { return *searchDirection_; }

    // The second shape's space into the first's: second x inverse(first); the second when the
    // first is null, inverse(first) when the second is null, the identity when both are.
    const Matrix4& Relative();
    // The first shape's space into the second's: first x inverse(second), with the same rules.
    const Matrix4& RelativeInverse();
    // Element-wise absolute values of the rotation parts (rows and columns 0 to 2; the rest 0).
    const Matrix4& AbsRelative();
    const Matrix4& AbsRelativeInverse();

    // Set by the convex tests: the support points of the last step (closest points where the
    // kind asks for them), each in its own shape's space.
    Vector3 firstPoint;
    Vector3 secondPoint;
    // Set by contact tests: the first shape's closest point minus the second's, in the world
    // (a triangle replaces it by its turned, negated face normal).
    Vector3 separation;
    // Set by overlap tests of kind OverlapRecordingShapes.
    const CollisionShape* firstShape = nullptr;
    const CollisionShape* secondShape = nullptr;

private:
    // a x inverse(b) with the null rules above.
    const Matrix4* Relate(const Matrix4* a, const Matrix4* b, Matrix4& storage);

    int kind_ = Overlap;
    const Matrix4* first_ = nullptr;
    const Matrix4* second_ = nullptr;
    Vector3 ownDirection_;
    Vector3* searchDirection_ = nullptr;
    const Matrix4* relative_ = nullptr;
    const Matrix4* relativeInverse_ = nullptr;
    const Matrix4* absRelative_ = nullptr;
    const Matrix4* absRelativeInverse_ = nullptr;
    Matrix4 relativeStorage_;
    Matrix4 relativeInverseStorage_;
    Matrix4 absRelativeStorage_;
    Matrix4 absRelativeInverseStorage_;
};
