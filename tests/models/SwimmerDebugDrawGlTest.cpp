#include "models/Swimmer.h"

#include "MotionTestSupport.h"

#include "models/FishAttributes.h"
#include "support/BackBuffer.h"
#include "support/Camera.h"
#include "support/DeviceFixture.h"
#include "support/LitFrame.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF000000u;

// A point of the back buffer in pixels, rows from the top.
struct PixelPoint {
    int x = 0;
    int y = 0;
};

// A swimmer of a generated 8-frame spine, 10 units long, seen from above while it swims and
// turns, drawn with its own debug view under lighting. Every drawn step keeps a screenshot.
class SwimmerDebugDrawGlTest : public testing_support::GlDeviceFixture {
protected:
    SwimmerDebugDrawGlTest() : GlDeviceFixture({kWidth, kHeight, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        attributes_.ApplyDefaults();
        swimmer_ = std::make_unique<Swimmer>(tree_.get());
        swimmer_->SetAttributes(&attributes_);
        swimmer_->Place(Matrix4());
        LookDown({2.0f, 0.0f, 1.0f}, 22.0f);
    }

    // A camera above the point looking straight down (+z up the screen), 60 degrees wide.
    void LookDown(const Vector3& target, float height) {
        view_ = testing_support::LookAtView(target + Vector3{0.0f, height, 0.0f}, target);
        projection_ =
            testing_support::PerspectiveFov(3.14159265f / 3.0f, kWidth, kHeight, 0.1f, 100.0f);
    }

    // Draws the swimmer's debug view on a cleared, lit frame and keeps it as <label>.png.
    std::vector<uint32_t> DrawFrame(const std::string& label) {
        device_->SetTransform(gfx::TsView, view_.data());
        device_->SetTransform(gfx::TsProjection, projection_.data());
        testing_support::ClearLitFrame(device_, kBackground, 0xFF808080u, {-0.3f, -0.9f, 0.3f});
        device_->BeginScene();
        EXPECT_EQ(swimmer_->DebugDraw(device_), 0);
        device_->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> pixels = testing_support::ReadBackBuffer(device_, width, height);
        EXPECT_EQ(width, kWidth);
        EXPECT_FALSE(testing_support::SaveScreenshot(pixels, kWidth, kHeight, label).empty());
        return pixels;
    }

    // Where a world point lands on the back buffer.
    PixelPoint Project(const Vector3& world) const {
        Vector4 p{world.x, world.y, world.z, 1.0f};
        p.Transform(view_ * projection_);
        const float x = (p.x / p.w + 1.0f) * 0.5f * kWidth;
        const float y = (1.0f - p.y / p.w) * 0.5f * kHeight;
        return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }

    // Swims frames, steered to the right and a little ahead.
    void Swim(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock_.Tick();
            swimmer_->Steer({1.5f, 0.0f, 0.4f}, -1.0f);
            swimmer_->Update();
        }
    }

    motion_test::FixedStepClock clock_;
    FishAttributes attributes_;
    std::unique_ptr<FrameNode> tree_ = motion_test::MakeFishTree(8, 10.0f, 5.0f);
    std::unique_ptr<Swimmer> swimmer_;
    Matrix4 view_;
    Matrix4 projection_;
};

// Drawn pixels within the square of half side radius about a point.
int DrawnNear(const std::vector<uint32_t>& pixels, PixelPoint point, int radius) {
    int drawn = 0;
    for (int y = point.y - radius; y <= point.y + radius; ++y) {
        for (int x = point.x - radius; x <= point.x + radius; ++x) {
            if (x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight)) {
                drawn += pixels[static_cast<size_t>(y) * kWidth + x] != kBackground ? 1 : 0;
            }
        }
    }
    return drawn;
}

// Pixels whose strongest channel is the given one (0 red, 1 green, 2 blue) and clearly so.
int PixelsOfChannel(const std::vector<uint32_t>& pixels, int channel) {
    int count = 0;
    for (uint32_t pixel : pixels) {
        const int c[3] = {static_cast<int>((pixel >> 16) & 0xFF),
                          static_cast<int>((pixel >> 8) & 0xFF), static_cast<int>(pixel & 0xFF)};
        const int other = std::max(c[(channel + 1) % 3], c[(channel + 2) % 3]);
        count += c[channel] > 120 && c[channel] > 2 * other ? 1 : 0;
    }
    return count;
}

// How far, in pixels, the bones' images lie from the line through the head's and the tail's.
float LargestBendInPixels(const std::vector<PixelPoint>& points) {
    const float ax = static_cast<float>(points.front().x);
    const float ay = static_cast<float>(points.front().y);
    const float dx = static_cast<float>(points.back().x) - ax;
    const float dy = static_cast<float>(points.back().y) - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    float largest = 0.0f;
    for (const PixelPoint& p : points) {
        const float across = std::fabs((p.x - ax) * dy - (p.y - ay) * dx) / length;
        largest = std::max(largest, across);
    }
    return largest;
}

} // namespace

// The spine's bones show as gizmos joined by the spine's lines; as the fish swims and turns the
// picture moves and the chain bends.
TEST_F(SwimmerDebugDrawGlTest, BoneGizmosAndSpineLinesBendAsTheFishSwims) {
    std::vector<uint32_t> first;
    std::vector<uint32_t> last;
    float largestBend = 0.0f;
    for (int shot = 0; shot < 4; ++shot) {
        if (shot > 0) {
            Swim(24);
        }
        const std::vector<uint32_t> pixels = DrawFrame("step" + std::to_string(shot * 24));
        std::vector<PixelPoint> bones;
        for (const SpineBone& bone : swimmer_->GetSpine().Bones()) {
            bones.push_back(Project(bone.Position()));
        }
        SCOPED_TRACE(shot);
        // Every bone's gizmo (and the lines meeting there) is drawn where the bone is.
        for (size_t i = 0; i < bones.size(); ++i) {
            EXPECT_GE(DrawnNear(pixels, bones[i], 2), 3) << "bone " << i;
        }
        // Red, green and blue axes, lines and box all show.
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_GT(PixelsOfChannel(pixels, channel), 20) << "channel " << channel;
        }
        largestBend = std::max(largestBend, LargestBendInPixels(bones));
        if (shot == 0) {
            first = pixels;
            // At rest the spine is straight.
            EXPECT_LT(LargestBendInPixels(bones), 1.5f);
        }
        last = pixels;
    }
    EXPECT_GT(largestBend, 4.0f);
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        changed += first[i] != last[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 500);
}
