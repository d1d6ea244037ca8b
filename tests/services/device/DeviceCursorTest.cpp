/*
 * Turns icons into cursor surfaces on a null device and reads the pixels back to check them. An
 * icon is validated first, then becomes a 32-bit surface whose alpha comes from the mask, and that
 * surface is given to the device as its cursor, with a small mark drawn on it if asked. The
 * helpers rely on g_device, which the fixture sets for each of its tests and clears afterwards.
 * Other tests cover filling a surface, the holder that owns one surface, and the failure paths,
 * where output pointers must end up null and device references must balance.
 */
#include "services/device/DeviceCursor.h"

#include "services/device/GlobalDevice.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;
using platform::HResult;
using platform::Point;

// A null device published as g_device for the test.
class DeviceCursorTest : public NullDeviceFixture {
protected:
    // The base class is fully constructed before this body runs, so device_ can be published here.
    DeviceCursorTest() { g_device = device_; }
    // Clearing the global matters beyond this fixture: the test without a device starts by
    // asserting that it is null.
    ~DeviceCursorTest() override { g_device = nullptr; }
};

using testing_support::ReadSurface;

// A colour icon: every pixel 0x00RRGGBB of its index, mask set on the listed pixels.
CursorIcon ColorIcon(uint32_t width, uint32_t height, const std::vector<size_t>& transparent,
                     Point hotSpot) {
    CursorIcon icon;
    icon.width = width;
    icon.maskHeight = height;
    icon.hotSpot = hotSpot;
    // Adding the index gives each pixel its own colour, so a swapped row or column shows up in the
    // comparison.
    for (uint32_t i = 0; i < width * height; ++i) {
        icon.color.push_back(0x7F102030u + i); // alpha bits that must not survive
    }
    // The mask starts at 0, opaque everywhere, with one entry per pixel and therefore as many as
    // there are colours.
    icon.mask.assign(icon.color.size(), 0);
    for (size_t i : transparent) {
        icon.mask[i] = 1;
    }
    return icon;
}

TEST_F(DeviceCursorTest, ColourIconKeepsItsColoursAndTakesAlphaFromTheMask) {
    CursorIcon icon = ColorIcon(3, 2, {1, 5}, Point{2, 1});
    gfx::Surface* surface = nullptr;
    // An impossible hot spot to start with, so the check below passes just when the call has
    // written it.
    Point hot{-1, -1};
    ASSERT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, icon), platform::kOk);
    gfx::SurfaceDesc desc;
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.format, gfx::FmtA8R8G8B8);
    EXPECT_EQ(desc.width, 3u);
    EXPECT_EQ(desc.height, 2u);
    EXPECT_EQ(hot, (Point{2, 1}));
    // Pixels 1 and 5 are masked: their alpha is 0 but their colour stays. The others get alpha
    // 0xFF in place of the icon's 0x7F.
    EXPECT_EQ(ReadSurface(surface), (std::vector<uint32_t>{0xFF102030u, 0x00102031u, 0xFF102032u,
                                                           0xFF102033u, 0xFF102034u, 0x00102035u}));
    surface->Release();
}

TEST_F(DeviceCursorTest, MonochromeIconIsHalfItsMaskHighAndTakesItsImageFromTheLowerHalf) {
    // Upper half the mask, lower half the image: the four combinations of a monochrome cursor.
    CursorIcon icon;
    // color stays empty, which marks the icon as monochrome; its 4 mask rows then stand for a
    // cursor of 2 rows.
    icon.width = 2;
    icon.maskHeight = 4;
    icon.mask = {0, 0,  // opaque
                 1, 1,  // transparent
                 0, 1,  // black, white
                 0, 1}; // transparent over black, transparent over white
    gfx::Surface* surface = nullptr;
    Point hot;
    ASSERT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, icon), platform::kOk);
    gfx::SurfaceDesc desc;
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.height, 2u);
    // Each pixel pairs an upper entry with the one 4 places later. Pixel 1 has mask 0 and image 1,
    // giving opaque white; pixel 3 has 1 and 1, giving white with alpha 0.
    EXPECT_EQ(ReadSurface(surface),
              (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0x00FFFFFFu}));
    surface->Release();
}

TEST_F(DeviceCursorTest, ImageWithAlphaBecomesAnIconMaskedWhereAlphaIsZero) {
    const uint32_t pixels[] = {0xFF112233u, 0x00445566u, 0x80778899u, 0x00000000u};
    CursorIcon icon = CursorIcon::FromArgb(2, 2, pixels, Point{1, 0});
    gfx::Surface* surface = nullptr;
    Point hot;
    ASSERT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, icon), platform::kOk);
    EXPECT_EQ(hot, (Point{1, 0}));
    // Alpha does not survive as a level: 0x80 comes back as 0xFF, since the mask knows just clear
    // or opaque. The pixel 0x00445566 keeps its colour under alpha 0.
    EXPECT_EQ(ReadSurface(surface),
              (std::vector<uint32_t>{0xFF112233u, 0x00445566u, 0xFF778899u, 0x00000000u}));
    surface->Release();
    EXPECT_FALSE(CursorIcon::FromArgb(0, 2, pixels, Point{}).IsValid());
}

// The mark as it must look in the top-left corner of a cursor.
// clang-format off
const char* const kMark[] = {
    "XX..XX..XX..",
    "X.X...X.X.X.",
    "X.X..X..X.X.",
    "X.X...X.X.X.",
    "XX..XX..XX..",
};
// clang-format on

TEST_F(DeviceCursorTest, DeviceCursorCarriesTheMarkOnlyWhenAsked) {
    // 16 x 8, opaque 0x102030 except a transparent first column.
    std::vector<size_t> firstColumn;
    for (size_t y = 0; y < 8; ++y) {
        // Pixels are stored row by row, so the first column sits at 0, 16, 32 and so on up to 112.
        firstColumn.push_back(y * 16);
    }
    CursorIcon icon = ColorIcon(16, 8, firstColumn, Point{3, 4});
    // One flat colour replaces the per-pixel ones, so that the expected value depends on the mask
    // and the mark alone.
    for (uint32_t& c : icon.color) {
        c = 0x00102030u;
    }
    // The unmarked pass runs first, and the marked pass then has to replace the cursor already set
    // on the same device.
    for (bool watermark : {false, true}) {
        ASSERT_EQ(CreateDeviceCursor(device_, icon, watermark), platform::kOk);
        const gfx::NullDevice::CursorImage& cursor = null_->Cursor();
        ASSERT_EQ(cursor.width, 16u);
        ASSERT_EQ(cursor.height, 8u);
        EXPECT_EQ(cursor.hotX, 3u);
        EXPECT_EQ(cursor.hotY, 4u);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                // The bounds come before the table lookup because kMark has just 5 rows of 12
                // characters, while the cursor is 16 x 8.
                bool marked = watermark && y < 5 && x < 12 && kMark[y][x] == 'X';
                uint32_t plain = x == 0 ? 0x00102030u : 0xFF102030u;
                // The mark is OR-ed in: 0xFF102030 becomes 0xFF90A0B0. A marked pixel in the
                // transparent first column also turns opaque, because the OR sets its alpha bits.
                uint32_t expected = marked ? plain | 0xFF808080u : plain;
                EXPECT_EQ(cursor.pixels[y * 16 + x], expected) << x << "," << y << " " << watermark;
            }
        }
    }
}

TEST_F(DeviceCursorTest, MarkIsCutToASmallCursor) {
    CursorIcon icon = ColorIcon(4, 2, {}, Point{});
    ASSERT_EQ(CreateDeviceCursor(device_, icon, true), platform::kOk);
    // Only the top-left 4 x 2 of the mark fits: "XX.." changes pixels 0 and 1, and "X.X." changes
    // pixels 4 and 6. Pixel 6 goes from 0xFF102036 to 0xFF90A0B6.
    EXPECT_EQ(null_->Cursor().pixels,
              (std::vector<uint32_t>{0xFF90A0B0u, 0xFF90A0B1u, 0xFF102032u, 0xFF102033u,
                                     0xFF90A0B4u, 0xFF102035u, 0xFF90A0B6u, 0xFF102037u}));
}

TEST_F(DeviceCursorTest, ClassCursorIsTheSystemArrow) {
    gfx::Surface* surface = nullptr;
    Point hot{-1, -1};
    ASSERT_EQ(CreateCursorSurfaceFromClass(&surface, &hot, platform::kNoWindow), platform::kOk);
    gfx::SurfaceDesc desc;
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.width, 32u);
    EXPECT_EQ(desc.height, 32u);
    EXPECT_EQ(hot, (Point{0, 0}));
    std::vector<uint32_t> pixels = ReadSurface(surface);
    surface->Release();

    // Black outline, white fill, the rest clear: row by row, the arrow widens from its tip,
    // its fill is enclosed, and nothing lies to the right of its widest row or below its tail.
    std::string picture;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            uint32_t p = pixels[y * 32 + x];
            // Any value outside the three expected ones becomes '?', which a single search below
            // then catches.
            picture += p == 0xFF000000u ? 'B' : p == 0xFFFFFFFFu ? 'W' : p == 0u ? '.' : '?';
        }
        picture += '\n';
    }
    EXPECT_EQ(picture.find('?'), std::string::npos) << picture;
    EXPECT_EQ(picture[0], 'B') << "the tip is the hot spot";
    for (uint32_t y = 0; y < 32; ++y) {
        // A row takes 33 characters, 32 pixels and the line break, hence the stride.
        std::string row = picture.substr(y * 33, 32);
        size_t last = row.find_last_not_of('.');
        // Empty rows are accepted from row 16 on, which lets the arrow end early but forbids a gap
        // inside its first 16 rows.
        if (last == std::string::npos) {
            EXPECT_GT(y, 15u) << "empty row inside the arrow";
            continue;
        }
        EXPECT_LT(last, 12u) << row;
        EXPECT_LT(y, 20u) << row;
        EXPECT_EQ(row[last], 'B') << "fill open to the right: " << row;
        size_t first = row.find_first_not_of('.');
        EXPECT_EQ(row[first], 'B') << "fill open to the left: " << row;
    }
    // The widest row is 9 white pixels between two black ones. That makes 11 columns, within the
    // limit of 12 checked for each row.
    EXPECT_NE(picture.find("BWWWWWWWWWB"), std::string::npos) << picture;
}

TEST_F(DeviceCursorTest, FillSurfaceWithColorCoversTheSurfaceInItsOwnFormat) {
    struct Case {
        gfx::Format format;
        uint32_t expected; // first pixel, read as 32 or 16 bits
    };
    // In R5G6B5 the red 0xFF gives 31 << 11 = 0xF800 and the green 0x40 gives 16 << 5 = 0x0200,
    // together 0xFA00; alpha has no place there.
    const Case cases[] = {
        {gfx::FmtA8R8G8B8, 0x80FF4000u},
        {gfx::FmtX8R8G8B8, 0xFFFF4000u},
        {gfx::FmtR5G6B5, 0xFA00u},
    };
    for (const Case& c : cases) {
        gfx::Surface* surface = nullptr;
        ASSERT_EQ(CreatePlainSurface(&surface, 5, 3, c.format, gfx::PoolSystemMem), platform::kOk);
        ASSERT_EQ(FillSurfaceWithColor(surface, 0x80FF4000u), platform::kOk);
        gfx::LockedRect locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, gfx::LockReadOnly), platform::kOk);
        for (uint32_t y = 0; y < 3; ++y) {
            // Rows are found through the pitch, which may be larger than the width times the pixel
            // size.
            const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + locked.pitch * y;
            for (uint32_t x = 0; x < 5; ++x) {
                // Cleared first, because the 16-bit format fills just part of it.
                uint32_t value = 0;
                if (c.format == gfx::FmtR5G6B5) {
                    uint16_t v16 = 0;
                    std::memcpy(&v16, row + x * 2, 2);
                    value = v16;
                } else {
                    std::memcpy(&value, row + x * 4, 4);
                }
                if (c.format == gfx::FmtX8R8G8B8) {
                    value |= 0xFF000000u; // the unused byte carries no meaning
                }
                EXPECT_EQ(value, c.expected) << c.format << " at " << x << "," << y;
            }
        }
        surface->UnlockRect();
        surface->Release();
    }
}

TEST_F(DeviceCursorTest, SurfaceHolderKeepsOneSurfaceWithItsDescription) {
    // A living surface holds a reference on its device, so the device's count tells how many
    // surfaces are still around.
    uint32_t baseline = null_->RefCount();
    {
        SurfaceHolder holder;
        EXPECT_EQ(holder.Get(), nullptr);
        ASSERT_EQ(holder.Create(8, 4, gfx::FmtA8R8G8B8, gfx::PoolSystemMem), platform::kOk);
        EXPECT_EQ(holder.Desc().width, 8u);
        EXPECT_EQ(holder.Desc().height, 4u);
        EXPECT_EQ(holder.Desc().pool, gfx::PoolSystemMem);
        ASSERT_EQ(holder.Create(2, 2, gfx::FmtX8R8G8B8, gfx::PoolScratch), platform::kOk);
        EXPECT_EQ(holder.Desc().format, gfx::FmtX8R8G8B8);
        EXPECT_EQ(null_->RefCount(), baseline + 1) << "the first surface was not released";

        null_->RefuseSurfaces(gfx::kErrOutOfVideoMemory);
        // A failed Create has already let go of the earlier surface: the holder ends up empty with
        // a zeroed description, not with the old 2 x 2 one.
        EXPECT_EQ(holder.Create(4, 4, gfx::FmtA8R8G8B8, gfx::PoolScratch),
                  gfx::kErrOutOfVideoMemory);
        EXPECT_EQ(holder.Get(), nullptr);
        EXPECT_EQ(holder.Desc().width, 0u);
        null_->RefuseSurfaces(platform::kOk);
        // A failure must not make the holder unusable; this surface is also the one its destructor
        // has to release.
        ASSERT_EQ(holder.Create(4, 4, gfx::FmtA8R8G8B8, gfx::PoolScratch), platform::kOk);
    }
    EXPECT_EQ(null_->RefCount(), baseline) << "the holder kept its surface";
}

TEST_F(DeviceCursorTest, DeviceRefusalsAreReturnedAndLeaveNothingBehind) {
    CursorIcon icon = ColorIcon(4, 4, {}, Point{1, 1});
    gfx::Surface* plain = nullptr;
    // Made before the refusals start, so that the fill further down has a valid surface to work
    // on.
    ASSERT_EQ(CreatePlainSurface(&plain, 4, 4, gfx::FmtA8R8G8B8, gfx::PoolScratch), platform::kOk);
    null_->RefuseSurfaces(gfx::kErrOutOfVideoMemory);

    // A non-null start value that is never dereferenced; it proves that the call nulls the output
    // on failure.
    gfx::Surface* surface = reinterpret_cast<gfx::Surface*>(1);
    Point hot;
    EXPECT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, icon), gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(surface, nullptr);
    surface = reinterpret_cast<gfx::Surface*>(1);
    EXPECT_EQ(CreateCursorSurfaceFromClass(&surface, &hot, platform::kNoWindow),
              gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(CreateDeviceCursor(device_, icon, true), gfx::kErrOutOfVideoMemory);
    // The refusal came while the surface was being made, so the device must not have been asked to
    // set a cursor.
    EXPECT_EQ(null_->CountCalls("SetCursorProperties"), 0u);
    EXPECT_EQ(FillSurfaceWithColor(plain, 0xFFFFFFFFu), gfx::kErrOutOfVideoMemory);
    // Surfaces are allowed again, so the next error has to come from the cursor call and not from
    // creation.
    null_->RefuseSurfaces(platform::kOk);

    // The device refuses the cursor itself: a hot spot outside the image.
    icon.hotSpot = Point{4, 0};
    // The image is 4 wide, with x from 0 to 3, so 4 is the first value outside.
    EXPECT_EQ(CreateDeviceCursor(device_, icon, false), gfx::kErrInvalidCall);
    // A render target cannot be filled through a lock.
    gfx::Surface* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(4, 4, gfx::FmtA8R8G8B8, 0, 0, false, &target),
              platform::kOk);
    EXPECT_TRUE(platform::Failed(FillSurfaceWithColor(target, 0xFFFFFFFFu)));
    target->Release();
    plain->Release();
    // The fixture checks that every surface made on the way was released.
}

TEST_F(DeviceCursorTest, BrokenIconsAreRefusedBeforeTheDeviceIsAsked) {
    CursorIcon empty;
    CursorIcon shortMask = ColorIcon(4, 4, {}, Point{});
    // 15 mask entries for 16 pixels.
    shortMask.mask.pop_back();
    CursorIcon shortColor = ColorIcon(4, 4, {}, Point{});
    // 8 colours for 16 pixels: the color array is not empty, so the icon is not taken for a
    // monochrome one.
    shortColor.color.resize(8);
    CursorIcon oneRowMonochrome;
    oneRowMonochrome.width = 4;
    // Half of one mask row is zero rows, so no image is left even though the mask has the right
    // length for its size.
    oneRowMonochrome.maskHeight = 1;
    oneRowMonochrome.mask.assign(4, 0);
    CursorIcon noCursor = CursorIconOf(platform::kNoCursor);
    for (const CursorIcon* icon : {&empty, &shortMask, &shortColor, &oneRowMonochrome, &noCursor}) {
        gfx::Surface* surface = nullptr;
        Point hot;
        EXPECT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, *icon), platform::kFail);
        EXPECT_EQ(surface, nullptr);
        // The same icons must fail on the way to the device cursor too, with the same code.
        EXPECT_EQ(CreateDeviceCursor(device_, *icon, true), platform::kFail);
    }
    EXPECT_EQ(null_->CountCalls("CreateOffscreenPlainSurface"), 0u);
}

TEST(DeviceCursorWithoutDevice, EveryHelperIsAnInvalidCall) {
    // The expectations below mean nothing if a device is still published, so the test stops here
    // in that case.
    ASSERT_EQ(g_device, nullptr);
    gfx::Surface* surface = reinterpret_cast<gfx::Surface*>(1);
    Point hot;
    // The icon is valid, so the error can come just from the absent device.
    EXPECT_EQ(CreateCursorSurfaceFromIcon(&surface, &hot, ClassCursor(platform::kNoWindow)),
              gfx::kErrInvalidCall);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(CreateCursorSurfaceFromClass(&surface, &hot, platform::kNoWindow),
              gfx::kErrInvalidCall);
    EXPECT_EQ(CreatePlainSurface(&surface, 4, 4, gfx::FmtA8R8G8B8, gfx::PoolScratch),
              gfx::kErrInvalidCall);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(FillSurfaceWithColor(nullptr, 0), gfx::kErrInvalidCall);
    SurfaceHolder holder;
    EXPECT_EQ(holder.Create(4, 4, gfx::FmtA8R8G8B8, gfx::PoolScratch), gfx::kErrInvalidCall);
    EXPECT_EQ(holder.Get(), nullptr);

    // Even with a device in hand, the cursor is not made while none is published.
    gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::Null);
    gfx::PresentParameters pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    gfx::Device* device = nullptr;
    // This device is kept in a local variable and g_device stays null, which is the state the next
    // check needs.
    ASSERT_EQ(d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing,
                                &pp, &device),
              platform::kOk);
    EXPECT_EQ(CreateDeviceCursor(device, ClassCursor(platform::kNoWindow), true),
              gfx::kErrInvalidCall);
    // The refusal comes before any work: not even a temporary surface was requested from the
    // device passed in.
    EXPECT_EQ(gfx::AsNullDevice(device)->CountCalls("CreateOffscreenPlainSurface"), 0u);
    device->Release();
    d3d->Release();
}

} // namespace
