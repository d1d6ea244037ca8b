/*
 * Assembles WAV files in memory as byte vectors and writes them to disk. PcmWav makes a format
 * record and hands it with the sample bytes to a RiffBuilder, which collects chunks in call order
 * and adds the outer header only in Build. Pcm16Bytes turns float samples into the data bytes, and
 * all integers pass through PutU16, which fixes the byte order whatever the host.
 */
#include "lib/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

static void PutId(std::vector<uint8_t>& out, const char* id) {
    // Copies exactly four characters without a terminator, so a shorter id must be padded with
    // blanks, as "fmt " is.
    out.insert(out.end(), id, id + 4);
}

void RiffBuilder::AddChunk(const char* id, const std::vector<uint8_t>& body) {
    PutId(body_, id);
    PutU32(body_, static_cast<uint32_t>(body.size()));
    body_.insert(body_.end(), body.begin(), body.end());
    // The pad byte is not counted in the chunk's size field: a 3-byte body stores size 3 but takes
    // 12 bytes with its header. It keeps the next chunk at an even offset.
    if (body.size() % 2 != 0) {
        body_.push_back(0);
    }
}

void RiffBuilder::AddRaw(const std::vector<uint8_t>& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> RiffBuilder::Build(const char* formType) const {
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // The size covers the form type and the chunks, but not "RIFF" or the size field itself. A PCM
    // file with 100 data bytes has 24 + 108 bytes of chunks, so it stores 136 and is 144 bytes
    // long.
    PutU32(out, static_cast<uint32_t>(body_.size() + 4));
    PutId(out, formType);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

static std::vector<uint8_t> FormatBody(uint16_t formatTag, uint16_t channels,
                                       uint32_t samplesPerSec, uint16_t bitsPerSample) {
    // Bytes per frame across all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte
    // rate of 176400.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    std::vector<uint8_t> body;
    PutU16(body, formatTag);
    PutU16(body, channels);
    PutU32(body, samplesPerSec);
    PutU32(body, samplesPerSec * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, bitsPerSample);
    return body;
}

std::vector<uint8_t> PcmFormatBody(uint16_t channels, uint32_t samplesPerSec,
                                   uint16_t bitsPerSample) {
    return FormatBody(1, channels, samplesPerSec, bitsPerSample);
}

std::vector<uint8_t> ExtendedFormatBody(uint16_t formatTag, uint16_t channels,
                                        uint32_t samplesPerSec, uint16_t bitsPerSample,
                                        const std::vector<uint8_t>& extra) {
    std::vector<uint8_t> body = FormatBody(formatTag, channels, samplesPerSec, bitsPerSample);
    // The count covers only the extra bytes; it is written even when there are none, giving an
    // 18-byte record.
    PutU16(body, static_cast<uint16_t>(extra.size()));
    body.insert(body.end(), extra.begin(), extra.end());
    return body;
}

std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample,
                            const std::vector<uint8_t>& data) {
    RiffBuilder riff;
    riff.AddChunk("fmt ", PcmFormatBody(channels, samplesPerSec, bitsPerSample));
    riff.AddChunk("data", data);
    return riff.Build();
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<float>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (float s : samples) {
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range and symmetric: 1.0 gives 32767, -1.0 gives
        // -32767, and 0.5 rounds to 16384.
        const auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        PutU16(out, static_cast<uint16_t>(value));
    }
    return out;
}

bool WriteBytes(const std::string& nativePath, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    const std::filesystem::path path(nativePath);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        // The error code is tested, not the return value, because create_directories also returns
        // false when the folder already exists.
        if (error) {
            return false;
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace tools
