// The per-frame motion step of N creatures: each creature is steered (as a behaviour steers it)
// and updated, either swimming freely or following a path of its own. Plain movers have a
// three-frame model 30 units long; swimmers a 12-frame spine 100 units long with a side frame in
// every segment (23 animated frames), tuned as a loaded model is. The clock is a manual source
// stepped by 1/60 s per frame, so every run moves the same. The counter "per_creature" is the
// time of one creature's steer and update.

#include "models/FishAttributes.h"
#include "models/FrameNode.h"
#include "models/Mover.h"
#include "models/PathMotion.h"
#include "models/Swimmer.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "services/core/FrameClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr double kPathSeconds = 600.0;
constexpr int kPathKeys = 301;

// A chain "S01" .. of spine frames along -z from the head at headZ, each segment split by
// sidesPerSegment chained side frames, under "Scene_Root".
std::unique_ptr<FrameNode> MakeModel(int spineFrames, float length, float headZ,
                                     int sidesPerSegment) {
    auto root = std::make_unique<FrameNode>("Scene_Root");
    FrameNodeBase* parent = root.get();
    const float piece = length / static_cast<float>((spineFrames - 1) * (sidesPerSegment + 1));
    for (int s = 1; s <= spineFrames; ++s) {
        const std::string name = (s < 10 ? "S0" : "S") + std::to_string(s);
        const int sides = s < spineFrames ? sidesPerSegment : 0;
        for (int k = -1; k < sides; ++k) {
            auto node = std::make_unique<FrameNode>(k < 0 ? name : name + char('A' + k));
            Matrix4 local;
            local.SetRow(3, Vector3{0.0f, 0.0f, s == 1 && k < 0 ? headZ : -piece});
            node->SetLocalMatrix(local);
            FrameNodeBase* added = node.get();
            parent->AddChild(std::move(node));
            parent = added;
        }
    }
    return root;
}

// A wandering force of a creature: it turns, climbs and dives, each creature at its own phase.
Vector3 WanderForce(double time, int creature) {
    const float t = static_cast<float>(time) + 1.7f * static_cast<float>(creature);
    return Vector3{std::cos(t * 0.37f), 0.5f * std::sin(t * 0.23f), std::sin(t * 0.29f)} *
           (0.3f + 0.7f * std::fabs(std::sin(t * 0.11f)));
}

// A long path that winds through a box, different for each creature.
SharedHandle<PathMotion> MakePath(int creature, float size) {
    auto path = SharedHandle<PathMotion>(new PathMotion());
    for (int k = 0; k < kPathKeys; ++k) {
        const double time = kPathSeconds * k / (kPathKeys - 1);
        const float a = static_cast<float>(time) * 0.05f + static_cast<float>(creature);
        SrtTransform key;
        key.translation =
            Vector3{std::cos(a) * 3.0f, 0.3f * std::sin(a * 1.3f), std::sin(a) * 3.0f};
        key.translation *= size;
        path->Path().SetKey(time, key);
    }
    return path;
}

// The school: its model, attributes, movers and paths, and the clock on a manual source.
class School {
public:
    School(bool swimmers, bool followPaths, int count) : scope_(source_) {
        clock_.ReinitialiseForTest();
        clock_.Reset(60.0);
        platform::Srand(1);
        attributes_.ApplyDefaults();
        const float length = swimmers ? 100.0f : 30.0f;
        model_ =
            swimmers ? MakeModel(12, length, 0.5f * length, 1) : MakeModel(3, length, 15.0f, 0);
        std::unique_ptr<Mover> prototype;
        if (swimmers) {
            prototype = std::make_unique<Swimmer>(model_.get());
        } else {
            prototype = std::make_unique<Mover>(model_.get());
        }
        prototype->SetAttributes(&attributes_);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<Mover> mover = prototype->Clone();
            mover->SetAttributes(&attributes_);
            Matrix4 place;
            place.RotateY(static_cast<float>(i) * 0.7f, false);
            place.SetRow(3, Vector3{static_cast<float>(i % 10) * 2.0f * length, 0.0f,
                                    static_cast<float>(i / 10) * 2.0f * length});
            mover->Place(place);
            if (followPaths) {
                mover->SetMotionSource(MakePath(i, length));
            }
            movers_.push_back(std::move(mover));
        }
        followPaths_ = followPaths;
    }
    ~School() { clock_.Reset(30.0); }

    // One frame: the clock moves on, each creature is steered and updated.
    void Frame() {
        source_.Advance(kFrameStep);
        clock_.Tick(0.0f);
        const double time = clock_.Time();
        for (size_t i = 0; i < movers_.size(); ++i) {
            Mover& mover = *movers_[i];
            if (!followPaths_) {
                mover.Steer(WanderForce(time, static_cast<int>(i)), -1.0f);
            }
            mover.Update();
        }
    }

    Vector3 FirstPosition() const { return movers_.front()->Position(); }

private:
    platform::ManualTimeSource source_;
    platform::ScopedTimeSource scope_;
    FrameClock& clock_ = FrameClock::Instance();
    FishAttributes attributes_;
    std::unique_ptr<FrameNode> model_;
    std::vector<std::unique_ptr<Mover>> movers_;
    bool followPaths_ = false;
};

void RunSchool(benchmark::State& state, bool swimmers, bool followPaths) {
    const int count = static_cast<int>(state.range(0));
    School school(swimmers, followPaths, count);
    // Settle into swimming before measuring.
    for (int i = 0; i < 120; ++i) {
        school.Frame();
    }
    for (auto _ : state) {
        school.Frame();
    }
    benchmark::DoNotOptimize(school.FirstPosition());
    state.counters["per_creature"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MoverFree(benchmark::State& state) {
    RunSchool(state, false, false);
}
void BM_MoverPath(benchmark::State& state) {
    RunSchool(state, false, true);
}
void BM_SwimmerFree(benchmark::State& state) {
    RunSchool(state, true, false);
}
void BM_SwimmerPath(benchmark::State& state) {
    RunSchool(state, true, true);
}

BENCHMARK(BM_MoverFree)
    ->ArgName("creatures")
    ->Arg(30)
    ->Arg(150)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoverPath)
    ->ArgName("creatures")
    ->Arg(30)
    ->Arg(150)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwimmerFree)
    ->ArgName("creatures")
    ->Arg(30)
    ->Arg(150)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwimmerPath)
    ->ArgName("creatures")
    ->Arg(30)
    ->Arg(150)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
