#pragma once

#include "platform/gfx/Device.h"

#include <string>
#include <vector>

// The Direct3D object both back ends share: a list of adapters described by data (identifier,
// display modes, desktop mode, capabilities, accepted formats) and the checks that answer from
// it. The GL back end fills the description from SDL and OpenGL; the null back end from data a
// test may change.
namespace platform::gfx {

struct AdapterDescription {
    AdapterIdentifier identifier;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    Caps caps; // Of the hardware device; the reference device has the same.
    bool hasReference = true;
    // Formats per use; a format absent from a list is refused.
    std::vector<std::pair<Format, Format>> deviceTypes; // (adapter, back buffer) accepted.
    std::vector<Format> textureFormats;
    std::vector<Format> renderTargetFormats;
    std::vector<Format> depthFormats;
    std::vector<Format> blendableFormats;   // Blending after the pixel shader.
    std::vector<uint32_t> multiSampleTypes; // Each with one quality level.
};

// Test hook: while set, creating a hardware (HAL) device fails with kErrNotAvailable, so the
// framework's fall-back to the reference device can be exercised. The environment setting
// below can set it too.
void SetHardwareCreationFails(bool fails);
bool HardwareCreationFails();

// Applies the caps override of the PELAGON_DEVICE_CAPS environment variable: a comma-separated
// list of key=value with keys ps and vs (shader versions "2.0"), pow2, squareonly, hwtl (0/1),
// maxtexture (pixels), misc (PrimitiveMiscCaps, decimal or 0x hex), intervals
// (PresentationIntervals) and hwfail (1: hardware creation fails). Unknown keys are ignored.
void ApplyCapsOverride(Caps& caps, const char* text);

// The description every back end starts from: the formats and capabilities of our OpenGL
// device, modes to be filled in.
AdapterDescription DefaultAdapterDescription();

class DeviceCore;

class CoreDirect3D : public Direct3D {
public:
    explicit CoreDirect3D(std::vector<AdapterDescription> adapters);

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override;

    uint32_t GetAdapterCount() override { return static_cast<uint32_t>(adapters_.size()); }
    HResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                 AdapterIdentifier* identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override;
    HResult EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode,
                             DisplayMode* displayMode) override;
    HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
    HResult CheckDeviceType(uint32_t adapter, DeviceType type, Format adapterFormat,
                            Format backBufferFormat, bool windowed) override;
    HResult CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                              uint32_t usage, ResourceType resourceType,
                              Format checkFormat) override;
    HResult CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat,
                                       bool windowed, uint32_t multiSampleType,
                                       uint32_t* qualityLevels) override;
    HResult CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                   Format renderTargetFormat, Format depthStencilFormat) override;
    HResult GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override;
    HResult CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                         uint32_t behaviorFlags, PresentParameters* params,
                         Device** device) override;

    // The description of an adapter, changeable by tests before devices are made.
    AdapterDescription& Adapter(uint32_t index) { return adapters_[index]; }
    // The client size of a window, for a windowed back buffer of size 0.
    virtual void WindowClientSize(WindowHandle window, uint32_t* width, uint32_t* height);

protected:
    virtual ~CoreDirect3D() = default;
    // Makes the back end's device for checked parameters (sizes filled in).
    virtual HResult MakeDevice(uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
                               const PresentParameters& params, const Caps& caps,
                               DeviceCore** device) = 0;
    std::vector<AdapterDescription> adapters_;

private:
    bool ValidType(uint32_t adapter, DeviceType type) const;
    uint32_t refs_ = 1;
};

} // namespace platform::gfx
