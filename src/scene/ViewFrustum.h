#pragma once

#include "models/ConvexShapes.h"
#include "models/ShapeInstance.h"
#include "services/math/Vector3.h"

#include <array>
#include <cstdint>

class Camera;

// The view volume of a camera as eight corner points in camera space, for the collision tests
// of the fish schools and the school event: a point cloud over the corners, placed by the
// camera's own camera-to-world matrix (by pointer, never copied), so it follows the camera.
class ViewFrustum {
public:
    // The camera is not owned and must outlive the frustum.
    explicit ViewFrustum(const Camera* camera);
    ViewFrustum(const ViewFrustum&) = delete;
    ViewFrustum& operator=(const ViewFrustum&) = delete;

    // Corners from the camera's projection: h = far / _22 x 1.1 and w = h x _22 / _11 (half
    // height and width at the far plane, widened by a tenth); corners 0 to 3 are (w, h, far),
    // (-w, h, far), (-w, -h, far), (w, -h, far), corners 4 to 7 the same scaled to the near
    // plane (by near / far), in the same order.
    void Update();

    const std::array<Vector3, 8>& Corners() const { return corners_; }
    // The point indices 0..7.
    const std::array<uint16_t, 8>& Indices() const { return indices_; }
    const Camera* GetCamera() const { return camera_; }
    // The corners as a convex point cloud (stride 12, 8 points) and that cloud placed in the
    // world by the camera.
    const PointCloudShape& Shape() const { return shape_; }
    const ShapeInstance& Instance() const { return instance_; }

private:
    const Camera* camera_ = nullptr;
    std::array<Vector3, 8> corners_{};
    std::array<uint16_t, 8> indices_{{0, 1, 2, 3, 4, 5, 6, 7}};
    PointCloudShape shape_;
    ShapeInstance instance_;
};
