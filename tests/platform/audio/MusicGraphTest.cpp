/*
 * Checks the life of a music graph: rendering a file, running, pausing, seeking and stopping it,
 * and how it reports the end of a track. A graph must render a file before it can run or give a
 * position, and it takes only one file. Playback goes on by itself after Run, so the tests poll
 * with WaitUntil rather than expect a place at a fixed time. The end of a track shows up twice, as
 * a queued event and as a posted message.
 */
#include "platform/audio/Mixer.h"
#include "platform/audio/MusicGraph.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::audio;

constexpr uint32_t kNotify = 0x8003;

// Two tracks serve the tests: 0.4 s to reach an end quickly, and 3 s so that seeking to 2 s and
// stopping stay clear of the end. The members outlive the graphs, which are locals of the test
// bodies, so a graph can still post while it is being destroyed.
class MusicGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.WriteTrack("track.wav", 0.4f));
        ASSERT_TRUE(folder_.WriteTrack("long.wav", 3.0f));
    }

    static MediaTime Position(const MusicGraph& graph) {
        MediaTime position = -1;
        EXPECT_EQ(graph.GetCurrentPosition(&position), platform::kOk);
        return position;
    }

    // Any result but kOk counts as no event, and the two event parameters are dropped.
    static bool NextEvent(MusicGraph& graph, long* code) {
        intptr_t p1 = 0;
        intptr_t p2 = 0;
        return graph.GetEvent(code, &p1, &p2, 0) == platform::kOk;
    }

    audiotest::TempFolder folder_;
    audiotest::PostedMessages posted_;
};

TEST_F(MusicGraphTest, RenderReportsWhyAFileCannotPlay) {
    ASSERT_TRUE(folder_.Write("noise.mp3", {'n', 'o', 't', ' ', 'm', 'u', 's'}));
    MusicGraph missing;
    EXPECT_EQ(missing.RenderFile(folder_.File("absent.wav")), kFileNotFound);
    // A failed render leaves the graph with nothing to play, so Run is refused.
    EXPECT_EQ(missing.Run(), kInvalidCall);
    MusicGraph garbage;
    EXPECT_EQ(garbage.RenderFile(folder_.File("noise.mp3")), kUnknownFileType);
    MusicGraph good;
    EXPECT_EQ(good.RenderFile(folder_.File("track.wav")), platform::kOk);
    // The same good file is refused the second time because the graph already holds one.
    EXPECT_EQ(good.RenderFile(folder_.File("track.wav")), kInvalidCall);
    MediaTime duration = 0;
    ASSERT_EQ(good.GetDuration(&duration), platform::kOk);
    EXPECT_NEAR(static_cast<double>(duration), 0.4 * kMediaTimePerSecond,
                0.01 * kMediaTimePerSecond);
}

TEST_F(MusicGraphTest, RunPauseSeekAndStop) {
    MusicGraph graph;
    ASSERT_EQ(graph.RenderFile(folder_.File("long.wav")), platform::kOk);
    EXPECT_EQ(graph.State(), GraphState::kStopped);
    ASSERT_EQ(graph.Run(), platform::kOk);
    EXPECT_EQ(graph.State(), GraphState::kRunning);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Position(graph) > 0; }));

    ASSERT_EQ(graph.Pause(), platform::kOk);
    const MediaTime paused = Position(graph);
    // Two reads must agree exactly; a clock still running could make them differ.
    EXPECT_EQ(Position(graph), paused);

    // The seek is made while paused and must show in the position before Run is called again.
    ASSERT_EQ(graph.SetPosition(2 * kMediaTimePerSecond), platform::kOk);
    EXPECT_NEAR(static_cast<double>(Position(graph)), 2.0 * kMediaTimePerSecond,
                0.05 * kMediaTimePerSecond);
    ASSERT_EQ(graph.Run(), platform::kOk);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Position(graph) > 2 * kMediaTimePerSecond; }));

    // Stopping keeps the place; running again goes on from it (the WAV decoder of this mixer
    // seeks in whole seconds, so the place is found again to the second).
    ASSERT_EQ(graph.Stop(), platform::kOk);
    const MediaTime stopped = Position(graph);
    EXPECT_GT(stopped, 2 * kMediaTimePerSecond);
    EXPECT_EQ(Position(graph), stopped);
    ASSERT_EQ(graph.Run(), platform::kOk);
    // Compared with 2 s and not with the stopped place: a stop at 2.3 s may resume at 2.0 s.
    EXPECT_GE(Position(graph), 2 * kMediaTimePerSecond);

    EXPECT_EQ(graph.PutVolume(-1073), platform::kOk);
    EXPECT_EQ(graph.PutVolume(5), platform::kInvalidArg);
    long code = 0;
    // Pausing, seeking and stopping must not leave an event in the queue.
    EXPECT_FALSE(NextEvent(graph, &code));
}

TEST_F(MusicGraphTest, EndOfTrackQueuesCompletionAndPostsOnce) {
    MusicGraph graph;
    ASSERT_EQ(graph.RenderFile(folder_.File("track.wav")), platform::kOk);
    // Set before Run, so that the end of so short a track can't come before there is somewhere to
    // post it.
    ASSERT_EQ(graph.SetNotifyWindow(posted_.Poster(), kNotify, 0), platform::kOk);
    ASSERT_EQ(graph.Run(), platform::kOk);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return posted_.Count() > 0; }));
    EXPECT_EQ(posted_.Take(), std::vector<uint32_t>{kNotify});
    long code = 0;
    // Read without waiting, so the event must already be queued when the message is seen.
    ASSERT_TRUE(NextEvent(graph, &code));
    EXPECT_EQ(code, kEventComplete);
    EXPECT_FALSE(NextEvent(graph, &code));
    // At its end the graph still runs; a seek plays the track again to a second end.
    EXPECT_EQ(graph.State(), GraphState::kRunning);
    const auto seek = std::chrono::steady_clock::now();
    ASSERT_EQ(graph.SetPosition(0), platform::kOk);
    // The track plays on while the test runs, so the limit grows with the time since the seek: 0.1
    // s later the position must be below 0.3 s.
    EXPECT_LT(static_cast<double>(Position(graph)),
              (0.2 + audiotest::SecondsSince(seek)) * kMediaTimePerSecond);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return posted_.Count() > 0; }));
    ASSERT_TRUE(NextEvent(graph, &code));
    EXPECT_EQ(code, kEventComplete);
}

TEST_F(MusicGraphTest, StoppingOrDestroyingIsNoEndOfTrack) {
    {
        MusicGraph graph;
        ASSERT_EQ(graph.RenderFile(folder_.File("long.wav")), platform::kOk);
        graph.SetNotifyWindow(posted_.Poster(), kNotify, 0);
        ASSERT_EQ(graph.Run(), platform::kOk);
        ASSERT_EQ(graph.Stop(), platform::kOk);
        long code = 0;
        EXPECT_FALSE(NextEvent(graph, &code));
        // Started again so that the graph is destroyed while running, when the scope ends.
        ASSERT_EQ(graph.Run(), platform::kOk);
    }
    EXPECT_EQ(posted_.Count(), 0u);
    // The only graph is gone, so the mixer must have closed with it.
    EXPECT_FALSE(MixerOpen());
}

TEST_F(MusicGraphTest, WithoutAnAudioDeviceNothingRenders) {
    // Kept in a named object so that the setting lasts to the end of the test, past the graph's
    // own life.
    const audiotest::ScopedEnv noDevice = audiotest::NoAudioDevice();
    MusicGraph graph;
    // This file renders in the other tests, so the error comes from the absent device and not from
    // the track.
    EXPECT_EQ(graph.RenderFile(folder_.File("track.wav")), kNoAudioHardware);
    EXPECT_EQ(graph.Run(), kInvalidCall);
    MediaTime position = 0;
    EXPECT_EQ(graph.GetCurrentPosition(&position), kInvalidCall);
}

} // namespace
