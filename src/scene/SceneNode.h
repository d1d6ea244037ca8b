#pragma once

#include "services/math/Matrix4.h"

#include <memory>
#include <string>

// A named node of the scene whose box (the unit cube under its matrix) holds creatures. This
// class holds so far only the name and the box the world sets; the member map shared within a
// name group comes with the scene's entities.
class SceneNode {
public:
    explicit SceneNode(std::string name);
    virtual ~SceneNode() = default;

    // Allocates the matrix on first use and copies it.
    void SetMatrix(const Matrix4& matrix);
    // The box's matrix, null until set.
    const Matrix4* GetMatrix() const { return matrix_.get(); }
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<Matrix4> matrix_;
    std::string name_;
};
