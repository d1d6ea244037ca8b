#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::xfile {

// A 128-bit identifier in its usual form {data1, data2, data3, data4[8]}, laid out as 16 bytes.
// Templates and data objects of .x files are named by these; text writes them as
// "<01234567-89AB-CDEF-0123-456789ABCDEF>".
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool IsZero() const;
};

bool operator==(const Guid& a, const Guid& b);
inline bool operator!=(const Guid& a, const Guid& b) {
    return !(a == b);
}
// Byte order of the fields, for ordered containers.
bool operator<(const Guid& a, const Guid& b);

namespace detail {

constexpr int GuidHexValue(char c) {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

// count hex digits at text[at] into *value; false when one is not a hex digit.
constexpr bool ReadGuidHex(std::string_view text, size_t at, size_t count, uint32_t* value) {
    uint32_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        const int digit = GuidHexValue(text[at + i]);
        if (digit < 0) {
            return false;
        }
        result = (result << 4) | static_cast<uint32_t>(digit);
    }
    *value = result;
    return true;
}

} // namespace detail

// Parses the 36 characters "01234567-89AB-CDEF-0123-456789ABCDEF" (either case, no brackets).
// False, with out untouched, for anything else.
constexpr bool ParseGuid(std::string_view text, Guid* out) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return false;
    }
    Guid guid;
    uint32_t value = 0;
    if (!detail::ReadGuidHex(text, 0, 8, &guid.data1) || !detail::ReadGuidHex(text, 9, 4, &value)) {
        return false;
    }
    guid.data2 = static_cast<uint16_t>(value);
    if (!detail::ReadGuidHex(text, 14, 4, &value)) {
        return false;
    }
    guid.data3 = static_cast<uint16_t>(value);
    // data4: two bytes before the last hyphen, six after it.
    constexpr size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (size_t i = 0; i < 8; ++i) {
        if (!detail::ReadGuidHex(text, kByteAt[i], 2, &value)) {
            return false;
        }
        guid.data4[i] = static_cast<uint8_t>(value);
    }
    *out = guid;
    return true;
}

// A constant from the text form, made at compile time; invalid text gives the zero GUID
// (the tables' tests check every constant).
constexpr Guid GuidFromText(std::string_view text) {
    Guid guid;
    ParseGuid(text, &guid);
    return guid;
}

// The 36-character form in upper case, without brackets.
std::string FormatGuid(const Guid& guid);

} // namespace platform::xfile
