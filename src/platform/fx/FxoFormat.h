#pragma once

#include "platform/fx/EffectDesc.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::fx {

// The ".fxo" file: our own binary form of an effect, little-endian throughout.
//   "PFXO", u32 version (1),
//   u32 parameter count, parameters; u32 sampler count, samplers; u32 technique count,
//   techniques; nothing after the last technique.
// A string is u32 length + bytes (no NUL); an annotation list is u32 count + annotations.
//   parameter:  name, semantic, u8 type, u8 rows, u8 columns, u8 shared, u32 elements,
//               annotations, u32 default byte count + bytes, default text
//   annotation: name, u8 type, u32 number count + f32 numbers, text
//   sampler:    name, texture parameter name, u32 state count + (u32 state, u32 value) pairs
//   technique:  name, annotations, u32 pass count + passes
//   pass:       name, annotations, u32 state count + pairs, vertex GLSL, fragment GLSL
constexpr char kFxoMagic[4] = {'P', 'F', 'X', 'O'};
constexpr uint32_t kFxoVersion = 1;

// Limits a valid file stays within; a file beyond them is refused as corrupt.
constexpr uint32_t kMaxArrayElements = 4096;

// Reads a whole .fxo image into effect. False, with a reason in error, when the bytes are
// not a well-formed effect (short, wrong magic or version, values out of range, a sampler
// naming no texture parameter, names repeated, bytes left over); effect is then unspecified.
bool ReadFxo(const uint8_t* data, size_t size, EffectDesc& effect, std::string& error);

// Checks the cross references of a description (also used by the builder before writing).
bool ValidateEffect(const EffectDesc& effect, std::string& error);

} // namespace platform::fx
