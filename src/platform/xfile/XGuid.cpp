/*
 * Compares, orders and prints GUIDs. Equality and order look at the same fields, so two GUIDs are
 * equal exactly when neither sorts before the other, as ordered containers need.
 */
#include "platform/xfile/XGuid.h"

#include <cstring>

namespace platform::xfile {

bool Guid::IsZero() const {
    return *this == Guid();
}

bool operator==(const Guid& a, const Guid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof(a.data4)) == 0;
}

bool operator<(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1) {
        return a.data1 < b.data1;
    }
    if (a.data2 != b.data2) {
        return a.data2 < b.data2;
    }
    if (a.data3 != b.data3) {
        return a.data3 < b.data3;
    }
    // The last eight bytes compare as unsigned values, first byte first.
    return std::memcmp(a.data4, b.data4, sizeof(a.data4)) < 0;
}

std::string FormatGuid(const Guid& guid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    // Writes the highest digit first and keeps leading zeros: 0x1F with 4 digits gives 001F.
    auto hex = [&](uint32_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text += kDigits[(value >> (4 * i)) & 0xFu];
        }
    };
    hex(guid.data1, 8);
    text += '-';
    hex(guid.data2, 4);
    text += '-';
    hex(guid.data3, 4);
    text += '-';
    hex(guid.data4[0], 2);
    hex(guid.data4[1], 2);
    text += '-';
    for (int i = 2; i < 8; ++i) {
        hex(guid.data4[i], 2);
    }
    return text;
}

} // namespace platform::xfile
