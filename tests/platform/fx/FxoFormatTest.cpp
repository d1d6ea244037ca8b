/*
 * Checks the .fxo reader against images that WriteFxo builds in memory from the Probe.fx source.
 * ProbeImage supplies a good image to each test, and Read passes the bytes to ReadFxo. One test
 * writes the parsed description again and compares the bytes; the others cut, overwrite, extend or
 * scramble a copy and look for a refusal with a message.
 */
#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/fx/FxoFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using platform::fx::EffectDesc;

namespace {

// PELAGON_SOURCE_DIR has to be set, because a std::string cannot be built from the null that
// getenv gives otherwise. A parse failure is reported with EXPECT, since gtest's ASSERT macros
// need a function returning void.
std::vector<uint8_t> ProbeImage() {
    const std::string path =
        std::string(std::getenv("PELAGON_SOURCE_DIR")) + "/content/Shader/Probe.fx";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EffectSource source;
    SourceError error;
    EXPECT_TRUE(ParseEffectSource(text.str(), source, error)) << error.message;
    return WriteFxo(EffectForLevel(source, 2));
}

bool Read(const std::vector<uint8_t>& bytes, EffectDesc& effect, std::string& error) {
    return platform::fx::ReadFxo(bytes.data(), bytes.size(), effect, error);
}

TEST(FxoFormatTest, RoundTripKeepsEverything) {
    const std::vector<uint8_t> bytes = ProbeImage();
    EffectDesc effect;
    std::string error;
    ASSERT_TRUE(Read(bytes, effect, error)) << error;
    // Written again, the description gives the same bytes.
    EXPECT_EQ(WriteFxo(effect), bytes);
    EXPECT_EQ(effect.techniques.size(), 3u);
    EXPECT_EQ(effect.samplers.at(0).texture, "sourceTexture");
}

// Tries each proper prefix, from 0 bytes up to one byte short of the image, so a cut falls inside
// each field once. At size 0 the data pointer handed over may be null.
TEST(FxoFormatTest, EveryTruncationIsRefused) {
    const std::vector<uint8_t> bytes = ProbeImage();
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        EffectDesc effect;
        std::string error;
        EXPECT_FALSE(Read(cut, effect, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(FxoFormatTest, CorruptFieldsAreRefused) {
    const std::vector<uint8_t> good = ProbeImage();
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Offsets into the header and the first parameter ("g_cDiffuseColor1", 16 characters).
    const Case cases[] = {
        {"magic", 0, {'X'}},
        {"version", 4, {2}},
        {"parameter count", 8, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"name length", 12, {0xF0, 0xFF, 0xFF, 0xFF}},
        {"type", 36, {9}},
        {"rows", 37, {0}},
        {"columns", 38, {5}},
        {"shared flag", 39, {2}},
        {"array size", 40, {0xFF, 0xFF, 0, 0}},
        {"default size", 48, {12}},
    };
    // Each case overwrites just the bytes it lists and starts from a fresh copy, so one fault
    // cannot hide another. The name fills bytes 16 to 31, so the offsets from 36 on hold only
    // while the first parameter's name has 16 characters.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        EffectDesc effect;
        std::string error;
        EXPECT_FALSE(Read(bytes, effect, error)) << c.what;
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EffectDesc effect;
    std::string error;
    EXPECT_FALSE(Read(longer, effect, error));
    EXPECT_NE(error.find("after its last technique"), std::string::npos);
}

TEST(FxoFormatTest, SeededNoiseNeverCrashes) {
    const std::vector<uint8_t> good = ProbeImage();
    uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int flip = 0; flip < 4; ++flip) {
            // Unsigned arithmetic wraps, so the sequence is the same on each run. The first state
            // is 3554416254, which picks byte 13884438 modulo the image size and the mask 0xD3.
            // The "| 1" keeps the mask from being 0, which would leave the byte as it was.
            state = state * 1103515245u + 12345u;
            bytes[(state >> 8) % bytes.size()] ^= static_cast<uint8_t>(state >> 24 | 1);
        }
        EffectDesc effect;
        std::string error;
        // A changed image may still be well formed, so acceptance is no failure; a refusal must
        // carry a message.
        if (!Read(bytes, effect, error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
