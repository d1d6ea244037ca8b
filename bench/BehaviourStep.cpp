// The behaviour step of N creatures of one kind in one node: every body runs its top behaviour
// (a wanderer: containment, separation over the node's member map, the schooling scan over it,
// the steering) on its mover. Only that step is timed; the movers' updates and the clock's tick
// between frames are not. "spread": the creatures placed at random in the scene's water column
// (30000 x 900 x 30000), so few neighbours are within reach; "school": in a cube of 400, so most
// are. Plain movers of a three-frame model 30 units long, tuned as an ambient school fish. The
// clock is a manual source stepped by 1/60 s. The counter "per_creature" is the time of one
// creature's behaviour step.

#include "models/FishAttributes.h"
#include "models/FrameNode.h"
#include "models/Mover.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "scene/ActorBody.h"
#include "scene/SceneNode.h"
#include "services/core/FrameClock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr float kLength = 30.0f;

std::unique_ptr<FrameNode> MakeModel() {
    auto root = std::make_unique<FrameNode>("Scene_Root");
    FrameNodeBase* parent = root.get();
    const float z[3] = {0.5f * kLength, -0.5f * kLength, -0.5f * kLength};
    for (int s = 0; s < 3; ++s) {
        auto node = std::make_unique<FrameNode>("S0" + std::to_string(s + 1));
        Matrix4 local;
        local.SetRow(3, Vector3{0.0f, 0.0f, z[s]});
        node->SetLocalMatrix(local);
        FrameNodeBase* added = node.get();
        parent->AddChild(std::move(node));
        parent = added;
    }
    return root;
}

struct Creature {
    explicit Creature(FrameNodeBase* model) : mover(model), body(MakeHandle<ActorBody>(&world)) {}
    Matrix4 world;
    Mover mover;
    SharedHandle<ActorBody> body;
};

class Scene {
public:
    Scene(int count, const Vector3& extents) : scope_(source_) {
        clock_.ReinitialiseForTest();
        clock_.Reset(60.0);
        platform::Srand(1);
        attributes_.SetFloat(0, 1.5f);
        attributes_.SetFloat(4, 0.5f);
        attributes_.SetFloat(72, 1.0f);
        Matrix4 box;
        box.PreScale(30000.0f, 900.0f, 30000.0f);
        box._42 = -550.0f;
        node_.SetMatrix(box);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
        for (int i = 0; i < count; ++i) {
            auto creature = std::make_unique<Creature>(model_.get());
            creature->mover.SetAttributes(&attributes_);
            Matrix4 place;
            place.RotateY(6.2831855f * unit(random), false);
            place.SetRow(3, Vector3{extents.x * unit(random), -550.0f + extents.y * unit(random),
                                    extents.z * unit(random)});
            creature->mover.Place(place);
            creature->mover.GetWorldMatrix(creature->world);
            creature->body->size = kLength;
            creature->body->attributes = &attributes_;
            creature->body->kindId = 1;
            creature->body->AttachToNode(&node_);
            node_.AddMember(creature->body);
            creatures_.push_back(std::move(creature));
        }
    }
    ~Scene() {
        creatures_.clear();
        clock_.Reset(30.0);
    }

    void BehaviourStep() {
        for (auto& c : creatures_) {
            c->body->Update(c->mover);
        }
    }
    void MoveOn() {
        for (auto& c : creatures_) {
            c->mover.Update();
            c->mover.GetWorldMatrix(c->world);
        }
        source_.Advance(kFrameStep);
        clock_.Tick(0.0f);
    }
    Vector3 FirstPosition() const { return creatures_.front()->world.GetRow(3); }

private:
    platform::ManualTimeSource source_;
    platform::ScopedTimeSource scope_;
    FrameClock& clock_ = FrameClock::Instance();
    FishAttributes attributes_;
    std::unique_ptr<FrameNode> model_ = MakeModel();
    SceneNode node_{"OceanBox"};
    std::vector<std::unique_ptr<Creature>> creatures_;
};

void Run(benchmark::State& state, const Vector3& extents) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count, extents);
    for (int i = 0; i < 60; ++i) {
        scene.BehaviourStep();
        scene.MoveOn();
    }
    for (auto _ : state) {
        scene.BehaviourStep();
        state.PauseTiming();
        scene.MoveOn();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(scene.FirstPosition());
    state.counters["per_creature"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BehaviourStepSpread(benchmark::State& state) {
    Run(state, Vector3{30000.0f, 900.0f, 30000.0f});
}
void BM_BehaviourStepSchool(benchmark::State& state) {
    Run(state, Vector3{400.0f, 400.0f, 400.0f});
}

void CreatureCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("creatures")->Arg(30)->Arg(150)->Arg(450)->Arg(1000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BehaviourStepSpread)->Apply(CreatureCounts);
BENCHMARK(BM_BehaviourStepSchool)->Apply(CreatureCounts);

} // namespace

BENCHMARK_MAIN();
