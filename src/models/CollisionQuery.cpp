/*
 * Supplies the matrices that relate the spaces of two shapes during one pair test. Each is
 * computed on first request and then reused; its pointer doubles as the mark that it is ready. The
 * absolute matrices build on the relative ones, so asking for them makes those too.
 */
#include "models/CollisionQuery.h"

#include <cmath>

namespace {

void AbsRotation(Matrix4& out, const Matrix4& m) {
    // Row and column 3 stay 0, so no translation enters the absolute values.
    out = Matrix4::Zero();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            out(row, column) = std::fabs(m(row, column));
        }
    }
}

} // namespace

CollisionQuery::CollisionQuery(int kind, const Matrix4* first, const Matrix4* second,
                               Vector3* searchDirection)
    : kind_(kind), first_(first), second_(second),
      searchDirection_(searchDirection != nullptr ? searchDirection : &ownDirection_) {}

const Matrix4* CollisionQuery::Relate(const Matrix4* a, const Matrix4* b, Matrix4& storage) {
    // Without b no inverse is needed and a's own matrix is returned, leaving storage unused.
    if (b == nullptr) {
        return a != nullptr ? a : IdentityMatrix();
    }
    MatrixInverse(storage, *b, nullptr);
    if (a != nullptr) {
        // storage is both operand and result here, so the multiplication has to allow aliasing.
        MatrixMultiplyAliased(storage, *a, storage);
    }
    return &storage;
}

const Matrix4& CollisionQuery::Relative() {
    if (relative_ == nullptr) {
        relative_ = Relate(second_, first_, relativeStorage_);
    }
    return *relative_;
}

const Matrix4& CollisionQuery::RelativeInverse() {
    if (relativeInverse_ == nullptr) {
        relativeInverse_ = Relate(first_, second_, relativeInverseStorage_);
    }
    return *relativeInverse_;
}

const Matrix4& CollisionQuery::AbsRelative() {
    if (absRelative_ == nullptr) {
        AbsRotation(absRelativeStorage_, Relative());
        absRelative_ = &absRelativeStorage_;
    }
    return *absRelative_;
}

const Matrix4& CollisionQuery::AbsRelativeInverse() {
    if (absRelativeInverse_ == nullptr) {
        AbsRotation(absRelativeInverseStorage_, RelativeInverse());
        absRelativeInverse_ = &absRelativeInverseStorage_;
    }
    return *absRelativeInverse_;
}
