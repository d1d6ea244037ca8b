#include "scene/WorldFixture.h"

#include "scene/ActorBody.h"
#include "scene/FishCatalog.h"
#include "scene/ModelEntity.h"
#include "scene/SceneGraph.h"
#include "scene/Seabed.h"
#include "services/math/WorldConstants.h"
#include "services/settings/UserSettings.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::gfx::Backend;

// The catalogue's counts go to the fixture's world.
class WorldCounts : public FishCountTarget {
public:
    platform::HResult SetFishCount(const char* name, int count) override {
        return world->SetFishCount(name, count);
    }

    World* world = nullptr;
};

// The default scene on the OpenGL device: the fish of a new user's settings, put into the world
// by the catalogue's start-up fill, swimming for 5 s of 1/50 s frames.
class CreatureSceneTest : public scenetest::WorldFixture {
protected:
    CreatureSceneTest() : WorldFixture(Backend::OpenGl, 320, 240) {}

    void SetUp() override {
        WorldFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        savedSettings_ = g_userSettings;
        g_userSettings.SetDefaults();
        catalogue_.prefix = "KV";
        counts_.world = &world();
        catalogue_.SetCountTarget(&counts_);
        catalogue_.Scan();
        catalogue_.FillWorldFromSlots();
    }
    void TearDown() override {
        g_userSettings = savedSettings_;
        WorldFixture::TearDown();
    }

    // The farthest creature from the group's centre.
    float GroupRadius() {
        const std::vector<Vector3> positions = Positions();
        Vector3 centre;
        for (const Vector3& p : positions) {
            centre += p * (1.0f / static_cast<float>(positions.size()));
        }
        float radius = 0.0f;
        for (const Vector3& p : positions) {
            radius = std::max(radius, (p - centre).Length());
        }
        return radius;
    }

    std::vector<Vector3> Positions() {
        std::vector<Vector3> positions;
        for (const SharedHandle<ModelEntity>& entity : world().Graph().Entities()) {
            positions.push_back(entity->worldMatrix.GetRow(3));
        }
        return positions;
    }

    UserSettings savedSettings_;
    FishCatalog catalogue_;
    WorldCounts counts_;
};

TEST_F(CreatureSceneTest, TheDefaultCreaturesSwimTogetherInsideTheWaterColumn) {
    const auto& entities = world().Graph().Entities();
    ASSERT_EQ(entities.size(), 5u) << "the default settings hold five fish";
    Frame();
    testing_support::SaveScreenshot(device_, "start");
    const std::vector<Vector3> start = Positions();
    std::vector<Vector3> previous = start;
    std::vector<float> travelled(start.size(), 0.0f);
    float largest = 0.0f;
    for (const SharedHandle<ModelEntity>& entity : entities) {
        largest = std::max(largest, entity->body->size);
    }
    for (int frame = 0; frame < 250; ++frame) {
        Frame();
        const std::vector<Vector3> now = Positions();
        for (size_t i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_LT(now[i].y, WaterSurfaceHeight());
            ASSERT_GT(now[i].y, g_seabed->HeightAt(now[i].x, now[i].z));
            travelled[i] += (now[i] - previous[i]).Length();
        }
        previous = now;
        // The group creatures school across their kinds: they keep within a few lengths.
        ASSERT_LT(GroupRadius(), 4.0f * largest);
    }
    testing_support::SaveScreenshot(device_, "after-5s");
    // At their default speed of half a length a second each swims about 2.5 lengths in 5 s.
    size_t i = 0;
    for (const SharedHandle<ModelEntity>& entity : entities) {
        SCOPED_TRACE(entity->name);
        const float size = entity->body->size;
        EXPECT_GT(travelled[i], 1.5f * size);
        EXPECT_GT((previous[i] - start[i]).Length(), 0.25f * size);
        ++i;
    }
}

} // namespace
