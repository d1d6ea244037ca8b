#pragma once

#include "platform/gdi/Region.h"

#include <cstdint>
#include <memory>

class DibImage;
struct PackBlock;

// A window shape: one region, or none.
class SkinRegion {
public:
    // Rectangles per region made at once when a region file is read.
    static constexpr uint32_t kBatchRects = 4094;
    // Zero bytes written after the region data in a region file.
    static constexpr uint32_t kSpareBytes = 36;

    // The pixels of a 24-bit image whose colour differs from key (a COLORREF, 0x00BBGGRR), as
    // one-row rectangles of the runs between key pixels. False (region unchanged) for an image
    // of another bit count; false (no region) when every pixel is the key.
    bool BuildFromDib(const DibImage& image, uint32_t key);
    // Writes the region file: 4-byte size n, then the region data and 36 zero bytes (n = data
    // size + 36), as a new file. False without a path or a region, or when writing fails.
    bool Save(const char* path) const;
    // Reads a region file (mode 2 a disk file, mode 1 the block). False with the old region kept
    // when the stream does not open; otherwise the old region goes, and false (no region) when
    // the size, header or rectangle count does not fit the bytes that are there. Files of 4095
    // rectangles or more are read in batches of 4094.
    bool Load(const char* path, int mode, const PackBlock* block = nullptr);

    const platform::Region* Get() const { return region_.get(); }
    // Hands the region to the caller (none is left).
    std::unique_ptr<platform::Region> Take() { return std::move(region_); }
    void Reset() { region_.reset(); }

private:
    std::unique_ptr<platform::Region> region_;
};
