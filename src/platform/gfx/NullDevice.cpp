/*
 * Implements a Direct3D device that stores what it is asked to do in place of rendering it. The
 * Do* hooks report success, and those for clears, draws, presents and the cursor first save their
 * input, so a test can look at it afterwards. Each draw is kept with a snapshot of the device
 * state, since that state goes on changing after the call. Creating a surface or buffer goes on to
 * DeviceCore unless a test has set a refusal, which is checked first.
 */
#include "platform/gfx/NullDevice.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

namespace {

// Builds the single adapter from the default description, replacing its names and desktop mode.
// Five sizes in each of two formats add ten modes, grouped by format.
std::vector<AdapterDescription> NullAdapters() {
    AdapterDescription a = DefaultAdapterDescription();
    std::strcpy(a.identifier.driver, "pelagon-null");
    std::strcpy(a.identifier.description, "Null device");
    a.desktop = DisplayMode{1280, 1024, 60, FmtX8R8G8B8};
    static const uint32_t kSizes[][2] = {
        {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    for (Format format : {FmtX8R8G8B8, FmtR5G6B5}) {
        for (const auto& size : kSizes) {
            a.modes.push_back(DisplayMode{size[0], size[1], 60, format});
        }
    }
    return {a};
}

} // namespace

NullDevice::NullDevice(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                       uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps)
    : DeviceCore(direct3d, adapter, type, behaviorFlags, params, caps) {}

// Bindings are dropped here because in this body the object is still a NullDevice with its lists
// alive. A virtual call made from the base destructor would no longer reach this class.
NullDevice::~NullDevice() {
    DropBindings();
}

// Copies the name and arguments, because the array behind an initializer_list does not outlive the
// call.
void NullDevice::Record(const char* name, std::initializer_list<uint64_t> args) {
    calls_.push_back(RecordedCall{name, std::vector<uint64_t>(args)});
}

size_t NullDevice::CountCalls(const char* name) const {
    return static_cast<size_t>(std::count_if(
        calls_.begin(), calls_.end(), [name](const RecordedCall& c) { return c.name == name; }));
}

// Searches from the newest call backwards. The pointer leads into calls_, so the next Record or
// ClearRecord may invalidate it.
const RecordedCall* NullDevice::LastCall(const char* name) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

// Empties the three lists only: the present count, the cursor image and any refusal that was set
// carry on.
void NullDevice::ClearRecord() {
    calls_.clear();
    draws_.clear();
    clears_.clear();
}

// The depth and stencil values are not kept, only the rectangles, flags, colour and current
// target.
HResult NullDevice::DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) {
    clears_.push_back(RecordedClear{rects, flags, color, RenderTarget(0)});
    return kOk;
}

// Plain state is copied by value, but bound objects are noted as raw pointers that own nothing.
// They serve to check which object was bound and may dangle once it is released.
HResult NullDevice::DoDraw(const DrawCall& call) {
    const DeviceState& s = State();
    RecordedDraw d;
    d.call = call;
    d.renderStates = s.renderStates;
    for (uint32_t i = 0; i < kTextureStageCount; ++i) {
        d.textures[i] = s.textures[i].Get();
    }
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        d.renderTargets[i] = RenderTarget(i);
    }
    d.stream0 = s.streams[0].buffer.Get();
    // A draw from user memory brings its own stride, so the one bound to stream 0 does not apply.
    d.stream0Stride = call.userVertices ? call.userStride : s.streams[0].stride;
    d.indices = s.indices.Get();
    d.fvf = s.fvf;
    d.declaration = s.declaration.Get();
    d.vertexShader = s.vertexShader.Get();
    d.pixelShader = s.pixelShader.Get();
    d.world = s.transforms[static_cast<size_t>(TransformSlot(TsWorld))];
    d.view = s.transforms[static_cast<size_t>(TransformSlot(TsView))];
    d.projection = s.transforms[static_cast<size_t>(TransformSlot(TsProjection))];
    d.viewport = s.viewport;
    // The caller may free or reuse its vertices after the draw, so the bytes are copied. The copy
    // starts at vertex 0, not at the first one used, so indices and startVertex still fit it:
    // minIndex 2 with numVertices 4 copies 6 vertices, or 120 bytes at a stride of 20.
    if (call.userVertices != nullptr) {
        const uint32_t vertices =
            call.indexed ? call.minIndex + call.numVertices : call.startVertex + call.vertexCount;
        const auto* bytes = static_cast<const uint8_t*>(call.userVertices);
        d.userVertexBytes.assign(bytes, bytes + static_cast<size_t>(vertices) * call.userStride);
    }
    draws_.push_back(std::move(d));
    return kOk;
}

HResult NullDevice::DoPresent() {
    ++presents_;
    return kOk;
}

// Succeeds without writing to the destination, which keeps the pixels it had.
HResult NullDevice::DoReadTarget(CoreSurface* target, CoreSurface* destination) {
    return kOk;
}

HResult NullDevice::DoStretch(CoreSurface* source, const Rect& sourceRect, CoreSurface* dest,
                              const Rect& destRect, TextureFilter filter) {
    return kOk;
}

HResult NullDevice::DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) {
    return kOk;
}

HResult NullDevice::DoReset(const PresentParameters& params) {
    return kOk;
}

// Nothing is compiled: a shader fails only when its source is empty.
HResult NullDevice::DoCompileShader(CoreShader* shader) {
    return shader->Source().empty() ? kFail : kOk;
}

// The bitmap must have a store and 4 bytes per pixel, as neither is checked here.
HResult NullDevice::DoSetCursor(uint32_t hotX, uint32_t hotY, CoreSurface* bitmap) {
    const PixelStore* store = bitmap->Store();
    const SurfaceDesc& desc = bitmap->Desc();
    cursor_.width = desc.width;
    cursor_.height = desc.height;
    cursor_.hotX = hotX;
    cursor_.hotY = hotY;
    cursor_.pixels.assign(static_cast<size_t>(desc.width) * desc.height, 0);
    // Goes row by row because the store's pitch may exceed the width, while the copy is packed: at
    // width 32, row 2 lands at pixel 64 and takes 128 bytes.
    for (uint32_t y = 0; y < desc.height; ++y) {
        std::memcpy(&cursor_.pixels[static_cast<size_t>(y) * desc.width],
                    &store->bytes[static_cast<size_t>(y) * store->pitch], desc.width * 4u);
    }
    return kOk;
}

HResult NullDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                                Pool pool, Surface** surface) {
    // Unlike the buffer refusal, this one has no countdown and holds until it is set anew.
    if (Failed(surfaceRefusal_)) {
        if (surface) {
            *surface = nullptr;
        }
        return surfaceRefusal_;
    }
    return DeviceCore::CreateOffscreenPlainSurface(width, height, format, pool, surface);
}

namespace {

// A creation refused with result: the out pointer (when given) is null.
template <class Object> HResult Refused(HResult result, Object** object) {
    if (object) {
        *object = nullptr;
    }
    return result;
}

} // namespace

// Uses up one permitted creation per call, so each creation must call it exactly once. Vertex and
// index buffers share the counter: after RefuseBuffers(kFail, 2) two calls return kOk while it
// falls from 2 to 0, and later ones return kFail. A creation that DeviceCore then rejects has
// still used its turn.
HResult NullDevice::TakeBufferRefusal() {
    if (!Failed(bufferRefusal_)) {
        return kOk;
    }
    if (buffersBeforeRefusal_ > 0) {
        --buffersBeforeRefusal_;
        return kOk;
    }
    return bufferRefusal_;
}

HResult NullDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       VertexBuffer** buffer) {
    const HResult refusal = TakeBufferRefusal();
    if (Failed(refusal)) {
        return Refused(refusal, buffer);
    }
    return DeviceCore::CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

HResult NullDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      IndexBuffer** buffer) {
    const HResult refusal = TakeBufferRefusal();
    if (Failed(refusal)) {
        return Refused(refusal, buffer);
    }
    return DeviceCore::CreateIndexBuffer(length, usage, format, pool, buffer);
}

NullDirect3D::NullDirect3D() : CoreDirect3D(NullAdapters()) {}

HResult NullDirect3D::MakeDevice(uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
                                 const PresentParameters& params, const Caps& caps,
                                 DeviceCore** device) {
    *device = new NullDevice(this, adapter, type, behaviorFlags, params, caps);
    return kOk;
}

NullDirect3D* CreateNullDirect3D() {
    return new NullDirect3D();
}

// A null pointer also gives null.
NullDevice* AsNullDevice(Device* device) {
    return dynamic_cast<NullDevice*>(device);
}

} // namespace platform::gfx
