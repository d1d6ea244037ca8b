#include "models/MeshNode.h"
#include "platform/base/Random.h"
#include "scene/Environment.h"
#include "scene/ModelEntity.h"
#include "scene/SceneCamera.h"
#include "scene/SceneGraph.h"
#include "scene/WorldFixture.h"
#include "support/BackBuffer.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A screen rectangle in pixels, edges included.
struct PixelRect {
    int left = kWidth;
    int top = kHeight;
    int right = -1;
    int bottom = -1;

    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// One drawn frame: what it showed, and where it differs from the same frame drawn without the
// creatures' meshes (the creatures' own pixels).
struct Shot {
    std::vector<uint32_t> pixels;
    std::vector<bool> creature;

    bool At(int x, int y) const { return creature[static_cast<size_t>(y) * kWidth + x]; }
};

int RgbDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

// Three group creatures added through the world's fish count, drawn by the world on the OpenGL
// device with the frame clock on fixed steps.
class CreatureSceneDrawTest : public scenetest::WorldFixture {
protected:
    CreatureSceneDrawTest() : WorldFixture(Backend::OpenGl, kWidth, kHeight) {}

    std::vector<uint32_t> Draw() {
        device_->BeginScene();
        world().RenderFrame(device_);
        device_->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        return testing_support::ReadBackBuffer(device_, width, height);
    }

    // The frame as it stands (saved under the label), and again with every creature's mesh
    // left out; the clock does not move in between, so only the creatures differ.
    Shot Capture(const std::string& label) {
        Shot shot;
        shot.pixels = Draw();
        testing_support::SaveScreenshot(shot.pixels, kWidth, kHeight, label);
        std::vector<SharedHandle<MeshNode>> meshes;
        for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
            meshes.push_back(entity->meshNode);
            entity->meshNode.Reset();
        }
        const std::vector<uint32_t> water = Draw();
        size_t i = 0;
        for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
            entity->meshNode = meshes[i++];
        }
        shot.creature.resize(shot.pixels.size());
        for (size_t p = 0; p < shot.pixels.size() && p < water.size(); ++p) {
            shot.creature[p] = RgbDistance(shot.pixels[p], water[p]) > 40;
        }
        return shot;
    }

    // The screen rectangle of the entity's mesh box under its world matrix, widened by a tenth
    // of its size on each side and by two pixels (the drawn body bends).
    PixelRect ProjectedBox(const ModelEntity& entity) {
        SceneCamera& camera = world().Camera();
        const Matrix4 viewProjection = camera.GetViewMatrix() * camera.Projection();
        const BoundingBox& box = *entity.GetBounds();
        const float margin = 0.1f * entity.body->size;
        PixelRect rect;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 local{(corner & 1) ? box.max.x + margin : box.min.x - margin,
                                (corner & 2) ? box.max.y + margin : box.min.y - margin,
                                (corner & 4) ? box.max.z + margin : box.min.z - margin};
            Vector3 world;
            TransformPoint(world, local, entity.worldMatrix);
            const float in[4] = {world.x, world.y, world.z, 1.0f};
            float clip[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) {
                    clip[c] += in[r] * viewProjection(r, c);
                }
            }
            if (clip[3] <= 1e-6f) {
                return PixelRect{0, 0, kWidth - 1, kHeight - 1};
            }
            const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * kWidth;
            const float y = (1.0f - clip[1] / clip[3]) * 0.5f * kHeight;
            rect.left = std::min(rect.left, static_cast<int>(std::floor(x)) - 2);
            rect.right = std::max(rect.right, static_cast<int>(std::ceil(x)) + 2);
            rect.top = std::min(rect.top, static_cast<int>(std::floor(y)) - 2);
            rect.bottom = std::max(rect.bottom, static_cast<int>(std::ceil(y)) + 2);
        }
        return rect;
    }

    std::vector<PixelRect> Boxes() {
        std::vector<PixelRect> boxes;
        for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
            boxes.push_back(ProjectedBox(*entity));
        }
        return boxes;
    }

    // Every creature shows as colour inside its box, and what shows lies in the boxes. The
    // centre of each creature's pixels. The creatures' pixels (white) and the boxes (red) are
    // kept as a picture under the label.
    std::vector<std::pair<float, float>> ExpectCreaturesInBoxes(const Shot& shot,
                                                                const std::vector<PixelRect>& boxes,
                                                                const std::string& label) {
        std::vector<uint32_t> picture(shot.pixels.size(), 0xFF000000u);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool edge = std::any_of(boxes.begin(), boxes.end(), [&](const PixelRect& r) {
                    return r.Contains(x, y) &&
                           (x == r.left || x == r.right || y == r.top || y == r.bottom);
                });
                picture[static_cast<size_t>(y) * kWidth + x] =
                    shot.At(x, y) ? 0xFFFFFFFFu : (edge ? 0xFFFF0000u : 0xFF000000u);
            }
        }
        testing_support::SaveScreenshot(picture, kWidth, kHeight, label + "-creatures");
        std::vector<std::pair<float, float>> centres;
        size_t outside = 0;
        size_t inside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!shot.At(x, y)) {
                    continue;
                }
                const bool inAny = std::any_of(boxes.begin(), boxes.end(), [&](const PixelRect& r) {
                    return r.Contains(x, y);
                });
                ++(inAny ? inside : outside);
            }
        }
        EXPECT_LE(outside, inside / 20) << "creature pixels outside every box";
        for (const PixelRect& box : boxes) {
            size_t count = 0;
            double sumX = 0.0;
            double sumY = 0.0;
            for (int y = std::max(box.top, 0); y <= std::min(box.bottom, kHeight - 1); ++y) {
                for (int x = std::max(box.left, 0); x <= std::min(box.right, kWidth - 1); ++x) {
                    if (shot.At(x, y)) {
                        ++count;
                        sumX += x;
                        sumY += y;
                    }
                }
            }
            EXPECT_GE(count, 40u) << "box " << box.left << "," << box.top << " - " << box.right
                                  << "," << box.bottom;
            centres.emplace_back(count ? static_cast<float>(sumX / count) : -1.0f,
                                 count ? static_cast<float>(sumY / count) : -1.0f);
        }
        return centres;
    }

    // A left-button click at the pixel, as the application passes it on.
    void Click(int x, int y) {
        Send(kWmLButtonDown, 1, MakeLParam(x, y));
        Send(kWmLButtonUp, 0, MakeLParam(x, y));
    }
};

TEST_F(CreatureSceneDrawTest, ThreeFishShowInTheirBoxesMoveAndAClickFollowsOne) {
    // A fixed seed: the same places and headings on every run.
    platform::Srand(5);
    ASSERT_EQ(world().SetFishCount("KV10001.rsp", 3), kOk);
    ASSERT_EQ(world().Graph().Entities().size(), 3u);
    for (int i = 0; i < 30; ++i) {
        Frame(false);
    }
    const Shot first = Capture("first");
    const auto firstCentres = ExpectCreaturesInBoxes(first, Boxes(), "first");
    std::vector<Vector3> firstPlaces;
    for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
        firstPlaces.push_back(entity->worldMatrix.GetRow(3));
    }
    for (int i = 0; i < 25; ++i) {
        Frame(false);
    }
    const Shot second = Capture("half-a-second-later");
    const std::vector<PixelRect> boxes = Boxes();
    const auto secondCentres = ExpectCreaturesInBoxes(second, boxes, "half-a-second-later");
    size_t index = 0;
    for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
        SCOPED_TRACE(index);
        EXPECT_GT((entity->worldMatrix.GetRow(3) - firstPlaces[index]).Length(), 1.0f);
        const float moved = std::hypot(secondCentres[index].first - firstCentres[index].first,
                                       secondCentres[index].second - firstCentres[index].second);
        EXPECT_GT(moved, 0.5f);
        ++index;
    }

    // A click on the creature whose pixels' centre is nearest the middle of the screen.
    world().SetFreeCameraMode(true);
    size_t chosen = 0;
    float best = FLT_MAX;
    for (size_t i = 0; i < secondCentres.size(); ++i) {
        const float d = std::hypot(secondCentres[i].first - kWidth / 2.0f,
                                   secondCentres[i].second - kHeight / 2.0f);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    int clickX = -1;
    int clickY = -1;
    float nearest = FLT_MAX;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float d =
                std::hypot(x - secondCentres[chosen].first, y - secondCentres[chosen].second);
            if (second.At(x, y) && boxes[chosen].Contains(x, y) && d < nearest) {
                nearest = d;
                clickX = x;
                clickY = y;
            }
        }
    }
    ASSERT_GE(clickX, 0);
    auto target = world().Graph().Entities().begin();
    std::advance(target, chosen);
    const SharedHandle<ModelEntity> followed = *target;
    Click(clickX, clickY);
    Environment& environment = world().Surroundings();
    ASSERT_EQ(environment.focusTarget.Get(), followed.Get());

    // The camera comes round to the creature and goes with it, keeping it in the middle of the
    // view.
    SceneCamera& camera = world().Camera();
    const Vector3 targetBefore = followed->worldMatrix.GetRow(3);
    for (int i = 0; i < 400; ++i) {
        Frame(false);
    }
    Capture("following");
    // Over the next two seconds the creature swims on and stays in the middle.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Vector3 direction = followed->worldMatrix.GetRow(3) - camera.Eye();
        EXPECT_LT(direction.Length(), 900.0f + followed->body->size);
        direction.Normalize();
        EXPECT_GT(Dot(direction, camera.Forward()), 0.95f);
        const PixelRect followedBox = ProjectedBox(*followed);
        EXPECT_TRUE(followedBox.Contains(kWidth / 2, kHeight / 2))
            << followedBox.left << "," << followedBox.top << " - " << followedBox.right << ","
            << followedBox.bottom;
        for (int i = 0; pass == 0 && i < 100; ++i) {
            Frame(false);
        }
    }
    EXPECT_GT((followed->worldMatrix.GetRow(3) - targetBefore).Length(), 50.0f);
    Capture("following-later");

    // A click on water, clear of every creature by more than the retries reach, gives the
    // focus back to the group.
    const std::vector<PixelRect> nowBoxes = Boxes();
    int waterX = -1;
    int waterY = -1;
    for (int y = 12; y < kHeight - 12 && waterX < 0; y += 4) {
        for (int x = 12; x < kWidth - 12 && waterX < 0; x += 4) {
            bool clear = true;
            for (const PixelRect& box : nowBoxes) {
                const PixelRect wide{box.left - 12, box.top - 12, box.right + 12, box.bottom + 12};
                clear = clear && !wide.Contains(x, y);
            }
            if (clear) {
                waterX = x;
                waterY = y;
            }
        }
    }
    ASSERT_GE(waterX, 0) << "no water in view";
    Click(waterX, waterY);
    EXPECT_FALSE(environment.focusTarget.Get());
}

// The group's layered kind draws through the layered material, which lays each fish over its
// own screen rectangle: each shows whole in its box, wherever the fish is.
TEST_F(CreatureSceneDrawTest, LayeredFishShowWholeInTheirBoxes) {
    platform::Srand(5);
    ASSERT_EQ(world().SetFishCount("KV10002.rsp", 3), kOk);
    ASSERT_EQ(world().Graph().Entities().size(), 3u);
    for (int i = 0; i < 30; ++i) {
        Frame(false);
    }
    const Shot shot = Capture("layered");
    ExpectCreaturesInBoxes(shot, Boxes(), "layered");
}

} // namespace
