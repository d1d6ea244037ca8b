#pragma once

#include "services/math/Matrix4.h"

// A frame that behaviours and requests read a target placement from: a matrix owned by the
// source or living elsewhere. Held by SharedHandle.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const Matrix4* GetMatrix() const = 0;
};

// A frame source with its own copy of a matrix.
class FixedFrame : public FrameSource {
public:
    explicit FixedFrame(const Matrix4& matrix) : matrix_(matrix) {}
    const Matrix4* GetMatrix() const override { return &matrix_; }

private:
    Matrix4 matrix_;
};

// A frame source that reads a matrix living elsewhere (a director's group frame); the matrix
// must outlive the source.
class FrameRef : public FrameSource {
public:
    explicit FrameRef(const Matrix4* matrix) : matrix_(matrix) {}
    const Matrix4* GetMatrix() const override { return matrix_; }

private:
    const Matrix4* matrix_ = nullptr;
};
