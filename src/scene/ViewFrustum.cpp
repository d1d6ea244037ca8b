/*
 * Works out the eight camera-space corners of the view volume; they are zero until the first
 * Update, which has to run again after the projection or either plane changes.
 */
#include "scene/ViewFrustum.h"

#include "scene/Camera.h"

#include <cstddef>

static_assert(sizeof(Vector3) == 12, "the frustum's point cloud reads 12-byte corners");

ViewFrustum::ViewFrustum(const Camera* camera)
    : camera_(camera), shape_(corners_.data(), sizeof(Vector3), indices_.data(), 8),
      instance_(&shape_, &camera->CameraToWorld()) {}

void ViewFrustum::Update() {
    const Matrix4& projection = camera_->Projection();
    const float farPlane = camera_->FarPlane();
    // With far 1000, near 10, _22 = 2 and _11 = 1.5 the half height is 550, the half width 733.3
    // and corner 4 (7.33, 5.5, 10). The far distance, _11 and _22 must not be zero.
    const float halfHeight = farPlane * (1.0f / projection._22) * 1.1f;
    const float halfWidth = halfHeight * projection._22 / projection._11;
    const float nearScale = camera_->NearPlane() / farPlane;
    corners_[0] = Vector3{halfWidth, halfHeight, farPlane};
    corners_[1] = Vector3{-halfWidth, halfHeight, farPlane};
    corners_[2] = Vector3{-halfWidth, -halfHeight, farPlane};
    corners_[3] = Vector3{halfWidth, -halfHeight, farPlane};
    for (int i = 0; i < 4; ++i) {
        corners_[static_cast<std::size_t>(i + 4)] =
            corners_[static_cast<std::size_t>(i)] * nearScale;
    }
}
