/*
 * Asks Direct3D what one adapter can do and keeps a consistent choice among the answers. Enumerate
 * lists the display modes that pass the minimums, then pairs the adapter formats found there with
 * the back buffer formats, and BuildCombo keeps the pairs that have a usable depth format,
 * multisample type and vertex processing. SetChosenMode and SelectDeviceCombo work on these lists
 * afterwards, carrying earlier settings over where the new combo allows them. Enumerate has to run
 * first, and a new run drops the selection because selected_ points into devices_.
 */
#include "framework/DisplayModeEnumerator.h"

#include "services/textures/PixelFormat.h"

#include <algorithm>

using namespace platform;
using namespace platform::gfx;

namespace {

const Format kAdapterFormats[] = {FmtX8R8G8B8, FmtX1R5G5B5, FmtR5G6B5};
const Format kBackBufferFormats[] = {FmtA8R8G8B8, FmtX8R8G8B8, FmtA1R5G5B5, FmtR5G6B5, FmtX1R5G5B5};
// The order here is the order of preference: BuildCombo keeps it, and SelectDeviceCombo takes the
// front entry when the current format is not offered. If D32 and D16 both pass, D32 is the
// fallback.
const Format kDepthFormats[] = {FmtD32, FmtD24X8, FmtD24S8, FmtD24X4S4, FmtD16, FmtD15S1};
const uint32_t kPresentIntervals[] = {PresentIntervalImmediate, PresentIntervalDefault,
                                      PresentIntervalOne,       PresentIntervalTwo,
                                      PresentIntervalThree,     PresentIntervalFour};
const DeviceType kDeviceTypes[] = {DevTypeHal, DevTypeRef};

constexpr uint32_t kMinWidth = 640;
constexpr uint32_t kMinHeight = 480;
constexpr uint32_t kMinColorBits = 16;
constexpr uint32_t kMinAlphaBits = 0;
// Fifteen bits is just low enough to admit FmtD15S1.
constexpr uint32_t kMinDepthBits = 15;
constexpr uint32_t kMinStencilBits = 0;

// Width, height (unsigned), format (signed) and refresh rate, all ascending.
bool ModeBefore(const DisplayMode& a, const DisplayMode& b) {
    // A later field counts only when the earlier ones tie, so 640x480 sorts before 800x600
    // whatever the formats. Two equal modes give false, as stable_sort requires of a strict
    // ordering.
    if (a.width != b.width) {
        return a.width < b.width;
    }
    if (a.height != b.height) {
        return a.height < b.height;
    }
    if (a.format != b.format) {
        return static_cast<int32_t>(a.format) < static_cast<int32_t>(b.format);
    }
    return a.refreshRate < b.refreshRate;
}

template <class T> bool Has(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool Accepts(const AcceptDeviceCallback& callback, const Caps& caps, int type, Format format) {
    // An empty std::function throws when called, so it is tested first and counts as consent.
    return !callback || callback(caps, type, format);
}

} // namespace

DisplayModeEnumerator::~DisplayModeEnumerator() {
    // Gives back the reference that Enumerate took; it is null if Enumerate never got an object.
    if (direct3d_) {
        direct3d_->Release();
    }
}

HResult DisplayModeEnumerator::Enumerate(Direct3D* direct3d, uint32_t* adapter,
                                         const AcceptDeviceCallback& callback) {
    if (!direct3d) {
        return kInvalidArg;
    }
    // The new reference is taken before the old one is dropped, so enumerating again with the same
    // object cannot free it in between.
    direct3d->AddRef();
    if (direct3d_) {
        direct3d_->Release();
    }
    direct3d_ = direct3d;
    modes_.Clear();
    devices_.clear();
    // The old pointer referred to a combo that devices_.clear() has just destroyed.
    selected_ = nullptr;

    // A null adapter pointer means adapter 0, and nothing is written back. With two adapters, an
    // ordinal of 5 also ends as 0.
    uint32_t ordinal = adapter ? *adapter : 0;
    if (ordinal >= direct3d->GetAdapterCount() ||
        Failed(direct3d->GetAdapterDisplayMode(ordinal, &desktop_))) {
        ordinal = 0;
        // Clears whatever the failed call may have left before adapter 0 is read.
        desktop_ = DisplayMode();
        direct3d->GetAdapterDisplayMode(0, &desktop_);
    }
    if (adapter) {
        *adapter = ordinal;
    }
    adapter_ = ordinal;
    chosen_ = desktop_;
    // Reset first, so that a failed query does not leave the previous adapter's identity here.
    identifier_ = AdapterIdentifier();
    direct3d->GetAdapterIdentifier(ordinal, 0, &identifier_);

    std::vector<Format> adapterFormats;
    for (Format format : kAdapterFormats) {
        uint32_t count = direct3d->GetAdapterModeCount(ordinal, format);
        for (uint32_t i = 0; i < count; ++i) {
            DisplayMode mode;
            if (Failed(direct3d->EnumAdapterModes(ordinal, format, i, &mode))) {
                continue;
            }
            // With the desktop at 60 Hz, 1024x768 at 60 Hz is kept, while the same size at 75 Hz
            // and a 512x384 mode are dropped.
            if (mode.width < kMinWidth || mode.height < kMinHeight ||
                FormatColorBits(mode.format) < kMinColorBits ||
                mode.refreshRate != desktop_.refreshRate) {
                continue;
            }
            if (!modes_.Append(mode)) {
                // Leaves early with the modes so far unsorted and devices_ empty, so no combo can
                // be selected.
                return kOutOfMemory;
            }
            // Collects each format once, and only from modes that were kept, so no combo is built
            // for an adapter format without a listed mode.
            if (!Has(adapterFormats, mode.format)) {
                adapterFormats.push_back(mode.format);
            }
        }
    }
    std::stable_sort(modes_.items, modes_.items + modes_.count, ModeBefore);

    for (DeviceType type : kDeviceTypes) {
        DeviceInfo device;
        device.adapterOrdinal = ordinal;
        device.devType = type;
        if (Failed(direct3d->GetDeviceCaps(ordinal, type, &device.caps))) {
            continue;
        }
        for (Format adapterFormat : adapterFormats) {
            for (Format backBuffer : kBackBufferFormats) {
                if (FormatAlphaBits(backBuffer) < kMinAlphaBits) {
                    continue;
                }
                // The full-screen combo goes in before the windowed one; this order matters to the
                // last fallback in SelectDeviceCombo, which takes the first match.
                BuildCombo(direct3d, device, adapterFormat, backBuffer, false, callback);
                if (modes_.count > 0) {
                    BuildCombo(direct3d, device, adapterFormat, backBuffer, true, callback);
                }
            }
        }
        // A device type enters the list only with at least one combo.
        if (!device.combos.empty()) {
            devices_.push_back(std::move(device));
        }
    }
    return kOk;
}

bool DisplayModeEnumerator::BuildCombo(Direct3D* direct3d, DeviceInfo& device, Format adapterFormat,
                                       Format backBufferFormat, bool windowed,
                                       const AcceptDeviceCallback& callback) {
    const uint32_t ordinal = device.adapterOrdinal;
    const DeviceType type = device.devType;
    // The back buffer format must work with this adapter format in the given window mode and also
    // support blending after the pixel shader.
    if (Failed(
            direct3d->CheckDeviceType(ordinal, type, adapterFormat, backBufferFormat, windowed)) ||
        Failed(direct3d->CheckDeviceFormat(ordinal, type, adapterFormat,
                                           UsageQueryPostPixelShaderBlending, RTypeTexture,
                                           backBufferFormat))) {
        return false;
    }
    DeviceCombo combo;
    combo.adapterOrdinal = ordinal;
    combo.devType = type;
    combo.adapterFormat = adapterFormat;
    combo.backBufferFormat = backBufferFormat;
    combo.windowed = windowed;
    for (Format depth : kDepthFormats) {
        if (FormatDepthBits(depth) < kMinDepthBits || FormatStencilBits(depth) < kMinStencilBits) {
            continue;
        }
        // The depth format must exist on the device and also match this pair of adapter and back
        // buffer formats.
        if (Succeeded(direct3d->CheckDeviceFormat(ordinal, type, adapterFormat, UsageDepthStencil,
                                                  RTypeSurface, depth)) &&
            Succeeded(direct3d->CheckDepthStencilMatch(ordinal, type, adapterFormat,
                                                       backBufferFormat, depth))) {
            combo.depthStencilFormats.push_back(depth);
        }
    }
    for (uint32_t ms = 0; ms <= 16; ++ms) {
        uint32_t quality = 0;
        if (Succeeded(direct3d->CheckDeviceMultiSampleType(ordinal, type, backBufferFormat,
                                                           windowed, ms, &quality))) {
            // Both lists grow together: entry i of multisampleQualities is the number of quality
            // levels for entry i of multisampleTypes. SelectDeviceCombo relies on this.
            combo.multisampleTypes.push_back(ms);
            combo.multisampleQualities.push_back(quality);
        }
    }
    for (Format depth : combo.depthStencilFormats) {
        for (uint32_t ms : combo.multisampleTypes) {
            if (Failed(direct3d->CheckDeviceMultiSampleType(ordinal, type, depth, windowed, ms,
                                                            nullptr))) {
                // The pair is only recorded; the depth format and the multisample type both stay
                // in their lists, since each may work with other partners.
                combo.conflicts.push_back(DepthMultisampleConflict{depth, ms});
            }
        }
    }
    if ((device.caps.devCaps & DevCapsHwTransformAndLight) != 0 &&
        Accepts(callback, device.caps, kHardwareVp, backBufferFormat)) {
        combo.vertexProcessingTypes.push_back(kHardwareVp);
    }
    if (Accepts(callback, device.caps, kSoftwareVp, backBufferFormat)) {
        combo.vertexProcessingTypes.push_back(kSoftwareVp);
    }
    for (uint32_t interval : kPresentIntervals) {
        bool multiple = interval == PresentIntervalTwo || interval == PresentIntervalThree ||
                        interval == PresentIntervalFour;
        // Direct3D offers intervals of two or more refreshes in full-screen mode only.
        if (windowed && multiple) {
            continue;
        }
        // The default interval is zero in Direct3D, so the mask test could not find it; it is
        // added without a capability bit.
        if (interval == PresentIntervalDefault ||
            (device.caps.presentationIntervals & interval) != 0) {
            combo.presentIntervals.push_back(interval);
        }
    }
    // SelectDeviceCombo takes the first entry of these three lists without checking, so a combo
    // with an empty one must not be stored.
    if (combo.depthStencilFormats.empty() || combo.multisampleTypes.empty() ||
        combo.vertexProcessingTypes.empty()) {
        return false;
    }
    device.combos.push_back(std::move(combo));
    return true;
}

int DisplayModeEnumerator::FindMode(const DisplayMode& mode) const {
    for (int i = 0; i < modes_.count; ++i) {
        if (modes_.items[i] == mode) {
            return i;
        }
    }
    // Second pass without the refresh rate: a request for 800x600 at 75 Hz finds the listed
    // 800x600 at 60 Hz of the same format.
    for (int i = 0; i < modes_.count; ++i) {
        const DisplayMode& m = modes_.items[i];
        if (m.format == mode.format && m.width == mode.width && m.height == mode.height) {
            return i;
        }
    }
    return -1;
}

void DisplayModeEnumerator::SetChosenMode(const DisplayMode& mode) {
    int index = FindMode(mode);
    // Takes the listed mode, not the caller's, so the refresh rate is one the adapter reported.
    chosen_ = index >= 0 ? modes_.items[index] : desktop_;
    SelectDeviceCombo(false);
}

void DisplayModeEnumerator::SetChosenModeByIndex(int index) {
    if (index < 0 || index >= modes_.count) {
        return;
    }
    SetChosenMode(modes_.items[index]);
}

const DeviceCombo* DisplayModeEnumerator::FindCombo(const DeviceInfo& device, Format adapterFormat,
                                                    Format backBufferFormat, bool windowed) const {
    // Enumerate builds each combination of these three values once per device, so the first match
    // is the sole one.
    for (const DeviceCombo& combo : device.combos) {
        if (combo.adapterFormat == adapterFormat && combo.backBufferFormat == backBufferFormat &&
            combo.windowed == windowed) {
            return &combo;
        }
    }
    return nullptr;
}

bool DisplayModeEnumerator::SelectDeviceCombo(bool windowed) {
    const DeviceInfo* device = nullptr;
    DeviceType type = selected_ ? selected_->devType : wantedDeviceType;
    for (const DeviceInfo& d : devices_) {
        if (d.devType == type) {
            device = &d;
            break;
        }
    }
    if (!device) {
        for (const DeviceInfo& d : devices_) {
            if (d.devType == wantedDeviceType) {
                device = &d;
                break;
            }
        }
    }
    if (!device) {
        return false;
    }
    // A window shares the desktop's current format, while full-screen use switches to the chosen
    // mode.
    Format adapterFormat = windowed ? desktop_.format : chosen_.format;
    // The former back buffer format is tried first, then one equal to the adapter format. After an
    // A8R8G8B8 selection, an X8R8G8B8 mode looks for A8R8G8B8 and then X8R8G8B8.
    Format backBuffer = selected_ ? selected_->backBufferFormat : adapterFormat;
    const DeviceCombo* found = FindCombo(*device, adapterFormat, backBuffer, windowed);
    if (!found) {
        found = FindCombo(*device, adapterFormat, adapterFormat, windowed);
    }
    if (!found) {
        // The last resort ignores formats, so the combo found may have another adapter format than
        // the one asked for.
        for (const DeviceCombo& combo : device->combos) {
            if (combo.windowed == windowed) {
                found = &combo;
                break;
            }
        }
    }
    if (!found) {
        return false;
    }
    // Nothing is changed before this point, so a false return leaves the former selection and
    // settings intact.
    selected_ = found;
    if (!Has(found->depthStencilFormats, depthFormat_)) {
        depthFormat_ = found->depthStencilFormats.front();
    }
    auto ms =
        std::find(found->multisampleTypes.begin(), found->multisampleTypes.end(), multisampleType_);
    if (ms == found->multisampleTypes.end()) {
        ms = found->multisampleTypes.begin();
        multisampleType_ = *ms;
    }
    uint32_t qualities =
        found->multisampleQualities[static_cast<size_t>(ms - found->multisampleTypes.begin())];
    // Valid qualities run from 0 to one below the count: with 2 levels, 1 is kept and 3 becomes 0.
    if (multisampleQuality_ >= qualities) {
        multisampleQuality_ = 0;
    }
    // The initial kSoftwareVp stays if the combo offers it, even when hardware processing is
    // listed ahead of it.
    if (!Has(found->vertexProcessingTypes, vertexProcessing_)) {
        vertexProcessing_ = found->vertexProcessingTypes.front();
    }
    if (!found->presentIntervals.empty() && !Has(found->presentIntervals, presentInterval_)) {
        presentInterval_ = found->presentIntervals.front();
    }
    return true;
}

HResult DisplayModeEnumerator::CheckDeviceFormat(uint32_t usage, ResourceType type,
                                                 Format format) const {
    // No Direct3D object is held until Enumerate has been given one.
    if (!direct3d_) {
        return kFail;
    }
    DeviceType deviceType = selected_ ? selected_->devType : wantedDeviceType;
    return direct3d_->CheckDeviceFormat(adapter_, deviceType, chosen_.format, usage, type, format);
}

DisplayModeEnumerator& GetDisplayModeEnumerator() {
    // Destroyed at program exit, which is when its Direct3D reference is released.
    static DisplayModeEnumerator enumerator;
    return enumerator;
}
