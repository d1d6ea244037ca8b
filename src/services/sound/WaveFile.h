#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/audio/MmioFile.h"

#include <cstdint>
#include <memory>

// A RIFF WAVE file opened for reading: its format and the samples of its "data" chunk.
class WaveFile {
public:
    // Open modes.
    static constexpr int kRead = 1;

    // A chunk as the walk sees it: id, size, form type (RIFF and LIST chunks) and the file
    // offset of its data (for RIFF and LIST, the offset of the form type).
    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;
        uint32_t formType = 0;
        uint64_t dataOffset = 0;
    };

    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Opens the file and reads its header. kFail for a file that cannot be opened, is not
    // RIFF WAVE, lacks a "fmt " chunk of at least 16 bytes or a "data" chunk, or ends inside
    // its header; kInvalidArg for a mode other than kRead. The file is closed on failure.
    platform::HResult Open(const char* name, int mode);
    // Back to the first sample of the data chunk.
    platform::HResult Rewind();
    // Reads at most length bytes of samples, never past the data chunk; bytesRead is what
    // arrived (fewer at the end of the data).
    platform::HResult Read(uint8_t* buffer, uint32_t length, uint32_t* bytesRead);
    platform::HResult Close();

    // The format: a PCM file's 16 bytes with cbSize 0, or another format's 18 bytes and the
    // cbSize extra bytes. Null before a successful Open.
    const platform::audio::WaveFormat* Format() const { return format_.get(); }
    // Bytes of the format record: 18 plus the extra bytes.
    uint32_t FormatSize() const;
    // Bytes of samples the data chunk holds within the file.
    uint32_t Size() const { return dataSize_; }

private:
    platform::HResult ReadHeader();

    std::unique_ptr<platform::audio::WaveFormat> format_;
    std::unique_ptr<platform::audio::MmioFile> file_;
    Chunk riff_;
    Chunk data_;
    int mode_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t dataRead_ = 0;
};
