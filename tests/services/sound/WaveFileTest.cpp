/*
 * Checks the reader for RIFF WAVE files against byte images built in memory, written to a
 * temporary folder and then opened. Opening has to find the format and data chunks, step over
 * others and limit the sample size to what the file really holds. Reading then delivers the
 * samples in pieces until it reports zero bytes, and a rewind starts them again. The fixture keeps
 * one WaveFile, so a test that opens several files in turn also checks that the object can be
 * reused after success or failure. The last test reads the installed sounds instead.
 */
#include "services/sound/WaveFile.h"

#include "support/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tools::RiffBuilder;

// Makes n consecutive values that wrap after 255. A shorter run is a prefix of a longer one with
// the same start, so Bytes(50) is what remains of Bytes(200) when it is cut to 50 bytes.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(first + i);
    }
    return out;
}

class WaveFileTest : public ::testing::Test {
protected:
    // Writes the bytes as a file and opens it.
    platform::HResult OpenBytes(const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(folder_.Write("sound.wav", bytes));
        return wave_.Open(folder_.File("sound.wav").c_str(), WaveFile::kRead);
    }

    // Reads until a call succeeds with zero bytes, since the end of the samples is not an error.
    // The default piece of 7 divides neither the sample block nor the usual sizes: 100 bytes come
    // as fourteen full pieces and one of 2.
    std::vector<uint8_t> ReadAll(uint32_t piece = 7) {
        std::vector<uint8_t> out;
        std::vector<uint8_t> buffer(piece);
        uint32_t got = 0;
        do {
            EXPECT_EQ(wave_.Read(buffer.data(), piece, &got), platform::kOk);
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        } while (got > 0);
        return out;
    }

    audiotest::TempFolder folder_;
    WaveFile wave_;
};

TEST_F(WaveFileTest, PcmFileGivesItsFormatAndSamples) {
    const std::vector<uint8_t> samples = Bytes(100);
    ASSERT_EQ(OpenBytes(tools::PcmWav(2, 22050, 16, samples)), platform::kOk);
    const platform::audio::WaveFormat* format = wave_.Format();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    // 22050 samples * 2 channels * 2 bytes = 88200, and one block is 2 * 2 = 4 bytes.
    EXPECT_EQ(format->avgBytesPerSec, 88200u);
    EXPECT_EQ(format->blockAlign, 4);
    EXPECT_EQ(format->bitsPerSample, 16);
    // The chunk in the file has only the 16 PCM bytes; the reported size also counts the 2-byte
    // cbSize field, which is zero for PCM.
    EXPECT_EQ(wave_.FormatSize(), 18u);
    EXPECT_EQ(wave_.Size(), 100u);
    EXPECT_EQ(ReadAll(), samples);
    // Reading again needs a rewind, and then gives the same samples.
    EXPECT_TRUE(ReadAll().empty());
    ASSERT_EQ(wave_.Rewind(), platform::kOk);
    EXPECT_EQ(ReadAll(64), samples);
}

TEST_F(WaveFileTest, ExtendedFormatKeepsItsExtraBytes) {
    const std::vector<uint8_t> extra = Bytes(32, 0x40);
    RiffBuilder riff;
    riff.AddChunk("fmt ", tools::ExtendedFormatBody(2, 1, 22050, 4, extra));
    riff.AddChunk("data", Bytes(64));
    ASSERT_EQ(OpenBytes(riff.Build()), platform::kOk);
    EXPECT_EQ(wave_.Format()->formatTag, 2);
    // 16 format bytes, 2 for cbSize and 32 extra bytes make 50.
    EXPECT_EQ(wave_.FormatSize(), 50u);
    EXPECT_EQ(wave_.Format()->extra, extra);
    EXPECT_EQ(wave_.Size(), 64u);
}

TEST_F(WaveFileTest, ChunksOfOddSizeAreSteppedOverWithTheirPadByte) {
    RiffBuilder riff;
    // RIFF chunks start at even offsets, so a pad byte that the chunk size does not count follows
    // these 5 bytes. Without stepping over it, the search would read the next chunk header one
    // byte too early. The format, junk and data chunks here are odd as well.
    riff.AddChunk("LIST", {'I', 'N', 'F', 'O', 'x'});
    riff.AddChunk("fmt ", tools::ExtendedFormatBody(3, 1, 8000, 32, {0x7F}));
    riff.AddChunk("junk", Bytes(3));
    const std::vector<uint8_t> samples = Bytes(9);
    riff.AddChunk("data", samples);
    riff.AddChunk("LIST", Bytes(11, 0xA0));
    ASSERT_EQ(OpenBytes(riff.Build()), platform::kOk);
    EXPECT_EQ(wave_.FormatSize(), 19u);
    EXPECT_EQ(wave_.Format()->extra, std::vector<uint8_t>{0x7F});
    // The data chunk's pad byte and the chunk after it are not samples.
    EXPECT_EQ(ReadAll(), samples);
}

TEST_F(WaveFileTest, EmptyDataChunkOpensWithNoSamples) {
    ASSERT_EQ(OpenBytes(tools::PcmWav(1, 22050, 16, {})), platform::kOk);
    EXPECT_EQ(wave_.Size(), 0u);
    EXPECT_TRUE(ReadAll().empty());
}

TEST_F(WaveFileTest, FileCutInsideItsSamplesHoldsWhatIsThere) {
    std::vector<uint8_t> bytes = tools::PcmWav(1, 22050, 16, Bytes(200));
    // The file has 44 header bytes and 200 sample bytes; taking 150 off the end leaves 50 samples
    // bytes, while the data chunk still claims 200.
    bytes.resize(bytes.size() - 150);
    ASSERT_EQ(OpenBytes(bytes), platform::kOk);
    EXPECT_EQ(wave_.Size(), 50u);
    EXPECT_EQ(ReadAll(), Bytes(50));

    // A data chunk that claims more than any file holds.
    std::vector<uint8_t> huge = tools::PcmWav(1, 22050, 16, Bytes(10));
    // Offsets 40 to 43 hold the size of the data chunk in the 44-byte header. With the largest
    // 32-bit value, adding the chunk's start offset in 32 bits would wrap round to a small number.
    huge[40] = huge[41] = huge[42] = huge[43] = 0xFF;
    ASSERT_EQ(OpenBytes(huge), platform::kOk);
    EXPECT_EQ(wave_.Size(), 10u);
}

TEST_F(WaveFileTest, MalformedFilesFailToOpen) {
    const std::vector<uint8_t> good = tools::PcmWav(1, 22050, 16, Bytes(8));
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'A';
    RiffBuilder shortFmt;
    shortFmt.AddChunk("fmt ", Bytes(14));
    shortFmt.AddChunk("data", Bytes(8));
    RiffBuilder noData;
    noData.AddChunk("fmt ", tools::PcmFormatBody(1, 22050, 16));
    noData.AddChunk("LIST", Bytes(8));
    RiffBuilder noFmt;
    noFmt.AddChunk("data", Bytes(8));
    RiffBuilder extraPastChunk;
    std::vector<uint8_t> body = tools::ExtendedFormatBody(2, 1, 22050, 4, Bytes(4));
    // The chunk holds 4 extra bytes but now claims 40. The data chunk behind it is long enough to
    // supply the rest, so only a check against the chunk's own end can catch this, not one against
    // the end of the file.
    body[16] = 40; // cbSize beyond the chunk
    extraPastChunk.AddChunk("fmt ", body);
    extraPastChunk.AddChunk("data", Bytes(64));
    // The 16 PCM bytes plus one make 17, which ends the chunk in the middle of the 2-byte cbSize.
    // The tag is changed to 2 so that the format is not PCM, which needs no such field.
    std::vector<uint8_t> seventeen = tools::PcmFormatBody(1, 22050, 4);
    seventeen[0] = 2;
    seventeen.push_back(0);
    RiffBuilder halfCbSize;
    halfCbSize.AddChunk("fmt ", seventeen);
    halfCbSize.AddChunk("data", Bytes(8));

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"not RIFF", std::vector<uint8_t>{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", notWave},
        {"fmt under 16 bytes", shortFmt.Build()},
        {"no data chunk", noData.Build()},
        {"no fmt chunk", noFmt.Build()},
        {"extra bytes past the fmt chunk", extraPastChunk.Build()},
        {"half a cbSize", halfCbSize.Build()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenBytes(c.bytes), platform::kFail) << c.what;
        // A failed open leaves no format behind, so callers can tell from the null that nothing is
        // loaded.
        EXPECT_EQ(wave_.Format(), nullptr) << c.what;
    }
    // Cut anywhere before the first sample (the header is 44 bytes).
    for (size_t length = 0; length < 44; ++length) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        EXPECT_EQ(OpenBytes(cut), platform::kFail) << length;
    }
}

TEST_F(WaveFileTest, MissingFileAndWrongModeFail) {
    EXPECT_EQ(wave_.Open(folder_.File("absent.wav").c_str(), WaveFile::kRead), platform::kFail);
    // An empty name gives the path of the folder itself, which exists but cannot be opened as a
    // sound.
    EXPECT_EQ(wave_.Open(folder_.File("").c_str(), WaveFile::kRead), platform::kFail);
    // Bad arguments have their own code, apart from the general failure that a missing or
    // malformed file gives.
    EXPECT_EQ(wave_.Open(nullptr, WaveFile::kRead), platform::kInvalidArg);
    ASSERT_TRUE(folder_.Write("a.wav", tools::PcmWav(1, 22050, 16, Bytes(8))));
    EXPECT_EQ(wave_.Open(folder_.File("a.wav").c_str(), 2), platform::kInvalidArg);
}

TEST(InstalledSoundsTest, DolphinSoundsArePcm22050Hz16Bit) {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr);
    for (const char* name : {"dol2.wav", "dol27.wav", "hit.wav"}) {
        WaveFile wave;
        const std::string path =
            platform::files::ToWindowsPath(std::string(folder) + "/sound/" + name);
        ASSERT_EQ(wave.Open(path.c_str(), WaveFile::kRead), platform::kOk) << name;
        EXPECT_EQ(wave.Format()->formatTag, 1) << name;
        EXPECT_EQ(wave.Format()->samplesPerSec, 22050u) << name;
        EXPECT_EQ(wave.Format()->bitsPerSample, 16) << name;
        // More than 5512 bytes, which is an eighth of a second of 16-bit mono at this rate, so a
        // header with hardly any samples would not pass.
        EXPECT_GT(wave.Size(), 22050u / 4) << name;
    }
}

} // namespace
