#pragma once

#include "platform/gfx/Types.h"

#include <array>
#include <cstdint>
#include <vector>

// Vertex declarations as the mesh library reads them: lengths, sizes, the flexible vertex format
// a declaration stands for, and every declaration type read and written as four floats.
namespace platform::xfile {

// Elements before the end marker, at most kMaxVertexElements - 1; a declaration without an end
// marker within kMaxVertexElements gives kMaxVertexElements (which callers refuse).
uint32_t DeclarationLength(const gfx::VertexElement* elements);

// The elements of a declaration without its end marker; empty when it has none in time.
std::vector<gfx::VertexElement> DeclarationElements(const gfx::VertexElement* elements);

// Bytes of one vertex of a stream: the end of its last-ending element.
uint32_t DeclarationVertexSize(const gfx::VertexElement* elements, uint32_t stream);

// The flexible vertex format equivalent to a declaration, 0 when none is (the elements, their
// order, types and offsets must be exactly those the format lays out).
uint32_t FvfFromDeclaration(const gfx::VertexElement* elements);

// The declaration of a flexible vertex format with its end marker (kMaxVertexElements entries
// filled with end markers after it); false when the format lays out nothing.
bool DeclarationFromFvf(uint32_t fvf, gfx::VertexElement out[gfx::kMaxVertexElements]);

// The first element of that usage and usage index, or null.
const gfx::VertexElement* FindElement(const std::vector<gfx::VertexElement>& elements,
                                      uint8_t usage, uint8_t usageIndex);

// Reads one value of a declaration type as four floats; components the type lacks are 0 and
// the fourth is 1. Normalised types give -1..1 or 0..1, D3DCOLOR gives (r, g, b, a) in 0..1
// from its bytes b, g, r, a; integer types give their integers. False for an unknown type.
bool ReadElement(uint8_t type, const uint8_t* in, float out[4]);
// Writes four floats as a value of the type (clamped to its range, rounded to nearest).
bool WriteElement(uint8_t type, const float in[4], uint8_t* out);

// One element of every vertex of a vertex array (count = bytes / stride), as ReadElement gives
// it; and its writing back, every vertex's value converted to the element's type.
std::vector<std::array<float, 4>> ReadColumn(const std::vector<uint8_t>& vertices, uint32_t stride,
                                             const gfx::VertexElement& element);
void WriteColumn(const std::vector<std::array<float, 4>>& values, uint32_t stride,
                 const gfx::VertexElement& element, std::vector<uint8_t>* vertices);

// The positions (POSITION, usage index 0) of a vertex array; false when there is none.
bool ReadPositions(const std::vector<uint8_t>& vertices, uint32_t stride,
                   const std::vector<gfx::VertexElement>& elements,
                   std::vector<std::array<float, 3>>* positions);

} // namespace platform::xfile
