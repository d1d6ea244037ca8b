/*
 * Maps the shader versions in a device's caps to profile names. The Get functions read the caps
 * and pass one version word to the mapping functions, which need no device. A null result
 * therefore covers both unreadable caps and major version 0.
 */
#include "platform/fx/ShaderProfile.h"

namespace platform::fx {

namespace {

uint32_t Major(uint32_t version) {
    // The mask drops the upper half of the word: 0xFFFF0200 shifted right by 8 ends in 0x02,
    // giving major 2.
    return (version >> 8) & 0xFF;
}

uint32_t Minor(uint32_t version) {
    return version & 0xFF;
}

// The caps of the device, or false.
bool ReadCaps(gfx::Device* device, gfx::Caps& caps) {
    return device != nullptr && Succeeded(device->GetDeviceCaps(&caps));
}

} // namespace

const char* PixelShaderProfile(uint32_t pixelShaderVersion) {
    // Version 1.x by minor: ps_1_0 was never a compile target, so 1.0 reads as 1.1.
    static const char* const kOnePointX[] = {"ps_1_1", "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
    static_assert(sizeof kOnePointX / sizeof kOnePointX[0] == 5, "one profile per minor 0..4");
    const uint32_t major = Major(pixelShaderVersion);
    if (major == 0) {
        return nullptr;
    }
    if (major == 1) {
        const uint32_t minor = Minor(pixelShaderVersion);
        // The clamp keeps the index inside the five entries: 0xFFFF0103 picks "ps_1_3", while a
        // minor of 7 uses index 4, "ps_1_4".
        return kOnePointX[minor < 4 ? minor : 4];
    }
    return major == 2 ? "ps_2_0" : "ps_3_0";
}

const char* VertexShaderProfile(uint32_t vertexShaderVersion) {
    const uint32_t major = Major(vertexShaderVersion);
    if (major == 0) {
        return nullptr;
    }
    if (major == 1) {
        return "vs_1_1";
    }
    return major == 2 ? "vs_2_0" : "vs_3_0";
}

const char* GetPixelShaderProfile(gfx::Device* device) {
    gfx::Caps caps;
    return ReadCaps(device, caps) ? PixelShaderProfile(caps.pixelShaderVersion) : nullptr;
}

const char* GetVertexShaderProfile(gfx::Device* device) {
    gfx::Caps caps;
    return ReadCaps(device, caps) ? VertexShaderProfile(caps.vertexShaderVersion) : nullptr;
}

} // namespace platform::fx
