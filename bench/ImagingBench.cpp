// The 2D imaging work of the settings window: building and reading the window shape of a
// 600 x 280 skin, blending stretched skin frames and halftone scaling.

#include "lib/ImageWriter.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/Region.h"
#include "services/imaging/DibImage.h"
#include "services/imaging/SkinImage.h"
#include "services/imaging/SkinRegion.h"
#include "services/storage/PackBlock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times four steps on inputs prepared before each loop. The drawn skin feeds both region
// benchmarks: one scans its pixels for the key colour, the other loads a region that was built
// from the same skin and serialised beforehand. The blend and the scaling use plain surfaces of
// their own, sharing only the window size.
constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 280;
constexpr uint32_t kKey = 0x00FF00FFu;

// A skin of rounded outline with a few cut-out windows in it, key colour outside.
DibImage Skin() {
    DibImage image;
    image.Create(kWidth, kHeight, 24);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = DibRowAddress(image.Dib(), y);
        for (int32_t x = 0; x < kWidth; ++x) {
            // Distance into the 40-pixel border, 0 between the borders: x = 0 and x = 599 both
            // give 40, x = 39 and x = 560 both give 1. Only in a corner are dx and dy both
            // non-zero, so only there can the sum pass 40 * 40 = 1600.
            const int32_t dx = x < 40 ? 40 - x : x >= kWidth - 40 ? x - (kWidth - 41) : 0;
            const int32_t dy = y < 40 ? 40 - y : y >= kHeight - 40 ? y - (kHeight - 41) : 0;
            // Holes are 50 x 40 cells, every third one each way: columns start at x = 50, 200, 350
            // and 500, rows at y = 40 and 160.
            const bool hole = (x / 50) % 3 == 1 && (y / 40) % 3 == 1;
            const bool key = dx * dx + dy * dy > 1600 || hole;
            // Body pixels keep this byte at 0x40, so whatever x and y give the other two, none can
            // match the key.
            row[3 * x] = key ? 0xFF : 0x40;
            row[3 * x + 1] = key ? 0x00 : static_cast<uint8_t>(x);
            row[3 * x + 2] = key ? 0xFF : static_cast<uint8_t>(y);
        }
    }
    return image;
}

void BuildSkinRegion(benchmark::State& state) {
    const DibImage image = Skin();
    for (auto _ : state) {
        SkinRegion region;
        benchmark::DoNotOptimize(region.BuildFromDib(image, kKey));
    }
}
BENCHMARK(BuildSkinRegion);

void LoadRegionFile(benchmark::State& state) {
    SkinRegion built;
    built.BuildFromDib(Skin(), kKey);
    std::vector<uint8_t> data = built.Get()->GetRegionData();
    // The block starts with a four-byte length that counts the region data and the spare bytes,
    // hence the allocation of 4 + n.
    const uint32_t n = static_cast<uint32_t>(data.size()) + SkinRegion::kSpareBytes;
    PackBlockPtr block = PackBlock::Allocate(4 + n);
    std::memcpy(block->data, &n, 4);
    std::memcpy(block->data + 4, data.data(), data.size());
    for (auto _ : state) {
        SkinRegion region;
        benchmark::DoNotOptimize(region.Load(nullptr, 1, block.get()));
    }
}
BENCHMARK(LoadRegionFile);

void BlendStretchedFrame(benchmark::State& state) {
    const std::vector<uint8_t> tga = tools::WriteTga(tools::ArgbImage(41, 40, 0x80FFFFFFu), 32);
    PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(tga.size()));
    std::memcpy(block->data, tga.data(), tga.size());
    SkinImage skin;
    skin.Load(1, "Button.tga", 1, block.get());
    // Not refilled between passes, so each blend goes over the result of the one before.
    std::vector<uint32_t> area(kWidth * 40, 0xFF102030u);
    for (auto _ : state) {
        skin.BlendStretched(area.data(), kWidth, kWidth, 40, 0);
        benchmark::DoNotOptimize(area.data());
    }
}
BENCHMARK(BlendStretchedFrame);

void HalftoneHalfSize(benchmark::State& state) {
    platform::MemorySurface source(kWidth, kHeight);
    platform::MemorySurface target(kWidth / 2, kHeight / 2);
    platform::Dc sourceDc(&source);
    platform::Dc targetDc(&target);
    // Set on the target because GDI's StretchBlt takes its mode from the destination context.
    targetDc.SetStretchBltMode(platform::kHalftone);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            platform::StretchBlt(targetDc, target.Bounds(), sourceDc, source.Bounds()));
    }
}
BENCHMARK(HalftoneHalfSize);

} // namespace

BENCHMARK_MAIN();
