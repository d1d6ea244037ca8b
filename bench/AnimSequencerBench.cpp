// The per-frame animation step of a school of N creatures: AnimSequencer::UpdateAndPose of each
// (advance, blend into every frame, world matrices), on a 13-frame and a 25-frame skeleton, with
// three live tracks per creature: two play tracks always in mid cross-fade (each creature starts
// a new one-second cross-fade every half second, at its own phase) and an exclusive motion set.
// The clock is a manual source stepped by 1/60 s per frame, so every run animates the same.

#include "models/AnimSequencer.h"
#include "models/FrameNode.h"
#include "models/KeyedAnimationSet.h"
#include "models/KeyframeSet.h"
#include "models/KeyframeTrack.h"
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
constexpr int kFramesPerRestart = 30;
constexpr float kCrossFade = 1.0f;
constexpr double kSetSeconds = 2.0;
constexpr int kKeysPerTrack = 9;

// A skeleton: "Scene_Root", a spine chain S01 .. Snn, and a side frame beside every other spine
// frame (as fins hang off a fish's spine).
struct Skeleton {
    std::vector<std::string> names;
    SharedHandle<FrameNode> root;
};

Skeleton MakeSkeleton(int frames) {
    const int sides = (frames - 1) / 3;
    const int spine = frames - 1 - sides;
    Skeleton skeleton;
    skeleton.root = SharedHandle<FrameNode>(new FrameNode("Scene_Root"));
    skeleton.names.push_back("Scene_Root");
    FrameNode* parent = skeleton.root.Get();
    for (int s = 1; s <= spine; ++s) {
        const std::string name = (s < 10 ? "S0" : "S") + std::to_string(s);
        auto node = std::make_unique<FrameNode>(name);
        FrameNode* spineFrame = node.get();
        Matrix4 local;
        local.SetRow(3, Vector3{0.0f, 0.0f, -0.5f});
        node->SetLocalMatrix(local);
        parent->AddChild(std::move(node));
        skeleton.names.push_back(name);
        if (s % 2 == 1 && static_cast<int>(skeleton.names.size()) < frames) {
            const std::string side = name + "A";
            spineFrame->AddChild(std::make_unique<FrameNode>(side));
            skeleton.names.push_back(side);
        }
        parent = spineFrame;
    }
    return skeleton;
}

// A keyframe set over every frame: each frame swings about y, with its own amplitude and phase.
SharedHandle<AnimationSet> MakeSwingSet(const std::vector<std::string>& names, float amplitude) {
    auto* set = new KeyframeSet();
    for (size_t f = 0; f < names.size(); ++f) {
        std::vector<SRTKey> keys(kKeysPerTrack);
        for (int k = 0; k < kKeysPerTrack; ++k) {
            const double seconds = kSetSeconds * k / (kKeysPerTrack - 1);
            keys[k].dwTimeStamp = static_cast<uint32_t>(seconds * KeyframeSet::kTicksPerSecond);
            const float angle = amplitude * std::sin(static_cast<float>(seconds * 3.1 + f * 0.4));
            keys[k].transform.rotation.SetAxisAngle(angle, Vector3{0.0f, 1.0f, 0.0f});
            keys[k].transform.translation = Vector3{0.0f, 0.0f, -0.5f};
        }
        SmartPtr<KeyframeTrack> track(new KeyframeTrack());
        track->SetKeys(names[f], std::move(keys));
        set->AddTrack(track);
    }
    return SharedHandle<AnimationSet>(set);
}

// The body's motion: the root moving along a gentle curve for far longer than a run lasts.
SharedHandle<AnimationSet> MakeMotionSet() {
    auto* motion = new KeyedAnimationSet();
    for (int k = 0; k <= 100; ++k) {
        SrtTransform key;
        key.translation = Vector3{std::sin(k * 0.3f) * 5.0f, 0.0f, k * 2.0f};
        key.rotation.SetAxisAngle(std::cos(k * 0.3f) * 0.3f, Vector3{0.0f, 1.0f, 0.0f});
        motion->SetKey(k * 10.0, key);
    }
    return SharedHandle<AnimationSet>(motion);
}

void BM_UpdateAndPose(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    platform::ManualTimeSource source;
    platform::ScopedTimeSource scope(source);
    FrameClock& clock = FrameClock::Instance();
    clock.ReinitialiseForTest();
    platform::Srand(1);

    std::vector<Skeleton> skeletons;
    std::vector<std::unique_ptr<AnimSequencer>> creatures;
    const SharedHandle<AnimationSet> motion = MakeMotionSet();
    const Skeleton shape = MakeSkeleton(frames);
    const AnimationSetList playSets = {MakeSwingSet(shape.names, 0.1f),
                                       MakeSwingSet(shape.names, 0.4f),
                                       MakeSwingSet(shape.names, 0.25f)};
    for (int i = 0; i < count; ++i) {
        skeletons.push_back(MakeSkeleton(frames));
        auto sequencer = std::make_unique<AnimSequencer>(playSets);
        sequencer->BindFrameRoot(skeletons.back().root);
        sequencer->SetMotionSet(motion);
        sequencer->PlaySequence("Bx", 0.0f, 1.0f, kCrossFade);
        creatures.push_back(std::move(sequencer));
    }

    int frame = 0;
    for (auto _ : state) {
        source.Advance(kFrameStep);
        clock.Tick(0.0f);
        for (int i = 0; i < count; ++i) {
            AnimSequencer& sequencer = *creatures[i];
            if ((frame + i) % kFramesPerRestart == 0) {
                sequencer.PlaySequence(((frame + i) / kFramesPerRestart) % 2 ? "Cx" : "Bx", 0.0f,
                                       1.0f, kCrossFade);
            }
            sequencer.UpdateAndPose();
        }
        benchmark::DoNotOptimize(skeletons.back().root->CombinedMatrix());
        ++frame;
    }
    const AnimSequencer& last = *creatures.back();
    state.counters["live_tracks"] = (last.GetTrackDesc(0).enabled ? 1 : 0) +
                                    (last.GetTrackDesc(1).enabled ? 1 : 0) +
                                    (last.GetTrackDesc(last.MotionTrack()).enabled ? 1 : 0);
    // Seconds per creature and frame.
    state.counters["per_creature"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    clock.Reset(30.0);
}

} // namespace

BENCHMARK(BM_UpdateAndPose)
    ->ArgNames({"frames", "creatures"})
    ->ArgsProduct({{13, 25}, {30, 150, 1000}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
