#pragma once

#include <cstdint>
#include <string>

// The kind id of a model: one number per file title (the file name without folder and
// extension), 1-based in the order titles are first seen in this run, so every model file with
// the same title has the same kind whatever its folder. Titles are compared as they are written.
uint32_t GetModelKindId(const std::string& modelName);

// The id a creature carries while it performs a dolphin event.
constexpr uint32_t kPerformerKindId = 9999;
