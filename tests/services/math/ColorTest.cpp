/*
 * Checks colour conversion on two paths: doubles, which must round-trip almost exactly, and bytes,
 * which lose precision to whole degrees and steps. Known values fix the scale of hue, saturation
 * and brightness first, then a grid of colours is sent there and back, and hues at and beyond the
 * ends of the range come last.
 */
#include "services/math/Color.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The bytes run alpha, red, green, blue from the top: 0x80FF4000 gives 128, 255, 64 and 0, each
// divided by 255.
TEST(ColorTest, FromArgbUnpacksEachByte) {
    const ColorValue c = ColorFromArgb(0x80FF4000u);
    EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(c.r, 1.0f, 1e-6f);
    EXPECT_NEAR(c.g, 64.0f / 255.0f, 1e-6f);
    EXPECT_EQ(c.b, 0.0f);
}

TEST(ColorTest, RgbToHsbKnownColours) {
    struct Case {
        RgbColor rgb;
        HsbColor hsb;
    };
    // Hue is in degrees, the other two run from 0 to 255. For (100, 50, 25) the spread is 75, so
    // hue is 60 x 25 / 75 = 20 and saturation 255 x 75 / 100 = 191.25, cut to 191. Greys have no
    // hue and report 0.
    const Case cases[] = {
        {{255, 0, 0}, {0, 255, 255}},     {{0, 255, 0}, {120, 255, 255}},
        {{0, 0, 255}, {240, 255, 255}},   {{255, 255, 0}, {60, 255, 255}},
        {{128, 128, 128}, {0, 0, 128}},   {{0, 0, 0}, {0, 0, 0}},
        {{255, 0, 128}, {329, 255, 255}}, {{100, 50, 25}, {20, 191, 100}},
    };
    for (const Case& c : cases) {
        const HsbColor hsb = c.rgb.ToHsb();
        // The casts make the stream print numbers; a uint8_t would come out as a character.
        EXPECT_EQ(hsb.hue, c.hsb.hue) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_EQ(hsb.saturation, c.hsb.saturation);
        EXPECT_EQ(hsb.brightness, c.hsb.brightness);
    }
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    // The exact hue is about 329.88. The byte form cuts it to 329, as in the table above, while
    // the double form keeps the fraction.
    RgbToHsb(255.0, 0.0, 128.0, hue, saturation, brightness);
    EXPECT_NEAR(hue, 330.0, 0.2);
}

TEST(ColorTest, HsbToRgbRoundTripsEverySector) {
    // Colours whose hue falls in each 60 degree sector, on the double path and on the byte path.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                double hue = 0.0;
                double saturation = 0.0;
                double brightness = 0.0;
                RgbToHsb(r, g, b, hue, saturation, brightness);
                // Hue must stay below 360, so reds that lean towards blue wrap to just under 360
                // and never go negative.
                ASSERT_GE(hue, 0.0);
                ASSERT_LT(hue, 360.0);
                double red = 0.0;
                double green = 0.0;
                double blue = 0.0;
                HsbToRgb(hue, saturation, brightness, red, green, blue);
                ASSERT_NEAR(red, r, 1e-9) << r << "," << g << "," << b;
                ASSERT_NEAR(green, g, 1e-9) << r << "," << g << "," << b;
                ASSERT_NEAR(blue, b, 1e-9) << r << "," << g << "," << b;

                const RgbColor back = RgbColor{uint8_t(r), uint8_t(g), uint8_t(b)}.ToHsb().ToRgb();
                // One degree of hue moves a channel by up to 255 / 60 = 4.25, and cutting
                // saturation to a whole step adds a little more, hence a tolerance of 6. The
                // subtraction is done in int, so a negative difference is not lost.
                ASSERT_LE(std::abs(back.r - r), 6) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(back.g - g), 6) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(back.b - b), 6) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(ColorTest, HsbToRgbEdges) {
    // Zero saturation gives grey at any hue; channels stay within a byte for hues out of range.
    struct Case {
        HsbColor hsb;
        RgbColor rgb;
    };
    // Hues out of range are not wrapped: -30 gives pure red, where a wrapped 330 would have blue
    // near 128. The hues 180 and 300 lie on sector borders, where two channels are full.
    const Case cases[] = {
        {{0, 0, 200}, {200, 200, 200}},   {{200, 0, 90}, {90, 90, 90}},
        {{360, 255, 255}, {255, 0, 0}},   {{-30, 255, 255}, {255, 0, 0}},
        {{300, 255, 255}, {255, 0, 255}}, {{180, 255, 255}, {0, 255, 255}},
    };
    for (const Case& c : cases) {
        const RgbColor rgb = c.hsb.ToRgb();
        EXPECT_EQ(rgb.r, c.rgb.r) << c.hsb.hue;
        EXPECT_EQ(rgb.g, c.rgb.g) << c.hsb.hue;
        EXPECT_EQ(rgb.b, c.rgb.b) << c.hsb.hue;
    }
}

} // namespace
