/*
 * Plays short generated WAV files through the music player and checks its states, positions,
 * results and window messages. When a track ends, the player posts the graph message to the
 * window; the test takes it and calls HandleGraphEvents, after which the end message is posted,
 * the track loops or it rewinds. The fixture supplies a 0.3 second track for tests that wait for
 * an end, a 3 second one for tests that need time, and a window that records what is posted. Two
 * tests stand outside the fixture, because they need a player without a window or without an audio
 * device.
 */
#include "services/sound/MusicPlayer.h"

#include "platform/audio/Mixer.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform::audio::kMediaTimePerSecond;

constexpr uint32_t kGraphMessage = 0x8003;
constexpr uint32_t kEndMessage = 0x8004;

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // both tracks and an initialised player.
        ASSERT_TRUE(folder_.WriteTrack("short.wav", 0.3f));
        ASSERT_TRUE(folder_.WriteTrack("long.wav", 3.0f));
        ASSERT_TRUE(player_.Init(window_.Poster(), true));
        player_.SetMessages(kGraphMessage, kEndMessage);
    }

    // Waits for the graph's notice and handles it as the application's window does; the moment
    // it was handled goes to the pointer when one is given.
    void HandleNextGraphMessage(std::chrono::steady_clock::time_point* handled = nullptr) {
        // An assertion that fails here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(audiotest::WaitUntil([&] { return window_.Count() > 0; }));
        ASSERT_EQ(window_.Take(), std::vector<uint32_t>{kGraphMessage});
        // Taken before the events are handled, so the time measured from it is not shorter than
        // the time the loop has been playing.
        if (handled != nullptr) {
            *handled = std::chrono::steady_clock::now();
        }
        EXPECT_EQ(player_.HandleGraphEvents(), platform::kOk);
    }

    std::string Track(const char* name) const { return folder_.File(name); }

    // Members are destroyed in reverse order, so the player goes before the window it posts to and
    // the folder it plays from.
    audiotest::TempFolder folder_;
    audiotest::PostedMessages window_;
    MusicPlayer player_;
};

TEST(MusicPlayerVolumeTest, LinearRiseThatIsFullFromAboutTwoThirds) {
    // Between 0.01 and 0.5 the values rise by about 7853 per 1.0 of volume: from 0.35 to 0.5 that
    // is 0.15 * 7853 = 1178, which leads from -2251 to -1073. The same line reaches 0 near 0.637,
    // so 0.64 is already full. Volume 0 leaves the line, which would give about -5000, and takes
    // the -10000 passed in.
    const struct {
        float v;
        int32_t value;
    } cases[] = {{0.0f, -10000}, {0.01f, -4921}, {0.35f, -2251},
                 {0.5f, -1073},  {0.64f, 0},     {1.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MusicPlayer::VolumeValue(c.v, -10000), c.value) << c.v;
    }
}

TEST_F(MusicPlayerTest, PlaysPausesSeeksAndAnnouncesTheEnd) {
    EXPECT_EQ(player_.State(), MusicPlayer::kClosed);
    ASSERT_TRUE(player_.PlayFile(Track("long.wav").c_str()));
    EXPECT_EQ(player_.State(), MusicPlayer::kRunning);
    EXPECT_NEAR(static_cast<double>(player_.Duration()), 3.0 * kMediaTimePerSecond,
                0.01 * kMediaTimePerSecond);
    // Waits until the position has moved, so the pause below holds a value other than 0.
    ASSERT_TRUE(audiotest::WaitUntil([&] { return player_.GetPosition() > 0; }));

    player_.TogglePause();
    EXPECT_EQ(player_.State(), MusicPlayer::kPaused);
    const int64_t paused = player_.GetPosition();
    EXPECT_EQ(player_.GetPosition(), paused);
    player_.TogglePause();
    EXPECT_EQ(player_.State(), MusicPlayer::kRunning);

    // Seek close to the end; the end of the track asks the window for the next one.
    player_.SetPosition(2 * kMediaTimePerSecond);
    EXPECT_GE(player_.GetPosition(), 2 * kMediaTimePerSecond);
    HandleNextGraphMessage();
    // The second message exists only because the graph message was handled; the end of the track
    // alone does not ask for the next one.
    EXPECT_EQ(window_.Take(), std::vector<uint32_t>{kEndMessage});

    player_.Stop();
    EXPECT_EQ(player_.State(), MusicPlayer::kClosed);
    EXPECT_EQ(player_.Duration(), 0);
    EXPECT_EQ(player_.GetPosition(), 0);
}

TEST_F(MusicPlayerTest, RepeatLoopsInsteadOfAskingForTheNextTrack) {
    player_.SetLooping(true);
    ASSERT_TRUE(player_.PlayFile(Track("short.wav").c_str()));
    std::chrono::steady_clock::time_point looped;
    HandleNextGraphMessage(&looped);
    EXPECT_EQ(player_.State(), MusicPlayer::kRunning);
    // The position must have restarted near 0. If 0.05 seconds have passed since the notice, the
    // limit is 0.25 seconds, which a player still standing at the 0.3 second end would exceed.
    EXPECT_LT(static_cast<double>(player_.GetPosition()),
              (0.2 + audiotest::SecondsSince(looped)) * kMediaTimePerSecond);
    // The loop reaches its end again.
    HandleNextGraphMessage();
    EXPECT_EQ(window_.Count(), 0u);
}

TEST_F(MusicPlayerTest, WithoutAnEndMessageTheTrackRewindsAndWaits) {
    // An end message of 0 means that none is posted, which replaces the value set by the fixture.
    player_.SetMessages(kGraphMessage, 0);
    ASSERT_TRUE(player_.PlayFile(Track("short.wav").c_str()));
    HandleNextGraphMessage();
    EXPECT_EQ(window_.Count(), 0u);
    EXPECT_EQ(player_.GetPosition(), 0);
}

TEST_F(MusicPlayerTest, FileThatDoesNotPlayLeavesThePlayerOpening) {
    ASSERT_TRUE(folder_.Write("bad.mp3", {1, 2, 3, 4, 5}));
    const struct {
        const char* name;
        platform::HResult result;
    } cases[] = {{"absent.wav", platform::audio::kFileNotFound},
                 {"bad.mp3", platform::audio::kUnknownFileType}};
    // A failed PlayFile leaves the state at kOpening, not kClosed, so the second case also shows
    // that a player in that state accepts another file.
    for (const auto& c : cases) {
        EXPECT_FALSE(player_.PlayFile(Track(c.name).c_str())) << c.name;
        EXPECT_EQ(player_.LastResult(), c.result) << c.name;
        EXPECT_EQ(player_.State(), MusicPlayer::kOpening) << c.name;
        // Nothing to control: pausing, seeking and the volume change nothing.
        player_.TogglePause();
        player_.SetPosition(kMediaTimePerSecond);
        player_.SetVolume(0.5f, -10000);
        EXPECT_EQ(player_.State(), MusicPlayer::kOpening) << c.name;
        EXPECT_EQ(player_.GetPosition(), 0) << c.name;
    }
    // The next good file plays.
    EXPECT_TRUE(player_.PlayFile(Track("short.wav").c_str()));
    EXPECT_EQ(player_.State(), MusicPlayer::kRunning);
}

TEST_F(MusicPlayerTest, ProbeReadsTheDurationWithAGraphOfItsOwn) {
    int64_t duration = 0;
    EXPECT_EQ(MusicPlayer::ProbeDuration(Track("long.wav").c_str(), &duration), platform::kOk);
    EXPECT_NEAR(static_cast<double>(duration), 3.0 * kMediaTimePerSecond,
                0.01 * kMediaTimePerSecond);
    EXPECT_EQ(MusicPlayer::ProbeDuration(Track("absent.wav").c_str(), &duration),
              platform::audio::kFileNotFound);
    // The first probe left about 3 seconds here, so 0 shows that a failed probe resets the
    // caller's value.
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(player_.State(), MusicPlayer::kClosed);
}

TEST(MusicPlayerInitTest, NeedsAWindow) {
    MusicPlayer player;
    EXPECT_FALSE(player.Init(platform::audio::MessagePoster(), true));
    EXPECT_FALSE(player.Init(platform::kNoWindow, true));
    // Both calls are turned down before the mixer is opened.
    EXPECT_FALSE(platform::audio::MixerOpen());
}

TEST(MusicPlayerNoDeviceTest, NothingPlaysAndNothingBreaks) {
    // Declared first so that it is destroyed last and covers the player's whole life.
    const audiotest::ScopedEnv noDevice = audiotest::NoAudioDevice();
    audiotest::TempFolder folder;
    ASSERT_TRUE(folder.WriteTrack("t.wav", 0.2f));
    audiotest::PostedMessages window;
    MusicPlayer player;
    // A missing device does not fail Init; it shows only when a file is played or probed.
    EXPECT_TRUE(player.Init(window.Poster(), true));
    EXPECT_FALSE(player.PlayFile(folder.File("t.wav").c_str()));
    EXPECT_EQ(player.LastResult(), platform::audio::kNoAudioHardware);
    player.TogglePause();
    EXPECT_EQ(player.HandleGraphEvents(), platform::kOk);
    int64_t duration = 0;
    EXPECT_EQ(MusicPlayer::ProbeDuration(folder.File("t.wav").c_str(), &duration),
              platform::audio::kNoAudioHardware);
    player.Shutdown();
    EXPECT_EQ(window.Count(), 0u);
}

} // namespace
