// Writes the water's media into the program folder:
// - "media\\fog.rsp": the caustics animation "Waterfog00.tga" .. "Waterfog31.tga", 32 frames of
//   bright light lines as a rippled surface focuses them, tileable in u and v, frame 31 running
//   into frame 0 (every moving point goes round a whole number of times in 32 frames). Grey
//   light in the colour channels and the same in alpha.
// - "media\\WaterSurface.rsp": "WaterSurface.tga", the rippled surface seen from below
//   (tileable), and "WaterDudv.tga", its distortion: the slope of a tileable height field as
//   signed values around 128 in red (u) and green (v).
#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "lib/TileNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCausticsFrames = 32;
constexpr uint32_t kCausticsSize = 128;
constexpr uint32_t kSurfaceSize = 256;
constexpr float kTwoPi = 6.2831853f;

// Packs the same level into red, green and blue with its own alpha on top. Adding 0.5 before the
// cast rounds to the nearest step, so 0.5 becomes 128.
uint32_t Grey(float value, float alpha) {
    const auto byte = [](float v) {
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const uint32_t g = byte(value);
    return byte(alpha) << 24 | g << 16 | g << 8 | g;
}

// One layer of caustic lines: the cell borders of points that circle around jittered places
// of a cells x cells lattice on the torus [0, 1)^2. Phase runs 0..1 over the animation.
class CausticLayer {
public:
    // Places one site in each cell of the lattice. All its properties come from hashes of the cell
    // and the seed, so the same arguments give the same layer on every build.
    CausticLayer(int cells, uint32_t seed) : cells_(cells) {
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                // The low 16 bits scaled to [0, 1], both ends included. A different salt for each
                // property keeps place, radius, start and turns from following one another.
                const auto hash = [&](uint32_t salt) {
                    return static_cast<float>(tools::LatticeHash(static_cast<uint32_t>(x),
                                                                 static_cast<uint32_t>(y),
                                                                 seed + salt) &
                                              0xFFFF) /
                           65535.0f;
                };
                Site site;
                // The centre stays between 0.2 and 0.8 of its cell, so neighbours do not bunch up.
                // With 5 cells, the first column lies between 0.04 and 0.16.
                site.x =
                    (static_cast<float>(x) + 0.2f + 0.6f * hash(1)) / static_cast<float>(cells);
                site.y =
                    (static_cast<float>(y) + 0.2f + 0.6f * hash(2)) / static_cast<float>(cells);
                // From 0.12 to 0.30 of a cell. The circle may reach a little past the cell, even
                // past the tile's edge, which the wrapping in Light takes care of.
                site.radius = (0.12f + 0.18f * hash(3)) / static_cast<float>(cells);
                site.start = hash(4);
                // A whole number of turns, either way round, so the loop closes.
                site.turns = (hash(5) < 0.5f ? -1 : 1) * (1 + static_cast<int>(hash(6) * 1.99f));
                sites_.push_back(site);
            }
        }
    }

    // Light in [0, 1] at u, v at phase: high near the middle of two sites.
    float Light(float u, float v, float phase) const {
        // Larger than any distance on the wrapped tile, which is at most about 0.71, so the first
        // two sites replace both values.
        float nearest = 4.0f;
        float second = 4.0f;
        for (const Site& site : sites_) {
            const float angle = kTwoPi * (site.start + phase * static_cast<float>(site.turns));
            const float px = site.x + site.radius * std::cos(angle);
            const float py = site.y + site.radius * std::sin(angle);
            float dx = std::fabs(u - px);
            float dy = std::fabs(v - py);
            // Takes the shorter way round the tile: a gap of 0.9 becomes -0.1. The sign does not
            // matter, as only the square is used. Without this the lines would break at the tile's
            // edges.
            dx -= std::floor(dx + 0.5f);
            dy -= std::floor(dy + 0.5f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < nearest) {
                // The old nearest moves down to second before it is overwritten.
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
        // Zero where two sites are equally far away, that is on a cell border. Multiplying by
        // cells_ measures it in cells, so lines of a fine layer are thinner in proportion.
        const float edge = (second - nearest) * static_cast<float>(cells_);
        // The light falls to 0 at an edge of 0.2. Halfway there, at 0.1, line is 0.5 and its cube
        // 0.125, which leaves a narrow bright core with a faint skirt.
        const float line = std::clamp(1.0f - edge * 5.0f, 0.0f, 1.0f);
        return line * line * line;
    }

private:
    // Lengths are in tile units. start is a fraction of a full turn, and turns counts the signed
    // rounds over one loop.
    struct Site {
        float x = 0.0f;
        float y = 0.0f;
        float radius = 0.0f;
        float start = 0.0f;
        int turns = 1;
    };
    int cells_ = 1;
    std::vector<Site> sites_;
};

tools::ArgbImage CausticsFrame(const CausticLayer& coarse, const CausticLayer& fine, int frame) {
    tools::ArgbImage image(kCausticsSize, kCausticsSize);
    // The last phase is 31/32. A phase of 1 would repeat frame 0 and make the loop hold still for
    // a frame.
    const float phase = static_cast<float>(frame) / static_cast<float>(kCausticsFrames);
    for (uint32_t y = 0; y < kCausticsSize; ++y) {
        for (uint32_t x = 0; x < kCausticsSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(kCausticsSize);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(kCausticsSize);
            // The weights add up to 1.25, so crossings of coarse and fine lines saturate at full
            // light.
            const float light =
                std::min(1.0f, 0.75f * coarse.Light(u, v, phase) + 0.5f * fine.Light(u, v, phase));
            image.At(x, y) = Grey(light, light);
        }
    }
    return image;
}

// The surface's height field: long swells and small ripples, tileable.
float SurfaceHeight(float u, float v) {
    // The factors of u and v are whole numbers, so both waves close at the tile's edges. The swell
    // itself stays within 0 to 1.
    const float swell = 0.5f + 0.25f * std::sin(kTwoPi * (2.0f * u + 1.0f * v)) +
                        0.25f * std::sin(kTwoPi * (-1.0f * u + 3.0f * v));
    return 0.45f * swell + 0.55f * tools::TileFractal(u, v, 501);
}

tools::ArgbImage SurfaceTexture() {
    tools::ArgbImage image(kSurfaceSize, kSurfaceSize);
    const float dark[3] = {70.0f, 130.0f, 190.0f};
    const float light[3] = {215.0f, 238.0f, 255.0f};
    for (uint32_t y = 0; y < kSurfaceSize; ++y) {
        for (uint32_t x = 0; x < kSurfaceSize; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(kSurfaceSize);
            const float v = static_cast<float>(y) / static_cast<float>(kSurfaceSize);
            // Stretches heights from 0.2 to 0.8 over the full range and cuts off the rest.
            // Squaring then keeps the middle dark: h = 0.5 gives s = 0.25, a red of 106.
            const float h = std::clamp((SurfaceHeight(u, v) - 0.2f) / 0.6f, 0.0f, 1.0f);
            const float s = h * h;
            uint32_t pixel = 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel) {
                const float c = dark[channel] + (light[channel] - dark[channel]) * s;
                pixel |= static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)) << (16 - 8 * channel);
            }
            image.At(x, y) = pixel;
        }
    }
    return image;
}

// Works in two passes, because no slope can be scaled before the largest one in the whole texture
// is known.
tools::ArgbImage DudvTexture() {
    tools::ArgbImage image(kSurfaceSize, kSurfaceSize);
    const float step = 1.0f / static_cast<float>(kSurfaceSize);
    std::vector<float> slopes(static_cast<size_t>(kSurfaceSize) * kSurfaceSize * 2);
    // Not zero, so that a flat field would not divide by zero below.
    float largest = 1e-6f;
    for (uint32_t y = 0; y < kSurfaceSize; ++y) {
        for (uint32_t x = 0; x < kSurfaceSize; ++x) {
            const float u = static_cast<float>(x) * step;
            const float v = static_cast<float>(y) * step;
            // Wraps the neighbours across the edges: at x = 0 the left one is sampled at 255/256,
            // so the slopes tile as well as the heights.
            const auto height = [](float a, float b) {
                return tools::TileFractal(a - std::floor(a), b - std::floor(b), 733);
            };
            const float du = height(u + step, v) - height(u - step, v);
            const float dv = height(u, v + step) - height(u, v - step);
            const size_t i = (static_cast<size_t>(y) * kSurfaceSize + x) * 2;
            slopes[i] = du;
            slopes[i + 1] = dv;
            // One maximum for both directions keeps the ratio of du to dv, and with it the
            // direction of the distortion.
            largest = std::max({largest, std::fabs(du), std::fabs(dv)});
        }
    }
    for (uint32_t y = 0; y < kSurfaceSize; ++y) {
        for (uint32_t x = 0; x < kSurfaceSize; ++x) {
            const size_t i = (static_cast<size_t>(y) * kSurfaceSize + x) * 2;
            const auto channel = [&](float slope) {
                // A slope of 0 gives 128, and the steepest ones give 1 and 255, equally far from
                // the middle. Blue is fixed at 128.
                return static_cast<uint32_t>(
                    std::clamp(128.0f + 127.0f * slope / largest, 1.0f, 255.0f));
            };
            image.At(x, y) = 0xFF000080u | channel(slopes[i]) << 16 | channel(slopes[i + 1]) << 8;
        }
    }
    return image;
}

bool WritePackage(const tools::PackageWriter& pack, const std::filesystem::path& target) {
    if (!pack.WriteFile(target.string())) {
        std::fprintf(stderr, "WaterMedia: cannot write %s\n", target.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path media = std::filesystem::path(argv[1]) / "media";

    tools::PackageWriter fog("fog");
    // Both layers are built once and shared by all frames; only the phase changes. Their differing
    // cell counts and seeds keep the two line patterns from coinciding.
    const CausticLayer coarse(5, 901);
    const CausticLayer fine(9, 1703);
    bool added = true;
    for (int frame = 0; frame < kCausticsFrames; ++frame) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "Waterfog%02d.tga", frame);
        // Once an add fails, the && skips the costly rendering of the remaining frames.
        added = added && fog.Add(name, tools::WriteTga(CausticsFrame(coarse, fine, frame), 32));
    }

    tools::PackageWriter water("WaterSurface");
    added = added && water.Add("WaterSurface.tga", tools::WriteTga(SurfaceTexture(), 32)) &&
            water.Add("WaterDudv.tga", tools::WriteTga(DudvTexture(), 32));
    // Tested before either package is written, so a failed add leaves both files on disk as they
    // were.
    if (!added) {
        std::fprintf(stderr, "WaterMedia: cannot add the textures\n");
        return 1;
    }
    return WritePackage(fog, media / "fog.rsp") && WritePackage(water, media / "WaterSurface.rsp")
               ? 0
               : 1;
}
