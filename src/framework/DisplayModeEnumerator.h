#pragma once

#include "framework/DeviceEnumeration.h"
#include "services/core/GrowArray.h"

// The display modes and device combos of one adapter, restricted to the desktop's refresh rate,
// with the chosen display mode and the combo selected for it. The options page lists and applies
// its modes; the texture cache asks it which texture formats the device takes.
class DisplayModeEnumerator {
public:
    DisplayModeEnumerator() = default;
    ~DisplayModeEnumerator();
    DisplayModeEnumerator(const DisplayModeEnumerator&) = delete;
    DisplayModeEnumerator& operator=(const DisplayModeEnumerator&) = delete;

    // Enumerates the adapter (0 when the ordinal is out of range or its desktop mode cannot
    // be read; the ordinal used is written back). The desktop mode becomes the chosen mode.
    // Without a callback every vertex-processing type is accepted. kOutOfMemory when the
    // lists cannot grow. The Direct3D object is kept (one reference) for later format checks.
    platform::HResult Enumerate(platform::gfx::Direct3D* direct3d, uint32_t* adapter,
                                const AcceptDeviceCallback& callback);

    int ModeCount() const { return modes_.count; }
    const platform::gfx::DisplayMode& Mode(int index) const { return modes_.items[index]; }
    // Index of the first listed mode equal in all four values, else the first equal in format
    // and size; -1 when there is none.
    int FindMode(const platform::gfx::DisplayMode& mode) const;
    // The listed mode found for mode (else the desktop mode) becomes the chosen mode, and the
    // full-screen combo is selected for it.
    void SetChosenMode(const platform::gfx::DisplayMode& mode);
    void SetChosenModeByIndex(int index);
    // Selects the combo for windowed or full-screen use; false when no device type fits.
    bool SelectDeviceCombo(bool windowed);
    // A format check on the enumerated adapter and device type with the chosen mode's format.
    platform::HResult CheckDeviceFormat(uint32_t usage, platform::gfx::ResourceType type,
                                        platform::gfx::Format format) const;

    const platform::gfx::DisplayMode& ChosenMode() const { return chosen_; }
    const platform::gfx::DisplayMode& DesktopMode() const { return desktop_; }
    const platform::gfx::AdapterIdentifier& Identifier() const { return identifier_; }
    uint32_t AdapterOrdinal() const { return adapter_; }
    const std::vector<DeviceInfo>& Devices() const { return devices_; }
    const DeviceCombo* SelectedCombo() const { return selected_; }
    platform::gfx::Format DepthStencilFormat() const { return depthFormat_; }
    uint32_t MultisampleType() const { return multisampleType_; }
    uint32_t MultisampleQuality() const { return multisampleQuality_; }
    int VertexProcessing() const { return vertexProcessing_; }
    uint32_t PresentInterval() const { return presentInterval_; }

    // The device type to select when no combo is selected yet (the application sets hardware).
    platform::gfx::DeviceType wantedDeviceType = platform::gfx::DevTypeHal;
    // Set by the options page when it refreshed its list from this enumeration.
    bool listRefreshed = false;

private:
    bool BuildCombo(platform::gfx::Direct3D* direct3d, DeviceInfo& device,
                    platform::gfx::Format adapterFormat, platform::gfx::Format backBufferFormat,
                    bool windowed, const AcceptDeviceCallback& callback);
    const DeviceCombo* FindCombo(const DeviceInfo& device, platform::gfx::Format adapterFormat,
                                 platform::gfx::Format backBufferFormat, bool windowed) const;

    platform::gfx::Direct3D* direct3d_ = nullptr;
    uint32_t adapter_ = 0;
    platform::gfx::AdapterIdentifier identifier_;
    GrowArray<platform::gfx::DisplayMode> modes_{16};
    std::vector<DeviceInfo> devices_;
    platform::gfx::DisplayMode desktop_;
    platform::gfx::DisplayMode chosen_;
    const DeviceCombo* selected_ = nullptr;
    platform::gfx::Format depthFormat_ = platform::gfx::FmtUnknown;
    uint32_t multisampleType_ = 0;
    uint32_t multisampleQuality_ = 0;
    int vertexProcessing_ = kSoftwareVp;
    uint32_t presentInterval_ = 0;
};

// The one enumerator, made on first use.
DisplayModeEnumerator& GetDisplayModeEnumerator();
