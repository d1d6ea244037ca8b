/*
 * Unpacks packed colours into floats and converts between RGB and hue, saturation and brightness.
 * The arithmetic sits in the two functions on doubles; the struct methods wrap them and cut the
 * results to whole numbers, so a round trip through HsbColor can lose a little. Both directions
 * divide the hue circle into 60-degree sectors according to which channel is largest.
 */
#include "services/math/Color.h"

#include <algorithm>

namespace {

constexpr float kByteToUnit = 0.003921569f;

uint8_t TruncateToByte(double value) {
    // Written as a negated test so that NaN also gives 0 instead of reaching the cast.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

} // namespace

ColorValue ColorFromArgb(uint32_t argb) {
    ColorValue color;
    color.a = static_cast<float>((argb >> 24) & 0xffu) * kByteToUnit;
    color.r = static_cast<float>((argb >> 16) & 0xffu) * kByteToUnit;
    color.g = static_cast<float>((argb >> 8) & 0xffu) * kByteToUnit;
    color.b = static_cast<float>(argb & 0xffu) * kByteToUnit;
    return color;
}

HsbColor RgbColor::ToHsb() const {
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    RgbToHsb(r, g, b, hue, saturation, brightness);
    return {static_cast<int>(hue), static_cast<int>(saturation), static_cast<int>(brightness)};
}

RgbColor HsbColor::ToRgb() const {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    HsbToRgb(hue, saturation, brightness, red, green, blue);
    return {TruncateToByte(red), TruncateToByte(green), TruncateToByte(blue)};
}

void RgbToHsb(double r, double g, double b, double& hue, double& saturation, double& brightness) {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    brightness = max;
    // Greys have no hue. Leaving here also keeps black away from the division by max below.
    if (delta == 0.0) {
        hue = 0.0;
        saturation = 0.0;
        return;
    }
    saturation = delta / max * 255.0;
    // The largest channel sets the base angle, 0, 120 or 240, and the other two shift it by up to
    // 60 either way. (255, 128, 0) gives about 30.1; (255, 0, 128) gives about -30.1, which is
    // wrapped to 329.9.
    if (max == r) {
        hue = 60.0 * ((g - b) / delta);
    } else if (max == g) {
        hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
        hue = 60.0 * ((r - g) / delta + 4.0);
    }
    if (hue < 0.0) {
        hue += 360.0;
    }
}

void HsbToRgb(double hue, double saturation, double brightness, double& r, double& g, double& b) {
    // c is the spread between the largest and smallest channel, m the smallest channel and f the
    // hue in sectors. Hue is not wrapped here, so it must already lie in 0..360. Hue 30 at full
    // saturation and brightness gives c = 255, m = 0, f = 0.5 and so (255, 127.5, 0).
    const double c = saturation * brightness * 0.00392156862745098;
    const double m = brightness - c;
    const double f = hue / 60.0;
    if (hue > 300.0 || hue <= 60.0) {
        r = brightness;
        if (hue > 300.0) {
            g = m;
            b = m - c * (f - 6.0);
        } else {
            b = m;
            g = m + c * f;
        }
    } else if (hue < 180.0) {
        g = brightness;
        if (hue < 120.0) {
            b = m;
            r = m - c * (f - 2.0);
        } else {
            r = m;
            b = m + c * (f - 2.0);
        }
    } else {
        b = brightness;
        if (hue < 240.0) {
            r = m;
            g = m - c * (f - 4.0);
        } else {
            g = m;
            r = m + c * (f - 4.0);
        }
    }
}
