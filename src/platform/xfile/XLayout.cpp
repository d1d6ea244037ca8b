/*
 * Walks packed data in member order and reports it to a LayoutVisitor. WalkData runs a Walker over
 * the bytes: Struct works out each member's element count, hands single values to the visitor and
 * calls itself for nested structures, all through one shared reader. Integers are decoded as they
 * pass, because a later array may take its length from them. The walk succeeds only if the bytes
 * end exactly where the template does.
 */
#include "platform/xfile/XLayout.h"

#include "platform/base/LittleEndian.h"
#include "platform/xfile/XFileFormat.h"

#include <vector>

namespace platform::xfile::detail {

namespace {

class Walker {
public:
    Walker(const uint8_t* data, size_t size, LayoutVisitor& visitor)
        : reader_(data, size), visitor_(visitor) {}

    bool Struct(const XTemplate& type, int level) {
        MemberValues values(type.members.size());
        for (size_t i = 0; i < type.members.size(); ++i) {
            const XMember& member = type.members[i];
            // Such a member takes no bytes, so the check against the bytes left could refuse it at
            // the end of the data. The visitor gets no events for it.
            if (member.type != nullptr && !member.type->holdsValues) {
                continue;
            }
            uint64_t count = 1;
            for (const XDimension& dimension : member.dimensions) {
                const int64_t n =
                    dimension.member >= 0 ? values[dimension.member] : dimension.literal;
                // The division catches a product beyond 64 bits before it is formed, and n > 0
                // keeps a zero dimension out of the divisor. Dimensions [2][3] give a count of 6.
                if (n < 0 || (n > 0 && count > UINT64_MAX / static_cast<uint64_t>(n))) {
                    return false;
                }
                count *= static_cast<uint64_t>(n);
            }
            // Every element holds at least one byte.
            if (count > reader_.remaining()) {
                return false;
            }
            visitor_.BeginMember(member, count, level);
            for (uint64_t e = 0; e < count; ++e) {
                if (member.type != nullptr) {
                    if (!Struct(*member.type, level + 1)) {
                        return false;
                    }
                } else {
                    const size_t offset = reader_.position();
                    const uint8_t* bytes = reader_.Bytes(PrimitiveSize(member.primitive));
                    if (bytes == nullptr ||
                        !visitor_.Value(member.primitive, bytes, offset, level)) {
                        return false;
                    }
                    if (IsIntegerPrimitive(member.primitive)) {
                        values[i] = DecodeInteger(member.primitive, bytes);
                    }
                }
                visitor_.EndElement(member, e, count, level);
            }
            visitor_.EndMember(member, count, level);
        }
        return true;
    }

    bool AtEnd() const { return reader_.ok() && reader_.remaining() == 0; }

private:
    ByteReader reader_;
    LayoutVisitor& visitor_;
};

} // namespace

int64_t DecodeInteger(XPrimitive type, const uint8_t* bytes) {
    const size_t size = PrimitiveSize(type);
    uint64_t raw = 0;
    for (size_t i = 0; i < size; ++i) {
        raw |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    const bool isSigned = type == XPrimitive::Sword || type == XPrimitive::Sdword;
    const size_t bits = size * 8;
    // SWORD bytes FE FF give raw 0xFFFE; the top bit is set, so the bits above the 16 are filled
    // with ones and the result is -2.
    if (isSigned && (raw >> (bits - 1)) != 0) {
        return static_cast<int64_t>(raw | ~((uint64_t{1} << bits) - 1));
    }
    return static_cast<int64_t>(raw);
}

HResult WalkData(const XTemplate& type, const uint8_t* data, size_t size, LayoutVisitor& visitor) {
    Walker walker(data, size, visitor);
    return walker.Struct(type, 0) && walker.AtEnd() ? kOk : kXBadValue;
}

} // namespace platform::xfile::detail
