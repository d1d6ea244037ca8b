#pragma once

#include "services/math/Matrix4.h"

// Boxes ahead of the camera, clamped into the water column, that the group, the hunt and the
// ambient schools keep to. Each is the Matrix4 of a box: the unit cube (-0.5..0.5 on each axis)
// scaled (x across, y up, z along the view), turned so that its z axis is the camera's forward
// axis flattened to the horizontal and its y axis is up, and moved to its centre. A camera
// looking straight up or down takes its up axis, flattened, as the view direction.

// The height band of a region for an eye height: top = eye + 200, bottom = eye - 200; above
// -200 the top becomes -200 and the bottom at most -500; otherwise below -1000 the bottom
// becomes -1000 and the top at least -700. The band never reaches the surface region or the
// ground region and is at least 300 tall.
struct ViewBand {
    float top = 0.0f;
    float bottom = 0.0f;
};
ViewBand MakeViewBand(float eyeHeight);

// 500 x band x 500, centred 600 ahead of the eye at the band's middle height.
Matrix4 MakeNearViewRegion(const Matrix4& cameraToWorld);
// 1200 x band x 800, centred 1100 ahead of the eye at the band's middle height.
Matrix4 MakeEventViewRegion(const Matrix4& cameraToWorld);
// With top = eye + 200 + margin, lowered to -200 when higher, and bottom -1500:
// 1.5 (2 margin + 2000) x (top + 1500) x 1.5 (2 margin + 2000), centred 1000 ahead of the eye at
// the middle height. The ambient schools pass the size of their creatures as margin.
Matrix4 MakeSchoolViewRegion(const Matrix4& cameraToWorld, float margin);
