/*
 * Checks how an image is cut into textures, kept up to date and placed on the screen. TiledTexture
 * splits the image into a grid numbered column by column, records a dirty rectangle for each tile
 * and uploads only those parts. ScreenImage puts a quad and a shadow quad on every tile and
 * positions them from anchor, position and scale when UpdateLayout runs. SpriteQuad is the single
 * quad underneath, with its own depth, colour and vertex buffer. The fixture limits textures to
 * 256 x 256 so that modest images already need several tiles.
 */
#include "services/overlays/ScreenImage.h"

#include "services/textures/TextureCache.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace gfx = platform::gfx;
using platform::Rect;
using testing_support::TestDevice;

// A device of at most 256 x 256 power-of-two textures, chosen as the texture cache's device.
class ScreenImageTest : public ::testing::Test {
protected:
    ScreenImageTest()
        : device_([](gfx::AdapterDescription& a) {
              a.caps.maxTextureWidth = 256;
              a.caps.maxTextureHeight = 256;
              a.caps.textureCaps |= gfx::PtexCapsPow2;
          }) {
        cache_.ChooseFormats(device_.get());
    }
    ~ScreenImageTest() override { cache_.ReleaseAll(); }

    // The device is declared before the cache so that it is destroyed after it.
    TestDevice device_;
    TextureCache cache_;
};

// An A8R8G8B8 image whose pixels tell their place: 0xFF000000 | x << 12 | y.
std::vector<uint32_t> Picture(uint32_t width, uint32_t height, uint32_t mark = 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // x starts at bit 12 and y stays below it, so each pixel of these pictures is unique.
            // A mark of 0x800 uses bit 11, which is free while the height is under 2048.
            pixels[y * width + x] = 0xFF000000u | mark | (x << 12) | y;
        }
    }
    return pixels;
}

TEST_F(ScreenImageTest, TilesOfAnImageLargerThanATexture) {
    TiledTexture tiles;
    // A tile size of 0 lets the device limit decide. 600 = 256 + 256 + 88 and 300 = 256 + 44; the
    // last column and row get the next power of two, 128 and 64.
    ASSERT_TRUE(tiles.CreateTiles(device_.get(), Rect{0, 0, 600, 300}, 0, gfx::FmtA8R8G8B8));
    EXPECT_EQ(tiles.TileWidth(), 256);
    EXPECT_EQ(tiles.TileHeight(), 256);
    EXPECT_EQ(tiles.Columns(), 3);
    EXPECT_EQ(tiles.Rows(), 2);
    EXPECT_EQ(tiles.LastColumnWidth(), 88);
    EXPECT_EQ(tiles.LastColumnTextureWidth(), 128);
    EXPECT_EQ(tiles.LastRowHeight(), 44);
    EXPECT_EQ(tiles.LastRowTextureHeight(), 64);
    // Column by column: tile 5 is the last column's second row.
    EXPECT_EQ(tiles.TileRect(1), (Rect{0, 256, 256, 300}));
    EXPECT_EQ(tiles.TileRect(2), (Rect{256, 0, 512, 256}));
    EXPECT_EQ(tiles.TileRect(5), (Rect{512, 256, 600, 300}));
    gfx::SurfaceDesc desc;
    ASSERT_EQ(tiles.TileTexture(5)->GetLevelDesc(0, &desc), platform::kOk);
    EXPECT_EQ(desc.width, 128u);
    EXPECT_EQ(desc.height, 64u);
    EXPECT_EQ(desc.pool, gfx::PoolManaged);

    // Without a format no textures are made; a fixed size is taken as it stands.
    TiledTexture plain;
    ASSERT_TRUE(plain.CreateTiles(device_.get(), Rect{0, 0, 100, 40}, 64, gfx::FmtUnknown));
    // With tiles of 64, a width of 100 needs two columns (64 + 36) and a height of 40 fits in one
    // row.
    EXPECT_EQ(plain.Columns(), 2);
    EXPECT_EQ(plain.Rows(), 1);
    EXPECT_EQ(plain.LastRowTextureHeight(), 64);
    EXPECT_EQ(plain.LastColumnTextureWidth(), 64);
    EXPECT_EQ(plain.TileTexture(0), nullptr);
}

TEST_F(ScreenImageTest, DirtyRectanglesFollowTheTiles) {
    TiledTexture tiles;
    ASSERT_TRUE(tiles.CreateTiles(device_.get(), Rect{0, 0, 600, 300}, 0, gfx::FmtUnknown));
    // Columns 250 to 259 cross the tile edge at 256. Tiles 0 and 2 are neighbours across, because
    // tile 1 lies below tile 0.
    const Rect rect{250, 10, 260, 20};
    tiles.MarkDirty(&rect);
    for (int32_t tile = 0; tile < tiles.TileCount(); ++tile) {
        EXPECT_EQ(tiles.IsDirty(tile), tile == 0 || tile == 2) << tile;
    }
    EXPECT_EQ(tiles.DirtyRect(0), (Rect{250, 10, 256, 20}));
    EXPECT_EQ(tiles.DirtyRect(2), (Rect{256, 10, 260, 20}));
    // A second mark grows the rectangle; one past the image's edges is clamped to the grid.
    const Rect more{100, 200, 120, 280};
    tiles.MarkDirty(&more);
    // The result is the bounding box of both marks, (250, 10, 256, 20) and (100, 200, 120, 256),
    // so it also covers pixels that neither mark named.
    EXPECT_EQ(tiles.DirtyRect(0), (Rect{100, 10, 256, 256}));
    EXPECT_EQ(tiles.DirtyRect(1), (Rect{100, 256, 120, 280}));
    const Rect outside{590, 290, 900, 900};
    tiles.MarkDirty(&outside);
    EXPECT_EQ(tiles.DirtyRect(5), (Rect{590, 290, 600, 300}));
    // A null rectangle marks the whole image, so even a tile that no mark had touched becomes
    // dirty in full.
    tiles.MarkDirty(nullptr);
    EXPECT_EQ(tiles.DirtyRect(3), tiles.TileRect(3));
}

// A 24-bit image comes as DIB rows, each padded to a multiple of 4 bytes: a width of 3 takes
// 12 bytes a row, not 9.
TEST_F(ScreenImageTest, TwentyFourBitRowsArePaddedToFourBytes) {
    constexpr uint32_t kWidth = 3;
    constexpr uint32_t kHeight = 2;
    constexpr uint32_t kPitch = 12;
    // The filler 0xEE stays in the three padding bytes of each row. A reader that stepped 9 bytes
    // a row would start the second row on it and show wrong colours.
    std::vector<uint8_t> bits(kPitch * kHeight, 0xEE);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* pixel = &bits[y * kPitch + x * 3];
            pixel[0] = static_cast<uint8_t>(0x10 + x); // blue
            pixel[1] = static_cast<uint8_t>(0x20 + y); // green
            pixel[2] = 0x30;                           // red
        }
    }
    TiledTexture tiles;
    ASSERT_EQ(
        tiles.SetImage(device_.get(), bits.data(), kWidth, kHeight, gfx::FmtR8G8B8, nullptr, 0, 0),
        1);
    ASSERT_EQ(tiles.TileCount(), 1);
    const std::vector<uint32_t> texels = testing_support::ReadLevel(tiles.TileTexture(0), 0);
    gfx::SurfaceDesc desc;
    ASSERT_EQ(tiles.TileTexture(0)->GetLevelDesc(0, &desc), platform::kOk);
    ASSERT_EQ(texels.size(), static_cast<size_t>(desc.width) * desc.height);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // Rows are stepped by the texture's width, which may exceed the image's 3 pixels.
            // Alpha is masked off because the source has none. Pixel (2, 1) should read 0x302112.
            EXPECT_EQ(texels[y * desc.width + x] & 0xFFFFFFu,
                      0x300000u | (0x20u + y) << 8 | (0x10u + x))
                << x << "," << y;
        }
    }
}

TEST_F(ScreenImageTest, OnlyDirtyRectanglesAreUploaded) {
    TiledTexture tiles;
    std::vector<uint32_t> image = Picture(300, 20);
    ASSERT_EQ(tiles.SetImage(device_.get(), image.data(), 300, 20, gfx::FmtA8R8G8B8, nullptr, 0, 0),
              1);
    ASSERT_EQ(tiles.TileCount(), 2);
    EXPECT_EQ(tiles.TextureFormat(), gfx::FmtA8R8G8B8);
    std::vector<uint32_t> second = testing_support::ReadLevel(tiles.TileTexture(1), 0);
    // The second tile holds the remaining 44 columns of 300 in a 64 x 32 texture, so image column
    // 299 is its column 43.
    ASSERT_EQ(second.size(), 64u * 32u);
    EXPECT_EQ(second[0], image[256]);
    EXPECT_EQ(second[19 * 64 + 43], image[19 * 300 + 299]);

    // Every pixel changes, but only (250, 5, 260, 8) is marked.
    image = Picture(300, 20, 0x800u);
    // The rectangle crosses the edge at 256, so both tiles have a part to upload.
    const Rect changed{250, 5, 260, 8};
    tiles.MarkDirty(&changed);
    // The source is the whole image with a pitch of 300 * 4 bytes; each tile has to find its own
    // part in it. Uploading also clears the dirty marks.
    tiles.UploadDirtyTiles(image.data(), gfx::FmtA8R8G8B8, 300 * 4, 0);
    EXPECT_FALSE(tiles.IsDirty(0));
    const std::vector<uint32_t> first = testing_support::ReadLevel(tiles.TileTexture(0), 0);
    second = testing_support::ReadLevel(tiles.TileTexture(1), 0);
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 300; ++x) {
            const uint32_t got = x < 256 ? first[y * 256 + x] : second[y * 64 + x - 256];
            const bool inside = x >= 250 && x < 260 && y >= 5 && y < 8;
            // Outside the rectangle the textures must still hold the old picture, although the
            // source has changed everywhere. Uploading whole tiles would fail here.
            ASSERT_EQ(got, Picture(300, 20, inside ? 0x800u : 0u)[y * 300 + x]) << x << "," << y;
        }
    }
}

TEST_F(ScreenImageTest, QuadsCoverTheAnchoredScaledImage) {
    ScreenImage image;
    const std::vector<uint32_t> pixels = Picture(600, 300);
    ASSERT_EQ(
        image.SetImage(device_.get(), pixels.data(), 600, 300, gfx::FmtA8R8G8B8, nullptr, 0, 0), 1);
    ASSERT_EQ(image.QuadCount(), 6);
    // The last tile fills only 88 x 44 of its 128 x 64 texture, so its quad stops there and never
    // shows the unused rest.
    EXPECT_FLOAT_EQ(image.Quad(5).Vertex(2).u, 88.0f / 128.0f);
    EXPECT_FLOAT_EQ(image.Quad(5).Vertex(2).v, 44.0f / 64.0f);
    EXPECT_FLOAT_EQ(image.Quad(0).Vertex(2).u, 1.0f);

    image.SetPosition(400, 300);
    image.UpdateLayout();
    // The anchor is the centre by default: 400 - 600 / 2 = 100 and 300 - 300 / 2 = 150.
    EXPECT_EQ(image.ScreenRect(), (Rect{100, 150, 700, 450}));
    EXPECT_EQ(image.Quad(0).GetRect(), (Rect{100, 150, 356, 406}));
    // Tile 5 starts at (512, 256) in the image, so on the screen at (612, 406). GetRect gives
    // whole pixels, while the vertices below carry the half-pixel shift.
    EXPECT_EQ(image.Quad(5).GetRect(), (Rect{612, 406, 700, 450}));
    EXPECT_FLOAT_EQ(image.Quad(0).Vertex(0).x, 99.5f);
    EXPECT_FLOAT_EQ(image.Quad(0).Vertex(2).y, 405.5f);
    // The default shadow follows 4 pixels down and right.
    EXPECT_EQ(image.ShadowQuad(0).GetRect(), (Rect{104, 154, 360, 410}));

    // The anchor is a fraction of the image's size. (0, 1) puts the left-bottom corner at the
    // position, so the top is 200 - 300 * 0.5 = 50.
    image.SetAnchor(0.0f, 1.0f);
    image.SetPosition(10, 200);
    image.SetScale(0.5f);
    image.UpdateLayout();
    EXPECT_EQ(image.ScreenRect(), (Rect{10, 50, 310, 200}));
    // Tile edges scale with the image: the second column starts at 10 + 256 * 0.5 = 138.
    EXPECT_EQ(image.Quad(2).GetRect(), (Rect{138, 50, 266, 178}));
    EXPECT_EQ(image.Quad(5).GetRect(), (Rect{266, 178, 310, 200}));
    // ToLocal subtracts the corner of the screen rectangle, (10, 50), and does not undo the scale
    // of 0.5.
    EXPECT_EQ(image.ToLocal(platform::Point{20, 60}), (platform::Point{10, 10}));

    image.SetAlpha(2.0f);
    // Alpha above 1 is clamped to 1.
    EXPECT_EQ(image.Quad(0).Vertex(0).color, 0xFFFFFFFFu);
    image.SetColor(0x80FF0000u);
    image.SetAlpha(0.5f);
    // SetAlpha replaces the alpha in the colour and does not multiply it: 0.5 * 255 = 127.5 is cut
    // to 0x7F, whatever the 0x80 was. The colour bits stay.
    EXPECT_EQ(image.Quad(3).Vertex(1).color, 0x7FFF0000u);
    EXPECT_EQ(image.ShadowQuad(3).Vertex(1).color, 0u);
    image.ReleaseAll();
    EXPECT_EQ(image.QuadCount(), 0);
}

TEST_F(ScreenImageTest, CentredImageOfTwoHundredByOneHundred) {
    ScreenImage image;
    const std::vector<uint32_t> pixels = Picture(200, 100);
    ASSERT_EQ(
        image.SetImage(device_.get(), pixels.data(), 200, 100, gfx::FmtA8R8G8B8, nullptr, 0, 0), 1);
    image.SetPosition(400, 300);
    image.UpdateLayout();
    // The texture for 200 x 100 is rounded up to powers of two, but the layout must follow the
    // size of the image.
    EXPECT_EQ(image.ScreenRect(), (Rect{300, 250, 500, 350}));
}

TEST(SpriteQuadTest, DepthColourAndTexCoords) {
    SpriteQuad quad;
    EXPECT_FLOAT_EQ(quad.Vertex(0).rhw, 0.1f);
    EXPECT_FLOAT_EQ(quad.Vertex(2).u, 1.0f);
    EXPECT_FLOAT_EQ(quad.Vertex(3).v, 1.0f);
    quad.SetDepth(0.0f);
    EXPECT_FLOAT_EQ(quad.Vertex(1).rhw, 0.1f);
    quad.SetDepth(1.0f);
    // rhw is 1 / w, and w is 10 at depth 0 and 1000 at depth 1. z takes the depth itself.
    EXPECT_FLOAT_EQ(quad.Vertex(1).rhw, 1.0f / 1000.0f);
    EXPECT_FLOAT_EQ(quad.Vertex(3).z, 1.0f);
    quad.SetColor(0x12345678u);
    quad.SetAlpha(-1.0f);
    // A negative alpha is clamped to 0, leaving the colour bits alone.
    EXPECT_EQ(quad.Vertex(2).color, 0x00345678u);
    quad.SetHorizontalTexCoords(0.25f, 0.75f);
    // The corners go round from left-top, so 0 and 3 are on the left and 1 and 2 on the right.
    // Only u changes; v keeps its value.
    EXPECT_FLOAT_EQ(quad.Vertex(0).u, 0.25f);
    EXPECT_FLOAT_EQ(quad.Vertex(3).u, 0.25f);
    EXPECT_FLOAT_EQ(quad.Vertex(1).u, 0.75f);
    EXPECT_FLOAT_EQ(quad.Vertex(1).v, 0.0f);

    TestDevice device;
    // The arguments are left, top, width and height: the right edge is 10 + 30 - 0.5 = 39.5 and
    // the bottom 20 + 40 - 0.5 = 59.5.
    quad.SetRect(10, 20, 30, 40, device.get());
    ASSERT_NE(quad.Buffer(), nullptr);
    void* data = nullptr;
    ASSERT_EQ(quad.Buffer()->Lock(0, 0, &data, 0), platform::kOk);
    ScreenVertex stored[4];
    std::memcpy(stored, data, sizeof(stored));
    quad.Buffer()->Unlock();
    EXPECT_FLOAT_EQ(stored[2].x, 39.5f);
    EXPECT_FLOAT_EQ(stored[2].y, 59.5f);
    // The colour was set before the buffer existed and must still be written into it.
    EXPECT_EQ(stored[0].color, 0x00345678u);
    quad.ReleaseBuffer();
}

} // namespace
