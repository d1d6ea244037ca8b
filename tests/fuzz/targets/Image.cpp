// Image files (BMP, TGA, DDS) decoded by content: the header alone and the whole file agree.

#include "fuzz/FuzzTarget.h"
#include "platform/xfile/ImageFile.h"

namespace xf = platform::xfile;

// Reads the header and decodes the whole file separately from the same bytes, then compares the
// two results. The comparison runs only after a successful decode, so a file whose header reads
// but whose pixels fail is still accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xf::ImageInfo info;
    const platform::HResult header = xf::ReadImageInfo(data, size, &info);
    xf::Image image;
    const platform::HResult decoded = xf::DecodeImage(data, size, &image);
    if (platform::Failed(decoded)) {
        fuzz::Require(image.levels.empty(), "a refused file leaves no pixels");
        return 0;
    }
    fuzz::Require(!platform::Failed(header), "a file that decodes has a header that reads");
    fuzz::Require(info.width == image.info.width && info.height == image.info.height &&
                      info.format == image.info.format && info.mipLevels == image.info.mipLevels,
                  "the header and the decoded file agree");
    // The emptiness test comes first, so level 0 is not touched in an empty list.
    fuzz::Require(!image.levels.empty() && image.levels[0].width == info.width &&
                      image.levels[0].height == info.height,
                  "level 0 has the file's size");
    return 0;
}
