/*
 * Answers questions about display adapters from a table of descriptions and creates devices whose
 * settings agree with those answers. The constructor takes the table and applies the environment's
 * capability overrides; after that the queries only read it. CreateDevice fills the blanks in a
 * copy of the caller's parameters, runs it through the same tables and rules, and lets MakeDevice
 * build the device. One switch lies outside the table and is shared by the whole process: it makes
 * hardware device creation fail.
 */
#include "platform/gfx/CoreDirect3D.h"

#include "platform/gfx/DeviceCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::gfx {

namespace {

// Shared by all CoreDirect3D objects and not cleared when one is destroyed, so a failure requested
// once lasts until SetHardwareCreationFails(false).
bool g_hardwareFails = false;

// T is deduced from both arguments, so the value must have exactly the element type of the list; a
// plain integer does not match a list of Format.
template <class T> bool Contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Parses "2.0" into a version word of the given kind, "0" into 0.
uint32_t ParseVersion(const std::string& text, bool vertex) {
    unsigned major = 0;
    unsigned minor = 0;
    size_t dot = text.find('.');
    // strtoul stops at the dot, so "2.0" yields 2 here, and text without digits yields 0. Without
    // a dot the minor stays 0, so "2" means 2.0.
    major = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    if (dot != std::string::npos) {
        minor = static_cast<unsigned>(std::strtoul(text.c_str() + dot + 1, nullptr, 10));
    }
    // A version of zero gets no kind prefix: the result is plain 0, which is below every real
    // version word and so fails any minimum-version comparison.
    if (major == 0 && minor == 0) {
        return 0;
    }
    return vertex ? VertexShaderVersion(major, minor) : PixelShaderVersion(major, minor);
}

// Base 0 accepts decimal, octal and 0x numbers. Text that is no number reads as zero, so a word
// such as "true" clears the bit.
void SetBit(uint32_t& word, uint32_t bit, const std::string& value) {
    if (std::strtoul(value.c_str(), nullptr, 0) != 0) {
        word |= bit;
    } else {
        word &= ~bit;
    }
}

// An alpha back-buffer format shows on the display as its format without alpha.
Format DisplayFormatOf(Format backBuffer) {
    // CreateDevice needs this for full screen, where the caller names only the back buffer and the
    // display format has to be derived to look up the pair in deviceTypes.
    switch (backBuffer) {
    case FmtA8R8G8B8:
        return FmtX8R8G8B8;
    case FmtA1R5G5B5:
        return FmtX1R5G5B5;
    default:
        return backBuffer;
    }
}

} // namespace

// Affects DevTypeHal only; creating a reference device ignores the switch.
void SetHardwareCreationFails(bool fails) {
    g_hardwareFails = fails;
}
bool HardwareCreationFails() {
    return g_hardwareFails;
}

// Reads key=value items separated by commas, such as "ps=2.0,maxtexture=2048". Items apply from
// left to right, so the last of two equal keys wins. Unknown keys and items without '=' are
// skipped, and blanks are not trimmed, so a space after a comma makes the key unknown. Null text
// changes nothing.
void ApplyCapsOverride(Caps& caps, const char* text) {
    if (!text) {
        return;
    }
    std::string all = text;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(',', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string item = all.substr(start, end - start);
        // Must move on before the continue below, or an item without '=' would repeat forever.
        // After the last item start is size + 1, which ends the loop: for "ps=2.0", end is 6 and
        // start becomes 7.
        start = end + 1;
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = item.substr(0, eq);
        std::string value = item.substr(eq + 1);
        if (key == "ps") {
            caps.pixelShaderVersion = ParseVersion(value, false);
        } else if (key == "vs") {
            caps.vertexShaderVersion = ParseVersion(value, true);
        } else if (key == "pow2") {
            SetBit(caps.textureCaps, PtexCapsPow2, value);
            // Cleared for either value, so pow2=1 means strictly powers of two and pow2=0 means no
            // limit, never the conditional case in between.
            caps.textureCaps &= ~PtexCapsNonPow2Conditional;
        } else if (key == "squareonly") {
            SetBit(caps.textureCaps, PtexCapsSquareOnly, value);
        } else if (key == "hwtl") {
            SetBit(caps.devCaps, DevCapsHwTransformAndLight, value);
        } else if (key == "maxtexture") {
            caps.maxTextureWidth = caps.maxTextureHeight =
                static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        } else if (key == "misc") {
            caps.primitiveMiscCaps = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        } else if (key == "intervals") {
            caps.presentationIntervals =
                static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        } else if (key == "hwfail") {
            // Reaches past caps to the process-wide switch. Without this key the switch keeps its
            // earlier value.
            SetHardwareCreationFails(std::strtoul(value.c_str(), nullptr, 0) != 0);
        }
    }
}

// Describes a fixed device without querying the system, so the answers are the same on every
// machine until ApplyCapsOverride alters them.
AdapterDescription DefaultAdapterDescription() {
    AdapterDescription a;
    std::strcpy(a.identifier.driver, "pelagon-gl");
    std::strcpy(a.identifier.description, "OpenGL device");
    std::strcpy(a.identifier.deviceName, "\\\\.\\DISPLAY1");
    // The desktop format also decides windowed back buffers: CheckDeviceType accepts no other
    // adapter format in a window, which leaves the two X8R8G8B8 pairs below.
    a.desktop = DisplayMode{1024, 768, 60, FmtX8R8G8B8};

    Caps& c = a.caps;
    c.deviceType = DevTypeHal;
    c.presentationIntervals = PresentIntervalImmediate | PresentIntervalOne;
    c.devCaps = DevCapsHwTransformAndLight;
    c.primitiveMiscCaps = PmiscCapsMaskZ | PmiscCapsCullNone | PmiscCapsCullCw | PmiscCapsCullCcw |
                          PmiscCapsColorWriteEnable | PmiscCapsBlendOp |
                          PmiscCapsIndependentWriteMasks | PmiscCapsSeparateAlphaBlend |
                          PmiscCapsMrtPostPixelShaderBlending;
    // One bit for each comparison, value v at bit v - 1, so 0xFF covers CmpNever to CmpAlways.
    c.zCmpCaps = c.alphaCmpCaps = 0xFF;
    c.srcBlendCaps = c.destBlendCaps = 0x3FFF;
    c.textureCaps = PtexCapsPerspective | PtexCapsAlpha | PtexCapsMipMap;
    c.maxTextureWidth = c.maxTextureHeight = 4096;
    c.maxTextureRepeat = 8192;
    c.maxTextureAspectRatio = 4096;
    c.maxAnisotropy = 16;
    c.maxTextureBlendStages = 8;
    c.maxSimultaneousTextures = 8;
    c.maxActiveLights = 8;
    c.maxUserClipPlanes = 0;
    c.maxVertexBlendMatrices = 4;
    c.maxVertexBlendMatrixIndex = 255;
    c.maxPointSize = 64.0f;
    c.maxPrimitiveCount = 0xFFFFFF;
    c.maxVertexIndex = 0xFFFFFF;
    c.maxStreams = 16;
    c.maxStreamStride = 255;
    c.vertexShaderVersion = VertexShaderVersion(3, 0);
    c.maxVertexShaderConst = 256;
    c.pixelShaderVersion = PixelShaderVersion(3, 0);
    c.numSimultaneousRts = 4;

    // Pairs of display format and back-buffer format. Alpha appears only on the back-buffer side,
    // matching what DisplayFormatOf returns.
    a.deviceTypes = {{FmtX8R8G8B8, FmtA8R8G8B8},
                     {FmtX8R8G8B8, FmtX8R8G8B8},
                     {FmtR5G6B5, FmtR5G6B5},
                     {FmtX1R5G5B5, FmtX1R5G5B5},
                     {FmtX1R5G5B5, FmtA1R5G5B5}};
    a.textureFormats = {FmtA8R8G8B8, FmtX8R8G8B8, FmtR5G6B5, FmtX1R5G5B5, FmtA1R5G5B5,
                        FmtA4R4G4B4, FmtR32F,     FmtDxt1,   FmtDxt3,     FmtDxt5};
    a.renderTargetFormats = {FmtA8R8G8B8, FmtX8R8G8B8, FmtR5G6B5,
                             FmtX1R5G5B5, FmtA1R5G5B5, FmtR32F};
    a.depthFormats = {FmtD16, FmtD24X8, FmtD24S8, FmtD32};
    // FmtR32F is missing although it is a render target, so asking for it with
    // UsageQueryPostPixelShaderBlending gets kErrNotAvailable.
    a.blendableFormats = {FmtA8R8G8B8, FmtX8R8G8B8, FmtR5G6B5, FmtX1R5G5B5, FmtA1R5G5B5};
    a.multiSampleTypes = {MultisampleNone};
    return a;
}

CoreDirect3D::CoreDirect3D(std::vector<AdapterDescription> adapters)
    : adapters_(std::move(adapters)) {
    // Iterates by reference so that the overrides stay in adapters_. The variable is read at
    // construction only; changing it later does not affect an existing object.
    for (AdapterDescription& a : adapters_) {
        ApplyCapsOverride(a.caps, std::getenv("PELAGON_DEVICE_CAPS"));
    }
}

uint32_t CoreDirect3D::Release() {
    if (refs_ == 0) {
        return 0;
    }
    // The count is kept in a local because refs_ no longer exists after delete this. The object
    // must therefore have been made with new and must not be touched once Release returns 0.
    uint32_t left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Also returns false for a bad adapter index, which is why callers check the index again to choose
// between kErrInvalidCall and kErrNotAvailable. The early return keeps the index below in range.
bool CoreDirect3D::ValidType(uint32_t adapter, DeviceType type) const {
    if (adapter >= adapters_.size()) {
        return false;
    }
    return type == DevTypeHal || (type == DevTypeRef && adapters_[adapter].hasReference);
}

void CoreDirect3D::WindowClientSize(WindowHandle window, uint32_t* width, uint32_t* height) {
    *width = 640;
    *height = 480;
}

HResult CoreDirect3D::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                           AdapterIdentifier* identifier) {
    if (adapter >= adapters_.size() || !identifier) {
        return kErrInvalidCall;
    }
    *identifier = adapters_[adapter].identifier;
    return kOk;
}

// The result is also the limit for EnumAdapterModes with the same format: valid mode numbers run
// from 0 to the count minus 1. A bad adapter simply has no modes.
uint32_t CoreDirect3D::GetAdapterModeCount(uint32_t adapter, Format format) {
    if (adapter >= adapters_.size()) {
        return 0;
    }
    const auto& modes = adapters_[adapter].modes;
    return static_cast<uint32_t>(std::count_if(
        modes.begin(), modes.end(), [format](const DisplayMode& m) { return m.format == format; }));
}

HResult CoreDirect3D::EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode,
                                       DisplayMode* displayMode) {
    if (adapter >= adapters_.size() || !displayMode) {
        return kErrInvalidCall;
    }
    // Counts only modes of the requested format. If the formats are X8R8G8B8, R5G6B5, X8R8G8B8,
    // then mode 1 of X8R8G8B8 is the third entry.
    uint32_t seen = 0;
    for (const DisplayMode& m : adapters_[adapter].modes) {
        if (m.format != format) {
            continue;
        }
        if (seen++ == mode) {
            *displayMode = m;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

HResult CoreDirect3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    if (adapter >= adapters_.size() || !mode) {
        return kErrInvalidCall;
    }
    *mode = adapters_[adapter].desktop;
    return kOk;
}

HResult CoreDirect3D::CheckDeviceType(uint32_t adapter, DeviceType type, Format adapterFormat,
                                      Format backBufferFormat, bool windowed) {
    if (!ValidType(adapter, type)) {
        return adapter >= adapters_.size() ? kErrInvalidCall : kErrNotAvailable;
    }
    const AdapterDescription& a = adapters_[adapter];
    // A window cannot change the display mode, so its adapter format has to be that of the
    // desktop.
    if (windowed && adapterFormat != a.desktop.format) {
        return kErrNotAvailable;
    }
    return Contains(a.deviceTypes, std::make_pair(adapterFormat, backBufferFormat))
               ? kOk
               : kErrNotAvailable;
}

HResult CoreDirect3D::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                                        uint32_t usage, ResourceType resourceType,
                                        Format checkFormat) {
    if (!ValidType(adapter, type)) {
        return adapter >= adapters_.size() ? kErrInvalidCall : kErrNotAvailable;
    }
    const AdapterDescription& a = adapters_[adapter];
    // Buffers are accepted before any format test, so checkFormat and usage have no influence on
    // them.
    if (resourceType == RTypeVertexBuffer || resourceType == RTypeIndexBuffer) {
        return kOk;
    }
    // Returns in either case, so a request with both the depth and render target bits is judged as
    // depth only. Depth formats are offered for surfaces, not for textures.
    if ((usage & UsageDepthStencil) != 0) {
        return resourceType == RTypeSurface && Contains(a.depthFormats, checkFormat)
                   ? kOk
                   : kErrNotAvailable;
    }
    if ((usage & UsageRenderTarget) != 0 && !Contains(a.renderTargetFormats, checkFormat)) {
        return kErrNotAvailable;
    }
    if ((usage & UsageQueryPostPixelShaderBlending) != 0 &&
        !Contains(a.blendableFormats, checkFormat)) {
        return kErrNotAvailable;
    }
    // With no usage bits, a format passes if it is in either list. Volume and cube textures fall
    // through to the refusal.
    if (resourceType == RTypeTexture || resourceType == RTypeSurface) {
        bool known =
            Contains(a.textureFormats, checkFormat) || Contains(a.renderTargetFormats, checkFormat);
        return known ? kOk : kErrNotAvailable;
    }
    return kErrNotAvailable;
}

HResult CoreDirect3D::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type,
                                                 Format surfaceFormat, bool windowed,
                                                 uint32_t multiSampleType,
                                                 uint32_t* qualityLevels) {
    if (!ValidType(adapter, type)) {
        return adapter >= adapters_.size() ? kErrInvalidCall : kErrNotAvailable;
    }
    // Cleared before the lookup, so a refused type reports 0 levels. An accepted one reports 1,
    // which leaves quality 0 as the only choice.
    if (qualityLevels) {
        *qualityLevels = 0;
    }
    if (!Contains(adapters_[adapter].multiSampleTypes, multiSampleType)) {
        return kErrNotAvailable;
    }
    if (qualityLevels) {
        *qualityLevels = 1;
    }
    return kOk;
}

HResult CoreDirect3D::CheckDepthStencilMatch(uint32_t adapter, DeviceType type,
                                             Format adapterFormat, Format renderTargetFormat,
                                             Format depthStencilFormat) {
    if (!ValidType(adapter, type)) {
        return adapter >= adapters_.size() ? kErrInvalidCall : kErrNotAvailable;
    }
    const AdapterDescription& a = adapters_[adapter];
    // Looks up the two formats independently: any listed depth format goes with any listed render
    // target, whatever their bit depths.
    return Contains(a.depthFormats, depthStencilFormat) &&
                   Contains(a.renderTargetFormats, renderTargetFormat)
               ? kOk
               : kErrNotAvailable;
}

HResult CoreDirect3D::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) {
    if (!caps || adapter >= adapters_.size()) {
        return kErrInvalidCall;
    }
    if (!ValidType(adapter, type)) {
        return kErrNotAvailable;
    }
    *caps = adapters_[adapter].caps;
    // The stored caps belong to the table entry, so the copy is stamped with the type and adapter
    // asked about; the other numbers are the same for a reference device.
    caps->deviceType = type;
    caps->adapterOrdinal = adapter;
    return kOk;
}

HResult CoreDirect3D::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                   uint32_t behaviorFlags, PresentParameters* params,
                                   Device** device) {
    if (!device || !params || adapter >= adapters_.size()) {
        return kErrInvalidCall;
    }
    *device = nullptr;
    if (!ValidType(adapter, type) || (type == DevTypeHal && g_hardwareFails)) {
        return kErrNotAvailable;
    }
    const AdapterDescription& a = adapters_[adapter];
    uint32_t processing =
        behaviorFlags & (CreateSoftwareVertexProcessing | CreateHardwareVertexProcessing |
                         CreateMixedVertexProcessing);
    // Exactly one of the three bits must be set. Flags 0x44 leave 0x40 and pass; 0x60 or none of
    // them fail.
    if (processing != CreateSoftwareVertexProcessing &&
        processing != CreateHardwareVertexProcessing && processing != CreateMixedVertexProcessing) {
        return kErrInvalidCall;
    }
    if (processing != CreateSoftwareVertexProcessing &&
        (a.caps.devCaps & DevCapsHwTransformAndLight) == 0) {
        return kErrInvalidCall;
    }
    // Work goes on in a copy so that a failed call leaves the caller's parameters as they were;
    // the completed values are written back only on success.
    PresentParameters p = *params;
    if (!p.deviceWindow) {
        p.deviceWindow = focusWindow;
    }
    if (p.windowed) {
        if (p.backBufferFormat == FmtUnknown) {
            p.backBufferFormat = a.desktop.format;
        }
        // Fills only the missing side: a width of 800 with height 0 becomes 800 by 480 when the
        // client size is 640 by 480. Full screen gets no such help, and a zero there fails just
        // below.
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0) {
            uint32_t w = 0;
            uint32_t h = 0;
            WindowClientSize(p.deviceWindow, &w, &h);
            p.backBufferWidth = p.backBufferWidth ? p.backBufferWidth : w;
            p.backBufferHeight = p.backBufferHeight ? p.backBufferHeight : h;
        }
    }
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferCount > 3) {
        return kErrInvalidCall;
    }
    Format adapterFormat = p.windowed ? a.desktop.format : DisplayFormatOf(p.backBufferFormat);
    // Any refusal becomes kErrInvalidCall here, unlike the kErrNotAvailable that CheckDeviceType
    // gives. An unset full-screen format also ends here, since no pair in the default table
    // contains FmtUnknown.
    if (Failed(CheckDeviceType(adapter, type, adapterFormat, p.backBufferFormat, p.windowed))) {
        return kErrInvalidCall;
    }
    if (p.enableAutoDepthStencil && !Contains(a.depthFormats, p.autoDepthStencilFormat)) {
        return kErrInvalidCall;
    }
    if (!Contains(a.multiSampleTypes, p.multiSampleType)) {
        return kErrInvalidCall;
    }
    Caps caps = a.caps;
    caps.deviceType = type;
    caps.adapterOrdinal = adapter;
    // The result goes into a local first, so after a failure in MakeDevice the caller's pointer is
    // still the null stored at the start.
    DeviceCore* made = nullptr;
    HResult hr = MakeDevice(adapter, type, behaviorFlags, p, caps, &made);
    if (Failed(hr)) {
        return hr;
    }
    *params = p;
    *device = made;
    return kOk;
}

} // namespace platform::gfx
