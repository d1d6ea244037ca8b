/*
 * Reads one device render state, writes it only on a mismatch and undoes only its own write.
 */
#include "models/RenderStateScope.h"

#include "platform/base/Result.h"

RenderStateScope::RenderStateScope(platform::gfx::Device* device,
                                   platform::gfx::RenderStateType state, uint32_t forced)
    : device_(device), state_(state) {
    if (device_ == nullptr || platform::Failed(device_->GetRenderState(state_, &saved_))) {
        // The early return leaves changed_ false, so the destructor never uses the null pointer.
        device_ = nullptr;
        return;
    }
    if (saved_ != forced) {
        changed_ = platform::Succeeded(device_->SetRenderState(state_, forced));
    }
}

RenderStateScope::~RenderStateScope() {
    if (changed_) {
        device_->SetRenderState(state_, saved_);
    }
}
