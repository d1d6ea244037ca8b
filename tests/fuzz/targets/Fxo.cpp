// Compiled effects (".fxo"): an effect that reads writes back as bytes that read as the same
// effect.

#include "fuzz/FuzzTarget.h"
#include "lib/FxoWriter.h"
#include "platform/fx/FxoFormat.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::fx::EffectDesc effect;
    std::string error;
    if (!platform::fx::ReadFxo(data, size, effect, error)) {
        fuzz::Require(!error.empty(), "a refused effect says why");
        return 0;
    }
    const std::vector<uint8_t> written = WriteFxo(effect);
    platform::fx::EffectDesc again;
    fuzz::Require(platform::fx::ReadFxo(written.data(), written.size(), again, error),
                  "a written effect reads");
    fuzz::Require(WriteFxo(again) == written, "a written effect reads as the same effect");
    return 0;
}
