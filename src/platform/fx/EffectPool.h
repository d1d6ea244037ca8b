#pragma once

#include "platform/fx/EffectDesc.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::fx {

// The values of one parameter: 4-byte values (floats, or ints for int and bool), or a
// texture (one reference held), or a text.
struct ParamValue {
    ParamValue() = default;
    ParamValue(const ParamValue&) = delete;
    ParamValue& operator=(const ParamValue&) = delete;
    ~ParamValue();
    // Holds texture (with a reference) instead of the one held before.
    void SetTexture(gfx::BaseTexture* value);

    ParamDesc desc;
    std::vector<uint32_t> data;
    gfx::BaseTexture* texture = nullptr;
    std::string text;
};

// Counted as the device's objects are: made with one reference, deleted at the last Release.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    uint32_t AddRef() { return ++references_; }
    uint32_t Release();

protected:
    virtual ~RefCounted() = default;

private:
    uint32_t references_ = 1;
};

// Holds the values of "shared" parameters by name; every effect made with the pool reads and
// writes the same values. Effects hold a reference to their pool.
class EffectPool : public RefCounted {
public:
    // The pool's value for a shared parameter: made from desc (with its default) the first
    // time the name is seen; null when an earlier effect declared the name with another type,
    // shape or array size.
    std::shared_ptr<ParamValue> Share(const ParamDesc& desc);

    size_t SharedCount() const { return shared_.size(); }

private:
    std::map<std::string, std::shared_ptr<ParamValue>> shared_;
};

// A new pool with one reference.
EffectPool* CreateEffectPool();

// A fresh value for a parameter, holding its default (zero when it has none).
std::shared_ptr<ParamValue> MakeParamValue(const ParamDesc& desc);

} // namespace platform::fx
