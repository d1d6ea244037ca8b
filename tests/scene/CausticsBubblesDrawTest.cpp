#include "platform/base/Random.h"
#include "platform/gfx/Constants.h"
#include "scene/BubbleSystem.h"
#include "scene/Camera.h"
#include "scene/CausticsOverlay.h"
#include "scene/Environment.h"
#include "scene/SceneCamera.h"
#include "scene/Seabed.h"
#include "scene/WorldFixture.h"
#include "services/core/FrameClock.h"
#include "services/device/ShaderSettings.h"
#include "support/BackBuffer.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
// A sea-blue ground the overlay and the bubbles are drawn over.
constexpr uint32_t kGround = 0xFF3A5C8Cu;

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

double MeanBrightness(const std::vector<uint32_t>& pixels) {
    double sum = 0.0;
    for (uint32_t pixel : pixels) {
        sum += 0.3 * Channel(pixel, 16) + 0.59 * Channel(pixel, 8) + 0.11 * Channel(pixel, 0);
    }
    return pixels.empty() ? 0.0 : sum / static_cast<double>(pixels.size());
}

// Fraction of pixels that differ by more than 4 in some channel.
double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int shift : {16, 8, 0}) {
            if (std::abs(Channel(a[i], shift) - Channel(b[i], shift)) > 4) {
                ++changed;
                break;
            }
        }
    }
    return a.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(a.size());
}

// An emitter that lets out rate bubbles a second at its position for its life.
class SteadyEmitter : public BubbleEmitter {
public:
    SteadyEmitter(const Vector3& at, float rate, float life) : rate_(rate), life_(life) {
        position = at;
    }
    bool Update(float dt, BubblePool& pool) override {
        if (life_ <= 0.0f) {
            return true;
        }
        const float step = std::min(dt, life_);
        life_ -= step;
        carry_ += step;
        const int n = static_cast<int>(carry_ * rate_);
        if (n > 0) {
            pool.EmitBubbles(n, *this);
            carry_ -= static_cast<float>(n) / rate_;
        }
        return false;
    }

private:
    float rate_;
    float life_;
    float carry_ = 0.0f;
};

// The caustics overlay and the bubbles on the OpenGL device, in the installation's folder, at a
// steady frame delta of 1/50 s; both load their textures as a device reset does.
class CausticsBubblesDrawTest : public scenetest::WorldFixture {
protected:
    CausticsBubblesDrawTest() : WorldFixture(Backend::OpenGl, kWidth, kHeight) {}

    void SetUp() override {
        WorldFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        FrameClock::Instance().Reset(50.0);
        ASSERT_EQ(overlay().OnResetDevice(device_, &backBuffer_), kOk);
        bubbles().Pool().Live().clear();
        ASSERT_EQ(bubbles().OnCreateDevice(device_), kOk);
        ASSERT_EQ(bubbles().OnResetDevice(device_, &backBuffer_), kOk);
    }
    void TearDown() override {
        overlay().OnLostDevice();
        bubbles().OnLostDevice();
        bubbles().OnDestroyDevice();
        bubbles().Pool().Live().clear();
        ShaderSettings::Instance().effectLevel = 2;
        WorldFixture::TearDown();
    }

    CausticsOverlay& overlay() { return world().Surroundings().caustics; }
    static BubbleSystem& bubbles() { return BubbleSystem::Instance(); }

    // The ground with the overlay over it; the pixels read back, kept as a screenshot.
    std::vector<uint32_t> OverlayFrame(const std::string& label) {
        device_->BeginScene();
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kGround, 1.0f, 0);
        EXPECT_EQ(overlay().Render(device_), kOk);
        device_->EndScene();
        return Pixels(label);
    }

    std::vector<uint32_t> Pixels(const std::string& label) {
        testing_support::SaveScreenshot(device_, label);
        uint32_t width = 0;
        uint32_t height = 0;
        return testing_support::ReadBackBuffer(device_, width, height);
    }

    // The bubbles as the camera sees them over the ground.
    std::vector<uint32_t> BubbleFrame(Camera& camera, const std::string& label) {
        device_->BeginScene();
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, kGround, 1.0f, 0);
        device_->SetTransform(TsView, camera.GetViewMatrix().data());
        Matrix4 projection = camera.Projection();
        device_->SetTransform(TsProjection, projection.data());
        device_->SetRenderState(RsLighting, 0);
        EXPECT_EQ(bubbles().Render(device_, camera), kOk);
        device_->EndScene();
        return Pixels(label);
    }
};

TEST_F(CausticsBubblesDrawTest, TheOverlayLightsThePictureAndMoves) {
    ShaderSettings::Instance().effectLevel = 0;
    const std::vector<uint32_t> off = OverlayFrame("level0");
    ShaderSettings::Instance().effectLevel = 2;
    const std::vector<uint32_t> on = OverlayFrame("level2");
    ASSERT_EQ(on.size(), size_t{kWidth} * kHeight);
    const double plain = MeanBrightness(off);
    EXPECT_NEAR(plain, 0.3 * 0x3A + 0.59 * 0x5C + 0.11 * 0x8C, 1.0) << "level 0 drew something";
    EXPECT_GT(MeanBrightness(on), plain + 2.0) << "the overlay adds no light";
    EXPECT_GT(Changed(off, on), 0.3);

    // Half a second later the light has moved on.
    for (int i = 0; i < 24; ++i) {
        OverlayFrame("");
    }
    const std::vector<uint32_t> later = OverlayFrame("level2-later");
    EXPECT_GT(Changed(on, later), 0.2) << "the caustics stand still";
}

TEST_F(CausticsBubblesDrawTest, TheWorldUnderTheOverlay) {
    const Vector3 eye{330.0f, g_seabed->HeightAt(330.0f, 370.0f) + 150.0f, 370.0f};
    for (int i = 0; i < 3; ++i) {
        clock_.Advance(kFrameSeconds);
        world().UpdateFrame(static_cast<float>(kFrameSeconds));
        world().Camera().LookAt(eye, eye + Vector3{0.0f, -0.5f, 1.0f}, Vector3{0.0f, 1.0f, 0.0f});
        world().Surroundings().seabed.FollowCamera(world().Camera().Eye());
        world().Surroundings().waterSurface.FollowCamera(world().Camera().CameraToWorld());
        device_->BeginScene();
        world().RenderFrame(device_);
        device_->EndScene();
    }
    const std::vector<uint32_t> pixels = Pixels("world");
    EXPECT_GT(MeanBrightness(pixels), 20.0);
}

TEST_F(CausticsBubblesDrawTest, BubblesFromAnEmitterRiseAndWobble) {
    Camera camera;
    camera.SetProjection(0.7853982f, static_cast<float>(kWidth) / kHeight, 1.0f, 1000.0f);
    camera.LookAt(Vector3{0.0f, 25.0f, -60.0f}, Vector3{0.0f, 25.0f, 0.0f},
                  Vector3{0.0f, 1.0f, 0.0f});
    Srand(1);
    bubbles().AddEmitter(MakeHandle<SteadyEmitter>(Vector3{0.0f, 2.0f, 0.0f}, 40.0f, 0.3f));

    // Rows and columns covered by bubbles (pixels away from the ground's colour).
    struct Cover {
        double meanRow = 0.0;
        int count = 0;
        int left = kWidth;
        int right = -1;
    };
    const auto cover = [](const std::vector<uint32_t>& pixels) {
        Cover c;
        double rows = 0.0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t p = pixels[y * kWidth + x];
                if (std::abs(Channel(p, 16) - 0x3A) > 24) {
                    rows += y;
                    ++c.count;
                    c.left = std::min(c.left, static_cast<int>(x));
                    c.right = std::max(c.right, static_cast<int>(x));
                }
            }
        }
        c.meanRow = c.count > 0 ? rows / c.count : 0.0;
        return c;
    };

    std::vector<Cover> covers;
    // The sideways velocity of the first bubble, frame by frame (bubbles keep their place in
    // memory as the pool sorts them).
    const Bubble* tracked = nullptr;
    std::vector<Vector3> drifts;
    for (int frame = 1; frame <= 45; ++frame) {
        bubbles().Update();
        clock_.Advance(kFrameSeconds);
        FrameClock::Instance().Tick(0.0f);
        if (tracked == nullptr && !bubbles().Pool().Live().empty()) {
            tracked = &bubbles().Pool().Live().front();
        }
        if (tracked != nullptr) {
            drifts.push_back(Vector3{tracked->velocity.x, 0.0f, tracked->velocity.z});
        }
        if (frame % 15 == 0) {
            const std::vector<uint32_t> pixels =
                BubbleFrame(camera, "rise-" + std::to_string(frame));
            covers.push_back(cover(pixels));
        }
    }
    ASSERT_EQ(covers.size(), 3u);
    for (const Cover& c : covers) {
        EXPECT_GT(c.count, 50) << "no bubbles to see";
    }
    // The cloud rises: its mean row climbs up the screen.
    EXPECT_LT(covers[1].meanRow, covers[0].meanRow - 10.0);
    EXPECT_LT(covers[2].meanRow, covers[1].meanRow - 10.0);
    // They wobble: the sideways drift of a bubble turns round as the noise moves.
    ASSERT_GT(drifts.size(), 40u);
    float turn = 1.0f;
    for (const Vector3& drift : drifts) {
        const float lengths = std::sqrt(Dot(drift, drift) * Dot(drifts[0], drifts[0]));
        if (lengths > 1e-6f) {
            turn = std::min(turn, Dot(drift, drifts[0]) / lengths);
        }
    }
    // (Without the noise it would keep within a few degrees of its first direction.)
    EXPECT_LT(turn, 0.85f) << "the bubble drifts one way only";
}

} // namespace
