// Writes the seabed's sand and rock choices: "Scene\\Sand\\<name>.rsp" and
// "Scene\\Rock\\<name>.rsp", each holding the tileable texture "<name>.dds" and the 72 x 72
// preview "<name>.bmp". "sand.rsp" and "rock.rsp" are the defaults.
#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "lib/TileNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kTextureSize = 256;
constexpr uint32_t kPreviewSize = 72;

// One row of the table below, giving one package. ripples and cracks are blend weights from 0 to
// 1, and 0 skips that step in Shade.
struct Scenery {
    const char* folder;
    const char* name;
    // Shade also uses seed + 100 and seed + 200 for its other noise fields, so the seeds of two
    // sceneries should not differ by exactly those amounts.
    uint32_t seed;
    float dark[3];  // colour at noise 0
    float light[3]; // colour at noise 1
    float ripples;  // strength of the sand ripples, 0 for none
    float cracks;   // strength of the dark rock cracks, 0 for none
};

constexpr Scenery kSceneries[] = {
    {"Sand", "sand", 11, {150, 128, 92}, {226, 205, 158}, 0.35f, 0.0f},
    {"Sand", "sand2", 23, {178, 172, 160}, {245, 240, 228}, 0.25f, 0.0f},
    {"Sand", "sand3", 37, {52, 50, 54}, {120, 112, 104}, 0.2f, 0.0f},
    {"Sand", "sand4", 41, {160, 118, 52}, {236, 196, 110}, 0.6f, 0.0f},
    {"Rock", "rock", 53, {70, 72, 76}, {160, 160, 158}, 0.0f, 0.5f},
    {"Rock", "rock2", 67, {78, 56, 40}, {170, 132, 96}, 0.0f, 0.4f},
    {"Rock", "rock3", 71, {40, 56, 50}, {110, 130, 112}, 0.0f, 0.6f},
    {"Rock", "rock4", 89, {96, 44, 36}, {196, 120, 96}, 0.0f, 0.45f},
};

// Brightness in [0, 1] of the scenery at u, v in [0, 1).
float Shade(const Scenery& scenery, float u, float v) {
    float value = tools::TileFractal(u, v, scenery.seed);
    if (scenery.ripples > 0.0f) {
        const float warp = tools::TileFractal(v, u, scenery.seed + 100u);
        // Eight whole waves fit into v, so the sine meets itself at the tile's edge; a fractional
        // count would leave a seam. The warp, itself tileable, bends the waves out of straight
        // lines.
        const float ripple = 0.5f + 0.5f * std::sin(6.2831853f * (8.0f * v + 2.0f * warp));
        // A blend, not a sum, so the ripples cannot push the brightness out of range: at 0.6 the
        // result is 40 percent noise and 60 percent ripple.
        value = value * (1.0f - scenery.ripples) + ripple * scenery.ripples;
    }
    if (scenery.cracks > 0.0f) {
        // ridge is 0 where the noise crosses 0.5 and grows to either side, which turns the
        // crossing into a thin line.
        const float ridge =
            std::fabs(tools::TileValueNoise(u, v, 8, scenery.seed + 200u) - 0.5f) * 2.0f;
        // Only a ridge below 1/6 darkens, that is noise within about 0.083 of 0.5. In the middle
        // of a crack, strength 0.5 halves the brightness.
        const float crack = std::clamp(ridge * 6.0f, 0.0f, 1.0f);
        value *= 1.0f - scenery.cracks * (1.0f - crack);
    }
    return std::clamp(value, 0.0f, 1.0f);
}

tools::ArgbImage Render(const Scenery& scenery, uint32_t size) {
    tools::ArgbImage image(size, size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Position is a fraction of the size, so the 72 pixel preview shows the same whole
            // tile as the 256 pixel texture, only sampled more coarsely.
            const float s = Shade(scenery, static_cast<float>(x) / static_cast<float>(size),
                                  static_cast<float>(y) / static_cast<float>(size));
            uint32_t pixel = 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel) {
                const float c =
                    scenery.dark[channel] + (scenery.light[channel] - scenery.dark[channel]) * s;
                const uint32_t byte = static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f));
                // Channels 0, 1 and 2 shift by 16, 8 and 0 bits: red, green, blue. For "sand" at s
                // = 0.5, red is 150 + 76 * 0.5 = 188.
                pixel |= byte << (16 - 8 * channel);
            }
            image.At(x, y) = pixel;
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path scene = std::filesystem::path(argv[1]) / "Scene";
    for (const Scenery& scenery : kSceneries) {
        const std::string name = scenery.name;
        tools::PackageWriter pack(name);
        // The preview is rendered afresh, not scaled down, and is skipped if the texture could not
        // be added.
        const bool added =
            pack.Add(name + ".dds", tools::WriteDds(Render(scenery, kTextureSize),
                                                    tools::DdsFormat::kDxt1, true)) &&
            pack.Add(name + ".bmp", tools::WriteBmp(Render(scenery, kPreviewSize), 24));
        const std::string target = (scene / scenery.folder / (name + ".rsp")).string();
        // The first failure ends the run; packages written before it stay on disk.
        if (!added || !pack.WriteFile(target)) {
            std::fprintf(stderr, "Scenery: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
