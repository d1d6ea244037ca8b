#pragma once

#include "platform/base/Result.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the Direct3D installation can do: every adapter with its display modes and device types,
// and for each device type the usable combinations of adapter format, back-buffer format and
// windowed or full-screen operation ("device combos") with their depth/stencil formats,
// multisample types, vertex-processing types and present intervals.

// Vertex-processing types of a combo.
enum VertexProcessingType : int {
    kSoftwareVp = 0,
    kMixedVp = 1,
    kHardwareVp = 2,
    kPureHardwareVp = 3,
};

// A depth/stencil format that cannot be used with a multisample type.
struct DepthMultisampleConflict {
    platform::gfx::Format depthStencilFormat = platform::gfx::FmtUnknown;
    uint32_t multisampleType = 0;
};

struct DeviceCombo {
    uint32_t adapterOrdinal = 0;
    platform::gfx::DeviceType devType = platform::gfx::DevTypeHal;
    platform::gfx::Format adapterFormat = platform::gfx::FmtUnknown;
    platform::gfx::Format backBufferFormat = platform::gfx::FmtUnknown;
    bool windowed = false;
    std::vector<platform::gfx::Format> depthStencilFormats;
    std::vector<uint32_t> multisampleTypes;
    std::vector<uint32_t> multisampleQualities; // parallel to multisampleTypes
    std::vector<DepthMultisampleConflict> conflicts;
    std::vector<int> vertexProcessingTypes;
    std::vector<uint32_t> presentIntervals;
};

struct DeviceInfo {
    uint32_t adapterOrdinal = 0;
    platform::gfx::DeviceType devType = platform::gfx::DevTypeHal;
    platform::gfx::Caps caps;
    std::vector<DeviceCombo> combos;
};

struct AdapterInfo {
    uint32_t adapterOrdinal = 0;
    platform::gfx::AdapterIdentifier identifier;
    std::vector<platform::gfx::DisplayMode> displayModes; // sorted by width, height, format, rate
    std::vector<DeviceInfo> devices;
};

// Accepts or refuses a device for a vertex-processing type and back-buffer format.
using AcceptDeviceCallback = std::function<bool(
    const platform::gfx::Caps& caps, int vertexProcessing, platform::gfx::Format backBufferFormat)>;

class DeviceEnumeration {
public:
    // Fills the adapter list from the Direct3D object (not kept). A device type whose
    // capabilities cannot be read is skipped, a combo with an empty required list dropped, an
    // adapter without device types dropped. Returns kOk; the list may then be empty.
    platform::HResult Enumerate(platform::gfx::Direct3D* direct3d);

    std::vector<AdapterInfo> adapters;

    uint32_t minFullscreenWidth = 640;
    uint32_t minFullscreenHeight = 480;
    uint32_t minColorChannelBits = 5;
    uint32_t minAlphaChannelBits = 0;
    uint32_t minDepthBits = 15;
    uint32_t minStencilBits = 0;
    bool appUsesDepthBuffer = false;
    bool appUsesMixedVp = false;
    bool appRequiresWindowed = false;
    bool appRequiresFullscreen = false;
    AcceptDeviceCallback acceptDevice;
    std::vector<platform::gfx::Format> allowedAdapterFormats;

private:
    void EnumerateDevices(platform::gfx::Direct3D* direct3d, AdapterInfo& adapter,
                          const std::vector<platform::gfx::Format>& adapterFormats);
    void BuildCombos(platform::gfx::Direct3D* direct3d, DeviceInfo& device,
                     const std::vector<platform::gfx::Format>& adapterFormats);
    bool FillCombo(platform::gfx::Direct3D* direct3d, const DeviceInfo& device, DeviceCombo& combo);
};

// Bits per colour channel of a format (8, 5, 4, 2, 10, or 0 for any other).
uint32_t FormatChannelBits(platform::gfx::Format format);
// The name of a format's constant ("D3DFMT_X8R8G8B8"), without the prefix when asked; "Unknown
// format" for any other.
const char* FormatName(platform::gfx::Format format, bool withPrefix);
