#pragma once

#include "platform/fx/EffectDesc.h"

#include <cstdint>
#include <vector>

// The bytes of an ".fxo" file for an effect (the layout is described in
// platform/fx/FxoFormat.h). The description is written as it stands; callers validate first.
std::vector<uint8_t> WriteFxo(const platform::fx::EffectDesc& effect);
