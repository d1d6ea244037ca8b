// Effect sources (content/Shader/*.fx) as the effect builder checks them: a source that parses
// gives, at every level it lists, an effect whose written bytes read back.

#include "fuzz/FuzzTarget.h"
#include "lib/EffectSource.h"
#include "lib/FxoWriter.h"
#include "platform/fx/FxoFormat.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    EffectSource source;
    SourceError error;
    if (!ParseEffectSource(text, source, error)) {
        fuzz::Require(!error.message.empty(), "a refused source says why");
        return 0;
    }
    for (int level : source.levels) {
        const std::vector<uint8_t> written = WriteFxo(EffectForLevel(source, level));
        platform::fx::EffectDesc effect;
        std::string reason;
        fuzz::Require(platform::fx::ReadFxo(written.data(), written.size(), effect, reason),
                      "the builder writes effects that the reader takes");
    }
    return 0;
}
