/*
 * Tests the reading of TGA, BMP and DDS files, from header information to decoded pixels. Files
 * come from the project's own writers, from small byte builders for forms built by hand, and from
 * stored regression inputs. Decoded levels are converted to A8R8G8B8 by one helper, so that
 * pictures of different formats can be compared with the same expected values. Other tests shorten
 * files, flip bits or spoil single fields, and expect either a clean refusal or an image that can
 * be read in full.
 */
#include "platform/xfile/ImageFile.h"

#include "lib/ImageWriter.h"
#include "platform/xfile/PixelLoad.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <initializer_list>

namespace {

namespace xf = platform::xfile;
using tools::ArgbImage;
using tools::DdsFormat;

// A 5x3 picture: odd width (row padding), distinct rows and columns (flips), varied alpha.
ArgbImage Sample() {
    ArgbImage image(5, 3);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            // Alpha runs 0x40, 0x70, 0xA0, 0xD0 across the columns; the fifth value, 0x100, loses
            // its top bit in the shift below and becomes 0. The colours stay within a byte: the
            // blue minimum is 255 - 4 * 2 * 17 = 119.
            const uint32_t alpha = 0x40u + 0x30u * x;
            image.At(x, y) =
                (alpha << 24) | ((x * 60u) << 16) | ((y * 120u) << 8) | (255u - x * y * 17u);
        }
    }
    return image;
}

// Every pixel of the decoded level 0, as A8R8G8B8.
std::vector<uint32_t> Pixels(const xf::Image& image, uint32_t level = 0) {
    const xf::ImageLevel& l = image.levels.at(level);
    std::vector<uint32_t> out(static_cast<size_t>(l.width) * l.height);
    // The source is described by pixelFormat, the layout of the decoded bytes. info.format can
    // differ from it: palette files report FmtP8 there. Source and target have equal sizes, so no
    // filter is needed.
    xf::LoadPixels({platform::gfx::FmtA8R8G8B8, l.width, l.height, l.width * 4u,
                    reinterpret_cast<uint8_t*>(out.data())},
                   nullptr, {image.pixelFormat, l.width, l.height, l.pitch, l.bytes.data()},
                   nullptr, xf::kFilterNone, 0);
    return out;
}

// Channel-wise comparison within a tolerance (16-bit formats lose low bits).
void ExpectNear(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                int tolerance, bool alpha) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // Walks blue, green, red and, if wanted, alpha, eight bits at a time. A difference is
        // taken per channel because one in a high channel would swamp the others in the whole
        // number.
        for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8) {
            const int a = static_cast<int>((actual[i] >> shift) & 0xFFu);
            const int e = static_cast<int>((expected[i] >> shift) & 0xFFu);
            ASSERT_LE(std::abs(a - e), tolerance) << "pixel " << i << " shift " << shift;
        }
        if (!alpha) {
            // A format without alpha has to decode as fully opaque, whatever alpha the source
            // picture had.
            ASSERT_EQ(actual[i] >> 24, 0xFFu) << "pixel " << i;
        }
    }
}

// A written file with what decoding must report. The tolerance is the largest difference accepted
// per channel, and alpha tells whether the stored alpha is compared or opaque pixels are expected.
struct RoundTrip {
    const char* name;
    std::vector<uint8_t> bytes;
    xf::ImageFileFormat fileFormat;
    platform::gfx::Format format;
    int tolerance;
    bool alpha;
};

std::vector<RoundTrip> RoundTrips() {
    const ArgbImage s = Sample();
    // Tolerances follow the channel width. Five bits give steps of about 8, so rounding to the
    // nearest is off by up to 4; four bits give steps of 17, so by up to 8, and 9 is allowed.
    return {
        {"tga32", tools::WriteTga(s, 32), xf::ImageFileFormat::Tga, platform::gfx::FmtA8R8G8B8, 0,
         true},
        {"tga24", tools::WriteTga(s, 24), xf::ImageFileFormat::Tga, platform::gfx::FmtR8G8B8, 0,
         false},
        {"tga32rle", tools::WriteTga(s, 32, true), xf::ImageFileFormat::Tga,
         platform::gfx::FmtA8R8G8B8, 0, true},
        {"tga24rle", tools::WriteTga(s, 24, true), xf::ImageFileFormat::Tga,
         platform::gfx::FmtR8G8B8, 0, false},
        {"bmp24", tools::WriteBmp(s, 24), xf::ImageFileFormat::Bmp, platform::gfx::FmtR8G8B8, 0,
         false},
        {"bmp32", tools::WriteBmp(s, 32), xf::ImageFileFormat::Bmp, platform::gfx::FmtX8R8G8B8, 0,
         false},
        {"ddsArgb", tools::WriteDds(s, DdsFormat::kA8R8G8B8), xf::ImageFileFormat::Dds,
         platform::gfx::FmtA8R8G8B8, 0, true},
        {"ddsXrgb", tools::WriteDds(s, DdsFormat::kX8R8G8B8), xf::ImageFileFormat::Dds,
         platform::gfx::FmtX8R8G8B8, 0, false},
        {"dds565", tools::WriteDds(s, DdsFormat::kR5G6B5), xf::ImageFileFormat::Dds,
         platform::gfx::FmtR5G6B5, 4, false},
        {"dds4444", tools::WriteDds(s, DdsFormat::kA4R4G4B4), xf::ImageFileFormat::Dds,
         platform::gfx::FmtA4R4G4B4, 9, true},
    };
}

TEST(ImageFileTest, WrittenFilesDecodeToTheirPictures) {
    const ArgbImage s = Sample();
    for (const RoundTrip& trip : RoundTrips()) {
        SCOPED_TRACE(trip.name);
        xf::ImageInfo info;
        // Reading the information alone must succeed on the same bytes and agree with the picture
        // before the full decode is tried.
        ASSERT_EQ(xf::ReadImageInfo(trip.bytes.data(), trip.bytes.size(), &info), platform::kOk);
        EXPECT_EQ(info.width, 5u);
        EXPECT_EQ(info.height, 3u);
        EXPECT_EQ(info.mipLevels, 1u);
        EXPECT_EQ(info.format, trip.format);
        EXPECT_EQ(info.fileFormat, trip.fileFormat);
        xf::Image image;
        ASSERT_EQ(xf::DecodeImage(trip.bytes.data(), trip.bytes.size(), &image), platform::kOk);
        ASSERT_EQ(image.levels.size(), 1u);
        ExpectNear(Pixels(image), s.pixels, trip.tolerance, trip.alpha);
    }
}

TEST(ImageFileTest, EveryShortenedFileIsRefused) {
    std::vector<RoundTrip> files = RoundTrips();
    // Adds a block-compressed file with mip levels, so that some cuts fall inside or between the
    // smaller levels.
    files.push_back({"dxt5mips", tools::WriteDds(Sample(), DdsFormat::kDxt5, true),
                     xf::ImageFileFormat::Dds, platform::gfx::FmtDxt5, 0, true});
    for (const RoundTrip& file : files) {
        SCOPED_TRACE(file.name);
        // Covers every length from an empty file to one byte short. A strict prefix lacks data
        // that its header promises, so each must fail and leave no levels behind.
        for (size_t length = 0; length < file.bytes.size(); ++length) {
            // A copy of exactly that length, so the sanitizers see any read beyond it.
            const std::vector<uint8_t> cut(file.bytes.begin(), file.bytes.begin() + length);
            xf::Image image;
            ASSERT_TRUE(platform::Failed(xf::DecodeImage(cut.data(), cut.size(), &image)))
                << "length " << length;
            EXPECT_TRUE(image.levels.empty());
        }
    }
}

TEST(ImageFileTest, FlippedBytesNeverCrash) {
    std::vector<RoundTrip> files = RoundTrips();
    files.push_back({"dxt1mips", tools::WriteDds(Sample(), DdsFormat::kDxt1, true),
                     xf::ImageFileFormat::Dds, platform::gfx::FmtDxt1, 0, true});
    // A fixed seed makes each run flip the same bits, so a failure can be repeated.
    uint32_t seed = 12345;
    for (const RoundTrip& file : files) {
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<uint8_t> bytes = file.bytes;
            for (int flips = 0; flips < 3; ++flips) {
                // One step of a linear congruential generator; unsigned overflow wraps by
                // definition, and the lines below take different bits of the result.
                seed = seed * 1103515245u + 12345u;
                // Mostly in the headers, where sizes and types live.
                const size_t limit =
                    std::min<size_t>(bytes.size(), (seed >> 30) ? 160 : bytes.size());
                // The top two seed bits are non-zero three times out of four, which limits the
                // flip to the first 160 bytes. Bits from 8 up choose the byte, and the three bits
                // from 4 up choose the bit within it.
                bytes[(seed >> 8) % limit] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
            }
            xf::Image image;
            const platform::HResult result = xf::DecodeImage(bytes.data(), bytes.size(), &image);
            // Either outcome is allowed, since a flip may hit harmless pixel data. An image that
            // is accepted must have a level, and converting it touches all pixels of level 0, so
            // sizes that do not match the stored bytes would show up there.
            if (platform::Succeeded(result)) {
                ASSERT_FALSE(image.levels.empty());
                Pixels(image);
            }
        }
    }
}

// Little-endian byte builder for hand-made fixtures.
struct Bytes {
    std::vector<uint8_t> b;
    // Stores just the low byte, which lets the wider forms pass a shifted value without masking:
    // u16(0x7C00) appends 00, then 7C.
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
};

// A hand-made file and the pixels (top-down) it must decode to.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    platform::gfx::Format format;
    std::vector<uint32_t> pixels;
};

// Compares exactly, alpha included, so the expected pixels of formats without alpha must be
// written with 0xFF on top.
void ExpectDecodes(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        xf::Image image;
        ASSERT_EQ(xf::DecodeImage(c.bytes.data(), c.bytes.size(), &image), platform::kOk);
        EXPECT_EQ(image.info.format, c.format);
        EXPECT_EQ(Pixels(image), c.pixels);
    }
}

// Builds the 18-byte TGA header with no id field and zero origins; the caller appends the colour
// map and pixels. In the descriptor, 0x20 means the top row comes first and 0x10 means rows run
// from right to left.
Bytes TgaHeader(uint32_t mapType, uint32_t type, uint32_t mapLength, uint32_t mapBits,
                uint32_t width, uint32_t height, uint32_t bits, uint32_t descriptor) {
    Bytes h;
    h.u8(0).u8(mapType).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0);
    h.u16(width).u16(height).u8(bits).u8(descriptor);
    return h;
}

TEST(ImageFileTest, TgaTypesAndOrigins) {
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, grey = 0xFF808080u;
    Bytes mapped = TgaHeader(1, 1, 3, 24, 2, 2, 8, 0);
    mapped.raw({0, 0, 255, 0, 255, 0, 255, 0, 0}); // map: red, green, blue (B, G, R)
    mapped.raw({2, 0, 0, 1});                      // bottom row first
    Bytes packedMap = TgaHeader(1, 9, 3, 24, 2, 2, 8, 0x20);
    packedMap.raw({0, 0, 255, 0, 255, 0, 255, 0, 0});
    // In a packet byte the high bit marks a run and the low seven bits hold the count minus one:
    // 0x81 repeats one index twice, 0x01 is followed by two separate ones.
    packedMap.raw({0x81, 1, 0x01, 2, 0}); // run of two greens, then raw blue, red
    Bytes greyTopRight = TgaHeader(0, 3, 0, 0, 2, 1, 8, 0x30);
    // The first stored byte, black, belongs to the right-hand pixel, so the expected row starts
    // with grey.
    greyTopRight.raw({0x00, 0x80}); // stored right-to-left
    Bytes packedGrey = TgaHeader(0, 11, 0, 0, 3, 1, 8, 0x20);
    // 0x82 is a run of three, filling the whole row with one grey value.
    packedGrey.raw({0x82, 0x80});
    Bytes fifteen = TgaHeader(0, 2, 0, 0, 1, 1, 16, 0x20);
    fifteen.u16(0x7C00); // red in 5-5-5 without alpha bits
    ExpectDecodes({
        {"mapped", mapped.b, platform::gfx::FmtP8, {red, green, blue, red}},
        {"packedMapped", packedMap.b, platform::gfx::FmtP8, {green, green, blue, red}},
        {"greyRightToLeft", greyTopRight.b, platform::gfx::FmtL8, {grey, 0xFF000000u}},
        {"packedGrey", packedGrey.b, platform::gfx::FmtL8, {grey, grey, grey}},
        {"sixteenBits", fifteen.b, platform::gfx::FmtX1R5G5B5, {red}},
    });
}

TEST(ImageFileTest, TgaRefusesOtherTypesAndBadData) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The lines below append data by position in this list, so a case added or moved here needs
    // those indices adjusted.
    std::vector<Case> cases = {
        {"mapWithTrueColour", TgaHeader(1, 2, 1, 24, 1, 1, 24, 0)},
        {"trueColourWithoutMapButType1", TgaHeader(0, 1, 0, 0, 1, 1, 8, 0)},
        {"noImage", TgaHeader(0, 0, 0, 0, 1, 1, 24, 0)},
        {"mapType2", TgaHeader(2, 2, 0, 0, 1, 1, 24, 0)},
        {"type32", TgaHeader(0, 32, 0, 0, 1, 1, 24, 0)},
        {"zeroWidth", TgaHeader(0, 2, 0, 0, 0, 1, 24, 0)},
        {"badDepth", TgaHeader(0, 2, 0, 0, 1, 1, 12, 0)},
        {"mapOfZero", TgaHeader(1, 1, 0, 24, 1, 1, 8, 0)},
        {"indexOutsideMap", TgaHeader(1, 1, 1, 24, 1, 1, 8, 0)},
        {"runPastLastPixel", TgaHeader(0, 10, 0, 0, 2, 1, 24, 0)},
        {"packedTooShortForItsSize", TgaHeader(0, 10, 0, 0, 16384, 16384, 32, 0)},
    };
    // One run of 128 pixels for a picture of 16384 * 16384 = 268,435,456. The information call is
    // expected to refuse it too, before any memory for the picture is needed.
    cases[10].bytes.raw({0xFF, 1, 2, 3, 4});
    cases[0].bytes.raw({1, 2, 3, 4, 5, 6});
    cases[6].bytes.raw({1, 2});
    cases[8].bytes.raw({1, 2, 3, 7});    // map entry, then index 7
    cases[9].bytes.raw({0x82, 1, 2, 3}); // run of three into two pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xf::Image image;
        xf::ImageInfo info;
        const platform::HResult decoded =
            xf::DecodeImage(c.bytes.b.data(), c.bytes.b.size(), &image);
        EXPECT_EQ(decoded, xf::kInvalidData);
        // In these two cases the header is consistent and the error sits in the pixel data, so
        // nothing is claimed about reading the information alone.
        if (std::string(c.name) != "indexOutsideMap" && std::string(c.name) != "runPastLastPixel") {
            EXPECT_EQ(xf::ReadImageInfo(c.bytes.b.data(), c.bytes.b.size(), &info),
                      xf::kInvalidData);
        }
    }
}

Bytes BmpHeader(int32_t width, int32_t height, uint32_t bits, uint32_t compression,
                uint32_t colours, uint32_t extra, uint32_t planes = 1) {
    // Pixels follow the 14-byte file header, the 40-byte information header and the extra bytes,
    // which are the palette or masks that the caller appends. With two palette entries that is 54
    // + 8 = 62.
    const uint32_t offset = 54 + extra;
    Bytes h;
    h.raw({'B', 'M'}).u32(0).u32(0).u32(offset).u32(40);
    // The cast keeps the two's complement bits, so a height of -1 is stored as such and means
    // top-down rows.
    h.u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(planes).u16(bits);
    h.u32(compression).u32(0).u32(0).u32(0).u32(colours).u32(0);
    return h;
}

TEST(ImageFileTest, BmpPaletteMaskAndTopDownForms) {
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    std::vector<DecodeCase> cases;
    {
        // 8-bit, two colours, 3x2 bottom-up: rows padded to 4 bytes.
        Bytes b = BmpHeader(3, 2, 8, 0, 2, 8);
        b.raw({0, 0, 255, 0, 255, 0, 0, 0}); // red, blue (B, G, R, 0)
        b.raw({1, 1, 1, 0, 0, 0, 0, 0});     // bottom row: blue, then top row: red
        cases.push_back({"eightBit", b.b, platform::gfx::FmtP8, {red, red, red, blue, blue, blue}});
    }
    {
        // 1-bit top-down, 3x1: bits from the most significant one.
        Bytes b = BmpHeader(3, -1, 1, 0, 0, 8);
        // The header gives a colour count of zero, which stands for the full palette of the depth:
        // two entries of four bytes at one bit.
        b.raw({0, 0, 0, 0, 255, 255, 255, 0});
        // 0xA0 is 1010 0000 in binary, so the first three pixels use entries 1, 0, 1; the other
        // bytes pad the row to four.
        b.raw({0xA0, 0, 0, 0});
        cases.push_back({"oneBitTopDown", b.b, platform::gfx::FmtP8, {white, 0xFF000000u, white}});
    }
    {
        // 4-bit, 2x1.
        Bytes b = BmpHeader(2, 1, 4, 0, 3, 12);
        b.raw({0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0});
        // The high nibble is the left pixel: entry 2 is blue and entry 1 is green.
        b.raw({0x21, 0, 0, 0});
        cases.push_back({"fourBit", b.b, platform::gfx::FmtP8, {blue, green}});
    }
    {
        // 16-bit with 5-6-5 masks after the header.
        Bytes b = BmpHeader(2, 1, 16, 3, 0, 12);
        b.u32(0xF800).u32(0x07E0).u32(0x001F);
        b.u16(0xF800).u16(0x07E0);
        cases.push_back({"masks565", b.b, platform::gfx::FmtR5G6B5, {red, green}});
    }
    {
        // 32-bit with an alpha mask in the BGRA order: decoded through the masks.
        Bytes b = BmpHeader(1, 1, 32, 3, 0, 12);
        b.u32(0x0000FF00).u32(0x00FF0000).u32(0xFF000000u);
        // This sets exactly the bits of the red mask. Only three masks follow the header, so the
        // alpha comes out opaque.
        b.u32(0x0000FF00);
        cases.push_back({"masksUnusual", b.b, platform::gfx::FmtX8R8G8B8, {red}});
    }
    ExpectDecodes(cases);
}

// Bit-field files whose masks match no stored layout are converted through their masks; only
// a file laid out exactly as it is stored is copied row by row. The 16-bit file with alpha once
// copied 4-byte pixels out of its 2-byte rows, past the end of the file.
TEST(ImageFileTest, BmpBitFieldsOfOtherLayoutsConvertThroughTheirMasks) {
    // A four-bit channel widens by repeating its digit: 0x1234 has red 1, green 2, blue 3 and
    // alpha 4, giving 0x44112233. With byte-wide masks the values are just moved: 0x11223344 has
    // red 33, green 22, blue 11 and alpha 44.
    ExpectDecodes({
        // Masks F000, 0F00, 00F0, 000F (red, green, blue, alpha); pixels 0x1234 and 0xABCD.
        {"sixteenBitsWithAlpha",
         testing_support::RegressionInput("Image/bitfields16-alpha-other-layout.bmp"),
         platform::gfx::FmtA8R8G8B8,
         {0x44112233u, 0xDDAABBCCu}},
        // Masks 0000FF00, 00FF0000, FF000000, 000000FF; pixel 0x11223344.
        {"thirtyTwoBitsReversed",
         testing_support::RegressionInput("Image/bitfields32-alpha-reversed.bmp"),
         platform::gfx::FmtA8R8G8B8,
         {0x44332211u}},
    });
}

TEST(ImageFileTest, BmpRefusesBadFields) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each entry spoils one aspect of a header; tooManyColours, for instance, claims 17 palette
    // entries where four bits can address 16. The last two get their bad byte below by list
    // position.
    std::vector<Case> cases = {
        {"zeroWidth", BmpHeader(0, 1, 24, 0, 0, 0)},
        {"zeroHeight", BmpHeader(1, 0, 24, 0, 0, 0)},
        {"hugeWidth", BmpHeader(1 << 20, 1, 24, 0, 0, 0)},
        {"negativeWidth", BmpHeader(-4, 1, 24, 0, 0, 0)},
        {"twoPlanes", BmpHeader(1, 1, 24, 0, 0, 0, 2)},
        {"sevenBits", BmpHeader(1, 1, 7, 0, 0, 0)},
        {"runLength", BmpHeader(1, 1, 8, 1, 0, 4)},
        {"masksOn24Bits", BmpHeader(1, 1, 24, 3, 0, 12)},
        {"tooManyColours", BmpHeader(1, 1, 4, 0, 17, 68)},
        {"brokenMask", BmpHeader(1, 1, 16, 3, 0, 12)},
        {"indexOutsidePalette", BmpHeader(1, 1, 8, 0, 1, 4)},
    };
    for (Case& c : cases) {
        // Zero bytes behind the header keep the small pictures from being refused merely for
        // missing data, which would hide whether the bad field itself is noticed.
        c.bytes.b.resize(c.bytes.b.size() + 80, 0);
    }
    // Broken mask: red bits not contiguous.
    std::vector<uint8_t>& mask = cases[9].bytes.b;
    mask[54] = 0x05;
    std::vector<uint8_t>& index = cases[10].bytes.b;
    // The single palette entry fills bytes 54 to 57, so byte 58 is the first pixel; index 3 points
    // past that one colour.
    index[58] = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xf::Image image;
        EXPECT_EQ(xf::DecodeImage(c.bytes.b.data(), c.bytes.b.size(), &image), xf::kInvalidData);
    }
}

TEST(ImageFileTest, DdsKeepsBlocksAndLevels) {
    ArgbImage flat(8, 4, 0xFF3366CCu);
    // One transparent pixel in the last corner, so its block needs DXT1's mode with a transparent
    // entry while the left block stays a single colour.
    flat.At(7, 3) = 0x00000000u;
    const std::vector<uint8_t> bytes = tools::WriteDds(flat, DdsFormat::kDxt1, true);
    xf::ImageInfo info;
    ASSERT_EQ(xf::ReadImageInfo(bytes.data(), bytes.size(), &info), platform::kOk);
    EXPECT_EQ(info.format, platform::gfx::FmtDxt1);
    EXPECT_EQ(info.mipLevels, 4u); // 8x4, 4x2, 2x1, 1x1
    xf::Image image;
    ASSERT_EQ(xf::DecodeImage(bytes.data(), bytes.size(), &image), platform::kOk);
    ASSERT_EQ(image.levels.size(), 4u);
    EXPECT_EQ(image.levels[3].width, 1u);
    // Even a 1x1 level occupies a whole 4x4 block, which is 8 bytes in DXT1.
    EXPECT_EQ(image.levels[3].bytes.size(), 8u);
    const std::vector<uint32_t> top = Pixels(image, 0);
    EXPECT_EQ(top[7 + 3 * 8], 0u); // transparent black through the three-colour mode
    // The 565 colour nearest to 0x3366CC survives every level.
    const uint32_t quantised = top[0];
    // Five bits of red turn 0x33 (51) into step 6 of 31, which expands to 49, so a small
    // difference has to be accepted.
    EXPECT_LE(std::abs(static_cast<int>((quantised >> 16) & 0xFF) - 0x33), 4);
    // Level 2 is 2x1, and its first pixel stands for the left half of the picture, away from the
    // cleared corner.
    EXPECT_EQ(Pixels(image, 2)[0], quantised);
}

TEST(ImageFileTest, DdsRefusesBadHeaders) {
    const std::vector<uint8_t> good =
        tools::WriteDds(ArgbImage(4, 4, 0xFF000000u), DdsFormat::kA8R8G8B8);
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"headerSize", 4, 100},      {"zeroHeight", 12, 0},      {"hugeWidth", 16, 1u << 24},
        {"pixelFormatSize", 76, 24}, {"unknownFourCc", 80, 0x4}, {"bitCount", 88, 17},
        {"cubeMap", 112, 0xFE00},    {"volume", 112, 0x200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) {
            // Overwrites one 32-bit little-endian field of a valid file. Offsets count from the
            // start of the file, including the four magic bytes, so hugeWidth writes 00 00 00 01
            // at byte 16.
            bytes[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        }
        // This case needs two fields: the table sets the flag that announces a four-character
        // code, and this writes the code itself.
        if (std::string(c.name) == "unknownFourCc") {
            bytes[84] = 'A'; // four-character code "A\0\0\0"
        }
        xf::Image image;
        EXPECT_EQ(xf::DecodeImage(bytes.data(), bytes.size(), &image), xf::kInvalidData);
    }
    // A mip count beyond the full chain is cut to it; the data must then be there.
    std::vector<uint8_t> many =
        tools::WriteDds(ArgbImage(4, 4, 0xFF000000u), DdsFormat::kA8R8G8B8, true);
    // Changes the low byte of the mip count. A 4x4 picture has three levels (4x4, 2x2, 1x1), so 40
    // is reduced to 3, and the writer has stored all of those.
    many[28] = 40;
    xf::ImageInfo info;
    ASSERT_EQ(xf::ReadImageInfo(many.data(), many.size(), &info), platform::kOk);
    EXPECT_EQ(info.mipLevels, 3u);
}

TEST(ImageFileTest, NoBytesIsAnArgumentError) {
    xf::ImageInfo info;
    xf::Image image;
    // A null pointer with a length and a valid pointer with no length are both reported as
    // argument errors, distinct from the kInvalidData given for bad contents.
    EXPECT_EQ(xf::ReadImageInfo(nullptr, 10, &info), platform::kInvalidArg);
    EXPECT_EQ(xf::DecodeImage("x", 0, &image), platform::kInvalidArg);
}

} // namespace
