#include "services/sound/WaveFile.h"

#include "platform/base/LittleEndian.h"

#include <algorithm>
#include <cstring>

using platform::HResult;

namespace {

using platform::MakeFourCc;

constexpr uint32_t kRiff = MakeFourCc('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCc('L', 'I', 'S', 'T');
constexpr uint32_t kWave = MakeFourCc('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = MakeFourCc('f', 'm', 't', ' ');
constexpr uint32_t kData = MakeFourCc('d', 'a', 't', 'a');
constexpr uint32_t kPcmFormatBytes = 16;

bool ReadExactly(platform::audio::MmioFile& file, void* data, size_t bytes) {
    return file.Read(data, bytes) == bytes;
}

// The end of a chunk's data in the file, its pad byte included.
uint64_t ChunkEnd(const WaveFile::Chunk& chunk) {
    return chunk.dataOffset + chunk.size + (chunk.size & 1u);
}

// Reads the chunk header at the file's position; for RIFF and LIST also the form type.
bool ReadChunkHeader(platform::audio::MmioFile& file, uint64_t limit, WaveFile::Chunk* chunk) {
    uint8_t header[8] = {};
    if (file.Tell() + sizeof(header) > limit || !ReadExactly(file, header, sizeof(header))) {
        return false;
    }
    platform::ByteReader in(header, sizeof(header));
    chunk->id = in.U32();
    chunk->size = in.U32();
    chunk->formType = 0;
    chunk->dataOffset = file.Tell();
    if (chunk->id == kRiff || chunk->id == kList) {
        uint8_t form[4] = {};
        if (chunk->size < 4 || !ReadExactly(file, form, sizeof(form))) {
            return false;
        }
        chunk->formType = platform::ByteReader(form, sizeof(form)).U32();
    }
    return true;
}

// Finds the chunk with the given id among the chunks from the file's position to the end of
// the parent, stepping over the others (and their pad bytes). Leaves the file at its data.
bool FindChunk(platform::audio::MmioFile& file, const WaveFile::Chunk& parent, uint32_t id,
               WaveFile::Chunk* chunk) {
    const uint64_t limit = std::min<uint64_t>(parent.dataOffset + parent.size, file.Size());
    while (ReadChunkHeader(file, limit, chunk)) {
        if (chunk->id == id) {
            return true;
        }
        if (!file.Seek(std::min(ChunkEnd(*chunk), limit))) {
            return false;
        }
    }
    return false;
}

} // namespace

WaveFile::~WaveFile() {
    Close();
}

uint32_t WaveFile::FormatSize() const {
    return format_ ? 18u + static_cast<uint32_t>(format_->extra.size()) : 0u;
}

HResult WaveFile::Open(const char* name, int mode) {
    Close();
    format_.reset();
    if (name == nullptr) {
        return platform::kInvalidArg;
    }
    if (mode != kRead) {
        return platform::kInvalidArg;
    }
    mode_ = mode;
    file_ = platform::audio::MmioFile::Open(name);
    if (file_ == nullptr || platform::Failed(ReadHeader()) || platform::Failed(Rewind())) {
        Close();
        format_.reset();
        return platform::kFail;
    }
    return platform::kOk;
}

HResult WaveFile::ReadHeader() {
    platform::audio::MmioFile& file = *file_;
    if (!ReadChunkHeader(file, file.Size(), &riff_) || riff_.id != kRiff ||
        riff_.formType != kWave) {
        return platform::kFail;
    }
    Chunk fmt;
    if (!FindChunk(file, riff_, kFmt, &fmt) || fmt.size < kPcmFormatBytes) {
        return platform::kFail;
    }
    uint8_t pcm[kPcmFormatBytes] = {};
    if (!ReadExactly(file, pcm, sizeof(pcm))) {
        return platform::kFail;
    }
    auto format = std::make_unique<platform::audio::WaveFormat>();
    platform::ByteReader in(pcm, sizeof(pcm));
    format->formatTag = static_cast<uint16_t>(in.U16());
    format->channels = static_cast<uint16_t>(in.U16());
    format->samplesPerSec = in.U32();
    format->avgBytesPerSec = in.U32();
    format->blockAlign = static_cast<uint16_t>(in.U16());
    format->bitsPerSample = static_cast<uint16_t>(in.U16());
    if (format->formatTag != platform::audio::kFormatPcm) {
        // cbSize and the extra bytes must lie inside the "fmt " chunk; a chunk that ends right
        // after the 16 bytes has none.
        const uint32_t room = fmt.size - kPcmFormatBytes;
        if (room > 0) {
            uint8_t cbSize[2] = {};
            if (room < sizeof(cbSize) || !ReadExactly(file, cbSize, sizeof(cbSize))) {
                return platform::kFail;
            }
            const uint16_t extraBytes =
                static_cast<uint16_t>(platform::ByteReader(cbSize, sizeof(cbSize)).U16());
            if (extraBytes > room - sizeof(cbSize)) {
                return platform::kFail;
            }
            format->extra.resize(extraBytes);
            if (extraBytes > 0 && !ReadExactly(file, format->extra.data(), extraBytes)) {
                return platform::kFail;
            }
        }
    }
    // Ascend out of the "fmt " chunk (nothing depends on where the file is afterwards: the
    // rewind searches the RIFF chunk from its start).
    file.Seek(std::min(ChunkEnd(fmt), file.Size()));
    format_ = std::move(format);
    return platform::kOk;
}

HResult WaveFile::Rewind() {
    if (file_ == nullptr) {
        return platform::audio::kInvalidCall;
    }
    if (!file_->Seek(riff_.dataOffset + 4) || !FindChunk(*file_, riff_, kData, &data_)) {
        return platform::kFail;
    }
    // A file cut short holds fewer samples than its chunk claims: only those are read.
    dataSize_ = static_cast<uint32_t>(
        std::min<uint64_t>(data_.size, file_->Size() - std::min(file_->Size(), data_.dataOffset)));
    dataRead_ = 0;
    return platform::kOk;
}

HResult WaveFile::Read(uint8_t* buffer, uint32_t length, uint32_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (file_ == nullptr) {
        return platform::audio::kInvalidCall;
    }
    if (buffer == nullptr || bytesRead == nullptr) {
        return platform::kInvalidArg;
    }
    const uint32_t wanted = std::min(length, dataSize_ - dataRead_);
    if (!file_->Seek(data_.dataOffset + dataRead_)) {
        return platform::kFail;
    }
    const auto got = static_cast<uint32_t>(file_->Read(buffer, wanted));
    dataRead_ += got;
    *bytesRead = got;
    return platform::kOk;
}

HResult WaveFile::Close() {
    file_.reset();
    return platform::kOk;
}
