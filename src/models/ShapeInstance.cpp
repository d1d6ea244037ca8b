/*
 * Tests two placed shapes for overlap by passing both matrices to a query that the first shape
 * runs against the second.
 */
#include "models/ShapeInstance.h"

#include "models/CollisionQuery.h"
#include "models/CollisionShape.h"

bool ShapeInstance::Intersects(const ShapeInstance& other, Vector3* searchDirection) const {
    if (shape_ == nullptr || other.shape_ == nullptr) {
        return false;
    }
    // The strict comparison swaps at most once; equal kinds go straight on.
    if (other.shape_->GetKind() < shape_->GetKind()) {
        return other.Intersects(*this, searchDirection);
    }
    CollisionQuery query(CollisionQuery::Overlap, matrix_, other.matrix_, searchDirection);
    return shape_->Intersect(*other.shape_, query);
}
