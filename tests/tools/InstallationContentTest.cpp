// The generated installation holds what the screensaver application reads at start-up: the help
// overlay in "System.rsp" and the sand and rock choices of the seabed.
#include "app/SceneFileList.h"
#include "platform/files/Files.h"
#include "platform/xfile/ImageFile.h"
#include "services/storage/PackBlock.h"
#include "services/storage/PathBuffer.h"
#include "services/storage/ResourcePack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The result ends in a backslash so that callers can append a name directly. With the variable
// unset it is empty, which leaves those names relative.
std::string ProgramFolder() {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    return folder != nullptr ? platform::files::ToWindowsPath(folder) + "\\" : std::string();
}

// Failures are recorded here and an image is still returned, so a caller that indexes its levels
// must first check that there are some.
platform::xfile::Image DecodeEntry(const std::string& package, const std::string& entry) {
    platform::xfile::Image image;
    ResourcePack pack;
    if (!pack.Open(package.c_str())) {
        ADD_FAILURE() << "cannot open " << package;
        return image;
    }
    const PackBlock* block = pack.ReadEntry(entry.c_str());
    if (block == nullptr) {
        ADD_FAILURE() << package << " has no entry " << entry;
        return image;
    }
    // A negative result from DecodeImage means failure; zero and above count as success.
    EXPECT_GE(platform::xfile::DecodeImage(block->data, block->size, &image), 0) << entry;
    return image;
}

TEST(InstallationContentTest, HelpOverlayIsATranslucentPictureSmallerThanTheDefaultWindow) {
    const platform::xfile::Image image = DecodeEntry(ProgramFolder() + "System.rsp", "F1.tga");
    ASSERT_FALSE(image.levels.empty());
    EXPECT_LT(image.info.width, 640u);
    EXPECT_LT(image.info.height, 480u);
    EXPECT_EQ(image.pixelFormat, platform::gfx::FmtA8R8G8B8);
    // Opaque letters over a translucent background.
    const platform::xfile::ImageLevel& level = image.levels[0];
    int opaqueWhite = 0;
    int translucent = 0;
    // Pixels are four bytes with alpha last, as A8R8G8B8 lies in little-endian memory. Testing i +
    // 3 keeps the last read inside the buffer.
    for (size_t i = 0; i + 3 < level.bytes.size(); i += 4) {
        const uint8_t alpha = level.bytes[i + 3];
        if (alpha == 0xFF && level.bytes[i] == 0xFF && level.bytes[i + 1] == 0xFF) {
            ++opaqueWhite;
        } else if (alpha > 0 && alpha < 0xFF) {
            ++translucent;
        }
    }
    EXPECT_GT(opaqueWhite, 1000);
    // Bytes / 4 is the pixel count, and half of that is the threshold: a 100 x 100 picture has
    // 40000 bytes and needs more than 5000 translucent pixels.
    EXPECT_GT(translucent, static_cast<int>(level.bytes.size() / 4 / 2));
}

TEST(InstallationContentTest, EachSceneryFolderOffersAtLeastFourPackagesWithTheDefaultFirst) {
    for (const char* kind : {"Sand", "Rock"}) {
        const std::string folder = ProgramFolder() + "Scene\\" + kind + "\\";
        SceneFileList list;
        list.Refresh(folder.c_str());
        // Asserted, not expected, because the first node is dereferenced just below.
        ASSERT_GE(list.Count(), 4) << kind;
        PathBuffer first;
        first.Set(list.First()->Name());
        // The default must head the list; its name is compared without regard to case.
        EXPECT_STRCASEEQ(first.FileName(), kind[0] == 'S' ? "sand.rsp" : "rock.rsp");
        for (NamedNode* node = list.First(); node != nullptr; node = node->Next()) {
            const auto* entry = static_cast<FileEntry*>(node);
            ASSERT_NE(entry->preview, nullptr) << entry->Name();
            platform::xfile::Image preview;
            // Stops the test on a failed decode, so the size checks never read an unfilled
            // preview.
            ASSERT_GE(
                platform::xfile::DecodeImage(entry->preview->data, entry->preview->size, &preview),
                0);
            EXPECT_EQ(preview.info.width, 72u);
            EXPECT_EQ(preview.info.height, 72u);
            PathBuffer path;
            path.Set(entry->Name());
            const std::string stem = path.BaseName(false);
            // The texture is looked up under the package's own base name, so sand.rsp must contain
            // sand.dds. A package renamed without its entry fails here.
            const platform::xfile::Image texture = DecodeEntry(entry->Name(), stem + ".dds");
            EXPECT_GE(texture.info.width, 64u) << entry->Name();
            // More than one level means that smaller mip levels are stored beside the full-size
            // picture.
            EXPECT_GT(texture.levels.size(), 1u) << "mip levels of " << entry->Name();
        }
    }
}

} // namespace
