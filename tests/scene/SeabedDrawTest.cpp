#include "platform/gfx/Constants.h"
#include "scene/Environment.h"
#include "scene/SceneCamera.h"
#include "scene/WorldFixture.h"
#include "services/device/EffectErrorBox.h"
#include "services/device/ShaderSettings.h"
#include "support/BackBuffer.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kFog = 0xFF1939A0u; // the water colour the world fogs and clears to

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

// Within two steps of the fog colour in every channel.
bool IsFog(uint32_t pixel) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(pixel, shift) - Channel(kFog, shift)) > 2) {
            return false;
        }
    }
    return true;
}

// The fog colour as the caustics overlay leaves it: the overlay multiplies the whole picture
// by 1 plus its light, so the fog keeps its hue and at most nearly doubles.
bool IsLitFog(uint32_t pixel) {
    for (int shift : {16, 8, 0}) {
        const int fog = Channel(kFog, shift);
        const int channel = Channel(pixel, shift);
        if (channel < fog - 2 || channel > fog * 19 / 10 + 2) {
            return false;
        }
    }
    return Channel(pixel, 0) > Channel(pixel, 8) && Channel(pixel, 8) > Channel(pixel, 16);
}

// A colour of the sand's palette (generated sand: warm, red above green above blue).
bool IsSand(uint32_t pixel) {
    const int r = Channel(pixel, 16);
    const int g = Channel(pixel, 8);
    const int b = Channel(pixel, 0);
    return r > g && g > b && r - b > 30;
}

// Pixels [y0, y1) of every row.
std::vector<uint32_t> Rows(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t y0,
                           uint32_t y1) {
    return std::vector<uint32_t>(pixels.begin() + static_cast<long>(y0 * width),
                                 pixels.begin() + static_cast<long>(y1 * width));
}

double Fraction(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
    size_t count = 0;
    for (uint32_t pixel : pixels) {
        count += test(pixel) ? 1 : 0;
    }
    return pixels.empty() ? 0.0 : static_cast<double>(count) / static_cast<double>(pixels.size());
}

// Fraction of pixels that changed by more than 6 in some channel.
double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int shift : {16, 8, 0}) {
            if (std::abs(Channel(a[i], shift) - Channel(b[i], shift)) > 6) {
                ++changed;
                break;
            }
        }
    }
    return a.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(a.size());
}

// Standard deviation of the brightness.
double BrightnessSpread(const std::vector<uint32_t>& pixels) {
    double sum = 0.0;
    double squares = 0.0;
    for (uint32_t pixel : pixels) {
        const double y =
            0.3 * Channel(pixel, 16) + 0.59 * Channel(pixel, 8) + 0.11 * Channel(pixel, 0);
        sum += y;
        squares += y * y;
    }
    const double n = static_cast<double>(pixels.size());
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

// The world at 1280 x 720 on the OpenGL device, its camera posed by the test every frame.
class SeabedDrawTest : public scenetest::WorldFixture {
protected:
    SeabedDrawTest() : WorldFixture(Backend::OpenGl, kWidth, kHeight) {}

    static void RecordBox(const std::string& text, const std::string& caption) {
        Boxes().push_back(caption + ": " + text);
    }
    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }
    void SetUp() override {
        Boxes().clear();
        SetEffectErrorBox(&SeabedDrawTest::RecordBox);
        WorldFixture::SetUp();
    }
    void TearDown() override {
        WorldFixture::TearDown();
        SetEffectErrorBox(nullptr);
    }

    // The eye 150 above the ground at (x, z).
    Vector3 EyeAbove(float x, float z) { return Vector3{x, g_seabed->HeightAt(x, z) + 150.0f, z}; }

    // Frames of 0.02 s with the camera at eye looking along direction; the last one is read
    // back and kept as the screenshot label.
    std::vector<uint32_t> Look(const Vector3& eye, const Vector3& direction, int frames,
                               const std::string& label) {
        for (int i = 0; i < frames; ++i) {
            clock_.Advance(kFrameSeconds);
            world().UpdateFrame(static_cast<float>(kFrameSeconds));
            world().Camera().LookAt(eye, eye + direction, Vector3{0.0f, 1.0f, 0.0f});
            world().Surroundings().seabed.FollowCamera(world().Camera().Eye());
            world().Surroundings().waterSurface.FollowCamera(world().Camera().CameraToWorld());
            device_->BeginScene();
            world().RenderFrame(device_);
            device_->EndScene();
        }
        testing_support::SaveScreenshot(device_, label);
        uint32_t width = 0;
        uint32_t height = 0;
        return testing_support::ReadBackBuffer(device_, width, height);
    }

    // An eye 150 above the ground and a level direction along which the ground stays well
    // below the eye for 2000 units over the whole width of the view.
    bool FindLowView(Vector3& eye, Vector3& direction) {
        for (float x = -830.0f; x < 900.0f; x += 170.0f) {
            for (float z = -870.0f; z < 900.0f; z += 170.0f) {
                eye = EyeAbove(x, z);
                for (int i = 0; i < 16; ++i) {
                    const float angle = 0.3926991f * static_cast<float>(i);
                    direction = Vector3{std::cos(angle), 0.0f, std::sin(angle)};
                    if (GroundStaysLow(eye, angle)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
    bool GroundStaysLow(const Vector3& eye, float angle) {
        // The view is 2 x 36.4 degrees wide at 16:9.
        for (float side = -0.65f; side <= 0.65f; side += 0.1625f) {
            for (float d = 0.0f; d <= 2000.0f; d += 37.0f) {
                const float x = eye.x + d * std::cos(angle + side) + 0.5f;
                const float z = eye.z + d * std::sin(angle + side) + 0.5f;
                if (g_seabed->HeightAt(x, z) > eye.y - 40.0f) {
                    return false;
                }
            }
        }
        return true;
    }
};

const Vector3 kDownAhead{0.0f, -0.7071068f, 0.7071068f};
const Vector3 kUp{0.0f, 0.9284767f, 0.3713907f};

TEST_F(SeabedDrawTest, TheGroundBelowIsSandUnderMovingCaustics) {
    const Vector3 eye = EyeAbove(330.0f, 370.0f);
    const std::vector<uint32_t> first = Look(eye, kDownAhead, 3, "down");
    ASSERT_EQ(first.size(), size_t{kWidth} * kHeight);
    const std::vector<uint32_t> lower = Rows(first, kWidth, kHeight / 2, kHeight);
    EXPECT_GT(Fraction(lower, IsSand), 0.6) << "the lower half is not mostly sand";
    EXPECT_GT(BrightnessSpread(lower), 6.0) << "the sand shows no texture";
    EXPECT_LT(Fraction(lower, IsFog), 0.01);

    // Half a second later the caustics have moved over it.
    const std::vector<uint32_t> later = Look(eye, kDownAhead, 25, "down-later");
    EXPECT_GT(Changed(lower, Rows(later, kWidth, kHeight / 2, kHeight)), 0.1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SeabedDrawTest, LookingUpTheWaterSurfaceShowsAndMoves) {
    const Vector3 eye = EyeAbove(330.0f, 370.0f);
    const std::vector<uint32_t> first = Look(eye, kUp, 3, "up");
    ASSERT_EQ(first.size(), size_t{kWidth} * kHeight);
    const std::vector<uint32_t> middle = Rows(first, kWidth, 200, 520);
    EXPECT_LT(Fraction(middle, IsFog), 0.05) << "the water is not drawn";
    const std::vector<uint32_t> later = Look(eye, kUp, 25, "up-later");
    EXPECT_GT(Changed(middle, Rows(later, kWidth, 200, 520)), 0.1) << "the water stands still";
}

TEST_F(SeabedDrawTest, LookingLevelTheHorizonBeyondTheFogRangeIsTheFogColour) {
    Vector3 eye;
    Vector3 direction;
    ASSERT_TRUE(FindLowView(eye, direction));
    const std::vector<uint32_t> pixels = Look(eye, direction, 3, "level");
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight);
    // The horizon row and the rows next to it look farther than 1900 units (lit by the
    // caustics over the picture).
    EXPECT_EQ(Fraction(Rows(pixels, kWidth, kHeight / 2 - 4, kHeight / 2 + 4), IsLitFog), 1.0);
    // Nearer, the ground shows below it.
    EXPECT_LT(Fraction(Rows(pixels, kWidth, kHeight - 40, kHeight), IsFog), 0.05);
}

TEST_F(SeabedDrawTest, WShowsTheWireframeAndAResizeKeepsDrawing) {
    const Vector3 eye = EyeAbove(330.0f, 370.0f);
    Send(platform::kWmKeyDown, 'W');
    ASSERT_TRUE(world().wireframe);
    const std::vector<uint32_t> wire = Look(eye, kDownAhead, 2, "wireframe");
    const std::vector<uint32_t> lower = Rows(wire, kWidth, kHeight / 2, kHeight);
    EXPECT_GT(Fraction(lower, IsFog), 0.5) << "the cells are not open";
    EXPECT_GT(1.0 - Fraction(lower, IsFog), 0.003) << "no grid lines";
    Send(platform::kWmKeyUp, 'W');
    Send(platform::kWmKeyDown, 'W');
    ASSERT_FALSE(world().wireframe);

    // The window changes size between frames: the device is lost and reset at 960 x 540.
    Look(eye, kDownAhead, 2, "before-resize");
    world().LoseDeviceObjects();
    PresentParameters pp = testing_support::TestPresentParameters({960, 540, true, FmtA8R8G8B8});
    pp.presentationInterval = PresentIntervalImmediate;
    ASSERT_EQ(device_->Reset(&pp), kOk);
    backBuffer_.width = 960;
    backBuffer_.height = 540;
    ASSERT_EQ(world().ResetDeviceObjects(device_, backBuffer_), kOk);
    const std::vector<uint32_t> resized = Look(eye, kDownAhead, 3, "resized");
    ASSERT_EQ(resized.size(), size_t{960} * 540);
    EXPECT_GT(Fraction(Rows(resized, 960, 270, 540), IsSand), 0.6);
}

// At effect level 0 (a device without shaders) the ground and the water draw through the
// fixed-function stages, and no effect is missing.
class SeabedLevelZeroTest : public SeabedDrawTest {
protected:
    void SetUp() override {
        setenv("PELAGON_DEVICE_CAPS", "ps=0.0,vs=0.0", 1);
        SeabedDrawTest::SetUp();
    }
    void TearDown() override {
        SeabedDrawTest::TearDown();
        unsetenv("PELAGON_DEVICE_CAPS");
    }
};

TEST_F(SeabedLevelZeroTest, TheGroundDrawsWithoutAnErrorBox) {
    ASSERT_EQ(ShaderSettings::Instance().effectLevel, 0);
    const Vector3 eye = EyeAbove(330.0f, 370.0f);
    const std::vector<uint32_t> down = Look(eye, kDownAhead, 3, "down");
    EXPECT_LT(Fraction(Rows(down, kWidth, kHeight / 2, kHeight), IsFog), 0.05);
    const std::vector<uint32_t> up = Look(eye, kUp, 3, "up");
    EXPECT_LT(Fraction(Rows(up, kWidth, 200, 520), IsFog), 0.5);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

} // namespace
