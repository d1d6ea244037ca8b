// WAV files: the RIFF chunk walk to "fmt " and "data", then the samples read to the end twice.

#include "fuzz/FuzzTarget.h"
#include "services/sound/WaveFile.h"

#include <cstdint>

namespace {

// Counts the bytes read in pieces of up to 97. A failed read ends the count just as the end of the
// data does, so the caller has to compare the total to tell the two apart.
uint64_t ReadToEnd(WaveFile& wave) {
    uint8_t buffer[97] = {};
    uint64_t total = 0;
    for (;;) {
        uint32_t got = 0;
        if (platform::Failed(wave.Read(buffer, sizeof(buffer), &got)) || got == 0) {
            return total;
        }
        fuzz::Require(got <= sizeof(buffer), "a read stays inside its buffer");
        total += got;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("Fuzz.wav", data, size);
    WaveFile wave;
    if (platform::Failed(wave.Open(path.c_str(), WaveFile::kRead))) {
        return 0;
    }
    fuzz::Require(wave.Format() != nullptr, "an open file has a format");
    const uint64_t first = ReadToEnd(wave);
    // A read that fails partway leaves the total short of Size() and is caught here.
    fuzz::Require(first == wave.Size(), "the samples read are the data chunk's");
    // The first pass left the file at its end; without the rewind the second would count from
    // there.
    fuzz::Require(!platform::Failed(wave.Rewind()), "the samples rewind");
    fuzz::Require(ReadToEnd(wave) == first, "a second read gives the same samples");
    wave.Close();
    return 0;
}
