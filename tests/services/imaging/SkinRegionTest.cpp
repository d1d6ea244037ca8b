/*
 * Exercises SkinRegion from three sides: building runs of solid pixels from a 24-bit image, saving
 * and reloading them, and refusing damaged data. Small text pictures become images through
 * ImageOf, and Checkerboard uses it to get a predictable number of rectangles. The saved files are
 * read back as raw bytes, so the layout on disk is checked apart from Load. The same bytes are
 * then copied into a PackBlock, which lets the block path and the file path be compared with the
 * region that was built. The failure cases also pin down when an earlier region survives and when
 * it is dropped.
 */
#include "services/imaging/SkinRegion.h"

#include "platform/gdi/Dib.h"
#include "services/imaging/DibImage.h"
#include "services/storage/PackBlock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::Rect;

// Red and blue are both 0xFF, so the value reads the same in either byte order. ImageOf writes the
// matching bytes FF 00 FF for a '.' pixel.
constexpr uint32_t kKey = 0x00FF00FFu; // magenta COLORREF

// A 24-bit image of the given rows, '#' a solid pixel and '.' the key colour.
DibImage ImageOf(const std::vector<std::string>& rows) {
    // The width comes from the first row alone, so there must be at least one row and all rows
    // must be equally long. A longer one would write past its scan line.
    DibImage image;
    // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be used in
    // a function that returns an image.
    EXPECT_TRUE(
        image.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 24));
    for (size_t y = 0; y < rows.size(); ++y) {
        uint8_t* row = DibRowAddress(image.Dib(), static_cast<int32_t>(y));
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const bool key = rows[y][x] == '.';
            // DIB pixels are stored blue, green, red. The three solid bytes differ from each other
            // and from the key, so a solid pixel cannot match it.
            row[3 * x] = key ? 0xFF : 0x10;     // blue
            row[3 * x + 1] = key ? 0x00 : 0x20; // green
            row[3 * x + 2] = key ? 0xFF : 0x30; // red
        }
    }
    return image;
}

// A checkerboard of width x height with one solid pixel in every other place: one rectangle per
// solid pixel, none of which merge.
DibImage Checkerboard(int32_t width, int32_t height) {
    // With an even width or height exactly half the pixels are solid: 6 x 4 gives 12 rectangles
    // and 100 x 100 gives 5000. The pattern shifts by one in each row, so solid pixels never touch
    // along a side.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            row += ((x + y) % 2 == 0) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return ImageOf(rows);
}

// Binary mode keeps the bytes as they are on disk, which the size and offset checks depend on. A
// file that cannot be opened yields an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Right and bottom are exclusive: in the first row the pixels at x = 2 and 3 become {2, 0, 4, 1}
// and the one at x = 5 becomes {5, 0, 6, 1}. Rectangles come row by row from the top, left to
// right, and a row of key pixels adds none.
TEST(SkinRegionTest, BuildsRunsOfPixelsThatAreNotTheKey) {
    const DibImage image = ImageOf({
        "..##.#",
        "######",
        "......",
    });
    SkinRegion region;
    ASSERT_TRUE(region.BuildFromDib(image, kKey));
    EXPECT_EQ(region.Get()->Rects(), std::vector<Rect>({{2, 0, 4, 1}, {5, 0, 6, 1}, {0, 1, 6, 2}}));

    // An image made of key pixels alone counts as a failure, and a region that was never built
    // stays null.
    SkinRegion keyOnly;
    EXPECT_FALSE(keyOnly.BuildFromDib(ImageOf({"...", "..."}), kKey));
    EXPECT_EQ(keyOnly.Get(), nullptr);

    DibImage deep;
    ASSERT_TRUE(deep.Create(2, 2, 32));
    // A 32-bit image is refused before the old region is touched, so the one built above must
    // still be there.
    EXPECT_FALSE(region.BuildFromDib(deep, kKey));
    EXPECT_NE(region.Get(), nullptr);
}

// The file holds a 4-byte length, then a 32-byte header with 16 bytes per rectangle, then 36 zero
// bytes. For the small case the data takes 32 + 16 x 12 = 224 bytes, the file 264, and the length
// field says 260 because it does not count itself.
TEST(SkinRegionTest, RegionFileRoundTrips) {
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        size_t rects;
    };
    // The second holds 5000 rectangles: more than one batch of 4094.
    const Case cases[] = {{"small", 6, 4, 12}, {"batched", 100, 100, 5000}};
    for (const Case& c : cases) {
        SkinRegion region;
        ASSERT_TRUE(region.BuildFromDib(Checkerboard(c.width, c.height), kKey)) << c.name;
        ASSERT_EQ(region.Get()->Rects().size(), c.rects) << c.name;
        const std::string path = folder.Windows() + c.name + ".rgn";
        ASSERT_TRUE(region.Save(path.c_str())) << c.name;

        // Save takes the path in its Windows form, while the standard streams need the native form
        // of the same file.
        const std::string bytes = ReadFile(folder.Native(std::string(c.name) + ".rgn"));
        const size_t dataSize = 32 + 16 * c.rects;
        ASSERT_EQ(bytes.size(), dataSize + 40) << c.name;
        uint32_t n = 0;
        std::memcpy(&n, bytes.data(), 4);
        EXPECT_EQ(n, dataSize + 36) << c.name;
        EXPECT_EQ(bytes.substr(4 + dataSize), std::string(36, '\0')) << c.name;

        SkinRegion back;
        // The second argument goes with the source: 2 is passed with a path here, and 1 with a
        // null path and a memory block.
        ASSERT_TRUE(back.Load(path.c_str(), 2)) << c.name;
        EXPECT_EQ(*back.Get(), *region.Get()) << c.name;

        // The block is filled with the whole file, length field included, so both sources go
        // through the same layout.
        PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(bytes.size()));
        std::memcpy(block->data, bytes.data(), bytes.size());
        SkinRegion fromBlock;
        ASSERT_TRUE(fromBlock.Load(nullptr, 1, block.get())) << c.name;
        EXPECT_EQ(*fromBlock.Get(), *region.Get()) << c.name;
    }
}

// Damaged data makes Load return false and leaves the region null, even when one was built before.
// A file that cannot be opened is different: the old region is kept.
TEST(SkinRegionTest, BadRegionFilesFailCleanly) {
    SkinRegion source;
    ASSERT_TRUE(source.BuildFromDib(Checkerboard(4, 2), kKey));
    testing_support::TempFolder folder;
    ASSERT_TRUE(source.Save((folder.Windows() + "good.rgn").c_str()));
    const std::string good = ReadFile(folder.Native("good.rgn"));

    // Overwrites four bytes in a fresh copy of the good file, so each case has a single defect.
    // The data starts at offset 4, which puts the header size at 4, the type at 4 + 4 and the
    // rectangle count at 4 + 8.
    auto with = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The good file has 4 rectangles: 96 bytes of data and 136 in all. Cutting 50 bytes removes
    // the 36 zeros and 14 bytes of the last rectangle. The huge count would overflow a 32-bit
    // product with 16, so the check of count against size has to hold for that too.
    const Case cases[] = {
        {"empty", ""},
        {"size cut", good.substr(0, 3)},
        {"size beyond the file", with(0, 0x7FFFFFF0u)},
        {"size below a header", with(0, 8)},
        {"data cut", good.substr(0, good.size() - 50)},
        {"count beyond the bytes", with(4 + 8, 1000)},
        {"huge count", with(4 + 8, 0xFFFFFFFFu)},
        {"wrong type", with(4 + 4, 7)},
        {"wrong header size", with(4, 28)},
    };
    for (const Case& c : cases) {
        PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(c.bytes.size()));
        std::memcpy(block->data, c.bytes.data(), c.bytes.size());
        SkinRegion region;
        // Gives Load something to drop; without it the null check below would pass on a region
        // that had never been set.
        ASSERT_TRUE(region.BuildFromDib(Checkerboard(2, 2), kKey));
        EXPECT_FALSE(region.Load(nullptr, 1, block.get())) << c.name;
        EXPECT_EQ(region.Get(), nullptr) << c.name;
    }

    // A file that does not open keeps the old region.
    SkinRegion kept;
    ASSERT_TRUE(kept.BuildFromDib(Checkerboard(2, 2), kKey));
    EXPECT_FALSE(kept.Load((folder.Windows() + "missing.rgn").c_str(), 2));
    EXPECT_NE(kept.Get(), nullptr);
    // Saving an empty region must fail without leaving a file behind.
    EXPECT_FALSE(SkinRegion().Save((folder.Windows() + "none.rgn").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("none.rgn")));
}

} // namespace
