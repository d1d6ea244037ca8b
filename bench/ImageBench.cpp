// Decoding and converting images of the sizes the installation uses (512 x 512 skins and
// scene textures).

#include "lib/ImageWriter.h"
#include "platform/xfile/ImageFile.h"
#include "platform/xfile/PixelLoad.h"

#include <benchmark/benchmark.h>

namespace {

namespace xf = platform::xfile;

// The benchmarks share one synthetic opaque picture, made before the timing loop so that its cost
// stays out of the results. Red follows x, green y and blue x ^ y, each cut to eight bits: the
// pixel at (300, 5) gets red 44, green 5 and blue 41.
tools::ArgbImage Gradient(uint32_t side) {
    tools::ArgbImage image(side, side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            image.At(x, y) =
                0xFF000000u | ((x & 0xFFu) << 16) | ((y & 0xFFu) << 8) | ((x ^ y) & 0xFFu);
        }
    }
    return image;
}

void DecodeTga(benchmark::State& state) {
    const std::vector<uint8_t> bytes = tools::WriteTga(Gradient(512), 32, true);
    for (auto _ : state) {
        // A new image for each pass, so its construction and destruction are timed with the
        // decode.
        xf::Image image;
        benchmark::DoNotOptimize(xf::DecodeImage(bytes.data(), bytes.size(), &image));
    }
}
BENCHMARK(DecodeTga);

void BoxHalf(benchmark::State& state) {
    const tools::ArgbImage source = Gradient(512);
    std::vector<uint32_t> dest(256 * 256);
    for (auto _ : state) {
        // The pitches are in bytes at four per pixel, 256 * 4 = 1024 and 512 * 4 = 2048, and must
        // change with the widths.
        xf::LoadPixels(
            {platform::gfx::FmtA8R8G8B8, 256, 256, 1024, reinterpret_cast<uint8_t*>(dest.data())},
            nullptr,
            {platform::gfx::FmtA8R8G8B8, 512, 512, 2048,
             reinterpret_cast<const uint8_t*>(source.pixels.data())},
            nullptr, xf::kFilterBox, 0);
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BoxHalf);

void EncodeDxt5(benchmark::State& state) {
    const tools::ArgbImage source = Gradient(512);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tools::WriteDds(source, tools::DdsFormat::kDxt5, true));
    }
}
BENCHMARK(EncodeDxt5);

} // namespace

BENCHMARK_MAIN();
