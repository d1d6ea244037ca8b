/*
 * Implements the back-end-independent half of the drawing device: it checks the arguments of each
 * call, keeps the state and hands the real work to Do... hooks such as DoDraw, DoClear and
 * DoReset. Set calls write through Target(), which is the live state or, between BeginStateBlock
 * and EndStateBlock, a separate recording copy with a mask of what was set. Changes to the live
 * state stamp the affected parts with a rising clock, so a reader can tell which parts moved since
 * it last looked. Draw calls fill a DrawCall, pass it through CheckDraw and reach the back end
 * only when the input is in range and the device is not lost. Objects register with the device
 * through TrackObject, and Reset depends on that list to refuse while the caller still holds
 * default-pool objects.
 */
#include "platform/gfx/DeviceCore.h"

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/PixelFormats.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

namespace {

// Widens a pointer to the 64-bit integer form that Record's argument lists take.
uint64_t Ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Clearing the lowest set bit of a power of two leaves nothing: 8 & 7 is 0, while 12 & 11 is 8.
// Zero is excluded explicitly because it would pass the bit test.
bool IsPow2(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Counts the levels down to 1 x 1, halving each side with a floor of 1. A 256 x 64 texture takes 8
// halvings, so it has 9 levels; the short side reaches 1 after 6 of them and stays there.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width >> 1);
        height = std::max(1u, height >> 1);
        ++levels;
    }
    return levels;
}

Rect SurfaceRect(const SurfaceDesc& desc) {
    return Rect{0, 0, static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height)};
}

// Returns whether the overlap has any area. The result is built in a local before it is stored, so
// out may point at one of the inputs; Clear relies on this when it narrows its area in place.
bool Intersect(const Rect& a, const Rect& b, Rect* out) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    *out = r;
    return !r.IsEmpty();
}

// True only for a non-empty rectangle lying wholly on the surface. StretchRect divides by the
// rectangle's width and height after this test, so the empty case must stay excluded.
bool InsideSurface(const Rect& r, const SurfaceDesc& desc) {
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<int32_t>(desc.width) &&
           r.bottom <= static_cast<int32_t>(desc.height) && !r.IsEmpty();
}

// Hands out a bound object with one reference added (null stays null).
template <class Out, class Bound> HResult GiveBound(Out** out, const BindPtr<Bound>& bound) {
    // Only a null out pointer is an error here; an empty binding succeeds and yields null, unlike
    // the render target and depth getters, which answer kErrNotFound.
    if (!out) {
        return kErrInvalidCall;
    }
    *out = bound.Get();
    if (*out) {
        (*out)->AddRef();
    }
    return kOk;
}

} // namespace

// Vertices, or indices for an indexed draw, that a primitive count consumes. Lists share nothing
// and strips or fans reuse earlier vertices: 10 triangles need 30 entries as a list but 12 as a
// strip. An unknown type gives 0.
uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount) {
    switch (type) {
    case PtPointList:
        return primitiveCount;
    case PtLineList:
        return primitiveCount * 2;
    case PtLineStrip:
        return primitiveCount + 1;
    case PtTriangleList:
        return primitiveCount * 3;
    case PtTriangleStrip:
    case PtTriangleFan:
        return primitiveCount + 2;
    }
    return 0;
}

// ---- State blocks ----

class CoreStateBlock : public CoreObject<StateBlock> {
public:
    // Takes its first snapshot from the state passed in, which is the live state for
    // CreateStateBlock and the recording copy for EndStateBlock. The block is tracked as a
    // default-pool object, so a state block the caller still holds makes Reset fail.
    CoreStateBlock(DeviceCore* device, const DeviceState& state, const StateMask& mask)
        : CoreObject<StateBlock>(device), mask_(mask) {
        CopyMasked(state, saved_, mask_);
        device->TrackObject(this, PoolDefault, true);
    }
    // Takes the block off the device's list, which holds bare pointers and would otherwise keep
    // one to a destroyed object.
    ~CoreStateBlock() override { device_->TrackObject(this, PoolDefault, false); }

    HResult Capture() override {
        // Lights the block covers are refreshed; enabling state comes along with them.
        CopyMasked(device_->State(), saved_, mask_);
        return kOk;
    }
    // Writes to Target(), so applying a block during recording goes into the recording copy and
    // leaves the live state alone.
    HResult Apply() override {
        CopyMasked(saved_, device_->Target(), mask_);
        // The mask can cover any mix of parts, so a live apply marks everything as changed instead
        // of working out which parts differ. While recording, the live state did not move and no
        // stamp is due.
        if (!device_->recording_) {
            device_->TouchAll();
        }
        return kOk;
    }

private:
    DeviceState saved_;
    StateMask mask_;
};

// ---- Device ----

DeviceCore::DeviceCore(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type,
                       uint32_t behaviorFlags, const PresentParameters& params, const Caps& caps)
    : direct3d_(direct3d), adapter_(adapter), type_(type), behaviorFlags_(behaviorFlags),
      params_(params), caps_(caps) {
    // The device keeps its Direct3D object alive for its whole life; the destructor gives this
    // reference back last.
    direct3d_->AddRef();
    softwareVertexProcessing_ = (behaviorFlags & CreateSoftwareVertexProcessing) != 0;
    // Runs after params_ and caps_ are set, since the surfaces and default state are derived from
    // the presentation parameters.
    CreateImplicitSurfaces();
}

// The order matters: the target bindings can point at the back buffer and the automatic depth
// surface, so they are dropped before those two are destroyed.
DeviceCore::~DeviceCore() {
    DropBindings();
    backBuffer_.reset();
    autoDepth_.reset();
    direct3d_->Release();
}

// Shared by the constructor and Reset. It brings the implicit surfaces in line with params_, binds
// them as the current targets, unbinds the other targets and returns the state to its defaults.
// params_ must already hold the new values.
void DeviceCore::CreateImplicitSurfaces() {
    SurfaceDesc desc;
    desc.format = params_.backBufferFormat;
    desc.usage = UsageRenderTarget;
    desc.pool = PoolDefault;
    desc.width = params_.backBufferWidth;
    desc.height = params_.backBufferHeight;
    desc.multiSampleType = params_.multiSampleType;
    if (!backBuffer_) {
        backBuffer_ =
            std::make_unique<CoreSurface>(this, desc, CoreSurface::Kind::Implicit, nullptr, 0);
    } else {
        // After a reset the same surface object is redescribed rather than replaced, so a pointer
        // the caller got from GetBackBuffer still refers to the current back buffer.
        backBuffer_->SetDesc(desc);
    }
    if (params_.enableAutoDepthStencil) {
        // The descriptor is reused, so the depth surface takes its size, pool and multisample type
        // from the back buffer and differs only in format and usage.
        desc.format = params_.autoDepthStencilFormat;
        desc.usage = UsageDepthStencil;
        if (!autoDepth_) {
            autoDepth_ =
                std::make_unique<CoreSurface>(this, desc, CoreSurface::Kind::Implicit, nullptr, 0);
        } else {
            autoDepth_->SetDesc(desc);
        }
    }
    for (auto& target : renderTargets_) {
        target.Reset(nullptr);
    }
    renderTargets_[0].Reset(backBuffer_.get());
    // A depth surface left from earlier parameters may still exist when automatic depth is now
    // off; it stays allocated but is not bound.
    depthStencil_.Reset(params_.enableAutoDepthStencil ? autoDepth_.get() : nullptr);
    state_.SetDefaults(params_.enableAutoDepthStencil, params_.backBufferWidth,
                       params_.backBufferHeight);
    TouchAll();
}

// Advances the clock once and gives that value to each part whose bit is set. With parts 0b101,
// parts 0 and 2 get the same new stamp and part 1 keeps its old one. It stamps even during
// recording, so setters of recordable state go through TouchSet.
void DeviceCore::Touch(uint32_t parts) {
    ++clock_;
    for (uint32_t i = 0; i < kStatePartCount; ++i) {
        if ((parts & (1u << i)) != 0) {
            stamps_[i] = clock_;
        }
    }
}

// Used by setters that write through Target(): a write to the recording copy leaves the live state
// as it was, so it must not mark anything as changed.
void DeviceCore::TouchSet(uint32_t parts) {
    if (!recording_) {
        Touch(parts);
    }
}

// Marks the texture part as a whole and then the one stage with the same clock value, so a reader
// can first see that some sampler changed and then find which.
void DeviceCore::TouchSampler(uint32_t stage) {
    if (!recording_) {
        Touch(PartBit(StatePart::Textures));
        // Must follow Touch, which advances the clock; taken earlier, the stage would get an
        // outdated stamp.
        samplerStamps_[stage] = clock_;
    }
}

void DeviceCore::TouchAll() {
    ++clock_;
    stamps_.fill(clock_);
    samplerStamps_.fill(clock_);
}

// Returns the declaration for a vertex format code, building it on first use. The same code gives
// the same object until the cache is cleared, which lets SetFVF detect a repeated code by
// comparing pointers.
CoreVertexDeclaration* DeviceCore::FvfDeclaration(uint32_t fvf) {
    BindPtr<CoreVertexDeclaration>& cached = fvfDeclarations_[fvf];
    if (!cached) {
        uint32_t stride = 0;
        auto* made = new CoreVertexDeclaration(this, ElementsFromFvf(fvf, &stride), fvf);
        cached.Reset(made);
        made->Release(); // The cache's binding keeps it.
    }
    return cached.Get();
}

// Clears every place where the device binds objects: the declaration cache, the recording copy,
// the live state and the targets. Render target 0 is empty afterwards, while SetViewport and
// ResetViewportToTarget need it bound; the destructor is the caller here.
void DeviceCore::DropBindings() {
    fvfDeclarations_.clear();
    recording_ = false;
    recordState_ = DeviceState();
    state_ = DeviceState();
    for (auto& target : renderTargets_) {
        target.Reset(nullptr);
    }
    depthStencil_.Reset(nullptr);
    TouchAll();
}

uint32_t DeviceCore::AddRef() {
    return ++refs_;
}

uint32_t DeviceCore::Release() {
    // The count reaches 0 before the destructor runs, so a Release arriving while bindings are
    // torn down ends here instead of wrapping the count or deleting the device twice.
    if (refs_ == 0) {
        return 0;
    }
    uint32_t left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Adds or removes one object in the device's list. The list stores plain pointers and takes no
// reference, so each object has to remove itself before it goes away. Removing an object that is
// not listed does nothing.
void DeviceCore::TrackObject(CoreCounted* object, Pool pool, bool add) {
    if (add) {
        objects_.emplace_back(object, pool);
        return;
    }
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [object](const auto& entry) { return entry.first == object; });
    if (it != objects_.end()) {
        objects_.erase(it);
    }
}

// Counts only default-pool objects with a caller reference. An object the caller released but that
// is still bound does not count, so a leftover binding alone does not block Reset.
uint32_t DeviceCore::LiveDefaultPoolObjects() const {
    uint32_t count = 0;
    for (const auto& entry : objects_) {
        if (entry.second == PoolDefault && entry.first->CallerCount() > 0) {
            ++count;
        }
    }
    return count;
}

// Looks the pointer up in the list without dereferencing it. The search is linear in the number of
// tracked objects.
bool DeviceCore::IsOurs(const CoreCounted* object) const {
    return std::any_of(objects_.begin(), objects_.end(),
                       [object](const auto& entry) { return entry.first == object; });
}

// Lost means Reset would be refused as well, so the caller has to wait; NotReset means the caller
// may now try Reset.
HResult DeviceCore::TestCooperativeLevel() {
    switch (loss_) {
    case LossState::Lost:
        return kErrDeviceLost;
    case LossState::NotReset:
        return kErrDeviceNotReset;
    default:
        return kOk;
    }
}

HResult DeviceCore::GetDirect3D(Direct3D** direct3d) {
    if (!direct3d) {
        return kErrInvalidCall;
    }
    // The reference added here belongs to the caller, who must release it.
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return kOk;
}

HResult DeviceCore::GetDeviceCaps(Caps* caps) {
    if (!caps) {
        return kErrInvalidCall;
    }
    *caps = caps_;
    return kOk;
}

HResult DeviceCore::GetDisplayMode(uint32_t swapChain, DisplayMode* mode) {
    if (!mode || swapChain != 0) {
        return kErrInvalidCall;
    }
    // A windowed device shares the desktop, so the adapter's current mode is the answer. In full
    // screen the mode is the one the device was created or last reset with.
    if (params_.windowed) {
        return direct3d_->GetAdapterDisplayMode(adapter_, mode);
    }
    mode->width = params_.backBufferWidth;
    mode->height = params_.backBufferHeight;
    mode->refreshRate = params_.fullScreenRefreshRate;
    mode->format = params_.backBufferFormat;
    return kOk;
}

// Each output is optional; a null pointer just skips that value and the call still succeeds.
HResult DeviceCore::GetCreationParameters(uint32_t* adapter, DeviceType* type,
                                          uint32_t* behaviorFlags) {
    if (adapter) {
        *adapter = adapter_;
    }
    if (type) {
        *type = type_;
    }
    if (behaviorFlags) {
        *behaviorFlags = behaviorFlags_;
    }
    return kOk;
}

// Checks and completes the new parameters, then rebuilds the implicit surfaces and lets the back
// end follow. On success all state is back at its defaults, an open recording is discarded and the
// scene is closed, so the caller must set its state again.
HResult DeviceCore::Reset(PresentParameters* params) {
    // Record runs ahead of the checks here and in the other methods that call it, so refused calls
    // are passed to it too.
    Record("Reset", {});
    if (!params) {
        return kErrInvalidCall;
    }
    // While the device is still lost, nothing is touched and the caller must try again later.
    if (loss_ == LossState::Lost) {
        return kErrDeviceLost;
    }
    if (LiveDefaultPoolObjects() > 0) {
        // Direct3D refuses while default-pool objects live; the device stays lost until a
        // reset succeeds.
        loss_ = LossState::NotReset;
        return kErrInvalidCall;
    }
    // Works on a copy, so the refusals below leave both the caller's structure and params_ as they
    // were.
    PresentParameters next = *params;
    // In windowed mode a size of 0 means the window's client size, filled in per dimension. A
    // request of 0 x 600 with a client area of 800 x 500 becomes 800 x 600.
    if (next.windowed && (next.backBufferWidth == 0 || next.backBufferHeight == 0)) {
        uint32_t w = 0;
        uint32_t h = 0;
        direct3d_->WindowClientSize(next.deviceWindow ? next.deviceWindow : params_.deviceWindow,
                                    &w, &h);
        next.backBufferWidth = next.backBufferWidth ? next.backBufferWidth : w;
        next.backBufferHeight = next.backBufferHeight ? next.backBufferHeight : h;
    }
    if (next.backBufferFormat == FmtUnknown) {
        next.backBufferFormat = FmtX8R8G8B8;
    }
    // Reached with a zero size when a full-screen request left one out or the window's client area
    // is empty, for example. No back buffer can be made, so the device waits for another Reset.
    if (next.backBufferWidth == 0 || next.backBufferHeight == 0) {
        loss_ = LossState::NotReset;
        return kErrInvalidCall;
    }
    if (!next.deviceWindow) {
        next.deviceWindow = params_.deviceWindow;
    }
    *params = next;
    params_ = next;
    // Assigning a fresh state also drops the objects that an unfinished recording had bound.
    recording_ = false;
    recordState_ = DeviceState();
    inScene_ = false;
    CreateImplicitSurfaces();
    // The back end runs last, when params_ and the surface descriptions already hold the new
    // values. If it fails, those values stay in place and the device remains in NotReset until a
    // later Reset succeeds.
    HResult hr = DoReset(params_);
    if (Failed(hr)) {
        loss_ = LossState::NotReset;
        return hr;
    }
    loss_ = LossState::None;
    return kOk;
}

HResult DeviceCore::Present(const Rect* sourceRect, const Rect* destRect, WindowHandle window,
                            const void* dirtyRegion) {
    Record("Present", {});
    // Both loss states answer kErrDeviceLost; the caller tells them apart through
    // TestCooperativeLevel. This test comes first, so a lost device reports the loss even inside
    // an open scene.
    if (loss_ != LossState::None) {
        return kErrDeviceLost;
    }
    if (inScene_) {
        return kErrInvalidCall;
    }
    return DoPresent();
}

HResult DeviceCore::GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type,
                                  Surface** surface) {
    // There is one swap chain with one back buffer, so only index 0 of chain 0 exists.
    if (!surface || swapChain != 0 || index != 0) {
        return kErrInvalidCall;
    }
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return kOk;
}

HResult DeviceCore::SetCursorProperties(uint32_t hotX, uint32_t hotY, Surface* bitmap) {
    Record("SetCursorProperties", {hotX, hotY, Ptr(bitmap)});
    // The cast gives null for a null bitmap as well as for a foreign surface type, so one test
    // covers both. The surface must also have pixels in memory, and the hot spot must lie on the
    // bitmap: for a width of 32, hotX may be 0 to 31.
    auto* surface = dynamic_cast<CoreSurface*>(bitmap);
    if (!surface || surface->Desc().format != FmtA8R8G8B8 || !surface->Store() ||
        hotX >= surface->Desc().width || hotY >= surface->Desc().height) {
        return kErrInvalidCall;
    }
    HResult hr = DoSetCursor(hotX, hotY, surface);
    // The flag is set only on success and not cleared on failure, so a cursor accepted earlier
    // still counts as set.
    if (Succeeded(hr)) {
        cursorSet_ = true;
    }
    return hr;
}

void DeviceCore::SetCursorPosition(int32_t x, int32_t y, uint32_t flags) {
    // Negative coordinates are sign-extended to 64 bits for the record: -1 is recorded as all
    // ones.
    Record("SetCursorPosition", {static_cast<uint64_t>(x), static_cast<uint64_t>(y), flags});
    cursorX_ = static_cast<uint32_t>(x);
    cursorY_ = static_cast<uint32_t>(y);
    DoCursorPosition(x, y);
}

bool DeviceCore::ShowCursor(bool show) {
    Record("ShowCursor", {show ? 1u : 0u});
    bool previous = cursorShown_;
    cursorShown_ = show;
    // The requested visibility is remembered either way, but the back end is told to show a cursor
    // only once a bitmap has been accepted.
    DoShowCursor(show && cursorSet_);
    return previous;
}

// ---- Resources ----

HResult DeviceCore::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  Format format, Pool pool, Texture** texture) {
    Record("CreateTexture", {width, height, levels, usage, format, pool});
    if (!texture) {
        return kErrInvalidCall;
    }
    *texture = nullptr;
    // The output was cleared just before, so from here on a refused call leaves the caller with
    // null rather than an old pointer.
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth ||
        height > caps_.maxTextureHeight) {
        return kErrInvalidCall;
    }
    // Power-of-two sizes are required only when the device reports the limit without the
    // conditional exception. With both bits set, a size such as 640 x 480 gets past this check.
    bool pow2Only = (caps_.textureCaps & PtexCapsPow2) != 0 &&
                    (caps_.textureCaps & PtexCapsNonPow2Conditional) == 0;
    if (pow2Only && (!IsPow2(width) || !IsPow2(height))) {
        return kErrInvalidCall;
    }
    if ((caps_.textureCaps & PtexCapsSquareOnly) != 0 && width != height) {
        return kErrInvalidCall;
    }
    // Render targets and dynamic textures live only in the default pool, as in Direct3D 9.
    if ((usage & (UsageRenderTarget | UsageDynamic)) != 0 && pool != PoolDefault) {
        return kErrInvalidCall;
    }
    if (pool == PoolScratch && (usage & UsageRenderTarget) != 0) {
        return kErrInvalidCall;
    }
    DisplayMode desktop;
    direct3d_->GetAdapterDisplayMode(adapter_, &desktop);
    // Only the target and depth bits are passed to the format check; other usage bits, such as
    // dynamic, do not influence whether the format is accepted.
    uint32_t checkUsage = usage & (UsageRenderTarget | UsageDepthStencil);
    if (Failed(direct3d_->CheckDeviceFormat(adapter_, type_, desktop.format, checkUsage,
                                            RTypeTexture, format))) {
        return kErrInvalidCall;
    }
    uint32_t full = FullChainLevels(width, height);
    // Zero asks for the full chain, and a request beyond it is cut down instead of refused: 20
    // levels for a 256 x 64 texture become 9.
    if (levels == 0 || levels > full) {
        levels = full;
    }
    // Render target textures get a single level whatever was asked for.
    if ((usage & UsageRenderTarget) != 0) {
        levels = 1;
    }
    *texture = new CoreTexture(this, width, height, levels, usage, format, pool);
    return kOk;
}

HResult DeviceCore::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       VertexBuffer** buffer) {
    Record("CreateVertexBuffer", {length, usage, fvf, pool});
    if (!buffer) {
        return kErrInvalidCall;
    }
    *buffer = nullptr;
    // An empty buffer is refused, as are the scratch pool and a dynamic buffer in the managed
    // pool, both of which Direct3D 9 rules out for vertex buffers.
    if (length == 0 || pool == PoolScratch || ((usage & UsageDynamic) && pool == PoolManaged)) {
        return kErrInvalidCall;
    }
    *buffer = new CoreVertexBuffer(this, length, usage, fvf, pool);
    return kOk;
}

HResult DeviceCore::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      IndexBuffer** buffer) {
    Record("CreateIndexBuffer", {length, usage, format, pool});
    if (!buffer) {
        return kErrInvalidCall;
    }
    *buffer = nullptr;
    // Index buffers accept just the two index formats, because the element size is derived from
    // the format when CheckDraw walks the indices.
    if (length == 0 || (format != FmtIndex16 && format != FmtIndex32) || pool == PoolScratch ||
        ((usage & UsageDynamic) && pool == PoolManaged)) {
        return kErrInvalidCall;
    }
    *buffer = new CoreIndexBuffer(this, length, usage, format, pool);
    return kOk;
}

// Common path for render targets and depth surfaces, which differ here only in the usage passed
// in. That usage drives the format check and later decides where the surface can be bound.
HResult DeviceCore::CreateTargetSurface(uint32_t width, uint32_t height, Format format,
                                        uint32_t usage, uint32_t multiSample, uint32_t quality,
                                        Surface** surface) {
    if (!surface) {
        return kErrInvalidCall;
    }
    *surface = nullptr;
    DisplayMode desktop;
    direct3d_->GetAdapterDisplayMode(adapter_, &desktop);
    if (width == 0 || height == 0 ||
        Failed(direct3d_->CheckDeviceFormat(adapter_, type_, desktop.format, usage, RTypeSurface,
                                            format))) {
        return kErrInvalidCall;
    }
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = usage;
    desc.pool = PoolDefault;
    desc.width = width;
    desc.height = height;
    desc.multiSampleType = multiSample;
    // The surface starts with one reference that passes to the caller. Being in the default pool,
    // it has to be released before Reset can succeed.
    desc.multiSampleQuality = quality;
    *surface = new CoreSurface(this, desc, CoreSurface::Kind::Standalone, nullptr, 0);
    return kOk;
}

HResult DeviceCore::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                       uint32_t multiSample, uint32_t quality, bool lockable,
                                       Surface** surface) {
    Record("CreateRenderTarget", {width, height, format});
    return CreateTargetSurface(width, height, format, UsageRenderTarget, multiSample, quality,
                               surface);
}

HResult DeviceCore::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                              uint32_t multiSample, uint32_t quality, bool discard,
                                              Surface** surface) {
    Record("CreateDepthStencilSurface", {width, height, format});
    return CreateTargetSurface(width, height, format, UsageDepthStencil, multiSample, quality,
                               surface);
}

HResult DeviceCore::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                                Pool pool, Surface** surface) {
    Record("CreateOffscreenPlainSurface", {width, height, format, pool});
    if (!surface) {
        return kErrInvalidCall;
    }
    *surface = nullptr;
    // The managed pool is not allowed for plain surfaces. A format needs either a known pixel size
    // or block compression, since the memory layout depends on it, and depth formats have to go
    // through CreateDepthStencilSurface.
    if (width == 0 || height == 0 || pool == PoolManaged ||
        (BytesPerPixel(format) == 0 && !IsBlockCompressed(format)) || IsDepthFormat(format)) {
        return kErrInvalidCall;
    }
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = 0;
    desc.pool = pool;
    desc.width = width;
    desc.height = height;
    *surface = new CoreSurface(this, desc, CoreSurface::Kind::Standalone, nullptr, 0);
    return kOk;
}

HResult DeviceCore::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    Record("GetRenderTargetData", {Ptr(renderTarget), Ptr(destination)});
    auto* target = dynamic_cast<CoreSurface*>(renderTarget);
    auto* dest = dynamic_cast<CoreSurface*>(destination);
    // The copy neither scales nor converts: both surfaces must agree in size and format, the
    // source must be a target and the destination must have bytes in memory to receive the pixels.
    if (!target || !dest || !target->IsTarget() || !dest->Store() ||
        target->Desc().width != dest->Desc().width ||
        target->Desc().height != dest->Desc().height ||
        target->Desc().format != dest->Desc().format) {
        return kErrInvalidCall;
    }
    // Invalid arguments are reported ahead of the loss, so kErrDeviceLost means the request itself
    // was well formed.
    if (loss_ != LossState::None) {
        return kErrDeviceLost;
    }
    HResult hr = DoReadTarget(target, dest);
    ++dest->Store()->version;
    return hr;
}

HResult DeviceCore::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                                const Rect* destRect, TextureFilter filter) {
    Record("StretchRect", {Ptr(source), Ptr(dest), filter});
    auto* from = dynamic_cast<CoreSurface*>(source);
    auto* to = dynamic_cast<CoreSurface*>(dest);
    // Source and destination must be different surfaces, even when the rectangles would not
    // overlap.
    if (!from || !to || from == to) {
        return kErrInvalidCall;
    }
    Rect src = sourceRect ? *sourceRect : SurfaceRect(from->Desc());
    Rect dst = destRect ? *destRect : SurfaceRect(to->Desc());
    if (!InsideSurface(src, from->Desc()) || !InsideSurface(dst, to->Desc())) {
        return kErrInvalidCall;
    }
    // As soon as one side is a target, the back end does the copy and applies the filter. Two
    // memory surfaces are copied below on the CPU.
    if (from->IsTarget() || to->IsTarget()) {
        return DoStretch(from, src, to, dst, filter);
    }
    PixelStore* a = from->Store();
    PixelStore* b = to->Store();
    // The CPU path moves whole pixels unchanged, so the formats must match, and compressed blocks
    // are refused because they have no single-pixel units to copy.
    if (!a || !b || from->Desc().format != to->Desc().format ||
        IsBlockCompressed(from->Desc().format)) {
        return kErrInvalidCall;
    }
    uint32_t bpp = BytesPerPixel(from->Desc().format);
    for (int32_t y = dst.top; y < dst.bottom; ++y) {
        // Picks the nearest source row by integer division, which rounds down; the filter plays no
        // part here. Stretching 4 rows to 8 maps destination row 5 to source row 5 * 4 / 8 = 2.
        // The divisor cannot be 0 because InsideSurface refused empty rectangles.
        int32_t sy = src.top + (y - dst.top) * src.Height() / dst.Height();
        for (int32_t x = dst.left; x < dst.right; ++x) {
            // The same mapping across the row; with equal widths it reduces to a plain offset
            // between the two rectangles.
            int32_t sx = src.left + (x - dst.left) * src.Width() / dst.Width();
            std::memcpy(&b->bytes[static_cast<size_t>(y) * b->pitch + x * bpp],
                        &a->bytes[static_cast<size_t>(sy) * a->pitch + sx * bpp], bpp);
        }
    }
    // The destination's bytes changed, so its version moves on once for the whole copy.
    ++b->version;
    return kOk;
}

HResult DeviceCore::ColorFill(Surface* surface, const Rect* rect, uint32_t color) {
    Record("ColorFill", {Ptr(surface), color});
    auto* target = dynamic_cast<CoreSurface*>(surface);
    if (!target) {
        return kErrInvalidCall;
    }
    Rect r = rect ? *rect : SurfaceRect(target->Desc());
    if (!InsideSurface(r, target->Desc())) {
        return kErrInvalidCall;
    }
    // Targets are filled by the back end; everything else is filled in memory, where FillPixels
    // can still turn the request down.
    if (target->IsTarget()) {
        return DoColorFillTarget(target, r, color);
    }
    PixelStore* store = target->Store();
    if (!store || !FillPixels(*store, r, color)) {
        return kErrInvalidCall;
    }
    return kOk;
}

HResult DeviceCore::CreateVertexDeclaration(const VertexElement* elements,
                                            VertexDeclaration** declaration) {
    Record("CreateVertexDeclaration", {});
    if (!elements || !declaration) {
        return kErrInvalidCall;
    }
    *declaration = nullptr;
    std::vector<VertexElement> list;
    for (uint32_t i = 0;; ++i) {
        // The list must reach its end marker within kMaxVertexElements entries, the marker
        // included. This bound stops the loop from running on through memory when the caller
        // forgot the marker.
        if (i >= kMaxVertexElements) {
            return kErrInvalidCall;
        }
        const VertexElement& e = elements[i];
        if (IsDeclEnd(e)) {
            break;
        }
        // Streams are limited to 0 to 15, the same range SetStreamSource accepts, so any stream a
        // declaration names can also be bound.
        if (e.type >= DeclUnused || e.usage > DeclUsageSample || e.stream >= 16) {
            return kErrInvalidCall;
        }
        // The end marker itself is not stored, so loops over the elements see only real ones.
        list.push_back(e);
    }
    *declaration = new CoreVertexDeclaration(this, std::move(list), 0);
    return kOk;
}

HResult DeviceCore::CreateStateBlock(StateBlockType type, StateBlock** block) {
    Record("CreateStateBlock", {type});
    // Predefined blocks cannot be created while another block is being recorded.
    if (!block || recording_) {
        return kErrInvalidCall;
    }
    StateMask mask;
    switch (type) {
    case SbtAll:
        mask.SetAll(state_);
        break;
    case SbtPixelState:
        mask.SetPixelStates();
        break;
    case SbtVertexState:
        mask.SetVertexStates(state_);
        break;
    default:
        return kErrInvalidCall;
    }
    *block = new CoreStateBlock(this, state_, mask);
    return kOk;
}

// Starts recording: until EndStateBlock the Set calls that use Target() change only the copy. The
// getters keep reading the live state, so they do not show the recorded values.
HResult DeviceCore::BeginStateBlock() {
    Record("BeginStateBlock", {});
    if (recording_) {
        return kErrInvalidCall;
    }
    recording_ = true;
    // Starting from a copy of the live state gives the setters current values to compare with.
    // What ends up in the block is decided by the mask, which starts empty.
    recordState_ = state_;
    recordMask_ = StateMask();
    return kOk;
}

// Turns the recorded values and mask into a block and ends the recording. The live state was never
// changed, so nothing has to be restored; the new block takes effect only through Apply.
HResult DeviceCore::EndStateBlock(StateBlock** block) {
    Record("EndStateBlock", {});
    if (!block || !recording_) {
        return kErrInvalidCall;
    }
    *block = new CoreStateBlock(this, recordState_, recordMask_);
    recording_ = false;
    // Emptying the copy releases its bindings, which would otherwise keep textures and buffers
    // alive after the recording.
    recordState_ = DeviceState();
    return kOk;
}

// Creates the shader object first, because the back end compiles into it. On a compile failure
// that only reference is released, the output becomes null and the back end's error is returned,
// so the object's log is out of reach for the caller.
HResult DeviceCore::CreateShader(bool vertexStage, const char* glslSource, Shader** shader) {
    if (!glslSource || !shader) {
        return kErrInvalidCall;
    }
    auto* made = new CoreShader(this, vertexStage, glslSource);
    HResult hr = DoCompileShader(made);
    if (Failed(hr)) {
        made->Release();
        *shader = nullptr;
        return hr;
    }
    *shader = made;
    return kOk;
}

HResult DeviceCore::CreateVertexShader(const char* glslSource, Shader** shader) {
    Record("CreateVertexShader", {});
    return CreateShader(true, glslSource, shader);
}

HResult DeviceCore::CreatePixelShader(const char* glslSource, Shader** shader) {
    Record("CreatePixelShader", {});
    return CreateShader(false, glslSource, shader);
}

// ---- Targets ----

void DeviceCore::ResetViewportToTarget() {
    // Needs render target 0 to be bound. SetRenderTarget keeps that true by refusing null for
    // index 0.
    const SurfaceDesc& desc = renderTargets_[0]->Desc();
    // Writes the live state directly, because targets are not part of a recording: changing target
    // 0 takes effect at once even between BeginStateBlock and EndStateBlock.
    state_.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    state_.scissor = SurfaceRect(desc);
    Touch(PartBit(StatePart::Viewport));
}

HResult DeviceCore::SetRenderTarget(uint32_t index, Surface* surface) {
    Record("SetRenderTarget", {index, Ptr(surface)});
    // Index 0 stays usable even if the capabilities report 0 simultaneous targets, thanks to the
    // minimum of 1.
    if (index >= kMaxRenderTargets || index >= std::max(1u, caps_.numSimultaneousRts)) {
        return kErrInvalidCall;
    }
    auto* target = dynamic_cast<CoreSurface*>(surface);
    // A null surface passes this test and unbinds the slot, which is allowed for every index but
    // 0.
    if (surface && (!target || !target->IsTarget())) {
        return kErrInvalidCall;
    }
    if (index == 0 && !target) {
        return kErrInvalidCall;
    }
    renderTargets_[index].Reset(target);
    // Touch instead of TouchSet: the binding above changed the live device, recording or not.
    Touch(PartBit(StatePart::Targets));
    // Only the first target defines the drawing area, so binding an extra target leaves viewport
    // and scissor alone. A caller wanting its own viewport has to set it after target 0.
    if (index == 0) {
        ResetViewportToTarget();
    }
    return kOk;
}

HResult DeviceCore::GetRenderTarget(uint32_t index, Surface** surface) {
    if (!surface || index >= kMaxRenderTargets) {
        return kErrInvalidCall;
    }
    *surface = renderTargets_[index].Get();
    // An empty slot is reported as kErrNotFound, with the output set to null.
    if (!*surface) {
        return kErrNotFound;
    }
    (*surface)->AddRef();
    return kOk;
}

HResult DeviceCore::SetDepthStencilSurface(Surface* surface) {
    Record("SetDepthStencilSurface", {Ptr(surface)});
    auto* depth = dynamic_cast<CoreSurface*>(surface);
    // Null is accepted and leaves the device without a depth buffer; Clear then refuses the depth
    // and stencil flags.
    if (surface && (!depth || (depth->Desc().usage & UsageDepthStencil) == 0)) {
        return kErrInvalidCall;
    }
    depthStencil_.Reset(depth);
    Touch(PartBit(StatePart::Targets));
    return kOk;
}

HResult DeviceCore::GetDepthStencilSurface(Surface** surface) {
    if (!surface) {
        return kErrInvalidCall;
    }
    *surface = depthStencil_.Get();
    if (!*surface) {
        return kErrNotFound;
    }
    (*surface)->AddRef();
    return kOk;
}

// ---- Frame ----

HResult DeviceCore::BeginScene() {
    Record("BeginScene", {});
    // Scenes do not nest, and both Present and CheckDraw depend on this flag: presenting needs it
    // off, drawing needs it on.
    if (inScene_) {
        return kErrInvalidCall;
    }
    inScene_ = true;
    return kOk;
}

HResult DeviceCore::EndScene() {
    Record("EndScene", {});
    if (!inScene_) {
        return kErrInvalidCall;
    }
    inScene_ = false;
    return kOk;
}

// Works out the area to clear as viewport, then scissor, then the caller's rectangles, and passes
// the remaining pieces to the back end. With a 640 x 480 viewport at the origin and a scissor of
// 100 to 200 both ways, a rectangle covering the whole target clears just that 100 x 100 square.
HResult DeviceCore::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color,
                          float z, uint32_t stencil) {
    Record("Clear", {count, flags, color, FloatBits(z), stencil});
    if ((count > 0 && !rects) || (flags & ~(ClearTarget | ClearZBuffer | ClearStencil)) != 0) {
        return kErrInvalidCall;
    }
    CoreSurface* depth = depthStencil_.Get();
    if ((flags & (ClearZBuffer | ClearStencil)) != 0 && !depth) {
        return kErrInvalidCall;
    }
    // Safe to read depth here, because the check above has already refused the stencil flag when
    // no depth surface is bound.
    if ((flags & ClearStencil) != 0 && StencilBitsOf(depth->Desc().format) == 0) {
        return kErrInvalidCall;
    }
    // On a lost device a valid clear succeeds and does nothing, as the draw calls do, so a frame
    // can run to its end and learn of the loss from Present.
    if (loss_ != LossState::None) {
        return kOk;
    }
    const Viewport& vp = state_.viewport;
    Rect area{static_cast<int32_t>(vp.x), static_cast<int32_t>(vp.y),
              static_cast<int32_t>(vp.x + vp.width), static_cast<int32_t>(vp.y + vp.height)};
    if (state_.renderStates[RsScissorTestEnable] != 0) {
        Intersect(area, state_.scissor, &area);
    }
    std::vector<Rect> clipped;
    if (count == 0) {
        if (!area.IsEmpty()) {
            clipped.push_back(area);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            Rect r;
            if (Intersect(rects[i], area, &r)) {
                clipped.push_back(r);
            }
        }
    }
    // Being clipped away completely counts as success, and the back end never receives an empty
    // list.
    if (clipped.empty()) {
        return kOk;
    }
    // Depth is brought into 0 to 1 here, so a request of 1.5 clears to 1.
    return DoClear(clipped, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
}

// ---- Fixed-function state ----

HResult DeviceCore::SetTransform(uint32_t state, const float* matrix) {
    Record("SetTransform", {state});
    // A negative slot means the transform state is not one the device stores.
    int slot = TransformSlot(state);
    if (slot < 0 || !matrix) {
        return kErrInvalidCall;
    }
    Matrix16& stored = Target().transforms[static_cast<size_t>(slot)];
    // Setting the same matrix again does not advance the stamps, so it causes no rework for a
    // reader of the stamps.
    if (!std::equal(matrix, matrix + 16, stored.begin())) {
        std::copy(matrix, matrix + 16, stored.begin());
        const int viewSlot = TransformSlot(TsView);
        const int projectionSlot = TransformSlot(TsProjection);
        // View and projection have parts of their own; any other slot is reported under the World
        // part.
        TouchSet(PartBit(slot == viewSlot         ? StatePart::View
                         : slot == projectionSlot ? StatePart::Projection
                                                  : StatePart::World));
    }
    // The mask is set even when the matrix was equal: the caller named this state while recording,
    // so the block must cover it.
    if (recording_) {
        recordMask_.transforms.set(static_cast<size_t>(slot));
    }
    return kOk;
}

HResult DeviceCore::GetTransform(uint32_t state, float* matrix) {
    int slot = TransformSlot(state);
    if (slot < 0 || !matrix) {
        return kErrInvalidCall;
    }
    const Matrix16& m = state_.transforms[static_cast<size_t>(slot)];
    std::copy(m.begin(), m.end(), matrix);
    return kOk;
}

HResult DeviceCore::SetViewport(const Viewport* viewport) {
    Record("SetViewport", {});
    if (!viewport) {
        return kErrInvalidCall;
    }
    const SurfaceDesc& desc = renderTargets_[0]->Desc();
    // The viewport must lie fully on render target 0. The sums are made in 64 bits, so a huge x
    // cannot wrap round and pass: on a target 640 wide, x = 600 with width 100 gives 700 and is
    // refused.
    if (viewport->width == 0 || viewport->height == 0 ||
        uint64_t{viewport->x} + viewport->width > desc.width ||
        uint64_t{viewport->y} + viewport->height > desc.height || viewport->minZ > viewport->maxZ) {
        return kErrInvalidCall;
    }
    Target().viewport = *viewport;
    TouchSet(PartBit(StatePart::Viewport));
    if (recording_) {
        recordMask_.viewport = true;
    }
    return kOk;
}

HResult DeviceCore::GetViewport(Viewport* viewport) {
    if (!viewport) {
        return kErrInvalidCall;
    }
    *viewport = state_.viewport;
    return kOk;
}

HResult DeviceCore::SetMaterial(const Material* material) {
    Record("SetMaterial", {});
    if (!material) {
        return kErrInvalidCall;
    }
    Target().material = *material;
    TouchSet(PartBit(StatePart::Material));
    if (recording_) {
        recordMask_.material = true;
    }
    return kOk;
}

HResult DeviceCore::GetMaterial(Material* material) {
    if (!material) {
        return kErrInvalidCall;
    }
    *material = state_.material;
    return kOk;
}

HResult DeviceCore::SetLight(uint32_t index, const Light* light) {
    Record("SetLight", {index});
    // Unknown light types and negative ranges are refused before a slot is created, so a bad call
    // does not leave an entry behind.
    if (!light || light->type < LightPoint || light->type > LightDirectional ||
        light->range < 0.0f) {
        return kErrInvalidCall;
    }
    // Indexing creates the slot when this light is new. GetLight and GetLightEnable treat an index
    // without a slot as an error.
    LightSlot& slot = Target().lights[index];
    // A new type changes the program when the light is on.
    TouchSet(PartBit(StatePart::Lights) |
             (slot.light.type != light->type ? PartBit(StatePart::Program) : 0u));
    // Assigned after the touch above, which compares the old type with the new one.
    slot.light = *light;
    if (recording_) {
        // True marks the light's values as recorded; LightEnable uses false for a light of which
        // only the switch was touched.
        recordMask_.lights[index] = true;
    }
    return kOk;
}

HResult DeviceCore::GetLight(uint32_t index, Light* light) {
    auto it = state_.lights.find(index);
    if (!light || it == state_.lights.end()) {
        return kErrInvalidCall;
    }
    *light = it->second.light;
    return kOk;
}

// Switches a light on or off in the current target state, creating it first when needed. Disabling
// an unknown index also creates its slot, so GetLight finds it afterwards.
HResult DeviceCore::LightEnable(uint32_t index, bool enable) {
    Record("LightEnable", {index, enable ? 1u : 0u});
    auto& lights = Target().lights;
    auto it = lights.find(index);
    if (it == lights.end()) {
        // Enabling a light never set gives Direct3D's default: white, pointing along +z.
        LightSlot slot;
        slot.light.type = LightDirectional;
        slot.light.diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.direction = Vector3f{0.0f, 0.0f, 1.0f};
        it = lights.emplace(index, slot).first;
    }
    // The set of active lights is part of the program as well as of the light data, so a real
    // change marks both; repeating the current value marks nothing.
    if (it->second.enabled != enable) {
        it->second.enabled = enable;
        TouchSet(PartBit(StatePart::Lights) | PartBit(StatePart::Program));
    }
    if (recording_) {
        // emplace leaves an existing entry alone, so a light already recorded in full by SetLight
        // keeps its true and does not lose its values from the block.
        recordMask_.lights.emplace(index, false);
    }
    return kOk;
}

HResult DeviceCore::GetLightEnable(uint32_t index, bool* enable) {
    auto it = state_.lights.find(index);
    if (!enable || it == state_.lights.end()) {
        return kErrInvalidCall;
    }
    *enable = it->second.enabled;
    return kOk;
}

HResult DeviceCore::SetRenderState(RenderStateType state, uint32_t value) {
    Record("SetRenderState", {state, value});
    if (state >= kRenderStateCount) {
        return kErrInvalidCall;
    }
    uint32_t& stored = Target().renderStates[state];
    if (stored != value) {
        stored = value;
        // Which parts depend on a render state varies, so the set is looked up per state.
        TouchSet(RenderStateParts(state));
    }
    if (recording_) {
        recordMask_.renderStates.set(state);
    }
    return kOk;
}

HResult DeviceCore::GetRenderState(RenderStateType state, uint32_t* value) {
    if (state >= kRenderStateCount || !value) {
        return kErrInvalidCall;
    }
    *value = state_.renderStates[state];
    return kOk;
}

HResult DeviceCore::SetTexture(uint32_t stage, BaseTexture* texture) {
    Record("SetTexture", {stage, Ptr(texture)});
    if (stage >= kSamplerCount) {
        return kErrInvalidCall;
    }
    auto* core = dynamic_cast<CoreTexture*>(texture);
    // Null unbinds the stage. A texture made by another device is refused, because this device's
    // back end could not use its storage.
    if (texture && (!core || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    BindPtr<CoreTexture>& bound = Target().textures[stage];
    if (bound.Get() != core) {
        // Whether a stage has a texture is part of the fixed-function program.
        if (!bound != !core && stage < kTextureStageCount) {
            TouchSet(PartBit(StatePart::Program));
        }
        bound.Reset(core);
        TouchSampler(stage);
    }
    if (recording_) {
        recordMask_.textures.set(stage);
    }
    return kOk;
}

HResult DeviceCore::GetTexture(uint32_t stage, BaseTexture** texture) {
    if (stage >= kSamplerCount) {
        return kErrInvalidCall;
    }
    return GiveBound(texture, state_.textures[stage]);
}

HResult DeviceCore::SetTextureStageState(uint32_t stage, TextureStageStateType type,
                                         uint32_t value) {
    Record("SetTextureStageState", {stage, type, value});
    if (stage >= kTextureStageCount || type >= kTextureStageStateCount) {
        return kErrInvalidCall;
    }
    // Stage states decide how the fixed-function stage combines its inputs, so a change marks the
    // program and not the sampler stamps.
    uint32_t& stored = Target().stages[stage][type];
    if (stored != value) {
        stored = value;
        TouchSet(PartBit(StatePart::Program));
    }
    if (recording_) {
        // The mask is one flat row of bits: stage 2 starts at bit 2 * kTextureStageStateCount, and
        // type is the offset within the stage.
        recordMask_.stages.set(stage * kTextureStageStateCount + type);
    }
    return kOk;
}

HResult DeviceCore::GetTextureStageState(uint32_t stage, TextureStageStateType type,
                                         uint32_t* value) {
    if (stage >= kTextureStageCount || type >= kTextureStageStateCount || !value) {
        return kErrInvalidCall;
    }
    *value = state_.stages[stage][type];
    return kOk;
}

HResult DeviceCore::SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) {
    Record("SetSamplerState", {sampler, type, value});
    if (sampler >= kSamplerCount || type >= kSamplerStateCount) {
        return kErrInvalidCall;
    }
    uint32_t& stored = Target().samplers[sampler][type];
    if (stored != value) {
        stored = value;
        TouchSampler(sampler);
    }
    if (recording_) {
        // The same flat layout as for stage states, with kSamplerStateCount bits to each sampler.
        recordMask_.samplers.set(sampler * kSamplerStateCount + type);
    }
    return kOk;
}

HResult DeviceCore::GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) {
    if (sampler >= kSamplerCount || type >= kSamplerStateCount || !value) {
        return kErrInvalidCall;
    }
    *value = state_.samplers[sampler][type];
    return kOk;
}

HResult DeviceCore::SetScissorRect(const Rect* rect) {
    Record("SetScissorRect", {});
    if (!rect) {
        return kErrInvalidCall;
    }
    // The rectangle is stored as given, without a check against the target. Clear intersects it
    // with the viewport, and only while the scissor test is on.
    Target().scissor = *rect;
    // Scissor and viewport share one part, so a change of either marks both.
    TouchSet(PartBit(StatePart::Viewport));
    if (recording_) {
        recordMask_.scissor = true;
    }
    return kOk;
}

HResult DeviceCore::GetScissorRect(Rect* rect) {
    if (!rect) {
        return kErrInvalidCall;
    }
    *rect = state_.scissor;
    return kOk;
}

// A mixed device may switch both ways. A device created for software processing accepts only true,
// and one created with neither flag accepts only false.
HResult DeviceCore::SetSoftwareVertexProcessing(bool software) {
    Record("SetSoftwareVertexProcessing", {software ? 1u : 0u});
    if (software &&
        (behaviorFlags_ & (CreateSoftwareVertexProcessing | CreateMixedVertexProcessing)) == 0) {
        return kErrInvalidCall;
    }
    if (!software && (behaviorFlags_ & CreateSoftwareVertexProcessing) != 0) {
        return kErrInvalidCall;
    }
    softwareVertexProcessing_ = software;
    return kOk;
}

// ---- Vertex input ----

HResult DeviceCore::SetVertexDeclaration(VertexDeclaration* declaration) {
    Record("SetVertexDeclaration", {Ptr(declaration)});
    auto* core = dynamic_cast<CoreVertexDeclaration*>(declaration);
    if (declaration && (!core || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    DeviceState& s = Target();
    // Compared by identity: another declaration object with the same elements still counts as a
    // change.
    if (s.declaration.Get() != core) {
        s.declaration.Reset(core);
        TouchSet(PartBit(StatePart::VertexInput) | PartBit(StatePart::Program));
    }
    // A declaration built from a vertex format code carries that code. Reading the declaration
    // after SetFVF and setting it back later therefore also restores what GetFVF reports.
    s.fvf = core ? core->Fvf() : 0;
    if (recording_) {
        recordMask_.declaration = true;
    }
    return kOk;
}

HResult DeviceCore::GetVertexDeclaration(VertexDeclaration** declaration) {
    return GiveBound(declaration, state_.declaration);
}

// Binds the cached declaration for the code, so vertex input has one form for the rest of the
// device. Code 0 unbinds the declaration, after which draws are refused until a new one is set.
HResult DeviceCore::SetFVF(uint32_t fvf) {
    Record("SetFVF", {fvf});
    DeviceState& s = Target();
    CoreVertexDeclaration* declaration = fvf != 0 ? FvfDeclaration(fvf) : nullptr;
    if (s.declaration.Get() != declaration) {
        s.declaration.Reset(declaration);
        TouchSet(PartBit(StatePart::VertexInput) | PartBit(StatePart::Program));
    }
    s.fvf = fvf;
    if (recording_) {
        // The format code has no mask bit of its own; it is recorded under the declaration bit, as
        // in SetVertexDeclaration.
        recordMask_.declaration = true;
    }
    return kOk;
}

HResult DeviceCore::GetFVF(uint32_t* fvf) {
    if (!fvf) {
        return kErrInvalidCall;
    }
    *fvf = state_.fvf;
    return kOk;
}

HResult DeviceCore::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                    uint32_t stride) {
    Record("SetStreamSource", {stream, Ptr(buffer), offset, stride});
    if (stream >= 16) {
        return kErrInvalidCall;
    }
    auto* core = dynamic_cast<CoreVertexBuffer*>(buffer);
    if (buffer && (!core || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    StreamBinding& binding = Target().streams[stream];
    // Offset and stride are stored unchecked, because whether they fit depends on the declaration
    // in use at draw time; CheckDraw decides that.
    if (binding.buffer.Get() != core || binding.offset != offset || binding.stride != stride) {
        binding.buffer.Reset(core);
        binding.offset = offset;
        binding.stride = stride;
        TouchSet(PartBit(StatePart::VertexInput));
    }
    if (recording_) {
        recordMask_.streams.set(stream);
    }
    return kOk;
}

HResult DeviceCore::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset,
                                    uint32_t* stride) {
    if (stream >= 16 || !buffer || !offset || !stride) {
        return kErrInvalidCall;
    }
    const StreamBinding& binding = state_.streams[stream];
    *buffer = binding.buffer.Get();
    if (*buffer) {
        (*buffer)->AddRef();
    }
    *offset = binding.offset;
    *stride = binding.stride;
    return kOk;
}

HResult DeviceCore::SetIndices(IndexBuffer* buffer) {
    Record("SetIndices", {Ptr(buffer)});
    auto* core = dynamic_cast<CoreIndexBuffer*>(buffer);
    if (buffer && (!core || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    if (Target().indices.Get() != core) {
        Target().indices.Reset(core);
        TouchSet(PartBit(StatePart::VertexInput));
    }
    if (recording_) {
        recordMask_.indices = true;
    }
    return kOk;
}

HResult DeviceCore::GetIndices(IndexBuffer** buffer) {
    return GiveBound(buffer, state_.indices);
}

HResult DeviceCore::SetVertexShader(Shader* shader) {
    Record("SetVertexShader", {Ptr(shader)});
    auto* core = dynamic_cast<CoreShader*>(shader);
    // The stage is checked as well as the owner, so a pixel shader cannot be bound here. Null
    // passes and returns to the fixed-function stage.
    if (shader && (!core || !core->IsVertexStage() || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    if (Target().vertexShader.Get() != core) {
        Target().vertexShader.Reset(core);
        TouchSet(PartBit(StatePart::Program));
    }
    if (recording_) {
        recordMask_.vertexShader = true;
    }
    return kOk;
}

HResult DeviceCore::GetVertexShader(Shader** shader) {
    return GiveBound(shader, state_.vertexShader);
}

HResult DeviceCore::SetPixelShader(Shader* shader) {
    Record("SetPixelShader", {Ptr(shader)});
    auto* core = dynamic_cast<CoreShader*>(shader);
    if (shader && (!core || core->IsVertexStage() || core->Owner() != this)) {
        return kErrInvalidCall;
    }
    if (Target().pixelShader.Get() != core) {
        Target().pixelShader.Reset(core);
        TouchSet(PartBit(StatePart::Program));
    }
    if (recording_) {
        recordMask_.pixelShader = true;
    }
    return kOk;
}

HResult DeviceCore::GetPixelShader(Shader** shader) {
    return GiveBound(shader, state_.pixelShader);
}

// ---- Drawing ----

const std::vector<VertexElement>& DeviceCore::CurrentElements() const {
    // A shared empty list, so the returned reference stays valid when no declaration is bound.
    static const std::vector<VertexElement> kNone;
    return state_.declaration ? state_.declaration->Elements() : kNone;
}

// Checks a draw against the bound input, so no back end ever reads outside a buffer.
HResult DeviceCore::CheckDraw(DrawCall& call) {
    // Drawing is allowed only between BeginScene and EndScene.
    if (!inScene_ || call.type < PtPointList || call.type > PtTriangleFan) {
        return kErrInvalidCall;
    }
    if (!state_.declaration) {
        return kErrInvalidCall;
    }
    // Stored in the call so that the checks below and the back end work from the same count. For
    // an indexed draw it is the number of indices.
    call.vertexCount = VertexCountFor(call.type, call.primitiveCount);
    const std::vector<VertexElement>& elements = state_.declaration->Elements();

    // Vertices each stream used by the declaration can supply.
    auto available = [&](uint32_t stream) -> uint64_t {
        // The extent is where the furthest element of this stream ends within a vertex. A position
        // of 12 bytes at 0 and a color of 4 bytes at 12 give 16.
        uint32_t extent = 0;
        for (const VertexElement& e : elements) {
            if (e.stream == stream) {
                extent = std::max(extent, e.offset + DeclTypeSize(e.type));
            }
        }
        // The length of user memory is unknown, so stream 0 counts as unlimited in that case and
        // the caller answers for its size. Other streams the declaration uses are still checked.
        if (call.userVertices && stream == 0) {
            return UINT64_MAX;
        }
        const StreamBinding& s = state_.streams[stream];
        // An unbound stream, a stride of 0 or elements reaching past the stride supply no vertex,
        // which makes the draw fail.
        if (!s.buffer || s.stride == 0 || extent > s.stride) {
            return 0;
        }
        uint64_t length = s.buffer->Length();
        if (s.offset + uint64_t{extent} > length) {
            return 0;
        }
        // The last vertex needs only its extent, not a full stride. With length 100, offset 0,
        // stride 32 and extent 24 this gives 76 / 32 + 1 = 3: the third vertex ends at byte 88,
        // and a fourth would end at 120. The test above keeps the subtraction from going below 0.
        return (length - s.offset - extent) / s.stride + 1;
    };
    // The draw is limited by the stream that runs out first. Streams not named by the declaration
    // are left out, so a stale binding there does no harm.
    uint64_t limit = UINT64_MAX;
    for (const VertexElement& e : elements) {
        limit = std::min(limit, available(e.stream));
    }

    if (!call.indexed) {
        // For a plain draw the vertices form one run, so comparing its end with the limit is
        // enough.
        if (uint64_t{call.startVertex} + call.vertexCount > limit) {
            return kErrInvalidCall;
        }
        return kOk;
    }

    const uint8_t* indexBytes = nullptr;
    uint32_t indexSize = 2;
    uint64_t indexCount = 0;
    if (call.userIndices) {
        indexBytes = static_cast<const uint8_t*>(call.userIndices);
        indexSize = call.userIndexFormat == FmtIndex32 ? 4 : 2;
        // The length of a user index array is unknown too, so it is taken to hold just what the
        // draw needs.
        indexCount = uint64_t{call.startIndex} + call.vertexCount;
    } else {
        if (!state_.indices) {
            return kErrInvalidCall;
        }
        indexBytes = state_.indices->Bytes().data();
        indexSize = state_.indices->IndexSize();
        indexCount = state_.indices->Length() / indexSize;
    }
    if (uint64_t{call.startIndex} + call.vertexCount > indexCount) {
        return kErrInvalidCall;
    }
    if (!call.userIndices) {
        // Most draws are settled by the largest index of the whole buffer.
        int64_t highest = int64_t{call.baseVertex} + state_.indices->MaxIndex();
        // The limit may be the unlimited value, which does not fit a signed number, so it is
        // capped before the signed comparison.
        if (call.baseVertex >= 0 &&
            highest < static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX))) {
            return kOk;
        }
    }
    for (uint32_t i = 0; i < call.vertexCount; ++i) {
        size_t at = (static_cast<size_t>(call.startIndex) + i) * indexSize;
        uint32_t index = 0;
        if (indexSize == 4) {
            // Copied byte by byte because index data, above all in user memory, need not be
            // aligned to its size.
            std::memcpy(&index, indexBytes + at, 4);
        } else {
            uint16_t small = 0;
            std::memcpy(&small, indexBytes + at, 2);
            index = small;
        }
        // Signed 64-bit arithmetic keeps a negative base vertex exact: base -5 with index 3 gives
        // -2 and is refused, while index 5 gives vertex 0.
        int64_t vertex = int64_t{call.baseVertex} + index;
        if (vertex < 0 || static_cast<uint64_t>(vertex) >= limit) {
            return kErrInvalidCall;
        }
    }
    return kOk;
}

HResult DeviceCore::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) {
    Record("DrawPrimitive", {type, startVertex, primitiveCount});
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.startVertex = startVertex;
    // The checks run before the loss and zero-count shortcuts, so a bad draw is reported even on a
    // lost device.
    HResult hr = CheckDraw(call);
    if (Failed(hr)) {
        return hr;
    }
    if (primitiveCount == 0 || loss_ != LossState::None) {
        return kOk;
    }
    return DoDraw(call);
}

HResult DeviceCore::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex,
                                         uint32_t minVertexIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    // The base vertex is signed and gets sign-extended for the record, like the cursor position.
    Record("DrawIndexedPrimitive", {type, static_cast<uint64_t>(baseVertexIndex), minVertexIndex,
                                    numVertices, startIndex, primitiveCount});
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.indexed = true;
    call.baseVertex = baseVertexIndex;
    // The promised vertex range is passed on as given; CheckDraw tests the real indices against
    // the buffers and does not use it.
    call.minIndex = minVertexIndex;
    call.numVertices = numVertices;
    call.startIndex = startIndex;
    HResult hr = CheckDraw(call);
    if (Failed(hr)) {
        return hr;
    }
    if (primitiveCount == 0 || loss_ != LossState::None) {
        return kOk;
    }
    return DoDraw(call);
}

HResult DeviceCore::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                    const void* vertexData, uint32_t vertexStride) {
    Record("DrawPrimitiveUP", {type, primitiveCount, vertexStride});
    // A call refused here returns before stream 0 is cleared, so the earlier binding survives. Any
    // later result, failure included, clears it.
    if (!vertexData || vertexStride == 0) {
        return kErrInvalidCall;
    }
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    // A user pointer in the call makes CheckDraw treat stream 0 as caller memory in place of the
    // bound buffer.
    call.userVertices = vertexData;
    call.userStride = vertexStride;
    HResult hr = CheckDraw(call);
    if (Succeeded(hr) && primitiveCount > 0 && loss_ == LossState::None) {
        hr = DoDraw(call);
    }
    // Direct3D leaves stream 0 unset after a draw from user memory.
    state_.streams[0].buffer.Reset(nullptr);
    // The reset goes to the live state directly and is followed by Touch, since the draw used that
    // state even if a recording is open.
    state_.streams[0].offset = 0;
    state_.streams[0].stride = 0;
    Touch(PartBit(StatePart::VertexInput));
    return hr;
}

HResult DeviceCore::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex,
                                           uint32_t numVertices, uint32_t primitiveCount,
                                           const void* indexData, Format indexFormat,
                                           const void* vertexData, uint32_t vertexStride) {
    Record("DrawIndexedPrimitiveUP",
           {type, minVertexIndex, numVertices, primitiveCount, indexFormat, vertexStride});
    // Beyond the vertex data, the index pointer and format are checked first, because the index
    // size used below follows from the format.
    if (!vertexData || !indexData || vertexStride == 0 ||
        (indexFormat != FmtIndex16 && indexFormat != FmtIndex32)) {
        return kErrInvalidCall;
    }
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.indexed = true;
    call.minIndex = minVertexIndex;
    call.numVertices = numVertices;
    call.userVertices = vertexData;
    call.userStride = vertexStride;
    call.userIndices = indexData;
    call.userIndexFormat = indexFormat;
    HResult hr = CheckDraw(call);
    if (Succeeded(hr)) {
        // The caller promises numVertices vertices from minVertexIndex on.
        const uint8_t* bytes = static_cast<const uint8_t*>(indexData);
        uint32_t size = indexFormat == FmtIndex32 ? 4 : 2;
        for (uint32_t i = 0; i < call.vertexCount; ++i) {
            uint32_t index = 0;
            std::memcpy(&index, bytes + static_cast<size_t>(i) * size, size);
            // With a minimum of 4 and 4 vertices, the indices 4 to 7 pass. The end is computed in
            // 64 bits so that a large minimum does not wrap round to a small bound.
            if (index < minVertexIndex || index >= uint64_t{minVertexIndex} + numVertices) {
                hr = kErrInvalidCall;
                break;
            }
        }
    }
    if (Succeeded(hr) && primitiveCount > 0 && loss_ == LossState::None) {
        hr = DoDraw(call);
    }
    // This form of draw uses up both inputs: stream 0 and the index buffer are unbound, so the
    // caller must set them again before its next draw from buffers.
    state_.streams[0].buffer.Reset(nullptr);
    state_.streams[0].offset = 0;
    state_.streams[0].stride = 0;
    state_.indices.Reset(nullptr);
    Touch(PartBit(StatePart::VertexInput));
    return hr;
}

} // namespace platform::gfx
