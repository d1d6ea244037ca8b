/*
 * Asks Direct3D what each adapter can do and stores the answers as a tree of adapters, devices and
 * combos. Enumerate gathers the display modes and hands the formats it found to EnumerateDevices,
 * which calls BuildCombos for each device type, which in turn lets FillCombo complete and judge
 * each candidate. A level that ends up without children is dropped on the way back up. The minimum
 * values, the app flags and acceptDevice are read during the run, so they must be set before
 * Enumerate is called. The format helpers at the end serve both this search and the display of its
 * results.
 */
#include "framework/DeviceEnumeration.h"

#include <algorithm>
#include <tuple>

using namespace platform::gfx;
using platform::HResult;
using platform::Succeeded;

namespace {

// One row shape for two tables: bits counts alpha bits for back buffers and depth bits for
// depth/stencil formats.
struct FormatBits {
    Format format;
    uint32_t bits;
    uint32_t stencil;
};

// Alpha bits of the back-buffer candidates, in the order they are tried.
const FormatBits kBackBufferFormats[] = {
    {FmtA8R8G8B8, 8, 0}, {FmtX8R8G8B8, 0, 0}, {FmtA2R10G10B10, 2, 0},
    {FmtR5G6B5, 0, 0},   {FmtA1R5G5B5, 1, 0}, {FmtX1R5G5B5, 0, 0},
};

// Depth and stencil bits of the depth/stencil candidates, in the order they are tried.
const FormatBits kDepthFormats[] = {
    {FmtD16, 16, 0},   {FmtD15S1, 15, 1},   {FmtD24X8, 24, 0},
    {FmtD24S8, 24, 8}, {FmtD24X4S4, 24, 4}, {FmtD32, 32, 0},
};

// The order here becomes the order of an adapter's device list, so the hardware device comes first
// where it is usable.
const DeviceType kDeviceTypes[] = {DevTypeHal, DevTypeSw, DevTypeRef};

struct IntervalRow {
    uint32_t interval;
    bool fullscreenOnly;
};
const IntervalRow kIntervals[] = {
    {PresentIntervalImmediate, false}, {PresentIntervalDefault, false}, {PresentIntervalOne, false},
    {PresentIntervalTwo, true},        {PresentIntervalThree, true},    {PresentIntervalFour, true},
};

// Compares width, then height, format and rate, so 640 by 480 comes before 800 by 600 whatever the
// format, and the rates of one size and format stand together in rising order.
bool ModeLess(const DisplayMode& a, const DisplayMode& b) {
    return std::make_tuple(a.width, a.height, static_cast<uint32_t>(a.format), a.refreshRate) <
           std::make_tuple(b.width, b.height, static_cast<uint32_t>(b.format), b.refreshRate);
}

} // namespace

HResult DeviceEnumeration::Enumerate(Direct3D* direct3d) {
    // Destroys the old tree, so every pointer into it, such as those in a DeviceSettingsSet,
    // dangles from here on and must be set anew after the run.
    adapters.clear();
    // Replaced on every run; a list stored in this member beforehand has no effect.
    allowedAdapterFormats = {FmtX8R8G8B8, FmtX1R5G5B5, FmtR5G6B5, FmtA2R10G10B10};
    const uint32_t count = direct3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        AdapterInfo adapter;
        adapter.adapterOrdinal = ordinal;
        direct3d->GetAdapterIdentifier(ordinal, 0, &adapter.identifier);
        std::vector<Format> formatsPresent;
        for (Format format : allowedAdapterFormats) {
            const uint32_t modes = direct3d->GetAdapterModeCount(ordinal, format);
            for (uint32_t i = 0; i < modes; ++i) {
                DisplayMode mode;
                direct3d->EnumAdapterModes(ordinal, format, i, &mode);
                // A mode must pass all three minimums. With the default of 5 colour bits each of
                // the four allowed formats passes, and a minimum of 6 would leave only the 8-bit
                // and 10-bit ones.
                if (mode.width < minFullscreenWidth || mode.height < minFullscreenHeight ||
                    FormatChannelBits(mode.format) < minColorChannelBits) {
                    continue;
                }
                adapter.displayModes.push_back(mode);
                // A format is noted once, and only after one of its modes has passed the minimums,
                // so no combos are built for a format without a usable mode.
                if (std::find(formatsPresent.begin(), formatsPresent.end(), mode.format) ==
                    formatsPresent.end()) {
                    formatsPresent.push_back(mode.format);
                }
            }
        }
        // The modes were collected format by format, so they can only be sorted once all formats
        // are done.
        std::sort(adapter.displayModes.begin(), adapter.displayModes.end(), ModeLess);
        EnumerateDevices(direct3d, adapter, formatsPresent);
        if (!adapter.devices.empty()) {
            adapters.push_back(std::move(adapter));
        }
    }
    return platform::kOk;
}

void DeviceEnumeration::EnumerateDevices(Direct3D* direct3d, AdapterInfo& adapter,
                                         const std::vector<Format>& adapterFormats) {
    for (DeviceType type : kDeviceTypes) {
        DeviceInfo device;
        device.adapterOrdinal = adapter.adapterOrdinal;
        device.devType = type;
        // The capabilities have to be read before BuildCombos, because FillCombo decides on vertex
        // processing and present intervals from them.
        if (!Succeeded(direct3d->GetDeviceCaps(adapter.adapterOrdinal, type, &device.caps))) {
            continue;
        }
        BuildCombos(direct3d, device, adapterFormats);
        if (!device.combos.empty()) {
            adapter.devices.push_back(std::move(device));
        }
    }
}

// Tries each adapter format with each back-buffer format, full-screen first and then windowed,
// which makes at most 12 candidates per adapter format. A triple of these three values is tried
// once, so it identifies a combo within its device.
void DeviceEnumeration::BuildCombos(Direct3D* direct3d, DeviceInfo& device,
                                    const std::vector<Format>& adapterFormats) {
    for (Format adapterFormat : adapterFormats) {
        for (const FormatBits& backBuffer : kBackBufferFormats) {
            // The default minimum of 0 admits all six formats; a minimum of 1 leaves FmtA8R8G8B8,
            // FmtA2R10G10B10 and FmtA1R5G5B5.
            if (backBuffer.bits < minAlphaChannelBits) {
                continue;
            }
            for (bool windowed : {false, true}) {
                if ((!windowed && appRequiresWindowed) || (windowed && appRequiresFullscreen)) {
                    continue;
                }
                // Asks whether the device can show this back buffer on a display of this format;
                // without that the finer checks have no point.
                if (!Succeeded(direct3d->CheckDeviceType(device.adapterOrdinal, device.devType,
                                                         adapterFormat, backBuffer.format,
                                                         windowed))) {
                    continue;
                }
                DeviceCombo combo;
                combo.adapterOrdinal = device.adapterOrdinal;
                combo.devType = device.devType;
                combo.adapterFormat = adapterFormat;
                combo.backBufferFormat = backBuffer.format;
                combo.windowed = windowed;
                if (FillCombo(direct3d, device, combo)) {
                    device.combos.push_back(std::move(combo));
                }
            }
        }
    }
}

// Fills the lists of a combo whose formats and windowed flag are already set, and returns false
// when it is unusable. The depth formats and multisample types must both be known before the
// conflicts between them can be found. On false the combo may be half filled, and the caller
// discards it.
bool DeviceEnumeration::FillCombo(Direct3D* direct3d, const DeviceInfo& device,
                                  DeviceCombo& combo) {
    const uint32_t adapter = combo.adapterOrdinal;
    const DeviceType type = combo.devType;
    if (appUsesDepthBuffer) {
        for (const FormatBits& depth : kDepthFormats) {
            // Both minimums must hold: with 15 depth bits and 1 stencil bit, FmtD15S1, FmtD24S8
            // and FmtD24X4S4 remain.
            if (depth.bits < minDepthBits || depth.stencil < minStencilBits) {
                continue;
            }
            // The first call asks whether the format exists as a depth surface in this display
            // format, the second whether it works together with this back buffer. Either can fail
            // alone.
            if (Succeeded(direct3d->CheckDeviceFormat(adapter, type, combo.adapterFormat,
                                                      UsageDepthStencil, RTypeSurface,
                                                      depth.format)) &&
                Succeeded(direct3d->CheckDepthStencilMatch(adapter, type, combo.adapterFormat,
                                                           combo.backBufferFormat, depth.format))) {
                combo.depthStencilFormats.push_back(depth.format);
            }
        }
        // An empty list is fatal only when a depth buffer is wanted; otherwise the list simply
        // stays empty.
        if (combo.depthStencilFormats.empty()) {
            return false;
        }
    }

    // Type 0 is no multisampling, 1 is nonmaskable, and 2 to 16 are sample counts. The type and
    // its number of quality levels are pushed together, which keeps the two lists parallel.
    for (uint32_t multisample = 0; multisample <= 16; ++multisample) {
        uint32_t quality = 0;
        if (Succeeded(direct3d->CheckDeviceMultiSampleType(
                adapter, type, combo.backBufferFormat, combo.windowed, multisample, &quality))) {
            combo.multisampleTypes.push_back(multisample);
            combo.multisampleQualities.push_back(quality);
        }
    }
    if (combo.multisampleTypes.empty()) {
        return false;
    }

    // The types above were tested against the back buffer only, so each is tested again with each
    // depth format. A failing pair is recorded and does not remove the combo, since either half
    // may work with another partner.
    for (Format depth : combo.depthStencilFormats) {
        for (uint32_t multisample : combo.multisampleTypes) {
            if (!Succeeded(direct3d->CheckDeviceMultiSampleType(
                    adapter, type, depth, combo.windowed, multisample, nullptr))) {
                combo.conflicts.push_back({depth, multisample});
            }
        }
    }

    // Without a callback every choice is accepted; calling an empty std::function would throw.
    auto accepts = [&](int processing) {
        return !acceptDevice || acceptDevice(device.caps, processing, combo.backBufferFormat);
    };
    // The order runs from pure hardware down to software, so the first entry is the one that leans
    // most on the hardware. A pure device needs its own capability bit besides hardware transform
    // and lighting.
    if ((device.caps.devCaps & DevCapsHwTransformAndLight) != 0) {
        if ((device.caps.devCaps & DevCapsPureDevice) != 0 && accepts(kPureHardwareVp)) {
            combo.vertexProcessingTypes.push_back(kPureHardwareVp);
        }
        if (accepts(kHardwareVp)) {
            combo.vertexProcessingTypes.push_back(kHardwareVp);
        }
        if (appUsesMixedVp && accepts(kMixedVp)) {
            combo.vertexProcessingTypes.push_back(kMixedVp);
        }
    }
    // Software processing needs no capability bit, so only the callback can refuse it.
    if (accepts(kSoftwareVp)) {
        combo.vertexProcessingTypes.push_back(kSoftwareVp);
    }
    if (combo.vertexProcessingTypes.empty()) {
        return false;
    }

    for (const IntervalRow& row : kIntervals) {
        if (combo.windowed && row.fullscreenOnly) {
            continue;
        }
        // The default interval is zero in Direct3D and has no bit to test, so it is taken
        // unconditionally. That is why this list is never empty and needs no check.
        if (row.interval == PresentIntervalDefault ||
            (device.caps.presentationIntervals & row.interval) != 0) {
            combo.presentIntervals.push_back(row.interval);
        }
    }
    return true;
}

// Counts the narrowest colour channel: 5-6-5 gives 5 and 3-3-2 gives 2. An unlisted format gives 0
// and so fails any minimum above 0.
uint32_t FormatChannelBits(Format format) {
    switch (format) {
    case FmtR8G8B8:
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
        return 8;
    case FmtR5G6B5:
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
        return 5;
    case FmtA4R4G4B4:
    case FmtX4R4G4B4:
        return 4;
    case FmtR3G3B2:
    case FmtA8R3G3B2:
        return 2;
    case FmtA2B10G10R10:
    case FmtA2R10G10B10:
        return 10;
    default:
        return 0;
    }
}

namespace {

struct FormatNameRow {
    Format format;
    const char* name;
};

// Each name must begin with "D3DFMT_", because FormatName drops the prefix by skipping a fixed
// number of characters.
const FormatNameRow kFormatNames[] = {
    {FmtUnknown, "D3DFMT_UNKNOWN"},
    {FmtR8G8B8, "D3DFMT_R8G8B8"},
    {FmtA8R8G8B8, "D3DFMT_A8R8G8B8"},
    {FmtX8R8G8B8, "D3DFMT_X8R8G8B8"},
    {FmtR5G6B5, "D3DFMT_R5G6B5"},
    {FmtX1R5G5B5, "D3DFMT_X1R5G5B5"},
    {FmtA1R5G5B5, "D3DFMT_A1R5G5B5"},
    {FmtA4R4G4B4, "D3DFMT_A4R4G4B4"},
    {FmtR3G3B2, "D3DFMT_R3G3B2"},
    {FmtA8, "D3DFMT_A8"},
    {FmtA8R3G3B2, "D3DFMT_A8R3G3B2"},
    {FmtX4R4G4B4, "D3DFMT_X4R4G4B4"},
    {FmtA2B10G10R10, "D3DFMT_A2B10G10R10"},
    {FmtA8B8G8R8, "D3DFMT_A8B8G8R8"},
    {FmtX8B8G8R8, "D3DFMT_X8B8G8R8"},
    {FmtG16R16, "D3DFMT_G16R16"},
    {FmtA2R10G10B10, "D3DFMT_A2R10G10B10"},
    {FmtA16B16G16R16, "D3DFMT_A16B16G16R16"},
    {FmtA8P8, "D3DFMT_A8P8"},
    {FmtP8, "D3DFMT_P8"},
    {FmtL8, "D3DFMT_L8"},
    {FmtA8L8, "D3DFMT_A8L8"},
    {FmtA4L4, "D3DFMT_A4L4"},
    {FmtV8U8, "D3DFMT_V8U8"},
    {FmtL6V5U5, "D3DFMT_L6V5U5"},
    {FmtX8L8V8U8, "D3DFMT_X8L8V8U8"},
    {FmtQ8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {FmtV16U16, "D3DFMT_V16U16"},
    {FmtA2W10V10U10, "D3DFMT_A2W10V10U10"},
    {FmtD16Lockable, "D3DFMT_D16_LOCKABLE"},
    {FmtD32, "D3DFMT_D32"},
    {FmtD15S1, "D3DFMT_D15S1"},
    {FmtD24S8, "D3DFMT_D24S8"},
    {FmtD24X8, "D3DFMT_D24X8"},
    {FmtD24X4S4, "D3DFMT_D24X4S4"},
    {FmtD16, "D3DFMT_D16"},
    {FmtL16, "D3DFMT_L16"},
    {FmtVertexData, "D3DFMT_VERTEXDATA"},
    {FmtIndex16, "D3DFMT_INDEX16"},
    {FmtIndex32, "D3DFMT_INDEX32"},
    {FmtQ16W16V16U16, "D3DFMT_Q16W16V16U16"},
    {FmtR16F, "D3DFMT_R16F"},
    {FmtG16R16F, "D3DFMT_G16R16F"},
    {FmtA16B16G16R16F, "D3DFMT_A16B16G16R16F"},
    {FmtR32F, "D3DFMT_R32F"},
    {FmtG32R32F, "D3DFMT_G32R32F"},
    {FmtA32B32G32R32F, "D3DFMT_A32B32G32R32F"},
    {FmtCxV8U8, "D3DFMT_CxV8U8"},
    {FmtMulti2Argb8, "D3DFMT_MULTI2_ARGB8"},
    {FmtDxt1, "D3DFMT_DXT1"},
    {FmtDxt2, "D3DFMT_DXT2"},
    {FmtDxt3, "D3DFMT_DXT3"},
    {FmtDxt4, "D3DFMT_DXT4"},
    {FmtDxt5, "D3DFMT_DXT5"},
    {FmtYuy2, "D3DFMT_YUY2"},
    {FmtUyvy, "D3DFMT_UYVY"},
};

constexpr size_t kPrefixLength = 7; // "D3DFMT_"

} // namespace

// The short form points into the same constant, 7 characters further on: "D3DFMT_D16" becomes
// "D16". The fallback text has no prefix and is returned whole in both cases.
const char* FormatName(Format format, bool withPrefix) {
    for (const FormatNameRow& row : kFormatNames) {
        if (row.format == format) {
            return withPrefix ? row.name : row.name + kPrefixLength;
        }
    }
    return "Unknown format";
}
