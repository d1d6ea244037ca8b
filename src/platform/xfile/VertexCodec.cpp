/*
 * Converts between vertex declarations and FVF codes, and between packed vertex elements and plain
 * floats. A declaration is first cut at its end mark into a vector, which the FVF conversion and
 * the element search work on. ReadElement and WriteElement translate one element to and from four
 * floats, and the column functions apply them across an interleaved buffer, using the stride and
 * the element's offset. The functions share no mutable state, so they can be called in any order.
 */
#include "platform/xfile/VertexCodec.h"

#include "platform/gfx/CoreObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::xfile {

namespace gfx = platform::gfx;

// Returns kMaxVertexElements both for null and for an array without an end mark, so a caller can
// treat that value as "no usable declaration".
uint32_t DeclarationLength(const gfx::VertexElement* elements) {
    if (elements == nullptr) {
        return gfx::kMaxVertexElements;
    }
    for (uint32_t i = 0; i < gfx::kMaxVertexElements; ++i) {
        if (gfx::IsDeclEnd(elements[i])) {
            return i;
        }
    }
    return gfx::kMaxVertexElements;
}

// The copy leaves out the end mark. An empty result stands for null, for a missing end mark and
// for a declaration with no elements alike.
std::vector<gfx::VertexElement> DeclarationElements(const gfx::VertexElement* elements) {
    const uint32_t length = DeclarationLength(elements);
    if (length >= gfx::kMaxVertexElements) {
        return {};
    }
    return std::vector<gfx::VertexElement>(elements, elements + length);
}

// Takes the furthest end of the stream's elements, not the sum of their sizes, so gaps count and
// the order does not matter: 12 bytes at offset 0 and 4 bytes at offset 16 give 20.
uint32_t DeclarationVertexSize(const gfx::VertexElement* elements, uint32_t stream) {
    const uint32_t length = DeclarationLength(elements);
    uint32_t size = 0;
    for (uint32_t i = 0; i < length && i < gfx::kMaxVertexElements; ++i) {
        if (elements[i].stream == stream) {
            size = std::max(size, elements[i].offset + gfx::DeclTypeSize(elements[i].type));
        }
    }
    return size;
}

namespace {

// Order matters: the same elements listed in another sequence do not compare equal.
bool SameElements(const std::vector<gfx::VertexElement>& a,
                  const std::vector<gfx::VertexElement>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].stream != b[i].stream || a[i].offset != b[i].offset || a[i].type != b[i].type ||
            a[i].method != b[i].method || a[i].usage != b[i].usage ||
            a[i].usageIndex != b[i].usageIndex) {
            return false;
        }
    }
    return true;
}

// The format a declaration would be if it were one; checked by laying it out again.
uint32_t CandidateFvf(const std::vector<gfx::VertexElement>& elements) {
    uint32_t fvf = 0;
    uint32_t betas = 0;
    uint32_t sets = 0;
    for (const gfx::VertexElement& e : elements) {
        switch (e.usage) {
        case gfx::DeclUsagePosition:
            fvf |= e.type == gfx::DeclFloat4 ? gfx::FvfXyzW : gfx::FvfXyz;
            break;
        case gfx::DeclUsagePositionT:
            fvf |= gfx::FvfXyzRhw;
            break;
        case gfx::DeclUsageBlendWeight:
            // The codes of FLOAT1 to FLOAT4 are 0 to 3, so the code plus one is the number of
            // weights. Other types add nothing and are left to the comparison in
            // FvfFromDeclaration.
            betas += e.type <= gfx::DeclFloat4 ? e.type + 1u : 0u;
            break;
        case gfx::DeclUsageBlendIndices:
            // Blend indices take the place of one more beta, the last, and the flag records how
            // they are packed.
            betas += 1;
            fvf |= e.type == gfx::DeclD3DColor ? gfx::FvfLastBetaD3DColor : gfx::FvfLastBetaUByte4;
            break;
        case gfx::DeclUsageNormal:
            fvf |= gfx::FvfNormal;
            break;
        case gfx::DeclUsagePSize:
            fvf |= gfx::FvfPSize;
            break;
        case gfx::DeclUsageColor:
            fvf |= e.usageIndex == 0 ? gfx::FvfDiffuse : gfx::FvfSpecular;
            break;
        case gfx::DeclUsageTexCoord: {
            // Each texture coordinate set has a two-bit size code from bit 16 up, in which FLOAT2
            // is 0. FLOAT3 in set 1 therefore adds 1 << 18.
            static const uint32_t kCode[] = {3, 0, 1, 2}; // FLOAT1..FLOAT4
            if (e.type <= gfx::DeclFloat4 && e.usageIndex < 8) {
                fvf |= kCode[e.type] << (16 + e.usageIndex * 2);
            }
            ++sets;
            break;
        }
        default:
            return 0;
        }
    }
    if (betas > 0) {
        // Betas exist in FVF codes as variants of the untransformed XYZ position, for one to five
        // of them; anything else has no code.
        if (betas > 5 || (fvf & gfx::FvfPositionMask) != gfx::FvfXyz) {
            return 0;
        }
        // The beta variants are two apart, so 3 betas give FvfXyzB1 + 4, which replaces the plain
        // XYZ code.
        fvf = (fvf & ~gfx::FvfPositionMask) | (gfx::FvfXyzB1 + (betas - 1) * 2);
    }
    return fvf | (std::min(sets, 8u) << gfx::FvfTexCountShift);
}

} // namespace

// The candidate code may have lost details such as an offset or an unusual type, so it is expanded
// again and accepted when the elements match exactly. 0 means that no FVF code describes the
// declaration.
uint32_t FvfFromDeclaration(const gfx::VertexElement* elements) {
    const std::vector<gfx::VertexElement> list = DeclarationElements(elements);
    if (list.empty()) {
        return 0;
    }
    const uint32_t fvf = CandidateFvf(list);
    if (fvf == 0) {
        return 0;
    }
    uint32_t stride = 0;
    return SameElements(gfx::ElementsFromFvf(fvf, &stride), list) ? fvf : 0;
}

bool DeclarationFromFvf(uint32_t fvf, gfx::VertexElement out[gfx::kMaxVertexElements]) {
    uint32_t stride = 0;
    const std::vector<gfx::VertexElement> list = gfx::ElementsFromFvf(fvf, &stride);
    if (list.empty() || list.size() >= gfx::kMaxVertexElements) {
        return false;
    }
    // Filling the whole array with end marks first leaves the copied list terminated. This is why
    // a list as long as the array is refused above, before out is touched.
    std::fill(out, out + gfx::kMaxVertexElements, gfx::DeclEnd());
    std::copy(list.begin(), list.end(), out);
    return true;
}

// Returns the first match, as a pointer into the caller's vector that lasts until the vector is
// changed or destroyed.
const gfx::VertexElement* FindElement(const std::vector<gfx::VertexElement>& elements,
                                      uint8_t usage, uint8_t usageIndex) {
    for (const gfx::VertexElement& e : elements) {
        if (e.usage == usage && e.usageIndex == usageIndex) {
            return &e;
        }
    }
    return nullptr;
}

namespace {

// Copies the bytes because an element may lie at an address not aligned for T.
template <class T> T Load(const uint8_t* in, size_t index) {
    T value{};
    std::memcpy(&value, in + index * sizeof(T), sizeof(T));
    return value;
}

template <class T> void Store(uint8_t* out, size_t index, T value) {
    std::memcpy(out + index * sizeof(T), &value, sizeof(T));
}

// Normal numbers get their implicit leading bit back: 0x3C00 has exponent 15 and mantissa 0, so it
// becomes 1024 * 2^-10 = 1. Exponent 0 counts in units of 2^-24 without that bit.
float HalfToFloat(uint16_t half) {
    const uint32_t sign = (half >> 15) & 1u;
    const int exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FFu;
    float magnitude = 0.0f;
    if (exponent == 0) {
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        magnitude = mantissa == 0 ? INFINITY : NAN;
    } else {
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    }
    return sign != 0 ? -magnitude : magnitude;
}

uint16_t FloatToHalf(float value) {
    const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    const float magnitude = std::fabs(value);
    if (std::isnan(value)) {
        return 0x7E00;
    }
    // The largest finite half is 65504. From 65520, halfway to the next step of 65536, values
    // round to infinity.
    if (magnitude >= 65520.0f) {
        return sign | 0x7C00;
    }
    if (magnitude < std::ldexp(1.0f, -24) * 0.5f) {
        return sign;
    }
    int exponent = 0;
    std::frexp(magnitude, &exponent); // magnitude = f * 2^exponent, f in [0.5, 1)
    // frexp puts the fraction in [0.5, 1) while a half expects [1, 2), hence the minus one; 15 is
    // the bias. For 1.0 the exponent is 1 and biased is 15.
    int biased = exponent - 1 + 15;
    if (biased <= 0) {
        // Subnormal: units of 2^-24.
        const auto units = static_cast<uint16_t>(std::nearbyint(std::ldexp(magnitude, 24)));
        // Rounding up to 1024 units needs no special case: 0x400 is already the encoding of the
        // smallest normal half.
        return sign | units;
    }
    // Scales to an 11-bit integer with the leading bit included: 1.5 becomes 1536. The mask in the
    // return drops that bit, leaving 512 and the result 0x3E00.
    auto mantissa = static_cast<uint32_t>(std::nearbyint(std::ldexp(magnitude, 11 - exponent)));
    if (mantissa >= 0x800u) { // Rounded up into the next binade.
        mantissa >>= 1;
        ++biased;
    }
    if (biased >= 31) {
        return sign | 0x7C00;
    }
    return static_cast<uint16_t>(sign | (biased << 10) | (mantissa & 0x3FFu));
}

// NaN becomes 0, which keeps the integer conversion in Quantise defined.
float Clamp(float value, float low, float high) {
    if (std::isnan(value)) {
        return 0.0f;
    }
    return std::min(high, std::max(low, value));
}

// The integer nearest to value within [low, high].
int32_t Quantise(float value, float low, float high) {
    return static_cast<int32_t>(std::nearbyint(Clamp(value, low, high)));
}

} // namespace

// Components the type does not store keep the defaults 0, 0, 0, 1, so a FLOAT3 reads back with a
// fourth component of 1. An unknown type returns false with out holding just those defaults.
bool ReadElement(uint8_t type, const uint8_t* in, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
    case gfx::DeclFloat1:
    case gfx::DeclFloat2:
    case gfx::DeclFloat3:
    case gfx::DeclFloat4:
        // The type code is one less than the number of floats, so the loop includes it.
        for (int i = 0; i <= type; ++i) {
            out[i] = Load<float>(in, i);
        }
        return true;
    case gfx::DeclD3DColor:
        // The colour lies in memory as blue, green, red, alpha, while out is in red, green, blue,
        // alpha order.
        out[0] = in[2] / 255.0f;
        out[1] = in[1] / 255.0f;
        out[2] = in[0] / 255.0f;
        out[3] = in[3] / 255.0f;
        return true;
    case gfx::DeclUByte4:
    case gfx::DeclUByte4N:
        for (int i = 0; i < 4; ++i) {
            out[i] = type == gfx::DeclUByte4 ? in[i] : in[i] / 255.0f;
        }
        return true;
    case gfx::DeclShort2:
    case gfx::DeclShort4:
        for (int i = 0; i < (type == gfx::DeclShort2 ? 2 : 4); ++i) {
            out[i] = Load<int16_t>(in, i);
        }
        return true;
    case gfx::DeclShort2N:
    case gfx::DeclShort4N:
        for (int i = 0; i < (type == gfx::DeclShort2N ? 2 : 4); ++i) {
            // -32768 / 32767 falls just below -1, so the lowest two integers both read as -1.
            out[i] = std::max(-1.0f, Load<int16_t>(in, i) / 32767.0f);
        }
        return true;
    case gfx::DeclUShort2N:
    case gfx::DeclUShort4N:
        for (int i = 0; i < (type == gfx::DeclUShort2N ? 2 : 4); ++i) {
            out[i] = Load<uint16_t>(in, i) / 65535.0f;
        }
        return true;
    case gfx::DeclUDec3:
    case gfx::DeclDec3N: {
        const auto packed = Load<uint32_t>(in, 0);
        for (int i = 0; i < 3; ++i) {
            const uint32_t bits = (packed >> (10 * i)) & 0x3FFu;
            if (type == gfx::DeclUDec3) {
                out[i] = static_cast<float>(bits);
            } else {
                // Extends the sign of a ten-bit field: 1023 becomes -1 and 512 becomes -512, which
                // the next line limits to -1.
                const int32_t value = bits >= 512 ? static_cast<int32_t>(bits) - 1024 : bits;
                out[i] = std::max(-1.0f, value / 511.0f);
            }
        }
        return true;
    }
    case gfx::DeclFloat16x2:
    case gfx::DeclFloat16x4:
        for (int i = 0; i < (type == gfx::DeclFloat16x2 ? 2 : 4); ++i) {
            out[i] = HalfToFloat(Load<uint16_t>(in, i));
        }
        return true;
    default:
        return false;
    }
}

// The counterpart of ReadElement: out-of-range values are clamped to what an integer type can
// hold, and components the type lacks are dropped. An unknown type returns false and writes
// nothing.
bool WriteElement(uint8_t type, const float in[4], uint8_t* out) {
    switch (type) {
    case gfx::DeclFloat1:
    case gfx::DeclFloat2:
    case gfx::DeclFloat3:
    case gfx::DeclFloat4:
        for (int i = 0; i <= type; ++i) {
            Store<float>(out, i, in[i]);
        }
        return true;
    case gfx::DeclD3DColor:
        out[2] = static_cast<uint8_t>(Quantise(in[0] * 255.0f, 0.0f, 255.0f));
        out[1] = static_cast<uint8_t>(Quantise(in[1] * 255.0f, 0.0f, 255.0f));
        out[0] = static_cast<uint8_t>(Quantise(in[2] * 255.0f, 0.0f, 255.0f));
        out[3] = static_cast<uint8_t>(Quantise(in[3] * 255.0f, 0.0f, 255.0f));
        return true;
    case gfx::DeclUByte4:
    case gfx::DeclUByte4N:
        for (int i = 0; i < 4; ++i) {
            const float scaled = type == gfx::DeclUByte4 ? in[i] : in[i] * 255.0f;
            out[i] = static_cast<uint8_t>(Quantise(scaled, 0.0f, 255.0f));
        }
        return true;
    case gfx::DeclShort2:
    case gfx::DeclShort4:
        for (int i = 0; i < (type == gfx::DeclShort2 ? 2 : 4); ++i) {
            Store<int16_t>(out, i, static_cast<int16_t>(Quantise(in[i], -32768.0f, 32767.0f)));
        }
        return true;
    case gfx::DeclShort2N:
    case gfx::DeclShort4N:
        for (int i = 0; i < (type == gfx::DeclShort2N ? 2 : 4); ++i) {
            const float scaled = in[i] * 32767.0f;
            // The lower limit is -32767, so that -1 and 1 are stored symmetrically.
            Store<int16_t>(out, i, static_cast<int16_t>(Quantise(scaled, -32767.0f, 32767.0f)));
        }
        return true;
    case gfx::DeclUShort2N:
    case gfx::DeclUShort4N:
        for (int i = 0; i < (type == gfx::DeclUShort2N ? 2 : 4); ++i) {
            const float scaled = in[i] * 65535.0f;
            Store<uint16_t>(out, i, static_cast<uint16_t>(Quantise(scaled, 0.0f, 65535.0f)));
        }
        return true;
    case gfx::DeclUDec3:
    case gfx::DeclDec3N: {
        uint32_t packed = 0;
        for (int i = 0; i < 3; ++i) {
            const int32_t value = type == gfx::DeclUDec3
                                      ? Quantise(in[i], 0.0f, 1023.0f)
                                      : Quantise(in[i] * 511.0f, -511.0f, 511.0f);
            // The mask keeps the low ten bits of a negative value's two's complement: -511 is
            // stored as 0x201. The top two bits of the word stay zero.
            packed |= (static_cast<uint32_t>(value) & 0x3FFu) << (10 * i);
        }
        Store<uint32_t>(out, 0, packed);
        return true;
    }
    case gfx::DeclFloat16x2:
    case gfx::DeclFloat16x4:
        for (int i = 0; i < (type == gfx::DeclFloat16x2 ? 2 : 4); ++i) {
            Store<uint16_t>(out, i, FloatToHalf(in[i]));
        }
        return true;
    default:
        return false;
    }
}

// Gives one entry per whole vertex, so 70 bytes at a stride of 32 yield 2. The result is empty
// when the element does not fit inside the stride, which keeps reads within each vertex.
std::vector<std::array<float, 4>> ReadColumn(const std::vector<uint8_t>& vertices, uint32_t stride,
                                             const gfx::VertexElement& element) {
    std::vector<std::array<float, 4>> values;
    const uint32_t size = gfx::DeclTypeSize(element.type);
    if (stride == 0 || size == 0 || element.offset + size > stride) {
        return values;
    }
    values.resize(vertices.size() / stride);
    for (size_t v = 0; v < values.size(); ++v) {
        ReadElement(element.type, vertices.data() + v * stride + element.offset, values[v].data());
    }
    return values;
}

// Overwrites just this element's bytes and leaves the rest of each vertex alone. The buffer is not
// resized: surplus values are ignored, and vertices without a value keep their old bytes.
void WriteColumn(const std::vector<std::array<float, 4>>& values, uint32_t stride,
                 const gfx::VertexElement& element, std::vector<uint8_t>* vertices) {
    const uint32_t size = gfx::DeclTypeSize(element.type);
    if (stride == 0 || size == 0 || element.offset + size > stride) {
        return;
    }
    const size_t count = std::min(values.size(), vertices->size() / stride);
    for (size_t v = 0; v < count; ++v) {
        WriteElement(element.type, values[v].data(),
                     vertices->data() + v * stride + element.offset);
    }
}

bool ReadPositions(const std::vector<uint8_t>& vertices, uint32_t stride,
                   const std::vector<gfx::VertexElement>& elements,
                   std::vector<std::array<float, 3>>* positions) {
    const gfx::VertexElement* element = FindElement(elements, gfx::DeclUsagePosition, 0);
    if (element == nullptr) {
        return false;
    }
    const std::vector<std::array<float, 4>> column = ReadColumn(vertices, stride, *element);
    positions->resize(column.size());
    for (size_t v = 0; v < column.size(); ++v) {
        (*positions)[v] = {column[v][0], column[v][1], column[v][2]};
    }
    // An element that does not fit the stride gives an empty column, which this comparison turns
    // into failure, with positions already emptied. The max avoids dividing by a zero stride.
    return column.size() == vertices.size() / std::max(stride, 1u);
}

} // namespace platform::xfile
