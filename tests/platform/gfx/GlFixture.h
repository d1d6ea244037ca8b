#pragma once

#include "support/DeviceFixture.h"
#include "support/ScreenQuad.h"

#include <cstdint>

using testing_support::ColorDistance;
using testing_support::ScreenVertex;

// The OpenGL device of the gfx tests: 64 x 64 A8R8G8B8 with depth, read back pixel by pixel.
class GlDeviceTest : public testing_support::GlDeviceFixture {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 64;
};
