/*
 * Builds parameter values from their descriptions and shares them by name within a pool.
 * EffectPool::Share makes a value through MakeParamValue on first sight and later hands out the
 * same pointer, so a write by one holder is seen by the others.
 */
#include "platform/fx/EffectPool.h"

#include <cstring>

namespace platform::fx {

uint32_t RefCounted::Release() {
    const uint32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

ParamValue::~ParamValue() {
    SetTexture(nullptr);
}

void ParamValue::SetTexture(gfx::BaseTexture* value) {
    // The new texture gains its reference before the old one is released, so setting the texture
    // already held cannot destroy it in between.
    if (value != nullptr) {
        value->AddRef();
    }
    if (texture != nullptr) {
        texture->Release();
    }
    texture = value;
}

std::shared_ptr<ParamValue> MakeParamValue(const ParamDesc& desc) {
    auto value = std::make_shared<ParamValue>();
    value->desc = desc;
    value->data.assign(desc.ValueCount(), 0u);
    if (desc.defaultData.size() == value->data.size() * 4 && !value->data.empty()) {
        std::memcpy(value->data.data(), desc.defaultData.data(), desc.defaultData.size());
    }
    value->text = desc.defaultText;
    return value;
}

std::shared_ptr<ParamValue> EffectPool::Share(const ParamDesc& desc) {
    auto found = shared_.find(desc.name);
    if (found == shared_.end()) {
        std::shared_ptr<ParamValue> value = MakeParamValue(desc);
        shared_.emplace(desc.name, value);
        return value;
    }
    // Only type and shape are compared; a later declaration's default is ignored, and the first
    // one stands.
    const ParamDesc& known = found->second->desc;
    if (known.type != desc.type || known.rows != desc.rows || known.columns != desc.columns ||
        known.elements != desc.elements) {
        return nullptr;
    }
    return found->second;
}

EffectPool* CreateEffectPool() {
    return new EffectPool();
}

} // namespace platform::fx
