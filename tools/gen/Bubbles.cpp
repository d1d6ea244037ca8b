// Writes "media\\bubble.rsp" into the program folder: "SB.dds", the bubble sprites, 64 pixels
// wide and four rows of 64 high. Each row holds one bubble seen at another moment of its wobble:
// a clear sphere with a bright rim, a highlight toward the upper left and a faint glint below,
// squashed a little differently in each row, so that stepping through the rows makes the bubble
// tremble. Alpha is the bubble's cover (transparent outside it), the colour a pale sea white.
// The rows run on into each other, so texture coordinates may wrap in v.
#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr uint32_t kSize = 64;
constexpr int kRows = 4;

uint32_t Pixel(float r, float g, float b, float a) {
    const auto byte = [](float v) {
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// One bubble in a kSize square, squashed by (sx, sy).
void DrawBubble(tools::ArgbImage& image, uint32_t top, float sx, float sy) {
    const float half = static_cast<float>(kSize) / 2.0f;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const float px = (static_cast<float>(x) + 0.5f - half) / (half * 0.9f * sx);
            const float py = (static_cast<float>(y) + 0.5f - half) / (half * 0.9f * sy);
            const float d = std::sqrt(px * px + py * py);
            float alpha = 0.0f;
            float light = 0.0f;
            if (d < 1.0f) {
                // A thin body, a bright rim toward the edge.
                const float rim = std::pow(d, 6.0f);
                alpha = 0.18f + 0.72f * rim;
                light = 0.7f + 0.3f * rim;
            }
            // Soft edge of one pixel.
            const float edge = std::clamp((1.0f - d) * half * 0.9f, 0.0f, 1.0f);
            alpha *= edge;
            // The highlight up left and the glint below right.
            const float hx = px + 0.38f;
            const float hy = py + 0.4f;
            const float highlight = std::exp(-(hx * hx + hy * hy) * 28.0f);
            const float gx = px - 0.35f;
            const float gy = py - 0.45f;
            const float glint = 0.5f * std::exp(-(gx * gx + gy * gy) * 60.0f);
            alpha = std::max(alpha, (highlight + glint) * edge);
            light = std::min(1.0f, light + highlight + glint);
            image.At(x, top + y) =
                Pixel(0.82f * light + 0.18f, 0.92f * light + 0.08f, light, alpha);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    tools::ArgbImage sprites(kSize, kSize * kRows, 0);
    const float squash[kRows][2] = {{1.0f, 1.0f}, {1.06f, 0.92f}, {0.97f, 1.04f}, {0.92f, 1.07f}};
    for (int row = 0; row < kRows; ++row) {
        DrawBubble(sprites, static_cast<uint32_t>(row) * kSize, squash[row][0], squash[row][1]);
    }
    tools::PackageWriter pack("bubble");
    if (!pack.Add("SB.dds", tools::WriteDds(sprites, tools::DdsFormat::kA8R8G8B8, true))) {
        std::fprintf(stderr, "Bubbles: cannot add SB.dds\n");
        return 1;
    }
    const std::filesystem::path media = std::filesystem::path(argv[1]) / "media";
    std::filesystem::create_directories(media);
    if (!pack.WriteFile((media / "bubble.rsp").string())) {
        std::fprintf(stderr, "Bubbles: cannot write %s\n", (media / "bubble.rsp").string().c_str());
        return 1;
    }
    return 0;
}
