/*
 * Turns the pixels of an image that differ from a key colour into a region of one-row rectangles,
 * and moves such a region to and from a file. The shape lives in region_, which BuildFromDib and
 * Load replace and Save just reads. Both replacing methods drop the old region partway through, so
 * a failure after that point leaves none. Save and Load share one layout: a little-endian length,
 * the region data, then zero padding that the length counts too.
 */
#include "services/imaging/SkinRegion.h"

#include "platform/gdi/Dib.h"
#include "platform/base/LittleEndian.h"
#include "services/imaging/DibImage.h"
#include "services/storage/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool SkinRegion::BuildFromDib(const DibImage& image, uint32_t key) {
    if (image.IsEmpty() || image.Bits() != 24) {
        return false;
    }
    const platform::DibView view(image.Dib().data(), image.Dib().size());
    if (!view.IsValid()) {
        return false;
    }
    // DIB pixels are 0x00RRGGBB; the key is a COLORREF.
    const uint32_t keyPixel = ((key & 0xFFu) << 16) | (key & 0xFF00u) | ((key >> 16) & 0xFFu);
    std::vector<platform::Rect> rects;
    for (int32_t y = 0; y < view.Height(); ++y) {
        int32_t run = 0;
        // x runs one step past the last column so that a run touching the right edge is closed as
        // well; the width test comes first to keep Pixel inside the row. In a row 4 wide with the
        // key at x = 1, the runs close at x = 1 and x = 4 and give the spans 0..1 and 2..4.
        for (int32_t x = 0; x <= view.Width(); ++x) {
            if (x < view.Width() && view.Pixel(x, y) != keyPixel) {
                ++run;
                continue;
            }
            if (run > 0) {
                rects.push_back(platform::Rect{x - run, y, x, y + 1});
            }
            run = 0;
        }
    }
    region_.reset();
    if (rects.empty()) {
        return false;
    }
    region_ = std::make_unique<platform::Region>(platform::Region::FromRects(rects));
    return true;
}

bool SkinRegion::Save(const char* path) const {
    if (path == nullptr || path[0] == '\0' || !region_) {
        return false;
    }
    std::vector<uint8_t> bytes = region_->GetRegionData();
    // n is taken before the prefix goes in, so it leaves out its own four bytes: 48 bytes of
    // region data give n = 84 and a file of 88 bytes.
    const uint32_t n = static_cast<uint32_t>(bytes.size()) + kSpareBytes;
    bytes.insert(bytes.begin(), 4, 0);
    platform::StoreLe32(bytes.data(), n);
    bytes.resize(bytes.size() + kSpareBytes, 0);
    ByteStream stream;
    if (!stream.CreateFile(path)) {
        return false;
    }
    return stream.Write(bytes.data(), static_cast<int>(bytes.size())) ==
           static_cast<int>(bytes.size());
}

bool SkinRegion::Load(const char* path, int mode, const PackBlock* block) {
    ByteStream stream;
    if (!stream.Open(path, mode, block)) {
        return false;
    }
    region_.reset();
    uint8_t sizeBytes[4] = {};
    if (stream.Read(sizeBytes, 4) != 4) {
        return false;
    }
    const uint32_t n = platform::ByteReader(sizeBytes, 4).U32();
    const int64_t available = stream.Size() - stream.Tell();
    // Checked before the buffer is allocated, so a bad length cannot ask for more than the stream
    // holds, and the subtraction of the header size below cannot wrap.
    if (n < platform::kRegionHeaderSize || static_cast<int64_t>(n) > available) {
        return false;
    }
    std::vector<uint8_t> data(n);
    if (stream.Read(data.data(), static_cast<int>(n)) != static_cast<int>(n)) {
        return false;
    }
    const platform::RegionDataHeader header = platform::LoadRegionHeader(data.data());
    const size_t rectBytes = n - platform::kRegionHeaderSize;
    // An upper limit rather than an equality, because the padding is part of n. Dividing avoids
    // the overflow that multiplying a huge count could cause.
    if (header.size != platform::kRegionHeaderSize || header.type != platform::kRegionRectangles ||
        header.count > rectBytes / platform::kRegionRectSize) {
        return false;
    }
    platform::Region region;
    if (header.count <= kBatchRects) {
        if (!region.SetRegionData(data.data(), data.size())) {
            return false;
        }
    } else {
        // Each batch gets a header of its own just before its first rectangle; the bytes it
        // covers belong to the batch before, which is already made.
        for (uint32_t first = 0; first < header.count; first += kBatchRects) {
            // 5000 rectangles make a batch of 4094 and one of 906.
            const uint32_t count = std::min(kBatchRects, header.count - first);
            uint8_t* start = data.data() + platform::kRegionHeaderSize +
                             platform::kRegionRectSize * first - platform::kRegionHeaderSize;
            platform::RegionDataHeader batch = header;
            batch.count = count;
            batch.rgnSize = count * static_cast<uint32_t>(platform::kRegionRectSize);
            platform::StoreRegionHeader(batch, start);
            platform::Region part;
            if (!part.SetRegionData(start, platform::kRegionHeaderSize + batch.rgnSize)) {
                return false;
            }
            region.Combine(region, part, platform::kRgnOr);
        }
    }
    // A file with a valid header but no area counts as a failure.
    if (region.IsEmpty()) {
        return false;
    }
    region_ = std::make_unique<platform::Region>(std::move(region));
    return true;
}
