#pragma once

#include <cstdint>

// A colour as four floats r, g, b, a in 0..1 (same layout as Vector4).
struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Unpacks a packed colour: a = bits 24-31, r = 16-23, g = 8-15, b = 0-7, each scaled by 1/255.
ColorValue ColorFromArgb(uint32_t argb);

struct HsbColor;

// A three-byte colour.
struct RgbColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    // Hue in whole degrees (0..359), saturation and brightness on 0..255, each truncated.
    HsbColor ToHsb() const;
};

// Hue in degrees 0..360, saturation and brightness on 0..255.
struct HsbColor {
    int hue = 0;
    int saturation = 0;
    int brightness = 0;

    // Each channel truncated to a byte (values outside 0..255 are clamped).
    RgbColor ToRgb() const;
};

// Channels on 0..255 to hue in degrees [0, 360), saturation and brightness on 0..255.
void RgbToHsb(double r, double g, double b, double& hue, double& saturation, double& brightness);
// The inverse of RgbToHsb, before truncation: channels on 0..255.
void HsbToRgb(double hue, double saturation, double brightness, double& r, double& g, double& b);
