/*
 * Creates textures and fills surfaces from image files built in memory or in a temporary folder,
 * then reads the texels back from a test device. The image writers supply the TGA, BMP and DDS
 * bytes, the loader turns them into a texture, and LevelDesc and ReadLevel show the size, format
 * and contents it chose. The tests cover default sizing, format choice, levels stored in a file,
 * device limits, failures and loading into part of a surface. Each texture or surface obtained is
 * released by the test that asked for it.
 */
#include "platform/xfile/TextureFile.h"

#include "lib/ImageWriter.h"
#include "support/TempFolder.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;
namespace xf = platform::xfile;
using testing_support::ReadLevel;
using testing_support::TestDevice;
using tools::ArgbImage;

// Expects a texture that was created and a level below its level count; the call's result is not
// looked at.
gfx::SurfaceDesc LevelDesc(gfx::Texture* texture, uint32_t level) {
    gfx::SurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    return desc;
}

TEST(TextureFileTest, DefaultsRoundUpAndMakeTheFullChain) {
    TestDevice device;
    // Neither side is a power of two: 300 goes up to 512 and 100 to 128.
    const std::vector<uint8_t> tga = tools::WriteTga(ArgbImage(300, 100, 0x80FF8040u), 32);
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(xf::CreateTextureFromFileInMemory(device.get(), tga.data(), tga.size(), &texture),
              platform::kOk);
    const gfx::SurfaceDesc top = LevelDesc(texture, 0);
    EXPECT_EQ(top.width, 512u);
    EXPECT_EQ(top.height, 128u);
    EXPECT_EQ(top.format, gfx::FmtA8R8G8B8);
    EXPECT_EQ(top.pool, gfx::PoolManaged);
    // The longer side sets the count: 512 halves nine times to reach 1, which makes ten levels
    // with the top one.
    EXPECT_EQ(texture->GetLevelCount(), 10u); // 512 down to 1
    // A flat picture stays flat through the stretch and every level.
    EXPECT_EQ(ReadLevel(texture, 0)[511 + 127 * 512], 0x80FF8040u);
    EXPECT_EQ(ReadLevel(texture, 9)[0], 0x80FF8040u);
    texture->Release();
}

TEST(TextureFileTest, FormatsFollowTheFile) {
    TestDevice device;
    const ArgbImage picture(4, 4, 0xFF102030u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        gfx::Format format;
    };
    // The 24-bit files carry no alpha and get an X8 format, while each DDS keeps the format it is
    // stored in.
    const Case cases[] = {
        {"tga24", tools::WriteTga(picture, 24), gfx::FmtX8R8G8B8},
        {"bmp24", tools::WriteBmp(picture, 24), gfx::FmtX8R8G8B8},
        {"dxt1", tools::WriteDds(picture, tools::DdsFormat::kDxt1), gfx::FmtDxt1},
        {"dds565", tools::WriteDds(picture, tools::DdsFormat::kR5G6B5), gfx::FmtR5G6B5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::Texture* texture = nullptr;
        ASSERT_EQ(xf::CreateTextureFromFileInMemory(device.get(), c.bytes.data(), c.bytes.size(),
                                                    &texture),
                  platform::kOk);
        EXPECT_EQ(LevelDesc(texture, 0).format, c.format);
        texture->Release();
    }
    // A colour key asks for alpha.
    xf::TextureFileOptions keyed;
    // Has full alpha because pixels of a 24-bit file count as opaque; the key is compared with all
    // four channels.
    keyed.colorKey = 0xFF102030u;
    const std::vector<uint8_t> bmp = tools::WriteBmp(picture, 24);
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(xf::CreateTextureFromFileInMemoryEx(device.get(), bmp.data(), bmp.size(), keyed,
                                                  nullptr, &texture),
              platform::kOk);
    EXPECT_EQ(LevelDesc(texture, 0).format, gfx::FmtA8R8G8B8);
    // Every pixel of the picture equals the key, so any texel would do; 5 is the one at (1, 1).
    EXPECT_EQ(ReadLevel(texture, 0)[5], 0u);
    texture->Release();
}

TEST(TextureFileTest, DdsLevelsComeFromTheFile) {
    TestDevice device;
    // Level 0 takes 2 * 2 * 4 = 16 bytes and the 1x1 level 1 the 4 bytes after it, so changing the
    // tail leaves level 0 black.
    std::vector<uint8_t> dds =
        tools::WriteDds(ArgbImage(2, 2, 0xFF000000u), tools::DdsFormat::kA8R8G8B8, true);
    // Level 1 (the last four bytes) says white, which no filter of black would give.
    for (size_t i = dds.size() - 4; i < dds.size(); ++i) {
        dds[i] = 0xFF;
    }
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(xf::CreateTextureFromFileInMemory(device.get(), dds.data(), dds.size(), &texture),
              platform::kOk);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(ReadLevel(texture, 1)[0], 0xFFFFFFFFu);
    texture->Release();
}

TEST(TextureFileTest, DeviceLimitsShapeTheTexture) {
    // Rounding up alone would give 512x128. The width limit brings 512 down to 256, and the
    // square-only cap raises the height to the same 256.
    TestDevice device([](gfx::AdapterDescription& a) {
        a.caps.maxTextureWidth = 256;
        a.caps.maxTextureHeight = 256;
        a.caps.textureCaps |= gfx::PtexCapsSquareOnly;
    });
    const std::vector<uint8_t> tga = tools::WriteTga(ArgbImage(300, 100, 0xFF00FF00u), 24);
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(xf::CreateTextureFromFileInMemory(device.get(), tga.data(), tga.size(), &texture),
              platform::kOk);
    EXPECT_EQ(LevelDesc(texture, 0).width, 256u);
    EXPECT_EQ(LevelDesc(texture, 0).height, 256u);
    texture->Release();
}

TEST(TextureFileTest, BadInputFailsWithoutTexture) {
    TestDevice device;
    std::vector<uint8_t> tga = tools::WriteTga(ArgbImage(8, 8, 0xFF00FF00u), 32);
    // One byte short of the pixel data its header promises, so the file must be refused and not
    // padded.
    tga.resize(tga.size() - 1);
    // A non-null value that is never dereferenced: finding null afterwards proves that the failed
    // call cleared the output itself.
    gfx::Texture* texture = reinterpret_cast<gfx::Texture*>(&tga);
    EXPECT_EQ(xf::CreateTextureFromFileInMemory(device.get(), tga.data(), tga.size(), &texture),
              xf::kInvalidData);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(platform::Failed(
        xf::CreateTextureFromFile(device.get(), "\\no\\such\\folder\\x.tga", &texture)));
    EXPECT_EQ(texture, nullptr);
    // The data is still the truncated file, so kInvalidArg here shows that the null device is
    // reported ahead of the bad image.
    EXPECT_EQ(xf::CreateTextureFromFileInMemory(nullptr, tga.data(), tga.size(), &texture),
              platform::kInvalidArg);
}

TEST(TextureFileTest, FromFileReadsAWindowsFormPath) {
    TestDevice device;
    testing_support::TempFolder folder;
    // Stored as Media/Pic.bmp but opened below with backslashes and other letter case, so the path
    // lookup has to bridge both differences.
    folder.Write("Media/Pic.bmp", tools::WriteBmp(ArgbImage(2, 2, 0xFF123456u), 24));
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(xf::CreateTextureFromFile(device.get(), (folder.Windows() + "media\\pic.BMP").c_str(),
                                        &texture),
              platform::kOk);
    // The last pixel of the 2x2 picture; alpha reads as 0xFF although the file stores only 24
    // bits.
    EXPECT_EQ(ReadLevel(texture, 0)[3], 0xFF123456u);
    texture->Release();
}

TEST(TextureFileTest, SurfaceRegionWithColourKeyAndFilter) {
    TestDevice device;
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device.get()->CreateTexture(4, 4, 1, 0, gfx::FmtA8R8G8B8, gfx::PoolManaged, &texture),
              platform::kOk);
    gfx::Surface* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), platform::kOk);
    // An 8x2 source of green (the key) and red halves, shrunk into the top-left 2x1.
    std::vector<uint32_t> source(16, 0xFFFF0000u);
    // Rows are eight pixels long, so these indices are the left halves of both rows.
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) {
        source[i] = 0xFF00FF00u;
    }
    const platform::Rect from{0, 0, 8, 2};
    const platform::Rect to{0, 0, 2, 1};
    // The pitch of 32 is 8 pixels * 4 bytes. Each target pixel averages a 4x2 box that lies wholly
    // in one half, so no colours mix.
    ASSERT_EQ(xf::LoadSurfaceFromMemory(surface, &to, source.data(), platform::gfx::FmtA8R8G8B8, 32,
                                        &from, xf::kFilterBox, 0xFF00FF00u),
              platform::kOk);
    const std::vector<uint32_t> pixels = ReadLevel(texture, 0);
    EXPECT_EQ(pixels[0], 0u);          // keyed half: transparent black
    EXPECT_EQ(pixels[1], 0xFFFF0000u); // red half
    // A file's first level into the surface, same path.
    const std::vector<uint8_t> tga = tools::WriteTga(ArgbImage(4, 4, 0xFF0000FFu), 32);
    xf::ImageInfo info;
    // Null rectangles stand for the whole surface and the whole image. Texel 15, the last of 16,
    // confirms below that all of it was replaced.
    ASSERT_EQ(xf::LoadSurfaceFromFileInMemory(surface, nullptr, tga.data(), tga.size(), nullptr,
                                              xf::kFilterNone, 0, &info),
              platform::kOk);
    EXPECT_EQ(info.fileFormat, xf::ImageFileFormat::Tga);
    EXPECT_EQ(ReadLevel(texture, 0)[15], 0xFF0000FFu);
    // Raw memory comes with a pitch but no width or height, so a null source rectangle leaves the
    // size unknown and is refused.
    EXPECT_EQ(xf::LoadSurfaceFromMemory(surface, nullptr, source.data(), platform::gfx::FmtA8R8G8B8,
                                        32, nullptr, xf::kFilterNone, 0),
              platform::kInvalidArg);
    // GetSurfaceLevel handed out a reference of its own, which must be given up in addition to the
    // texture's.
    surface->Release();
    texture->Release();
}

} // namespace
