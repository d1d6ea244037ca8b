// Region files ("Layout.rgn"): the region data after its size; a region that was read and
// saved reads again as the same rectangles.

#include "fuzz/FuzzTarget.h"
#include "platform/files/Files.h"
#include "services/imaging/SkinRegion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PackBlockPtr block = fuzz::CopyToBlock(data, size);
    SkinRegion region;
    if (!region.Load(nullptr, 1, block.get()) || region.Get() == nullptr) {
        return 0;
    }
    const platform::Rect bounds = region.Get()->Bounds();
    region.Get()->Contains(bounds.left, bounds.top);
    const std::string path = platform::files::ToWindowsPath(fuzz::ScratchFolder() + "/Again.rgn");
    fuzz::Require(region.Save(path.c_str()), "a region saves");
    SkinRegion again;
    fuzz::Require(again.Load(path.c_str(), 2) && again.Get() != nullptr, "a saved region reads");
    fuzz::Require(again.Get()->Rects() == region.Get()->Rects(),
                  "a saved region reads as the same rectangles");
    return 0;
}
