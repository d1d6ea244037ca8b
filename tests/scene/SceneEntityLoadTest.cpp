#include "creatures/GroupDirector.h"
#include "models/DeformerSet.h"
#include "models/FishAttributes.h"
#include "models/MeshNode.h"
#include "scene/ModelEntity.h"
#include "scene/ModelKind.h"
#include "scene/SceneGraph.h"
#include "scene/WorldFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Creatures of the generated installation, loaded by the world's scene graph on the null
// device.
class SceneEntityLoadTest : public scenetest::WorldFixture {};

TEST_F(SceneEntityLoadTest, AModelIsLoadedOncePerPathAndClonedAfterwards) {
    SceneGraph& graph = world().Graph();
    const SharedHandle<ModelEntity> first = graph.LoadModel("Fish\\KV10001.rsp", device_);
    ASSERT_TRUE(first);
    ASSERT_EQ(graph.ModelCache().size(), 1u);
    const SharedHandle<ModelEntity> prototype = graph.ModelCache().begin()->second;
    const SharedHandle<ModelEntity> second = graph.LoadModel("Fish\\KV10001.rsp", device_);
    ASSERT_TRUE(second);
    EXPECT_EQ(graph.ModelCache().size(), 1u);
    EXPECT_EQ(graph.ModelCache().begin()->second, prototype);
    for (const SharedHandle<ModelEntity>& clone : {first, second}) {
        EXPECT_NE(clone, prototype);
        EXPECT_EQ(clone->meshNode->Wrapper(), prototype->meshNode->Wrapper());
        EXPECT_EQ(clone->meshNode->Skin(), prototype->meshNode->Skin());
        EXPECT_NE(clone->meshNode->GetMaterial(), prototype->meshNode->GetMaterial());
        EXPECT_EQ(clone->attributes, prototype->attributes);
        EXPECT_EQ(clone->body->size, prototype->body->size);
        EXPECT_EQ(clone->body->kindId, GetModelKindId("KV10001"));
        EXPECT_EQ(clone->body->node, graph.OceanBox().Get());
        ASSERT_NE(clone->deformers, nullptr);
        EXPECT_EQ(&clone->deformers->PointSets(), &prototype->deformers->PointSets());
        EXPECT_EQ(clone->deformers->Deformers().size(), prototype->deformers->Deformers().size());
    }
    // The fins move by deformers bound to the model; the mouth sits at its marker group, near
    // the snout at +z.
    EXPECT_FALSE(prototype->deformers->Deformers().empty());
    ASSERT_NE(prototype->deformers->FindPointSet("mo1"), nullptr);
    EXPECT_GT(prototype->attributes->GetVector(92).z, 0.2f);
    // A group creature: 80 to 140 units long, with the collision shape the touch hand follows.
    EXPECT_GE(prototype->body->size, 80.0f);
    EXPECT_LE(prototype->body->size, 140.0f);
    EXPECT_NE(first->CollisionShape(), nullptr);
    EXPECT_EQ(prototype->body->node, nullptr);
    // The cache key keeps the letter case: another spelling loads the model again.
    EXPECT_TRUE(graph.LoadModel("fish\\kv10001.rsp", device_));
    EXPECT_EQ(graph.ModelCache().size(), 2u);
    EXPECT_EQ(graph.Entities().size(), 3u);
}

TEST_F(SceneEntityLoadTest, FishCountLoadsTheKindAndTheCreaturesSwim) {
    ASSERT_EQ(world().SetFishCount("KV10002.rsp", 3), kOk);
    SceneGraph& graph = world().Graph();
    ASSERT_EQ(CountEntitiesOfKind(graph, GetModelKindId("KV10002")), 3u);
    std::vector<Vector3> start;
    for (const SharedHandle<ModelEntity>& entity : graph.Entities()) {
        start.push_back(entity->worldMatrix.GetRow(3));
    }
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    size_t i = 0;
    for (const SharedHandle<ModelEntity>& entity : graph.Entities()) {
        EXPECT_GT((entity->worldMatrix.GetRow(3) - start[i++]).Length(), 0.1f);
    }
    EXPECT_EQ(world().Director().memberCount, 3u);
}

} // namespace
