#pragma once

#include "services/imaging/DibImage.h"
#include "services/imaging/MemoryBitmap.h"

// A skin image: a vertical strip of equal state frames, frame 0 at the top, drawn alpha-blended
// over what is already on the target when it has 32 bits.
class SkinImage : public DibImage {
public:
    // Loads a TGA when the path's extension is "tga", else a BMP; on success keeps the frame
    // count. False (image empty) when the file does not load.
    bool Load(int32_t frameCount, const char* path, int mode, const PackBlock* block = nullptr);

    int32_t FrameCount() const { return frameCount_; }
    // Height / frame count; 0 without frames.
    int32_t GetFrameHeight() const;
    // The frame clamped to 0 .. frame count - 1.
    int32_t ClampFrame(int32_t frame) const;

    // Draws a frame at (x, y): 32-bit images blended over what the DC shows, others copied.
    // Nothing without an image or frames.
    void DrawFrame(platform::Dc& dc, int32_t x, int32_t y, int32_t frame);
    // A 32-bit frame stretched into the rectangle, blended over what the DC shows (see
    // BlendStretched); nothing for other images.
    void DrawStretched(platform::Dc& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t frame);

    // The blending behind the draw calls, on a top-down 32-bit area (stride in pixels) that holds
    // what is under the target. Nothing unless the image has 32 bits and frames.
    //
    // BlendFrame: the area is width x frame height; every pixel becomes BlendColors (area
    // pixel, frame pixel).
    void BlendFrame(uint32_t* area, int32_t stride, int32_t frame) const;
    // BlendStretched: the area is width x height. Corners keep their size, one centre column
    // and one centre row are repeated: horizontally edge = min (width / 2, image width / 2) and
    // middle = width - 2 x edge (edge = image width / 2 and middle 0 at the image's own width);
    // vertically the same from the frame height. Rows are produced from the bottom; a row in the
    // middle band repeats the row produced below it; every other row blends the next frame row
    // from the bottom: edge pixels, the next pixel repeated middle times (when middle > 0), edge
    // more pixels. Each row starts again at the first pixel of its frame row.
    void BlendStretched(uint32_t* area, int32_t stride, int32_t width, int32_t height,
                        int32_t frame) const;

private:
    // Row r from the top of the frame, as 32-bit pixels.
    const uint8_t* FrameRow(int32_t frame, int32_t row) const;
    void BlendRow(uint32_t* target, const uint8_t* source, int32_t edge, int32_t middle) const;

    // The section that receives what is under the target, width x height.
    MemoryBitmap& PrepareBitmap(int32_t width, int32_t height);

    int32_t frameCount_ = 0;
    MemoryBitmap section_;
};
