// DIB and skin images: BMP and TGA files and packed DIBs taken as images, then drawn whole, in
// part, stretched and frame by frame into a memory surface.

#include "fuzz/FuzzTarget.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/Dc.h"
#include "services/imaging/DibImage.h"
#include "services/imaging/SkinImage.h"

namespace {

void DrawAll(const DibImage& image, platform::Dc& dc) {
    if (image.IsEmpty()) {
        return;
    }
    image.Draw(dc, -3, 2);
    image.DrawPart(dc, 1, 1, 2, 1, 5, 4);
    const platform::Rect stretched{0, 0, 23, 17};
    StretchDib(dc, stretched, image.Dib(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PackBlockPtr block = fuzz::CopyToBlock(data, size);
    platform::MemorySurface surface(40, 30);
    platform::Dc dc(&surface);

    DibImage image;
    image.LoadBmp(nullptr, 1, block.get());
    DrawAll(image, dc);
    image.LoadTga(nullptr, 1, block.get());
    DrawAll(image, dc);
    image.Attach(PackedDib(data, data + size));
    DrawAll(image, dc);

    for (const char* name : {"Fuzz.tga", "Fuzz.bmp"}) {
        SkinImage skin;
        if (skin.Load(3, name, 1, block.get())) {
            skin.DrawFrame(dc, 2, 2, 1);
            skin.DrawStretched(dc, 0, 0, 37, 29, 2);
            skin.DrawStretched(dc, 5, 5, 6, 6, 0);
        }
    }
    return 0;
}
