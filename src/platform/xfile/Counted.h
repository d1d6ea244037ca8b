#pragma once

#include "platform/gfx/Device.h"

#include <cstdint>

// The reference count of the mesh library's objects (meshes, skin information, data buffers):
// one reference owned by the creator; AddRef and Release return the new count, and the object
// deletes itself when the count reaches 0. Counts are plain integers (one thread).
namespace platform::xfile {

class Counted : public gfx::Unknown {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ~Counted() override = default;

private:
    uint32_t refs_ = 1;
};

} // namespace platform::xfile
