#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// A picture to write: A8R8G8B8 pixels (alpha in the top byte), rows top-down.
struct ArgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    ArgbImage() = default;
    ArgbImage(uint32_t w, uint32_t h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t& At(uint32_t x, uint32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// TGA: true colour, 24 bits (alpha dropped) or 32 bits (8 alpha bits), stored bottom-up as
// most tools write it, plain or run-length packed (image types 2 and 10).
std::vector<uint8_t> WriteTga(const ArgbImage& image, int bits = 32, bool runLength = false);

// BMP: an info-header bitmap of 24 bits (alpha dropped) or 32 bits, stored bottom-up.
std::vector<uint8_t> WriteBmp(const ArgbImage& image, int bits = 24);

// DDS formats the writer produces.
enum class DdsFormat { kA8R8G8B8, kX8R8G8B8, kR5G6B5, kA4R4G4B4, kDxt1, kDxt3, kDxt5 };

// DDS: one 2D texture in the format, with its full mip chain (each level box-filtered from the
// one above) when mips is set.
std::vector<uint8_t> WriteDds(const ArgbImage& image, DdsFormat format, bool mips = false);

} // namespace tools
