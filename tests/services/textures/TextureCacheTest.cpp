/*
 * Tests how textures get their size, format and companion, and how they are found again by name.
 * Sizes and formats depend on the global g_textureFormats, which ChooseFormats fills from a device
 * and some tests change by hand, so the base fixture resets it after each test. The derived
 * fixture writes a small package, opens it and chooses formats before a test asks the cache for an
 * entry. Results are then read back from the texture itself: level count, surface description and
 * texels.
 */
#include "services/textures/TextureCache.h"

#include "lib/ImageWriter.h"
#include "lib/PackageWriter.h"
#include "services/storage/ResourcePack.h"
#include "support/TempFolder.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

namespace gfx = platform::gfx;
using testing_support::ReadLevel;
using testing_support::TempFolder;
using testing_support::TestDevice;
using tools::ArgbImage;

gfx::SurfaceDesc TopDesc(gfx::Texture* texture) {
    gfx::SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    return desc;
}

// Restores the global format table after each test.
class TextureCacheTest : public ::testing::Test {
protected:
    void TearDown() override { g_textureFormats = TextureFormatTable(); }
};

TEST_F(TextureCacheTest, FitTextureSizeFollowsTheCaps) {
    struct Case {
        uint32_t textureCaps;
        uint32_t maxSide;
        uint32_t width, height;
        uint32_t fittedWidth, fittedHeight;
    };
    // A side limit of 0 acts as 256. With PtexCapsPow2 a side is rounded up, then limited: under
    // 2048, 300x100 becomes 512x128, while under the default limit 300 ends at 256.
    // PtexCapsSquareOnly raises the shorter side to the longer, and a side of 0 becomes 1.
    const Case cases[] = {
        {gfx::PtexCapsPow2, 0, 300, 100, 256, 128},
        {gfx::PtexCapsPow2 | gfx::PtexCapsSquareOnly, 0, 300, 100, 256, 256},
        {0, 0, 300, 100, 256, 100},
        {gfx::PtexCapsPow2, 2048, 300, 100, 512, 128},
        {gfx::PtexCapsPow2, 2048, 0, 1, 1, 1},
        {0, 4096, 300, 100, 300, 100},
    };
    for (const Case& c : cases) {
        g_textureFormats.caps.textureCaps = c.textureCaps;
        g_textureFormats.caps.maxTextureWidth = c.maxSide;
        g_textureFormats.caps.maxTextureHeight = c.maxSide;
        uint32_t w = c.width;
        uint32_t h = c.height;
        TextureCache::FitTextureSize(w, h);
        EXPECT_EQ(w, c.fittedWidth) << c.textureCaps << " " << c.maxSide;
        EXPECT_EQ(h, c.fittedHeight) << c.textureCaps << " " << c.maxSide;
    }
}

TEST_F(TextureCacheTest, FormatTableTakesWhatTheDeviceAccepts) {
    TestDevice full;
    TextureCache cache;
    cache.ChooseFormats(full.get());
    // A reference to the global table, so after the second ChooseFormats call the same name shows
    // the new choices.
    const TextureFormatTable& t = g_textureFormats;
    EXPECT_EQ(t.opaque, gfx::FmtX8R8G8B8);
    EXPECT_EQ(t.oneBitAlpha, gfx::FmtA1R5G5B5);
    EXPECT_EQ(t.fourBitAlpha, gfx::FmtA4R4G4B4);
    EXPECT_EQ(t.eightBitAlpha, gfx::FmtA8R8G8B8);
    EXPECT_EQ(t.dxt1, gfx::FmtDxt1);
    EXPECT_EQ(t.dxt2, gfx::FmtUnknown);
    EXPECT_EQ(t.dxt3, gfx::FmtDxt3);
    EXPECT_EQ(t.dxt5, gfx::FmtDxt5);
    EXPECT_EQ(t.caps.maxTextureWidth, 4096u);

    // A device with two formats: every slot falls back along its chain.
    TestDevice narrow([](gfx::AdapterDescription& a) {
        // With just these two formats the opaque slot has to settle for 16 bits, and the alpha and
        // compressed slots checked below share FmtA8R8G8B8.
        a.textureFormats = {gfx::FmtR5G6B5, gfx::FmtA8R8G8B8};
        a.renderTargetFormats.clear();
    });
    cache.ChooseFormats(narrow.get());
    EXPECT_EQ(t.opaque, gfx::FmtR5G6B5);
    EXPECT_EQ(t.oneBitAlpha, gfx::FmtA8R8G8B8);
    EXPECT_EQ(t.fourBitAlpha, gfx::FmtA8R8G8B8);
    EXPECT_EQ(t.dxt1, gfx::FmtA8R8G8B8);
    EXPECT_EQ(t.dxt3, gfx::FmtA8R8G8B8);
    EXPECT_EQ(t.dxt5, gfx::FmtA8R8G8B8);

    // Image formats to slots; a colour key on an opaque image asks for one-bit alpha.
    cache.ChooseFormats(full.get());
    EXPECT_EQ(TextureCache::ChooseFormat(gfx::FmtX8R8G8B8, true), gfx::FmtA1R5G5B5);
    EXPECT_EQ(TextureCache::ChooseFormat(gfx::FmtX8R8G8B8, false), gfx::FmtX8R8G8B8);
    EXPECT_EQ(TextureCache::ChooseFormat(gfx::FmtR8G8B8, false), gfx::FmtX8R8G8B8);
    EXPECT_EQ(TextureCache::ChooseFormat(gfx::FmtA4R4G4B4, false), gfx::FmtA4R4G4B4);
    // A compressed format without a slot of its own gives FmtUnknown, and the colour key does not
    // turn it into one-bit alpha.
    EXPECT_EQ(TextureCache::ChooseFormat(gfx::FmtDxt4, true), gfx::FmtUnknown);
    cache.ReleaseAll();
}

TEST_F(TextureCacheTest, CompanionNameRule) {
    TextureCache cache;
    // The extension goes first, then a final "-d", then "-b.dds" is added: "Fish-d.tga" becomes
    // "Fish", then "Fish-b.dds". The "-d" must be lower case and must leave some name before it,
    // so "-d.tga" keeps it. A dot in a folder name does not start an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"Fish-d.tga", "Fish-b.dds"},
        {"Rock.tga", "Rock-b.dds"},
        {"Fish\\KV1-d.tga", "Fish\\KV1-b.dds"},
        {"-d.tga", "-d-b.dds"},
        {"Logo", "Logo-b.dds"},
        {"Odd-D.tga", "Odd-D-b.dds"},
        {"my.dir\\pic", "my.dir\\pic-b.dds"},
    };
    for (const auto& [name, companion] : cases) {
        EXPECT_EQ(cache.CompanionName(name), companion) << name;
    }
}

class TextureCacheGetTest : public TextureCacheTest {
protected:
    void SetUp() override {
        tools::PackageWriter writer("Icons");
        writer.Add("Skin-d.tga", tools::WriteTga(ArgbImage(4, 4, 0xFF336699u), 32));
        // Named by the companion rule, so that asking for Skin-d.tga also finds this image. Its
        // different format tells the two textures apart.
        writer.Add("Skin-b.dds",
                   tools::WriteDds(ArgbImage(4, 4, 0xFF8080FFu), tools::DdsFormat::kDxt1));
        ArgbImage cursor(4, 2, 0xFF00FF00u);
        // One red pixel beside the green ones that the colour key test makes transparent.
        cursor.At(1, 0) = 0xFFFF0000u;
        writer.Add("Cursor0.bmp", tools::WriteBmp(cursor, 24));
        writer.Add("Wide.tga", tools::WriteTga(ArgbImage(300, 100, 0xFFFFFFFFu), 24));
        // Four bytes are fewer than the 18 of a TGA header, so this entry exists but cannot be
        // decoded.
        writer.Add("Junk.tga", std::vector<uint8_t>{0, 0, 2, 0});
        ASSERT_TRUE(writer.WriteFile(folder.Native("Icons.rsp")));
        ASSERT_TRUE(pack.Open((folder.Windows() + "Icons.rsp").c_str()));
        cache.ChooseFormats(device.get());
    }
    void TearDown() override {
        // The textures go while the device member still exists, and before the base class resets
        // the format table.
        cache.ReleaseAll();
        TextureCacheTest::TearDown();
    }

    // Members are destroyed in reverse order, so the cache goes before the pack and the device,
    // and the folder outlives the pack opened from it.
    TempFolder folder;
    TestDevice device;
    ResourcePack pack;
    TextureCache cache;
};

TEST_F(TextureCacheGetTest, EntryWithCompanionByItsName) {
    TextureEntry* entry = cache.Get(&pack, "Skin-d.tga", 0, -1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Name(), "Skin-d.tga");
    ASSERT_NE(entry->texture, nullptr);
    ASSERT_NE(entry->companion, nullptr);
    EXPECT_EQ(entry->texture->GetLevelCount(), 1u); // -1: the default single level
    EXPECT_EQ(TopDesc(entry->texture).format, gfx::FmtA8R8G8B8);
    EXPECT_EQ(TopDesc(entry->companion).format, gfx::FmtDxt1);
    EXPECT_EQ(ReadLevel(entry->texture, 0)[0], 0xFF336699u);

    // The same file name in another folder is the first entry, whatever else is asked.
    EXPECT_EQ(cache.Get(&pack, "Other\\Skin-d.tga", 0xFF000000u, 4), entry);
    // No package is needed once the name is known, so a null pack works, and a drive prefix is
    // dropped like a folder.
    EXPECT_EQ(cache.Get(nullptr, "C:Skin-d.tga", 0, 1), entry);
    EXPECT_EQ(cache.Count(), 1);

    // Without a suffix no companion is looked for; a missing companion is no failure.
    cache.SetCompanionSuffix("");
    TextureEntry* wide = cache.Get(&pack, "Wide.tga", 0, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->companion, nullptr);
    EXPECT_EQ(cache.First(), wide); // newest first

    // An absent entry and one that cannot be decoded give the same null result.
    EXPECT_EQ(cache.Get(&pack, "Missing.tga", 0, 1), nullptr);
    EXPECT_EQ(cache.Get(&pack, "Junk.tga", 0, 1), nullptr);
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(TextureCacheGetTest, ColourKeyGivesTransparentBlack) {
    TextureEntry* entry = cache.Get(&pack, "Cursor0.bmp", 0xFF00FF00u, 1);
    ASSERT_NE(entry, nullptr);
    // The 24-bit image has no alpha, so the key moves it to the one-bit alpha slot.
    EXPECT_EQ(TopDesc(entry->texture).format, gfx::FmtA1R5G5B5);
    gfx::LockedRect locked;
    ASSERT_EQ(entry->texture->LockRect(0, &locked, nullptr, gfx::LockReadOnly), platform::kOk);
    const uint16_t* row = static_cast<const uint16_t*>(locked.bits);
    EXPECT_EQ(row[0], 0x0000u); // key: transparent black
    // Alpha is 0x8000 and full five-bit red is 31 << 10, or 0x7C00, together 0xFC00.
    EXPECT_EQ(row[1], 0xFC00u); // opaque red
    entry->texture->UnlockRect(0);
}

TEST_F(TextureCacheGetTest, LoadTextureFitsAndFilters) {
    // Replaces what SetUp took from the device, so that 300x100 must become 256x128.
    g_textureFormats.caps.textureCaps = gfx::PtexCapsPow2;
    g_textureFormats.caps.maxTextureWidth = 0;
    g_textureFormats.caps.maxTextureHeight = 0;
    const PackBlock* block = pack.ReadEntry("Wide.tga");
    ASSERT_NE(block, nullptr);
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(cache.LoadTexture(block->data, static_cast<size_t>(block->size), nullptr, nullptr,
                                nullptr, 0, 0, &texture),
              platform::kOk);
    const gfx::SurfaceDesc desc = TopDesc(texture);
    EXPECT_EQ(desc.width, 256u);
    EXPECT_EQ(desc.height, 128u);
    // A level argument of 0 asks for the full chain: 256 halves eight times to reach 1, which
    // makes 9 levels.
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    // Box-filtered to the new size: white everywhere, not cropped or padded.
    const std::vector<uint32_t> top = ReadLevel(texture, 0);
    // The last texel of the last row, where padding would show if the image had not been stretched
    // to the new size.
    EXPECT_EQ(top[255 + 127 * 256], 0xFFFFFFFFu);
    EXPECT_EQ(ReadLevel(texture, 8)[0], 0xFFFFFFFFu);
    // The texture came straight from LoadTexture and is not a cache entry, so the test releases it
    // itself before reusing the pointer.
    texture->Release();

    // A source rectangle gives the size.
    const platform::Rect part{0, 0, 16, 8};
    ASSERT_EQ(cache.LoadTexture(block->data, static_cast<size_t>(block->size), nullptr, nullptr,
                                &part, 0, 1, &texture),
              platform::kOk);
    EXPECT_EQ(TopDesc(texture).width, 16u);
    EXPECT_EQ(TopDesc(texture).height, 8u);
    texture->Release();
}

} // namespace
