#pragma once

#include "platform/gfx/Direct3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Pre-transformed vertex with colour and one texture coordinate (0x144).
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// A device of the OpenGL back end on a hidden window, with pixel readback of render targets.
class GlDeviceTest : public ::testing::Test {
public:
    // Pixels of the back buffer, for helpers outside the fixture.
    std::vector<uint32_t> ReadBack() { return Read(); }

protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // Pixels of a render target (the back buffer when null) as A8R8G8B8 values, row by row.
    std::vector<uint32_t> Read(platform::gfx::Surface* target = nullptr);
    uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y,
                   uint32_t width = kWidth) const {
        return pixels[y * width + x];
    }
    // Expects every pixel of a rectangle [x0, x1) x [y0, y1) to be the colour.
    void ExpectRect(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t y0, uint32_t x1,
                    uint32_t y1, uint32_t color, uint32_t width = kWidth);

    platform::gfx::Direct3D* d3d_ = nullptr;
    platform::gfx::Device* device_ = nullptr;
};

// Channel distance of two colours (largest of the four).
int ColorDistance(uint32_t a, uint32_t b);
