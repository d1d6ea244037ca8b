#pragma once

#include "framework/DeviceEnumeration.h"

// The chosen configuration of the device, one set for windowed and one for full-screen use; a
// plain record copied whole. The pointers point into the enumeration's lists.
struct DeviceSettingsSet {
    const AdapterInfo* adapterInfo = nullptr;
    const DeviceInfo* deviceInfo = nullptr;
    const DeviceCombo* deviceCombo = nullptr;
    platform::gfx::DisplayMode displayMode;
    platform::gfx::Format depthStencilFormat = platform::gfx::FmtUnknown;
    uint32_t multisampleType = 0;
    uint32_t multisampleQuality = 0;
    int vertexProcessingType = kSoftwareVp;
    uint32_t presentInterval = 0;
};

struct DeviceSettings {
    bool windowed = true;
    DeviceSettingsSet windowedSet;
    int32_t windowedWidth = 0;
    int32_t windowedHeight = 0;
    DeviceSettingsSet fullscreenSet;

    DeviceSettingsSet& InUse() { return windowed ? windowedSet : fullscreenSet; }
    const DeviceSettingsSet& InUse() const { return windowed ? windowedSet : fullscreenSet; }
};
