/*
 * Checks how sounds are loaded, cached, played and switched off, using small WAV files written to
 * a temporary folder and a real output device. A SoundManager looks a file up by name and hands
 * out one Sound for it. That Sound holds one or more device buffers, and the tests read position,
 * volume and lost state from those buffers directly. The device has to be created before a sound
 * can be loaded, so the fixture does this first. Two tests stand apart from the fixture: one runs
 * with no audio device, the other needs the installed program folder.
 */
#include "services/sound/SoundManager.h"

#include "platform/base/Clock.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::audio::SoundBuffer;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(manager_.Device().Create(platform::kNoWindow, SoundDevice::kPriorityLevel, 2,
                                           22050, 16),
                  platform::kOk);
        ASSERT_TRUE(folder_.WriteTrack("tone.wav", 2.0f));
        ASSERT_TRUE(folder_.Write("empty.wav", tools::PcmWav(1, 22050, 16, {})));
    }

    // Gives the play position of the first buffer in bytes, not samples. It uses EXPECT because a
    // gtest ASSERT returns without a value and so cannot stand in a function that returns one.
    static uint32_t Position(Sound& sound) {
        uint32_t position = 0;
        EXPECT_EQ(sound.Buffer(0)->GetCurrentPosition(&position), platform::kOk);
        return position;
    }

    // Members are destroyed in reverse order, so the manager and its sounds go before the folder
    // object they were loaded from.
    audiotest::TempFolder folder_;
    SoundManager manager_;
};

TEST(SoundVolumeTest, SineCurveInHundredthsOfADecibel) {
    const struct {
        float v;
        int32_t value;
    } cases[] = {{1.0f, 0}, {0.5f, -1464}, {0.35f, -2387}, {0.0f, -10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sound::VolumeValue(c.v), c.value) << c.v;
    }
}

TEST_F(SoundTest, CachedSoundPlaysAtTheEffectVolume) {
    Sound* sound = manager_.GetSound(folder_.File("tone.wav").c_str());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(manager_.GetSound(folder_.File("tone.wav").c_str()), sound);
    EXPECT_STREQ(sound->Name(), folder_.File("tone.wav").c_str());
    EXPECT_EQ(sound->BufferCount(), 1);
    EXPECT_EQ(sound->CreationFlags(), SoundDevice::kSoundFlags);
    int32_t volume = 0;
    ASSERT_EQ(sound->Buffer(0)->GetVolume(&volume), platform::kOk);
    // The same value as for 0.35 in the volume table above, so a cached sound starts at that
    // volume without a call from the test.
    EXPECT_EQ(volume, -2387);

    EXPECT_FALSE(sound->IsPlaying());
    ASSERT_EQ(sound->Play(false), platform::kOk);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundTest, PlayingWhilePlayingStartsAgainFromTheBeginning) {
    Sound* sound = manager_.GetSound(folder_.File("tone.wav").c_str());
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->Play(false), platform::kOk);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Position(*sound) > 8000; }));
    // Taken before Play, so the measured time is never shorter than the time the restarted tone
    // has been running. Had Play let the tone run on, the position would already be past 8000 plus
    // that time, and the check below would fail.
    const auto restart = std::chrono::steady_clock::now();
    ASSERT_EQ(sound->Play(false), platform::kOk);
    EXPECT_TRUE(sound->IsPlaying());
    // The tone's bytes: 22050 mono 16-bit samples a second.
    EXPECT_LT(Position(*sound), 8000.0 + audiotest::SecondsSince(restart) * 44100.0);
}

TEST_F(SoundTest, SwitchingOffStopsInPlaceAndHandsOutNothing) {
    Sound* sound = manager_.GetSound(folder_.File("tone.wav").c_str());
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->Play(true), platform::kOk);
    // The position must have left zero first, or the later check could not tell a stop in place
    // from a rewind.
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Position(*sound) > 0; }));
    manager_.SetEnabled(false);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_GT(Position(*sound), 0u);
    EXPECT_EQ(manager_.GetSound(folder_.File("tone.wav").c_str()), nullptr);
    manager_.SetEnabled(true);
    // The same pointer comes back, so switching off hides the cached sound but does not drop it.
    EXPECT_EQ(manager_.GetSound(folder_.File("tone.wav").c_str()), sound);
}

TEST_F(SoundTest, FilesWithoutASoundAreRememberedAsNull) {
    std::vector<uint8_t> adpcm = tools::PcmWav(1, 22050, 16, std::vector<uint8_t>(100, 1));
    // The tag follows the 12-byte RIFF header and the 8-byte chunk header, hence offset 20. The
    // value 2 turns an otherwise valid PCM file into one marked as ADPCM.
    adpcm[20] = 2; // format tag
    ASSERT_TRUE(folder_.Write("adpcm.wav", adpcm));
    for (const char* name : {"empty.wav", "absent.wav", "adpcm.wav"}) {
        EXPECT_EQ(manager_.GetSound(folder_.File(name).c_str()), nullptr) << name;
    }
    // Not tried again, even once the file is there.
    ASSERT_TRUE(folder_.WriteTrack("absent.wav", 0.1f));
    EXPECT_EQ(manager_.GetSound(folder_.File("absent.wav").c_str()), nullptr);
    // Asking the device directly goes past the manager's remembered null, which shows that the
    // file itself can now be loaded.
    EXPECT_NE(manager_.Device().GetSound(folder_.File("absent.wav").c_str(), false, false),
              nullptr);
}

TEST_F(SoundTest, DeviceMakesOneSoundPerNameAndSharesBuffersOfOneSound) {
    SoundDevice& device = manager_.Device();
    Sound* first = device.GetSound(folder_.File("tone.wav").c_str(), false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CreationFlags(), SoundDevice::kSoundFlags | SoundDevice::kGlobalFocus);
    // The lookup ignores case and also the flags: the sound made with global focus is returned
    // although this call does not ask for it.
    EXPECT_EQ(device.GetSound(folder_.File("TONE.WAV").c_str(), false, false), first);
    EXPECT_EQ(device.GetSound(folder_.File("tone.wav").c_str(), false, false), first);

    Sound* triple = nullptr;
    ASSERT_EQ(
        device.CreateSound(folder_.File("tone.wav").c_str(), SoundDevice::kSoundFlags, 3, &triple),
        platform::kOk);
    // CreateSound makes a new sound even though the name is already known, and puts it at the head
    // of the device's list.
    EXPECT_EQ(device.First(), triple);
    ASSERT_EQ(triple->BufferCount(), 3);
    // Three plays at once use the three buffers.
    for (int i = 0; i < 3; ++i) {
        // Each buffer is started before the next request, so the search has to pass over the
        // playing ones: buffer 0, then 1, then 2.
        SoundBuffer* free = triple->GetFreeBuffer();
        ASSERT_EQ(free, triple->Buffer(i));
        ASSERT_EQ(free->Play(0), platform::kOk);
    }
    EXPECT_EQ(device.CreateSound(nullptr, 0, 1, &triple), platform::kInvalidArg);
    // A failed call clears the out pointer, so the caller cannot go on using the earlier sound by
    // mistake.
    EXPECT_EQ(triple, nullptr);
}

TEST_F(SoundTest, LostBufferIsRestoredAndRefilledBeforeItPlays) {
    // The test never moves this clock itself, so the time that passes below comes from the waits
    // between restore attempts. That makes the total exact and keeps the test from waiting a real
    // second.
    platform::ManualTimeSource clock;
    const platform::ScopedTimeSource scope(clock);
    Sound* sound = manager_.GetSound(folder_.File("tone.wav").c_str());
    ASSERT_NE(sound, nullptr);
    SoundBuffer* buffer = sound->Buffer(0);

    buffer->LoseForTest(3);
    ASSERT_EQ(sound->Play(false), platform::kOk);
    EXPECT_TRUE(sound->IsPlaying());
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(buffer->Lock(&data, &size), platform::kOk);
    // One byte other than zero is enough to show that the samples were copied in again and the
    // memory was not merely restored.
    EXPECT_TRUE(std::any_of(data, data + size, [](uint8_t b) { return b != 0; }));
    buffer->Unlock();

    // A buffer that stays lost is given up after a hundred tries 10 ms apart.
    buffer->LoseForTest(-1);
    const uint32_t start = platform::TimeGetTime();
    EXPECT_EQ(sound->Play(false), platform::audio::kBufferLost);
    EXPECT_EQ(platform::TimeGetTime() - start, 1000u);
    EXPECT_FALSE(sound->IsPlaying());
}

TEST(SoundManagerNoDeviceTest, NoSoundsAndNoCallsWithoutADevice) {
    // Declared before the manager, so it is still in force when the manager is destroyed.
    const audiotest::ScopedEnv noDevice = audiotest::NoAudioDevice();
    audiotest::TempFolder folder;
    ASSERT_TRUE(folder.WriteTrack("tone.wav", 0.1f));
    SoundManager manager;
    EXPECT_EQ(
        manager.Device().Create(platform::kNoWindow, SoundDevice::kPriorityLevel, 2, 22050, 16),
        platform::audio::kNoDriver);
    EXPECT_FALSE(manager.Device().HasOutput());
    EXPECT_EQ(manager.GetSound(folder.File("tone.wav").c_str()), nullptr);
    Sound* sound = nullptr;
    EXPECT_EQ(manager.Device().CreateSound(folder.File("tone.wav").c_str(), 0, 1, &sound),
              platform::audio::kUninitialized);
    // There is no result to compare here; the test passes if both calls return with no device
    // behind them.
    manager.SetEnabled(false);
    manager.SetEnabled(true);
}

TEST(InstalledSoundsPlayTest, DolphinSoundsLoadAndPlay) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr);
    // The names below are relative, so the current directory must be set before the first
    // GetSound.
    ASSERT_TRUE(platform::files::SetCurrentDirectory(platform::files::ToWindowsPath(folder)));
    SoundManager manager;
    ASSERT_EQ(
        manager.Device().Create(platform::kNoWindow, SoundDevice::kPriorityLevel, 2, 22050, 16),
        platform::kOk);
    for (const char* name : {"sound\\dol2.wav", "sound\\dol27.wav", "sound\\hit.wav"}) {
        Sound* sound = manager.GetSound(name);
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_EQ(sound->Play(false), platform::kOk) << name;
        EXPECT_TRUE(sound->IsPlaying()) << name;
    }
}

} // namespace
