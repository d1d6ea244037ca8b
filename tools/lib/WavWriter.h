#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Little-endian RIFF chunk builder. Every chunk is written as id, 32-bit size and body, with one
// pad byte after a body of odd size, as RIFF files lay them out. Tests use it to build WAV files
// with unusual layouts; the generators use WavFile below.
class RiffBuilder {
public:
    // Appends a chunk with the given 4-character id and body.
    void AddChunk(const char* id, const std::vector<uint8_t>& body);
    // Appends bytes as they are (no header, no padding), for malformed files.
    void AddRaw(const std::vector<uint8_t>& bytes);
    // The whole file: "RIFF", size, form type, then the chunks added so far.
    std::vector<uint8_t> Build(const char* formType = "WAVE") const;

private:
    std::vector<uint8_t> body_;
};

// Appends v to out in little-endian order.
void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);

// The 16-byte PCM format record (format tag 1).
std::vector<uint8_t> PcmFormatBody(uint16_t channels, uint32_t samplesPerSec,
                                   uint16_t bitsPerSample);
// An 18-byte format record plus cbSize extra bytes, with the given format tag.
std::vector<uint8_t> ExtendedFormatBody(uint16_t formatTag, uint16_t channels,
                                        uint32_t samplesPerSec, uint16_t bitsPerSample,
                                        const std::vector<uint8_t>& extra);

// A plain PCM WAV file: "fmt " then "data".
std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample,
                            const std::vector<uint8_t>& data);
// 16-bit mono PCM samples, clamped to the 16-bit range, as little-endian bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<float>& samples);

// Writes bytes to a native path, creating missing parent folders; false on any failure.
bool WriteBytes(const std::string& nativePath, const std::vector<uint8_t>& bytes);

} // namespace tools
