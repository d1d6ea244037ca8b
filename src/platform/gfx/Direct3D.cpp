/*
 * Picks the back end that builds the Direct3D object and passes the device test hooks on.
 */
#include "platform/gfx/Direct3D.h"

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/DeviceCore.h"
#include "platform/gfx/GlDirect3D.h"
#include "platform/gfx/NullDevice.h"

#include <cstdlib>
#include <cstring>

namespace platform::gfx {

Direct3D* Direct3DCreate(Backend backend) {
    if (backend == Backend::Default) {
        const char* chosen = std::getenv("PELAGON_GFX_BACKEND");
        backend = chosen && std::strcmp(chosen, "null") == 0 ? Backend::Null : Backend::OpenGl;
    }
    if (backend == Backend::Null) {
        return CreateNullDirect3D();
    }
    return CreateGlDirect3D();
}

void SimulateDeviceLoss(Device* device, DeviceLoss loss) {
    auto* core = dynamic_cast<DeviceCore*>(device);
    if (!core) {
        return;
    }
    // Indexed by the value of DeviceLoss, so the order must match that enum: NotReset is 2 and
    // picks LossState::NotReset. A new value in the enum needs an entry here.
    static const LossState kStates[] = {LossState::None, LossState::Lost, LossState::NotReset};
    core->SetLossState(kStates[static_cast<int>(loss)]);
}

void SetHardwareDeviceFails(bool fails) {
    SetHardwareCreationFails(fails);
}

} // namespace platform::gfx
