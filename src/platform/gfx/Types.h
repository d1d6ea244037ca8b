#pragma once

#include "platform/base/Geometry.h"
#include "platform/gfx/Constants.h"

#include <cstdint>

// The records the device exchanges with its callers, laid out like their Direct3D 9 counterparts
// where the system stores or copies them as bytes (the surface description is 32 bytes).
namespace platform::gfx {

// An opaque window the device presents into; the window layer gives it meaning. Null lets the
// device make a hidden window of its own (tests, tools).
using WindowHandle = void*;

struct SurfaceDesc {
    Format format = FmtUnknown;
    ResourceType type = RTypeSurface;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t multiSampleType = MultisampleNone;
    uint32_t multiSampleQuality = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
static_assert(sizeof(SurfaceDesc) == 32, "the back-buffer description is 32 bytes");

struct VertexBufferDesc {
    Format format = FmtVertexData;
    ResourceType type = RTypeVertexBuffer;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
    uint32_t fvf = 0;
};

struct IndexBufferDesc {
    Format format = FmtIndex16;
    ResourceType type = RTypeIndexBuffer;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
};

struct LockedRect {
    int32_t pitch = 0; // Bytes from one row (or row of 4x4 blocks) to the next.
    void* bits = nullptr;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0; // Hz; 0 means the adapter's default.
    Format format = FmtUnknown;
};
static_assert(sizeof(DisplayMode) == 16, "display modes are 16-byte records");

inline bool operator==(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
           a.format == b.format;
}
inline bool operator!=(const DisplayMode& a, const DisplayMode& b) {
    return !(a == b);
}

struct PresentParameters {
    uint32_t backBufferWidth = 0; // 0 in windowed mode takes the window's client size.
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = FmtUnknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = MultisampleNone;
    uint32_t multiSampleQuality = 0;
    SwapEffect swapEffect = SwapDiscard;
    WindowHandle deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FmtUnknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PresentIntervalDefault;
};

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char deviceName[32] = {};
    uint64_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    uint8_t deviceIdentifier[16] = {};
    uint32_t whqlLevel = 0;
};

// Device capabilities: the fields the system reads, with Direct3D's meanings and bits.
struct Caps {
    DeviceType deviceType = DevTypeHal;
    uint32_t adapterOrdinal = 0;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    uint32_t caps3 = 0;
    uint32_t presentationIntervals = 0;
    uint32_t cursorCaps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0;
    uint32_t maxTextureAspectRatio = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t stencilCaps = 0;
    uint32_t fvfCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxVertexBlendMatrices = 0;
    uint32_t maxVertexBlendMatrixIndex = 0;
    float maxPointSize = 0.0f;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    uint32_t maxStreamStride = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t numSimultaneousRts = 0;
    uint32_t declTypes = 0;
};

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct Vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0.0f;
};

struct Light {
    LightType type = LightDirectional;
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    Vector3f position;
    Vector3f direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

// One element of a vertex declaration; a declaration ends with DeclEnd().
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = DeclUnused;
    uint8_t method = DeclMethodDefault;
    uint8_t usage = DeclUsagePosition;
    uint8_t usageIndex = 0;
};
static_assert(sizeof(VertexElement) == 8, "declaration elements are 8 bytes");

constexpr VertexElement DeclEnd() {
    return VertexElement{0xFF, 0, DeclUnused, 0, 0, 0};
}
inline bool IsDeclEnd(const VertexElement& e) {
    return e.stream == 0xFF && e.type == DeclUnused;
}

constexpr uint32_t kMaxVertexElements = 65; // Including the end marker.

} // namespace platform::gfx
