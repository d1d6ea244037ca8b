/*
 * Checks the bitmap font in three ways: by pixels read back from an OpenGL device, by the size of
 * its texture on the null device, and by the draw calls and render states that the null device
 * records. A small application passes its device-object callbacks on to the font it owns, so
 * creating the application also prepares the font for drawing. The fixture resets the process-wide
 * application state and installs a stepping clock before an application is made. A test that runs
 * to its end closes the window and then runs the message loop, so no quit message is left for the
 * next one.
 */
#include "TestApp.h"

#include "framework/BitmapFont.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "platform/window/MessageQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::gfx;

// Draws the frame statistics with the application's status font over a black frame.
class StatusTextApp : public TestApp {
public:
    // The pixel test compares the rows below the text with exactly this opaque black, so the two
    // values must stay equal.
    explicit StatusTextApp(Backend backend) : TestApp(backend) { clearColour = 0xFF000000u; }
    BitmapFont font{"Arial", 12, kFontBold};

    // Here and in the three callbacks below, the base class handles the event first, then the font
    // gets the same event and its result is the one handed back.
    HResult CreateDeviceObjects() override {
        TestApp::CreateDeviceObjects();
        return font.CreateDeviceObjects(device);
    }
    HResult ResetDeviceObjects() override {
        TestApp::ResetDeviceObjects();
        return font.ResetDeviceObjects();
    }
    HResult LoseDeviceObjects() override {
        TestApp::LoseDeviceObjects();
        return font.LoseDeviceObjects();
    }
    HResult DestroyDeviceObjects() override {
        TestApp::DestroyDeviceObjects();
        return font.DestroyDeviceObjects();
    }
    HResult RenderFrame() override {
        TestApp::RenderFrame();
        device->BeginScene();
        // The colour is opaque yellow: red and green are 0xFF and blue is 0. The pixel test
        // recognises the text by that mix.
        font.DrawText(2.0f, 0.0f, 0xFFFFFF00u, FrameStats(), 0);
        device->EndScene();
        return platform::kOk;
    }
};

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override { DeviceApp::ResetProcessStateForTest(); }
    static void Close(TestApp& app) {
        // SendMessage has the close handled before it returns; Run then has just the quit message
        // to take.
        platform::SendMessage(app.MainWindow(), platform::kWmClose, 0, 0);
        app.Run();
    }
    SteppingTimeSource clock;
    // Declared after the clock so that it is destroyed first, while the clock it refers to still
    // exists.
    platform::ScopedTimeSource scope{clock};
};

TEST_F(BitmapFontTest, StatusTextShowsAsPixels) {
    if (!OpenGlAvailable()) {
        GTEST_SKIP() << "no OpenGL device on this display";
    }
    StatusTextApp app(Backend::OpenGl);
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    EXPECT_EQ(app.font.Atlas().textureWidth, 256);
    // The first frame makes the statistics; the second draws them.
    ASSERT_EQ(app.StepFrame(), platform::kOk);
    ASSERT_EQ(app.StepFrame(), platform::kOk);
    ASSERT_NE(std::string(app.FrameStats()), "");

    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = ReadBackBuffer(app.GetDevice(), width, height);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    int textPixels = 0;
    int strayPixels = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            // Full text colour 0xFFFFFF00 passes with red 255, green 255 and blue 0. White fails
            // on blue, and a dim edge pixel such as 0xFF404000 fails on red, so the count covers
            // the solid parts of the glyphs.
            const bool yellowish =
                ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x40;
            // The text starts at row 0 with a 12-high font, so it must fit in the first 20 rows.
            // Below them, a pixel that differs from the clear colour in one bit is already a stray
            // one.
            if (y < 20) {
                textPixels += yellowish;
            } else {
                strayPixels += p != 0xFF000000u;
            }
        }
    }
    EXPECT_GT(textPixels, 100);
    EXPECT_EQ(strayPixels, 0);
    Close(app);
}

TEST_F(BitmapFontTest, TextureSizeFollowsTheHeightAndTheDeviceLimit) {
    StatusTextApp app(Backend::Null);
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    Device* device = app.GetDevice();
    // The expected width doubles from row to row: height 12 fits in 256, while 16 already takes
    // 512.
    const struct {
        int height;
        int size;
    } cases[] = {{12, 256}, {16, 512}, {31, 1024}, {61, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        BitmapFont font("Arial", c.height, 0);
        ASSERT_EQ(font.CreateDeviceObjects(device), platform::kOk);
        SurfaceDesc desc;
        font.GlyphTexture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.width, static_cast<uint32_t>(c.size));
        EXPECT_EQ(desc.format, FmtA4R4G4B4);
        EXPECT_EQ(desc.pool, PoolManaged);
        // Every glyph cell lies inside the texture.
        for (const GlyphCoords& coords : font.Atlas().coords) {
            EXPECT_LE(coords.right, 1.0f);
            EXPECT_LE(coords.bottom, 1.0f);
        }
    }
    Close(app);
}

TEST_F(BitmapFontTest, DrawingBatchesAndRestoresTheDeviceState) {
    StatusTextApp app(Backend::Null);
    ASSERT_EQ(app.Create(nullptr), platform::kOk);
    // The draw record exists on the null device, not on the general interface, so the test needs
    // the concrete type.
    auto* device = dynamic_cast<NullDevice*>(app.GetDevice());
    ASSERT_NE(device, nullptr);
    // Both states get values the font does not draw with. That way one test can show that the font
    // sets its own states and that it puts the caller's back.
    device->SetRenderState(RsCullMode, CullNone);
    device->SetRenderState(RsAlphaBlendEnable, 0);
    // Clearing comes after the state setup and before the text, so the three draws counted below
    // are the font's own.
    device->ClearRecord();

    device->BeginScene();
    ASSERT_EQ(app.font.DrawText(0.0f, 0.0f, 0xFFFFFFFFu, std::string(120, 'W').c_str(), 0),
              platform::kOk);
    device->EndScene();
    // 120 glyphs: 300 + 300 + 120 vertices, drawn as 100, 100 and 40 triangles.
    ASSERT_EQ(device->Draws().size(), 3u);
    EXPECT_EQ(device->Draws()[0].call.primitiveCount, 100u);
    EXPECT_EQ(device->Draws()[2].call.primitiveCount, 40u);
    // A recorded draw keeps the states as they were at that call, so they can still be read after
    // the font has restored the device.
    EXPECT_EQ(device->Draws()[0].renderStates[RsAlphaBlendEnable], 1u);
    EXPECT_EQ(device->Draws()[0].renderStates[RsCullMode], static_cast<uint32_t>(CullCcw));
    EXPECT_EQ(device->Draws()[0].fvf, 0x144u);

    uint32_t value = 0;
    // These reads ask the device for its current states, not the record: culling must be back at
    // none and blending at 0.
    device->GetRenderState(RsCullMode, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(CullNone));
    device->GetRenderState(RsAlphaBlendEnable, &value);
    EXPECT_EQ(value, 0u);

    // Without device objects nothing is drawn.
    BitmapFont unmade("Arial", 12, 0);
    EXPECT_EQ(unmade.DrawText(0.0f, 0.0f, 0, "x", 0), platform::kFail);
    Close(app);
}

} // namespace
