#include "scene/SceneNode.h"

SceneNode::SceneNode(std::string name) : name_(std::move(name)) {}

void SceneNode::SetMatrix(const Matrix4& matrix) {
    if (!matrix_) {
        matrix_ = std::make_unique<Matrix4>(matrix);
        return;
    }
    *matrix_ = matrix;
}
