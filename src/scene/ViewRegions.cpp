#include "scene/ViewRegions.h"

#include <initializer_list>

namespace {

// The camera's forward axis on the horizontal, normalised; the up axis flattened when the view
// is vertical, and +z when that has no length either.
Vector3 FlatForward(const Matrix4& cameraToWorld) {
    for (int row : {2, 1}) {
        Vector3 axis = cameraToWorld.GetRow(row);
        axis.y = 0.0f;
        if (axis.Length() > 0.000001f) {
            axis.Normalize();
            return axis;
        }
    }
    return Vector3{0.0f, 0.0f, 1.0f};
}

// The box of the given size whose centre lies ahead distance along the flattened view at the
// given height.
Matrix4 RegionBox(const Matrix4& cameraToWorld, float across, float up, float along, float ahead,
                  float centreHeight) {
    const Vector3 forward = FlatForward(cameraToWorld);
    const Vector3 upAxis{0.0f, 1.0f, 0.0f};
    Vector3 centre = cameraToWorld.GetRow(3) + ahead * forward;
    centre.y = centreHeight;
    Matrix4 box;
    box.SetRow(0, Cross(upAxis, forward) * across);
    box.SetRow(1, upAxis * up);
    box.SetRow(2, forward * along);
    box.SetRow(3, centre);
    return box;
}

Matrix4 BandRegion(const Matrix4& cameraToWorld, float across, float along, float ahead) {
    const ViewBand band = MakeViewBand(cameraToWorld._42);
    return RegionBox(cameraToWorld, across, band.top - band.bottom, along, ahead,
                     (band.top + band.bottom) * 0.5f);
}

} // namespace

ViewBand MakeViewBand(float eyeHeight) {
    ViewBand band;
    band.top = eyeHeight + 200.0f;
    band.bottom = eyeHeight - 200.0f;
    if (band.top > -200.0f) {
        band.top = -200.0f;
        if (band.bottom > -500.0f) {
            band.bottom = -500.0f;
        }
    } else if (band.bottom < -1000.0f) {
        band.bottom = -1000.0f;
        if (band.top < -700.0f) {
            band.top = -700.0f;
        }
    }
    return band;
}

Matrix4 MakeNearViewRegion(const Matrix4& cameraToWorld) {
    return BandRegion(cameraToWorld, 500.0f, 500.0f, 600.0f);
}

Matrix4 MakeEventViewRegion(const Matrix4& cameraToWorld) {
    return BandRegion(cameraToWorld, 1200.0f, 800.0f, 1100.0f);
}

Matrix4 MakeSchoolViewRegion(const Matrix4& cameraToWorld, float margin) {
    float top = cameraToWorld._42 + 200.0f + margin;
    if (top > -200.0f) {
        top = -200.0f;
    }
    const float side = 1.5f * (2.0f * margin + 2000.0f);
    return RegionBox(cameraToWorld, side, top + 1500.0f, side, 1000.0f, (top - 1500.0f) * 0.5f);
}
