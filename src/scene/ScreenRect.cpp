/*
 * Turns a box in the world into bounds on the screen, and such bounds into pixel rectangles of a
 * target. ProjectBoxToScreen makes the bounds; ScreenRect::FromNormalizedBounds keeps fractional
 * edges that ToPixelRect can later widen to whole pixels, while ClampRectToTarget goes from bounds
 * to whole pixels in one step with smaller margins. Empty bounds are not reordered or rejected on
 * the way.
 */
#include "scene/ScreenRect.h"

#include "models/BoundingBox.h"
#include "models/PrimitiveGeometry.h"
#include "platform/gfx/Constants.h"
#include "services/math/Matrix4.h"

#include <algorithm>

namespace {

// Below this a projected corner's w counts as at or behind the eye plane.
constexpr float kEyePlaneW = 1e-6f;

// Truncation towards zero, as a C cast does; values beyond what a pixel coordinate can be (far
// off-screen corners, NaN) are held to +-2^30 first, which every rectangle then clamps away.
int32_t Truncate(float value) {
    constexpr float kLimit = 1073741824.0f;
    // The test is negated so that NaN, which fails every ordered comparison, lands here too;
    // casting NaN or an out-of-range float to an integer is undefined.
    if (!(value > -kLimit)) {
        return -static_cast<int32_t>(kLimit);
    }
    return static_cast<int32_t>(std::min(value, kLimit));
}

int32_t ToInt(uint32_t value) {
    return static_cast<int32_t>(value);
}

} // namespace

ScreenRect ScreenRect::FromNormalizedBounds(uint32_t width, uint32_t height,
                                            const NormalizedBounds& bounds) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    ScreenRect rect;
    // For a width of 800 and x bounds of -0.5 to 0.5, left is 200 - 1 = 199 and right is 600 + 1 =
    // 601.
    rect.left = std::max(0.0f, w * (bounds.minX + 1.0f) / 2.0f - 1.0f);
    rect.right = std::min(w, w * (bounds.maxX + 1.0f) / 2.0f + 1.0f);
    rect.top = std::max(0.0f, h * (1.0f - (bounds.maxY + 1.0f) / 2.0f) - 1.0f);
    rect.bottom = std::min(h, h * (1.0f - (bounds.minY + 1.0f) / 2.0f) + 1.0f);
    rect.width = width;
    rect.height = height;
    return rect;
}

void ScreenRect::ToPixelRect(platform::Rect& out) const {
    // These margins come on top of those already in the rectangle: 199 to 601 becomes 198 to 603.
    // Truncate stops at 2^30, so adding 2 cannot overflow.
    out.left = std::max(0, Truncate(left) - 1);
    out.top = std::max(0, Truncate(top) - 1);
    out.right = std::min(ToInt(width), Truncate(right) + 2);
    out.bottom = std::min(ToInt(height), Truncate(bottom) + 2);
}

void ClampRectToTarget(const NormalizedBounds& bounds, platform::Rect& out, uint32_t width,
                       uint32_t height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The margin is added before truncation here. The same -0.5 to 0.5 in 800 pixels gives 199 to
    // 602.
    out.left = std::max(0, Truncate(w * (bounds.minX + 1.0f) / 2.0f - 1.0f));
    out.right = std::min(ToInt(width), Truncate(w * (bounds.maxX + 1.0f) / 2.0f + 2.0f));
    out.top = std::max(0, Truncate(h * (1.0f - (bounds.maxY + 1.0f) / 2.0f) - 1.0f));
    out.bottom = std::min(ToInt(height), Truncate(h * (1.0f - (bounds.minY + 1.0f) / 2.0f) + 2.0f));
}

NormalizedBounds ProjectBoxToScreen(platform::gfx::Device* device, const BoundingBox& box,
                                    const Matrix4& world) {
    Matrix4 view;
    Matrix4 projection;
    device->GetTransform(platform::gfx::TsView, view.data());
    device->GetTransform(platform::gfx::TsProjection, projection.data());
    const Matrix4 m = world * view * projection;

    // Starting with min and max swapped at the float extremes lets the first corner set all four.
    NormalizedBounds bounds{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    BoxGeometry corners(1.0f, false);
    corners.SetFromBounds(box, false);
    for (int i = 0; i < corners.VertexCount(); ++i) {
        const Vector3& p = corners.Vertices()[i].position;
        const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
        const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
        const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
        // This has to come before the division, because a w near zero or below would throw the
        // point far off or mirror it. One such corner discards what was gathered so far.
        if (w <= kEyePlaneW) {
            return NormalizedBounds{-1.0f, -1.0f, 1.0f, 1.0f};
        }
        bounds.minX = std::min(bounds.minX, x / w);
        bounds.maxX = std::max(bounds.maxX, x / w);
        bounds.minY = std::min(bounds.minY, y / w);
        bounds.maxY = std::max(bounds.maxY, y / w);
    }
    // Each bound is clamped on one side only, which keeps an off-screen box recognisable: x from
    // 1.5 to 2 becomes min 1.5, max 1, so min stays above max.
    bounds.maxX = std::min(bounds.maxX, 1.0f);
    bounds.maxY = std::min(bounds.maxY, 1.0f);
    bounds.minX = std::max(bounds.minX, -1.0f);
    bounds.minY = std::max(bounds.minY, -1.0f);
    return bounds;
}
