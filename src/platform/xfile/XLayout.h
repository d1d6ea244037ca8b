#pragma once

// Internal to the .x layer: walking packed data by its template, the inverse of the reader.

#include "platform/base/Result.h"
#include "platform/xfile/XTemplate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::xfile::detail {

// Events of a walk, in data order. level 0 is the object's own members.
class LayoutVisitor {
public:
    virtual ~LayoutVisitor() = default;
    virtual void BeginMember(const XMember& member, uint64_t count, int level) {}
    // A value's bytes (PrimitiveSize of them) at offset in the data; false stops the walk.
    virtual bool Value(XPrimitive type, const uint8_t* bytes, size_t offset, int level) {
        return true;
    }
    // After each element (an array's, or the one value of a single member).
    virtual void EndElement(const XMember& member, uint64_t index, uint64_t count, int level) {}
    virtual void EndMember(const XMember& member, uint64_t count, int level) {}
};

// Values of a structure's members while it is read or walked (the dimensions of later members
// name them); on the stack for the usual small templates.
class MemberValues {
public:
    explicit MemberValues(size_t count) {
        if (count > kLocal) {
            heap_.assign(count, 0);
            values_ = heap_.data();
        }
    }
    MemberValues(const MemberValues&) = delete;
    MemberValues& operator=(const MemberValues&) = delete;
    int64_t& operator[](size_t index) { return values_[index]; }

private:
    static constexpr size_t kLocal = 16;
    int64_t local_[kLocal] = {};
    std::vector<int64_t> heap_;
    int64_t* values_ = local_;
};

// The value of an integer primitive as its type reads it: SWORD and SDWORD sign-extended, the
// others (CHAR too) unsigned.
int64_t DecodeInteger(XPrimitive type, const uint8_t* bytes);

// Walks data of exactly size bytes by type. kXBadValue when the bytes run short, a dimension
// read from them is negative or larger than the bytes left, bytes are left over, or the
// visitor stops the walk.
HResult WalkData(const XTemplate& type, const uint8_t* data, size_t size, LayoutVisitor& visitor);

} // namespace platform::xfile::detail
