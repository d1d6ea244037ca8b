/*
 * Keeps a 32-bit pixel surface selected into a DC of its own, so that blits can read and write it.
 * The methods that make a new bitmap go through Adopt, which releases the old one, creates the
 * surface and selects it. Adopt thereby also drops the transparent colour and the auxiliary
 * bitmaps, so these must be set after the bitmap is made. Blit chooses its way of copying by them.
 */
#include "services/imaging/MemoryBitmap.h"

#include "platform/gdi/Blit.h"
#include "platform/gdi/Dib.h"
#include "services/imaging/DibImage.h"

#include <algorithm>
#include <cstring>

MemoryBitmap::~MemoryBitmap() {
    Release();
}

// The size is recorded only once the surface exists, so a refused size leaves an empty 0 x 0
// bitmap.
bool MemoryBitmap::Adopt(int32_t width, int32_t height) {
    Release();
    if (!surface_.Create(width, height)) {
        return false;
    }
    dc_.SelectSurface(&surface_);
    width_ = width;
    height_ = height;
    bits_ = 32;
    return true;
}

bool MemoryBitmap::CreateCompatible(int32_t width, int32_t height) {
    return Adopt(width, height);
}

bool MemoryBitmap::CreateFromBits(int32_t width, int32_t height, int32_t planes, int32_t bits,
                                  const void* data) {
    // Adopt comes last, so a wrong layout allocates nothing; Release is then needed to drop the
    // old bitmap. data must not point into this bitmap's own pixels, because Adopt gives them up
    // before the loop reads data.
    if (data == nullptr || planes != 1 || (bits != 24 && bits != 32) || !Adopt(width, height)) {
        Release();
        return false;
    }
    const uint32_t rowSize =
        platform::DibRowSize(static_cast<uint32_t>(bits), static_cast<uint32_t>(width));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bytes + static_cast<size_t>(rowSize) * y;
        uint32_t* out = surface_.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 32) {
                std::memcpy(&out[x], row + 4 * x, 4);
            } else {
                // Bytes 0x10, 0x20, 0x30 become 0x00302010: the first byte lowest, the top byte 0.
                out[x] = static_cast<uint32_t>(row[3 * x]) | (row[3 * x + 1] << 8) |
                         (static_cast<uint32_t>(row[3 * x + 2]) << 16);
            }
        }
    }
    return true;
}

uint32_t* MemoryBitmap::CreateDibSection(int32_t width, int32_t height, int32_t bits) {
    if (bits != 32 || !Adopt(width, height)) {
        Release();
        return nullptr;
    }
    // The surface still owns the pixels, so the pointer is stale after the next Release or
    // creation.
    return surface_.Pixels();
}

bool MemoryBitmap::CreateFromDib(const DibImage& image, int32_t firstRow, int32_t rowCount) {
    const platform::DibView view(image.Dib().data(), image.Dib().size());
    if (!view.IsValid()) {
        Release();
        return false;
    }
    // With 10 rows, firstRow 8 and rowCount 5 leave 2 rows, so count is 2; firstRow 12 becomes 9
    // and count is 1.
    const int32_t first = std::clamp(firstRow, 0, view.Height() - 1);
    const int32_t left = view.Height() - first;
    const int32_t count = rowCount <= 0 ? left : std::min(rowCount, left);
    if (!Adopt(view.Width(), count)) {
        return false;
    }
    return platform::DrawDibRect(dc_, surface_.Bounds(), view,
                                 platform::Rect{0, first, view.Width(), first + count});
}

bool MemoryBitmap::CopyFromDc(const platform::Dc* source, int32_t width, int32_t height, int32_t x,
                              int32_t y, uint32_t op) {
    // source must not be this bitmap's own DC: Adopt replaces the surface in it before BitBlt
    // reads.
    if (source == nullptr || source->Surface() == nullptr || !Adopt(width, height)) {
        Release();
        return false;
    }
    return platform::BitBlt(dc_, 0, 0, width, height, source, x, y, op);
}

bool MemoryBitmap::CopyFrom(const MemoryBitmap& other, int32_t width, int32_t height, int32_t x,
                            int32_t y, uint32_t op) {
    if (width <= 0 || height <= 0) {
        width = other.width_;
        height = other.height_;
    }
    return CopyFromDc(&other.dc_, width, height, x, y, op);
}

bool MemoryBitmap::GrabFromDc(const platform::Dc& source, int32_t x, int32_t y, uint32_t op) {
    if (surface_.IsEmpty()) {
        return false;
    }
    return platform::BitBlt(dc_, 0, 0, width_, height_, &source, x, y, op);
}

bool MemoryBitmap::CopyToDib(DibImage& image, bool topDown) const {
    return platform::CopySurfaceToDib(surface_, image.Dib().data(), image.Dib().size(), topDown);
}

std::unique_ptr<DibImage> MemoryBitmap::ToDibImage(int32_t bits) const {
    auto image = std::make_unique<DibImage>();
    // A request for 8 bits gives 24. An empty bitmap gives null, because Create refuses a side of
    // 0.
    if (!image->Create(width_, height_, std::max(bits, 24))) {
        return nullptr;
    }
    return image;
}

bool MemoryBitmap::Blit(platform::Dc& target, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t sourceX, int32_t sourceY, uint32_t op) const {
    if (surface_.IsEmpty()) {
        return false;
    }
    if (transparent_ == kNoTransparency) {
        return platform::BitBlt(target, x, y, width, height, &dc_, sourceX, sourceY, op);
    }
    if (mask_ && colorPart_) {
        platform::Dc maskDc(mask_.get());
        platform::Dc colorDc(colorPart_.get());
        // The AND must come first: it keeps the target where the mask is white and blackens it
        // where the mask is black, and the OR then adds the colour there. In the reverse order the
        // mask would wipe the colour out.
        return platform::BitBlt(target, x, y, width, height, &maskDc, sourceX, sourceY,
                                platform::kSrcAnd) &&
               platform::BitBlt(target, x, y, width, height, &colorDc, sourceX, sourceY,
                                platform::kSrcPaint);
    }
    return platform::TransparentBlit(target, x, y, width, height, dc_, sourceX, sourceY,
                                     transparent_);
}

void MemoryBitmap::SetAuxiliary(std::unique_ptr<platform::MemorySurface> mask,
                                std::unique_ptr<platform::MemorySurface> color) {
    mask_ = std::move(mask);
    colorPart_ = std::move(color);
}

void MemoryBitmap::Release() {
    mask_.reset();
    colorPart_.reset();
    // The DC lets go of the surface before the surface is released, so it does not keep pointing
    // at freed pixels.
    dc_.SelectSurface(nullptr);
    surface_.Release();
    width_ = 0;
    height_ = 0;
    bits_ = 0;
    transparent_ = kNoTransparency;
}
