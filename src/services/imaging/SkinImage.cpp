/*
 * Draws one frame of an image whose equally high frames are stacked from top to bottom, at its own
 * size or stretched by repeating the middle. For 32-bit images the drawing methods fetch the
 * target area into the scratch bitmap section_, blend the frame into it by source alpha and copy
 * the result back. DrawFrame copies other depths without blending, and DrawStretched does not draw
 * them. Load must first succeed with a positive frame count, otherwise the frame height is 0 and
 * nothing is drawn.
 */
#include "services/imaging/SkinImage.h"

#include "platform/gdi/Blit.h"
#include "services/storage/PathBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The KindOfExtension result that sends Load to LoadTga; other results go to LoadBmp.
constexpr int kTgaKind = 9;

uint32_t LoadPixel(const uint8_t* row, int32_t x) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * static_cast<size_t>(x), sizeof(pixel));
    return pixel;
}

// The split of one side: edge pixels at each end, middle pixels of the repeated centre.
void Split(int32_t target, int32_t own, int32_t& edge, int32_t& middle) {
    if (target == own) {
        edge = own / 2;
        middle = 0;
        return;
    }
    // A side of 9 stretched to 20 gives edge = 4 and middle = 12; reduced to 6 it gives edge = 3
    // and middle = 0.
    edge = std::min(target / 2, own / 2);
    middle = std::max(target - 2 * edge, 0);
}

} // namespace

bool SkinImage::Load(int32_t frameCount, const char* path, int mode, const PackBlock* block) {
    frameCount_ = 0;
    const bool loaded = PathBuffer::KindOfExtension(path) == kTgaKind ? LoadTga(path, mode, block)
                                                                      : LoadBmp(path, mode, block);
    if (loaded) {
        frameCount_ = std::max(frameCount, 0);
    }
    return loaded;
}

// Rows left over by the division belong to no frame: 100 rows in 3 frames give 33 each, and row 99
// is unused.
int32_t SkinImage::GetFrameHeight() const {
    return frameCount_ > 0 ? height_ / frameCount_ : 0;
}

// With no frames the inner max keeps the upper bound at 0, since std::clamp must not get an upper
// bound below the lower one.
int32_t SkinImage::ClampFrame(int32_t frame) const {
    return std::clamp(frame, 0, std::max(frameCount_ - 1, 0));
}

const uint8_t* SkinImage::FrameRow(int32_t frame, int32_t row) const {
    return DibRowAddress(dib_, frame * GetFrameHeight() + row);
}

// The bitmap is kept between draws and remade when the size changes. It may still hold the last
// drawing, so callers fill it with GrabFromDc before blending. After a failed creation it is
// empty, which they test for.
MemoryBitmap& SkinImage::PrepareBitmap(int32_t width, int32_t height) {
    if (section_.Width() != width || section_.Height() != height) {
        section_.CreateDibSection(width, height, 32);
    }
    return section_;
}

void SkinImage::DrawFrame(platform::Dc& dc, int32_t x, int32_t y, int32_t frame) {
    const int32_t frameHeight = GetFrameHeight();
    if (IsEmpty() || frameHeight <= 0) {
        return;
    }
    frame = ClampFrame(frame);
    if (bits_ != 32) {
        const platform::Rect band{0, frame * frameHeight, width_, (frame + 1) * frameHeight};
        StretchDib(dc, platform::Rect{x, y, x + width_, y + frameHeight}, dib_, &band);
        return;
    }
    MemoryBitmap& section = PrepareBitmap(width_, frameHeight);
    if (section.IsEmpty() || !section.GrabFromDc(dc, x, y, platform::kSrcCopy)) {
        return;
    }
    BlendFrame(section.Surface().Pixels(), section.Width(), frame);
    section.BlitAll(dc, x, y, platform::kSrcCopy);
}

void SkinImage::DrawStretched(platform::Dc& dc, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, int32_t frame) {
    if (IsEmpty() || bits_ != 32 || GetFrameHeight() <= 0 || right <= left || bottom <= top) {
        return;
    }
    MemoryBitmap& section = PrepareBitmap(right - left, bottom - top);
    if (section.IsEmpty() || !section.GrabFromDc(dc, left, top, platform::kSrcCopy)) {
        return;
    }
    BlendStretched(section.Surface().Pixels(), section.Width(), section.Width(), section.Height(),
                   frame);
    section.BlitAll(dc, left, top, platform::kSrcCopy);
}

// stride counts pixels, not bytes, and area must hold GetFrameHeight() rows of it.
void SkinImage::BlendFrame(uint32_t* area, int32_t stride, int32_t frame) const {
    if (IsEmpty() || bits_ != 32 || GetFrameHeight() <= 0 || area == nullptr) {
        return;
    }
    frame = ClampFrame(frame);
    for (int32_t y = 0; y < GetFrameHeight(); ++y) {
        const uint8_t* source = FrameRow(frame, y);
        uint32_t* target = area + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width_; ++x) {
            target[x] = BlendColors(target[x], LoadPixel(source, x));
        }
    }
}

void SkinImage::BlendRow(uint32_t* target, const uint8_t* source, int32_t edge,
                         int32_t middle) const {
    // A source index past the row's end (an even width stretched) repeats its last pixel.
    const int32_t last = width_ - 1;
    int32_t x = 0;
    for (int32_t i = 0; i < edge; ++i, ++x) {
        target[x] = BlendColors(target[x], LoadPixel(source, std::min(i, last)));
    }
    int32_t next = edge;
    if (middle > 0) {
        const uint32_t centre = LoadPixel(source, std::min(next, last));
        for (int32_t i = 0; i < middle; ++i, ++x) {
            target[x] = BlendColors(target[x], centre);
        }
        // The centre column is used up, so the right edge starts after it. For a width of 9 drawn
        // at 20, targets 0-3 take columns 0-3, targets 4-15 column 4 and targets 16-19 columns
        // 5-8.
        ++next;
    }
    for (int32_t i = 0; i < edge; ++i, ++x) {
        target[x] = BlendColors(target[x], LoadPixel(source, std::min(next + i, last)));
    }
}

void SkinImage::BlendStretched(uint32_t* area, int32_t stride, int32_t width, int32_t height,
                               int32_t frame) const {
    const int32_t frameHeight = GetFrameHeight();
    if (IsEmpty() || bits_ != 32 || frameHeight <= 0 || area == nullptr || width <= 0 ||
        height <= 0) {
        return;
    }
    frame = ClampFrame(frame);
    int32_t edge = 0;
    int32_t middle = 0;
    Split(width, width_, edge, middle);
    int32_t edgeRows = 0;
    int32_t middleRows = 0;
    Split(height, frameHeight, edgeRows, middleRows);

    // Frame rows are taken from the bottom; sourceRow counts them.
    int32_t sourceRow = 0;
    for (int32_t produced = 0; produced < height; ++produced) {
        const int32_t y = height - 1 - produced;
        uint32_t* target = area + static_cast<size_t>(y) * stride;
        const bool inMiddle = produced >= edgeRows && produced < edgeRows + middleRows;
        // Rows are produced from the bottom up, so the row below, at target + stride, is already
        // finished and is copied with its background instead of being blended again. The first row
        // produced has none below it, hence the test for produced > 0.
        if (inMiddle && produced > 0) {
            std::memcpy(target, target + stride, sizeof(uint32_t) * static_cast<size_t>(width));
            continue;
        }
        // A middle band that starts at the first row has nothing to repeat: it repeats the
        // frame's bottom row.
        const int32_t row = frameHeight - 1 - std::min(sourceRow, frameHeight - 1);
        BlendRow(target, FrameRow(frame, row), edge, middle);
        // Copied rows take nothing new from the frame, so sourceRow stands still in the middle
        // band. With a frame height of 9 drawn at 20, produced rows 0-3 use frame rows 8-5, and
        // rows 4-15 repeat row 5.
        if (!inMiddle) {
            ++sourceRow;
        }
    }
}
