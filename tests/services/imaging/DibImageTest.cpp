/*
 * Checks that packed DIBs are built, loaded from BMP and TGA data and attached with the right
 * layout, and that bad input leaves the image empty. Inputs are made from one small sample
 * picture, copied into a block and then cut or patched. Pixels are read back through the
 * platform's own DIB view, so the class under test does not vouch for itself. With the address
 * sanitizer, allocation hooks also show that a large header in a short file does not cause a large
 * allocation.
 */
#include "services/imaging/DibImage.h"

#include "lib/ImageWriter.h"
#include "platform/gdi/Dib.h"
#include "services/storage/PackBlock.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime: hooks called on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

// Copies the bytes into a block the caller owns. The loaders receive only a raw pointer, so the
// block has to live until the load is done.
PackBlockPtr BlockOf(const std::vector<uint8_t>& bytes) {
    PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(bytes.size()));
    std::memcpy(block->data, bytes.data(), bytes.size());
    return block;
}

// 3x2, odd width so 24-bit rows are padded.
tools::ArgbImage Sample() {
    // At 24 bits a row takes 9 bytes and is padded to 12, so a loader that forgets the padding
    // misreads the second row. The alpha values differ so that lost or mixed-up alpha shows.
    tools::ArgbImage picture(3, 2);
    const uint32_t pixels[] = {0x80112233u, 0xFF445566u, 0x00778899u,
                               0x40AABBCCu, 0xC0DDEEFFu, 0xFF010203u};
    std::memcpy(picture.pixels.data(), pixels, sizeof(pixels));
    return picture;
}

// Counts y from the top, whatever order the rows are stored in. Pixels of 24 bits come back with a
// zero top byte.
uint32_t PixelAt(const DibImage& image, int32_t x, int32_t y) {
    return platform::DibView(image.Dib().data(), image.Dib().size()).Pixel(x, y);
}

TEST(DibImageTest, CreateWritesThePackedHeader) {
    DibImage image;
    // Five 8-bit pixels are padded to a row of 8 bytes, so three rows take 24. The palette has 256
    // entries of 4 bytes, 1024 in all.
    ASSERT_TRUE(image.Create(5, 3, 8));
    const platform::BitmapInfoHeader header = platform::LoadBitmapInfoHeader(image.Dib().data());
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.sizeImage, 8u * 3u);
    EXPECT_EQ(header.xPelsPerMeter, 2835);
    EXPECT_EQ(header.clrUsed, 256u);
    EXPECT_EQ(DibPaletteSize(image.Dib()), 1024u);
    EXPECT_EQ(DibImageSize(image.Dib()), 24u);
    EXPECT_EQ(image.Dib().size(), 40u + 1024u + 24u);
    // Row 0 from the top is the last one stored.
    EXPECT_EQ(DibRowAddress(image.Dib(), 0), DibBits(image.Dib()) + 16);
    EXPECT_EQ(DibRowAddress(image.Dib(), 2), DibBits(image.Dib()));
    // Row 3 is one past the end of a three-row image and has no address.
    EXPECT_EQ(DibRowAddress(image.Dib(), 3), nullptr);

    // Zero width, zero height, an unsupported depth and a side one over the limit. The image held
    // a valid bitmap before the first of them, so a refused Create also has to clear what was
    // there.
    for (const auto& size : {std::vector<int32_t>{0, 3, 24},
                             {3, 0, 24},
                             {3, 3, 12},
                             {DibImage::kMaxSide + 1, 1, 32}}) {
        EXPECT_FALSE(image.Create(size[0], size[1], size[2]));
        EXPECT_TRUE(image.IsEmpty());
    }
}

TEST(DibImageTest, LoadsBmpAndTgaFromBlocksAndFiles) {
    const tools::ArgbImage picture = Sample();
    DibImage bmp;
    PackBlockPtr block = BlockOf(tools::WriteBmp(picture, 24));
    ASSERT_TRUE(bmp.LoadBmp(nullptr, 1, block.get()));
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.Bits(), 24);
    // The sample pixel is 0x80112233; its alpha is lost in the 24-bit file.
    EXPECT_EQ(PixelAt(bmp, 0, 0), 0x00112233u);
    EXPECT_EQ(PixelAt(bmp, 2, 1), 0x00010203u);

    testing_support::TempFolder folder;
    const std::vector<uint8_t> tga = tools::WriteTga(picture, 32);
    folder.Write("skin.tga", std::string(tga.begin(), tga.end()));
    DibImage image;
    ASSERT_TRUE(image.LoadTga((folder.Windows() + "skin.tga").c_str(), 2));
    EXPECT_EQ(image.Bits(), 32);
    for (uint32_t i = 0; i < 6; ++i) {
        // The sample is stored row by row from the top, so index 4 is column 1 of row 1. At 32
        // bits the alpha has to survive as well.
        EXPECT_EQ(PixelAt(image, i % 3, i / 3), picture.pixels[i]) << i;
    }
}

TEST(DibImageTest, BadFilesFailCleanly) {
    const std::vector<uint8_t> bmp = tools::WriteBmp(Sample(), 24);
    const std::vector<uint8_t> tga = tools::WriteTga(Sample(), 32);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isTga;
    };
    // A BMP starts with a 14-byte file header and a 40-byte info header. The cuts end after the
    // first, inside the second (30 bytes leave 16 of it), and one byte before the end of the rows.
    std::vector<Case> cases = {
        {"empty bmp", {}, false},
        {"bmp file header only", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 14), false},
        {"bmp info header cut", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30), false},
        {"bmp rows cut", std::vector<uint8_t>(bmp.begin(), bmp.end() - 1), false},
        {"tga header cut", std::vector<uint8_t>(tga.begin(), tga.begin() + 10), true},
        {"24-bit tga", tools::WriteTga(Sample(), 24), true},
        {"packed tga", tools::WriteTga(Sample(), 32, true), true},
    };
    std::vector<uint8_t> badType = bmp;
    badType[0] = 'X';
    cases.push_back({"not BM", badType, false});
    std::vector<uint8_t> compressed = bmp;
    // Sixteen bytes into the info header is the compression field; 1 is no longer plain RGB.
    compressed[14 + 16] = 1;
    cases.push_back({"compressed", compressed, false});
    std::vector<uint8_t> huge = bmp;
    // Writes the width as 0x7FFFFFFF, little-endian. Multiplied by the bytes per pixel it no
    // longer fits 32 bits, so the size check must not wrap around.
    huge[14 + 4] = 0xFF;
    huge[14 + 5] = 0xFF;
    huge[14 + 6] = 0xFF;
    huge[14 + 7] = 0x7F;
    cases.push_back({"huge width", huge, false});
    std::vector<uint8_t> badHeader = bmp;
    // The first field of the info header is its own size; 12 marks the older, shorter kind.
    badHeader[14] = 12;
    cases.push_back({"core header", badHeader, false});

    for (const Case& c : cases) {
        // An empty case gets a one-byte block whose size is then set to 0, so the loader sees a
        // real block without any data.
        PackBlockPtr block = BlockOf(c.bytes.empty() ? std::vector<uint8_t>{0} : c.bytes);
        if (c.bytes.empty()) {
            block->size = 0;
        }
        DibImage image;
        const bool loaded = c.isTga ? image.LoadTga(nullptr, 1, block.get())
                                    : image.LoadBmp(nullptr, 1, block.get());
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
    DibImage image;
    EXPECT_FALSE(image.LoadBmp("\\no\\such\\file.bmp", 2));
}

#if defined(__SANITIZE_ADDRESS__)
// The largest single allocation made while recording, seen through the sanitizer's hooks.
std::atomic<bool> g_recording{false};
// Atomic because an allocation on another thread can also reach the hook.
std::atomic<size_t> g_largestAllocation{0};

// Keeps the maximum without a lock. A failed exchange reloads the current value into seen, so the
// loop ends once this size is stored or a larger one is there. The hook itself must not allocate,
// or it would call itself.
void RecordAllocation(const volatile void*, size_t size) {
    if (g_recording.load()) {
        size_t seen = g_largestAllocation.load();
        while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
}

void IgnoreFree(const volatile void*) {}
#endif

// A header that asks for the largest image (16384 x 16384 at 32 bits, 1 GiB) in a file of a
// few bytes fails without setting that memory aside first.
TEST(DibImageTest, ShortFilesAllocateNothingForTheirHeaders) {
#if defined(__SANITIZE_ADDRESS__)
    // Static, so the hooks are installed once even when the test is repeated in the same process.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(RecordAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);
    std::vector<uint8_t> bmp = tools::WriteBmp(Sample(), 32);
    // Keeps both headers and 16 bytes of pixels, far less than the patched sides ask for.
    bmp.resize(14 + 40 + 16);
    const uint8_t side[4] = {0x00, 0x40, 0x00, 0x00}; // 16384
    std::memcpy(&bmp[14 + 4], side, 4);
    std::memcpy(&bmp[14 + 8], side, 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isTga;
    };
    const Case cases[] = {
        {"bmp", bmp, false},
        // The 18-byte header of a type 2, 32-bit TGA and no pixels.
        {"tga", testing_support::RegressionInput("Dib/tga-header-only-16384-square.tga"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty input would fail to load for the wrong reason and prove nothing about the
        // header.
        ASSERT_FALSE(c.bytes.empty());
        PackBlockPtr block = BlockOf(c.bytes);
        DibImage image;
        // Reset for each case, then recorded only around the load, so the test's own allocations
        // do not count.
        g_largestAllocation = 0;
        g_recording = true;
        const bool loaded = c.isTga ? image.LoadTga(nullptr, 1, block.get())
                                    : image.LoadBmp(nullptr, 1, block.get());
        g_recording = false;
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(image.IsEmpty());
        // The limit of 1 MiB leaves room for small working buffers but is far below the 1 GiB the
        // header asks for.
        EXPECT_LT(g_largestAllocation.load(), size_t{1} << 20);
    }
#else
    GTEST_SKIP() << "allocations are seen through the address sanitizer's hooks";
#endif
}

TEST(DibImageTest, TgaShorterThanItsImageIsRefused) {
    const std::vector<uint8_t> whole = tools::WriteTga(Sample(), 32);
    PackBlockPtr block = BlockOf(whole);
    DibImage image;
    ASSERT_TRUE(image.LoadTga(nullptr, 1, block.get()));
    // The file is bottom-up: its last bytes are the top row's right end.
    EXPECT_EQ(PixelAt(image, 2, 0), 0x00778899u);
    EXPECT_EQ(PixelAt(image, 0, 1), 0x40AABBCCu);
    // Drops one byte, then two pixels, then everything behind the 18-byte header. The same image
    // is reused, so the first refusal also has to discard the picture loaded above.
    for (size_t cut : {size_t{1}, size_t{8}, whole.size() - 18}) {
        const std::vector<uint8_t> shorter(whole.begin(), whole.end() - cut);
        block = BlockOf(shorter);
        EXPECT_FALSE(image.LoadTga(nullptr, 1, block.get())) << cut;
        EXPECT_TRUE(image.IsEmpty()) << cut;
    }
}

TEST(DibImageTest, AttachReadsTheHeader) {
    DibImage source;
    // A negative height asks for rows stored from the top; Height() still reports 2.
    ASSERT_TRUE(source.Create(4, -2, 32));
    PackedDib dib = source.Dib();
    DibImage image;
    ASSERT_TRUE(image.Attach(std::move(dib)));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 2);
    // Top-down: row 0 is the first stored.
    EXPECT_EQ(DibRowAddress(image.Dib(), 0), DibBits(image.Dib()));
    // The full DIB has 4 x 2 x 4 = 32 bytes of pixels; with one missing it is refused, and the
    // image attached before is gone too.
    PackedDib cut(source.Dib().begin(), source.Dib().end() - 1);
    EXPECT_FALSE(image.Attach(std::move(cut)));
    EXPECT_TRUE(image.IsEmpty());
    // A width whose rows need 4 GiB each (2^30 pixels of 32 bits) is no DIB of a few bytes.
    PackedDib wide = source.Dib();
    platform::BitmapInfoHeader header = platform::LoadBitmapInfoHeader(wide.data());
    // 2^30 pixels of 4 bytes make 2^32, which wraps to 0 in 32 bits. A row size computed that
    // narrowly would seem to fit the few bytes present.
    header.width = 1 << 30;
    platform::StoreBitmapInfoHeader(header, wide.data());
    EXPECT_FALSE(image.Attach(std::move(wide)));
    EXPECT_TRUE(image.IsEmpty());
}

} // namespace
