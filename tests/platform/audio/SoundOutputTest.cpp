/*
 * Exercises sound playback as a program would: an output is created, given a primary format, and
 * then asked for buffers that are filled, played, stopped, duplicated, lost and restored. The
 * fixture does the first two steps before its tests, because a buffer is refused until the primary
 * format is set. Playback moves on by itself, so a test that needs progress polls for it. The
 * tests outside the fixture need a state it has already left behind, such as no device or no
 * format.
 */
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundOutput.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::audio;

// Block align is the bytes of one frame and the byte rate follows from it: 2 channels of 16 bits
// give 4 bytes, or 88200 a second at 22050 Hz. Tests that want an odd format change fields of the
// result.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat format;
    format.formatTag = kFormatPcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

constexpr uint32_t kVolumeFlags = kBufferCtrlVolume;

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SoundOutput::Create(&output_), platform::kOk);
        ASSERT_EQ(output_->SetPrimaryFormat(Pcm(2, 22050, 16)), platform::kOk);
    }

    // A buffer of the given length holding a tone, written through Lock and Unlock.
    std::unique_ptr<SoundBuffer> ToneBuffer(float seconds) {
        const std::vector<uint8_t> bytes =
            tools::Pcm16Bytes(tools::SynthTone(22050, seconds, 440.0f, 0.5f));
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(output_->CreateBuffer(kVolumeFlags, static_cast<uint32_t>(bytes.size()),
                                        Pcm(1, 22050, 16), &buffer),
                  platform::kOk);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // The lock has to hand out the whole buffer, since the copy writes the full tone through
        // this one pointer.
        EXPECT_EQ(buffer->Lock(&data, &size), platform::kOk);
        EXPECT_EQ(size, bytes.size());
        std::copy(bytes.begin(), bytes.end(), data);
        EXPECT_EQ(buffer->Unlock(), platform::kOk);
        return buffer;
    }

    static uint32_t Status(SoundBuffer& buffer) {
        uint32_t status = 0;
        EXPECT_EQ(buffer.GetStatus(&status), platform::kOk);
        return status;
    }

    static uint32_t Position(SoundBuffer& buffer) {
        uint32_t position = 0;
        EXPECT_EQ(buffer.GetCurrentPosition(&position), platform::kOk);
        return position;
    }

    std::unique_ptr<SoundOutput> output_;
};

TEST(MixerVolumeTest, HundredthsOfADecibelToMixerScale) {
    const struct {
        int32_t hundredthsDb;
        int volume;
    } cases[] = {{0, 128}, {250, 128}, {-600, 64}, {-2000, 13}, {-10000, 0}, {-20000, 0}};
    // Amplitude is 128 * 10^(dB / 20) to the nearest step: -2000 is -20 dB, giving 12.8 and so 13.
    // Gains above 0 stay at 128, and -10000 already rounds to silence.
    for (const auto& c : cases) {
        EXPECT_EQ(MixerVolume(c.hundredthsDb), c.volume) << c.hundredthsDb;
    }
}

TEST_F(SoundOutputTest, BufferPlaysStopsInPlaceAndRewinds) {
    // Two seconds leave time to stop the sound well before its end, where the position would go
    // back to 0.
    std::unique_ptr<SoundBuffer> buffer = ToneBuffer(2.0f);
    EXPECT_EQ(Status(*buffer), 0u);
    ASSERT_EQ(buffer->Play(0), platform::kOk);
    EXPECT_EQ(Status(*buffer), kStatusPlaying);
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Position(*buffer) > 0; }));

    // Stopping keeps the position; playing again goes on from there.
    ASSERT_EQ(buffer->Stop(), platform::kOk);
    EXPECT_EQ(Status(*buffer), 0u);
    const uint32_t stoppedAt = Position(*buffer);
    EXPECT_GT(stoppedAt, 0u);
    EXPECT_LT(stoppedAt, buffer->Size());
    // A 16-bit mono sample takes 2 bytes, so the position falls on a whole sample; the second
    // reading shows that it has stopped moving.
    EXPECT_EQ(stoppedAt % 2, 0u);
    EXPECT_EQ(Position(*buffer), stoppedAt);

    ASSERT_EQ(buffer->SetCurrentPosition(0), platform::kOk);
    EXPECT_EQ(Position(*buffer), 0u);
    // The offset is still a whole sample, so it is refused for lying past the end.
    EXPECT_EQ(buffer->SetCurrentPosition(buffer->Size() + 2), platform::kInvalidArg);
}

TEST_F(SoundOutputTest, ShortBufferEndsByItselfAndLoopingOneDoesNot) {
    std::unique_ptr<SoundBuffer> once = ToneBuffer(0.05f);
    std::unique_ptr<SoundBuffer> looping = ToneBuffer(0.05f);
    ASSERT_EQ(once->Play(0), platform::kOk);
    ASSERT_EQ(looping->Play(kPlayLooping), platform::kOk);
    EXPECT_EQ(Status(*looping), kStatusPlaying | kStatusLooping);
    // Both sounds have the same length and started together, so once this one has run out the
    // other must have wrapped round to be still playing.
    ASSERT_TRUE(audiotest::WaitUntil([&] { return Status(*once) == 0; }));
    // Running out rewinds the buffer, where Stop would keep the position.
    EXPECT_EQ(Position(*once), 0u);
    EXPECT_EQ(Status(*looping), kStatusPlaying | kStatusLooping);
    EXPECT_LT(Position(*looping), looping->Size());
    // A buffer that ended plays again from the start.
    ASSERT_EQ(once->Play(0), platform::kOk);
    EXPECT_EQ(Status(*once), kStatusPlaying);
}

TEST_F(SoundOutputTest, VolumeNeedsTheControlAndStaysInRange) {
    std::unique_ptr<SoundBuffer> buffer = ToneBuffer(0.1f);
    EXPECT_EQ(buffer->SetVolume(-2387), platform::kOk);
    int32_t volume = 0;
    EXPECT_EQ(buffer->GetVolume(&volume), platform::kOk);
    // The exact value comes back, not one derived from the mixer's coarser 0 to 128 scale.
    EXPECT_EQ(volume, -2387);
    // The range is -10000 to 0; these two values lie one step outside it.
    EXPECT_EQ(buffer->SetVolume(1), platform::kInvalidArg);
    EXPECT_EQ(buffer->SetVolume(-10001), platform::kInvalidArg);

    std::unique_ptr<SoundBuffer> plain;
    // No control flag is given, so even 0, a volume within range, is refused.
    ASSERT_EQ(output_->CreateBuffer(0, 400, Pcm(1, 22050, 16), &plain), platform::kOk);
    EXPECT_EQ(plain->SetVolume(0), kControlUnavailable);
}

TEST_F(SoundOutputTest, FormatsAndSizesTheMixerCannotTakeAreRefused) {
    WaveFormat adpcm = Pcm(1, 22050, 4);
    adpcm.formatTag = 2;
    WaveFormat badAlign = Pcm(2, 22050, 16);
    badAlign.blockAlign = 3;
    WaveFormat floating = Pcm(1, 44100, 32);
    floating.formatTag = kFormatIeeeFloat;
    // In the 24-bit row 999 bytes are 333 whole frames of 3 bytes, so the size is no reason for
    // that refusal.
    const struct {
        const char* what;
        WaveFormat format;
        uint32_t bytes;
        platform::HResult result;
    } cases[] = {
        {"adpcm", adpcm, 1000, kBadFormat},
        {"block align", badAlign, 1000, kBadFormat},
        {"no channels", Pcm(0, 22050, 16), 1000, kBadFormat},
        {"24-bit", Pcm(1, 22050, 24), 999, kBadFormat},
        {"empty", Pcm(1, 22050, 16), 0, platform::kInvalidArg},
        {"too large", Pcm(1, 22050, 16), kBufferMaxBytes + 1, platform::kInvalidArg},
        {"8-bit stereo", Pcm(2, 11025, 8), 1000, platform::kOk},
        {"float", floating, 4000, platform::kOk},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(output_->CreateBuffer(0, c.bytes, c.format, &buffer), c.result) << c.what;
        // The pointer is filled exactly when the call succeeds, so a refusal leaves no buffer
        // behind.
        EXPECT_EQ(buffer != nullptr, platform::Succeeded(c.result)) << c.what;
    }
}

TEST_F(SoundOutputTest, DuplicateSharesTheSoundButPlaysOnItsOwn) {
    std::unique_ptr<SoundBuffer> buffer = ToneBuffer(1.0f);
    std::unique_ptr<SoundBuffer> copy;
    ASSERT_EQ(output_->DuplicateBuffer(*buffer, &copy), platform::kOk);
    EXPECT_EQ(copy->Size(), buffer->Size());
    ASSERT_EQ(copy->Play(0), platform::kOk);
    EXPECT_EQ(Status(*copy), kStatusPlaying);
    EXPECT_EQ(Status(*buffer), 0u);
    // The copy outlives its original.
    buffer.reset();
    // The sound is shared, so it has to last as long as either buffer uses it.
    EXPECT_EQ(Status(*copy), kStatusPlaying);
}

TEST_F(SoundOutputTest, LostBufferRefusesUntilRestored) {
    std::unique_ptr<SoundBuffer> buffer = ToneBuffer(0.5f);
    ASSERT_EQ(buffer->Play(kPlayLooping), platform::kOk);
    // The argument is how many Restore calls fail first: with 2, the third one succeeds.
    buffer->LoseForTest(2);
    // Losing the memory also ends playback: the playing and looping flags are gone, and Restore
    // does not bring them back.
    EXPECT_EQ(Status(*buffer), kStatusBufferLost);
    EXPECT_EQ(buffer->Play(0), kBufferLost);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(buffer->Lock(&data, &size), kBufferLost);
    EXPECT_EQ(buffer->Restore(), kBufferLost);
    EXPECT_EQ(buffer->Restore(), kBufferLost);
    EXPECT_EQ(buffer->Restore(), platform::kOk);
    EXPECT_EQ(Status(*buffer), 0u);
    // The memory came back empty.
    ASSERT_EQ(buffer->Lock(&data, &size), platform::kOk);
    EXPECT_TRUE(std::all_of(data, data + size, [](uint8_t b) { return b == 0; }));
}

TEST(SoundOutputNoDeviceTest, NoDriverIsACleanFailure) {
    // Kept in a named variable so that the environment stays changed until the test ends.
    const audiotest::ScopedEnv noDevice = audiotest::NoAudioDevice();
    std::unique_ptr<SoundOutput> output;
    EXPECT_EQ(SoundOutput::Create(&output), kNoDriver);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(AcquireMixer(22050, 2, 16), kNoDriver);
    EXPECT_FALSE(MixerOpen());
}

TEST(SoundOutputFormatTest, BuffersNeedThePrimaryFormat) {
    std::unique_ptr<SoundOutput> output;
    ASSERT_EQ(SoundOutput::Create(&output), platform::kOk);
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(output->CreateBuffer(0, 100, Pcm(1, 22050, 16), &buffer), kUninitialized);
    ASSERT_EQ(output->SetPrimaryFormat(Pcm(2, 22050, 16)), platform::kOk);
    OutputCaps caps;
    ASSERT_EQ(output->GetCaps(&caps), platform::kOk);
    EXPECT_EQ(caps.samplesPerSec, 22050u);
    EXPECT_EQ(caps.bitsPerSample, 16u);
    EXPECT_TRUE(MixerOpen());
    output.reset();
    EXPECT_FALSE(MixerOpen());
}

} // namespace
