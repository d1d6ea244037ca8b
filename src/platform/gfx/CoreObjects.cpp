/*
 * Implements the CPU side of the device's resources: surfaces, textures, vertex and index buffers,
 * vertex declarations and shaders, plus the format and vertex layout arithmetic they rest on. An
 * object counts caller references and bindings apart and deletes itself once both reach zero,
 * while a texture level counts with its texture. Writes go through a lock into a byte copy and
 * raise a version; buffers also gather a dirty range, which TakeDirty hands over and clears.
 * Standalone surfaces, textures and buffers report their creation and destruction to the device,
 * so it must still exist when they are destroyed.
 */
#include "platform/gfx/CoreObjects.h"

#include "platform/gfx/DeviceCore.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

namespace {

// Each row has one size set and the other zero, which is how the helpers below tell
// block-compressed formats from plain ones.
struct FormatInfo {
    Format format;
    uint32_t bytesPerPixel; // 0: block-compressed
    uint32_t blockBytes;
};

const FormatInfo kFormats[] = {
    {FmtR8G8B8, 3, 0},
    {FmtA8R8G8B8, 4, 0},
    {FmtX8R8G8B8, 4, 0},
    {FmtR5G6B5, 2, 0},
    {FmtX1R5G5B5, 2, 0},
    {FmtA1R5G5B5, 2, 0},
    {FmtA4R4G4B4, 2, 0},
    {FmtR3G3B2, 1, 0},
    {FmtA8, 1, 0},
    {FmtA8R3G3B2, 2, 0},
    {FmtX4R4G4B4, 2, 0},
    {FmtA2B10G10R10, 4, 0},
    {FmtA8B8G8R8, 4, 0},
    {FmtX8B8G8R8, 4, 0},
    {FmtG16R16, 4, 0},
    {FmtA2R10G10B10, 4, 0},
    {FmtA16B16G16R16, 8, 0},
    {FmtL8, 1, 0},
    {FmtA8L8, 2, 0},
    {FmtL16, 2, 0},
    {FmtR16F, 2, 0},
    {FmtG16R16F, 4, 0},
    {FmtA16B16G16R16F, 8, 0},
    {FmtR32F, 4, 0},
    {FmtG32R32F, 8, 0},
    {FmtA32B32G32R32F, 16, 0},
    {FmtD16Lockable, 2, 0},
    {FmtD16, 2, 0},
    {FmtD15S1, 2, 0},
    {FmtD24S8, 4, 0},
    {FmtD24X8, 4, 0},
    {FmtD24X4S4, 4, 0},
    {FmtD32, 4, 0},
    {FmtD32FLockable, 4, 0},
    {FmtD24FS8, 4, 0},
    {FmtDxt1, 0, 8},
    {FmtDxt2, 0, 16},
    {FmtDxt3, 0, 16},
    {FmtDxt4, 0, 16},
    {FmtDxt5, 0, 16},
};

// Null means the format has no row, as with FmtIndex32; the helpers turn that into 0 or false
// instead of failing.
const FormatInfo* FindFormat(Format format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) {
            return &info;
        }
    }
    return nullptr;
}

// Ids start at 1 and are not handed out again when a shader dies, so an id stays a usable key
// where a shader's address might be reused.
uint64_t g_nextShaderId = 1;

} // namespace

uint32_t BytesPerPixel(Format format) {
    const FormatInfo* info = FindFormat(format);
    return info ? info->bytesPerPixel : 0;
}

bool IsBlockCompressed(Format format) {
    const FormatInfo* info = FindFormat(format);
    return info && info->blockBytes != 0;
}

uint32_t BlockBytes(Format format) {
    const FormatInfo* info = FindFormat(format);
    return info ? info->blockBytes : 0;
}

bool IsDepthFormat(Format format) {
    // The depth formats are tested as a numeric range, and FmtL16, a luminance format, lies inside
    // that range in Direct3D's numbering, so it has to be excluded by name.
    return format >= FmtD16Lockable && format <= FmtD24FS8 && format != FmtL16;
}

void SizeStore(PixelStore& store, Format format, uint32_t width, uint32_t height) {
    store.format = format;
    store.width = width;
    store.height = height;
    if (IsBlockCompressed(format)) {
        // Sizes round up to whole 4x4 blocks: a 5x5 FmtDxt1 image takes 2 blocks across and 2
        // down, so the pitch is 2 * 8 = 16 and the store holds 32 bytes. The minimum of one block
        // matters for a size of 0, which would otherwise round to no blocks.
        store.pitch = std::max(1u, (width + 3) / 4) * BlockBytes(format);
        store.rows = std::max(1u, (height + 3) / 4);
    } else {
        store.pitch = width * BytesPerPixel(format);
        store.rows = height;
    }
    // The old contents are discarded and replaced by zeros, but the version is left as it was. An
    // unknown format has 0 bytes per pixel and so ends up with an empty store.
    store.bytes.assign(static_cast<size_t>(store.pitch) * store.rows, 0);
}

// ---- Counting ----

template <class Interface> CoreObject<Interface>::CoreObject(DeviceCore* device) : device_(device) {
    // A new object starts with one caller reference, and all caller references together hold a
    // single reference on the device. A null device means the object is counted through its owner.
    if (device_) {
        device_->AddRef();
    }
}

template <class Interface> uint32_t CoreObject<Interface>::AddRef() {
    // An object kept alive only by bindings has given up its device reference, so the first caller
    // to take it again must restore it.
    if (refs_++ == 0 && device_) {
        device_->AddRef();
    }
    return refs_;
}

template <class Interface> uint32_t CoreObject<Interface>::Release() {
    // With bindings left, the object can outlive its last caller reference; another release must
    // neither wrap the count nor release the device twice.
    if (refs_ == 0) {
        return 0;
    }
    uint32_t left = --refs_;
    if (left == 0) {
        // The device pointer and the result are held in locals because the object may be gone
        // after the delete. The device is released last: destructors still call TrackObject on it,
        // and this release may be the one that ends it.
        DeviceCore* device = device_;
        if (binds_ == 0) {
            delete this;
        }
        if (device) {
            device->Release();
        }
    }
    return left;
}

template <class Interface> void CoreObject<Interface>::UnbindRef() {
    // The last binding deletes the object only if no caller holds it. No device reference is
    // released here, since Release gave it up when the caller count reached zero.
    if (binds_ > 0 && --binds_ == 0 && refs_ == 0) {
        delete this;
    }
}

// The template bodies are visible only in this source file, so an interface newly used with
// CoreObject needs a line here or the program will not link.
template class CoreObject<Surface>;
template class CoreObject<Texture>;
template class CoreObject<VertexBuffer>;
template class CoreObject<IndexBuffer>;
template class CoreObject<VertexDeclaration>;
template class CoreObject<Shader>;
template class CoreObject<StateBlock>;

// ---- Surfaces ----

CoreSurface::CoreSurface(DeviceCore* device, const SurfaceDesc& desc, Kind kind,
                         CoreTexture* container, uint32_t level)
    : CoreObject<Surface>(kind == Kind::Standalone ? device : nullptr), desc_(desc), kind_(kind),
      container_(container), level_(level) {
    // Surfaces of a texture or of the device count with their owner, not on their own.
    device_ = device;
    // Render targets and depth surfaces get dimensions but no bytes, and the empty byte vector is
    // what makes Store return null and LockRect refuse.
    bool cpuPixels = (desc.usage & (UsageRenderTarget | UsageDepthStencil)) == 0;
    if (cpuPixels) {
        SizeStore(store_, desc.format, desc.width, desc.height);
    } else {
        store_.format = desc.format;
        store_.width = desc.width;
        store_.height = desc.height;
    }
    // Only standalone surfaces are tracked; texture levels are covered by their texture's own
    // entry. The destructor makes the same test so that the two calls stay paired.
    if (kind_ == Kind::Standalone) {
        device_->TrackObject(this, desc.pool, true);
    }
}

CoreSurface::~CoreSurface() {
    if (kind_ == Kind::Standalone) {
        device_->TrackObject(this, desc_.pool, false);
    }
}

// The result is the count of whichever object does the counting. For a texture level or an
// implicit surface, the surface's own refs_ stays at 1 and says nothing about its callers.
uint32_t CoreSurface::AddRef() {
    switch (kind_) {
    case Kind::TextureLevel:
        return container_->AddRef();
    case Kind::Implicit:
        return device_->AddRef();
    default:
        return CoreObject<Surface>::AddRef();
    }
}

// Must mirror AddRef case by case. Releasing a texture level can destroy the texture and this
// surface with it, so nothing may touch members after the forwarded call.
uint32_t CoreSurface::Release() {
    switch (kind_) {
    case Kind::TextureLevel:
        return container_->Release();
    case Kind::Implicit:
        return device_->Release();
    default:
        return CoreObject<Surface>::Release();
    }
}

// Binding a level keeps the whole texture alive, because the texture owns the level. Implicit
// surfaces take no binding count, and UnbindRef must skip them too.
void CoreSurface::BindRef() {
    switch (kind_) {
    case Kind::TextureLevel:
        container_->BindRef();
        break;
    case Kind::Implicit:
        break;
    default:
        CoreObject<Surface>::BindRef();
    }
}

void CoreSurface::UnbindRef() {
    switch (kind_) {
    case Kind::TextureLevel:
        container_->UnbindRef();
        break;
    case Kind::Implicit:
        break;
    default:
        CoreObject<Surface>::UnbindRef();
    }
}

HResult CoreSurface::GetDevice(Device** device) {
    if (!device) {
        return kErrInvalidCall;
    }
    // The caller receives its own reference to the device and has to release it.
    device_->AddRef();
    *device = device_;
    return kOk;
}

HResult CoreSurface::GetDesc(SurfaceDesc* desc) {
    if (!desc) {
        return kErrInvalidCall;
    }
    *desc = desc_;
    return kOk;
}

PixelStore* CoreSurface::Store() {
    return store_.bytes.empty() ? nullptr : &store_;
}

HResult CoreSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    // One lock at a time: a second one fails until UnlockRect, even for a rectangle that does not
    // overlap.
    if (!locked || locked_ || store_.bytes.empty()) {
        return kErrInvalidCall;
    }
    uint32_t x = 0;
    uint32_t y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(desc_.width) ||
            rect->bottom > static_cast<int32_t>(desc_.height) || rect->IsEmpty()) {
            return kErrInvalidCall;
        }
        x = static_cast<uint32_t>(rect->left);
        y = static_cast<uint32_t>(rect->top);
    }
    size_t offset = 0;
    if (IsBlockCompressed(desc_.format)) {
        // A compressed lock must start on a block corner, since a pointer cannot address a pixel
        // within a block.
        if (x % 4 != 0 || y % 4 != 0) {
            return kErrInvalidCall;
        }
        // For a 64 pixel wide FmtDxt1 surface the pitch is 16 * 8 = 128, so a rectangle starting
        // at (8, 4) gives 1 * 128 + 2 * 8 = 144.
        offset = static_cast<size_t>(y / 4) * store_.pitch + (x / 4) * BlockBytes(desc_.format);
    } else {
        offset = static_cast<size_t>(y) * store_.pitch + x * BytesPerPixel(desc_.format);
    }
    locked->pitch = static_cast<int32_t>(store_.pitch);
    locked->bits = store_.bytes.data() + offset;
    locked_ = true;
    if ((flags & LockReadOnly) == 0) {
        // The version rises when the writable pointer is handed out; UnlockRect does not change
        // it.
        ++store_.version;
    }
    return kOk;
}

HResult CoreSurface::UnlockRect() {
    if (!locked_) {
        return kErrInvalidCall;
    }
    locked_ = false;
    return kOk;
}

// ---- Textures ----

CoreTexture::CoreTexture(DeviceCore* device, uint32_t width, uint32_t height, uint32_t levels,
                         uint32_t usage, Format format, Pool pool)
    : CoreObject<Texture>(device) {
    // Each level halves the size and stops at 1: level 7 of a 256x64 texture is 2x1. There must be
    // at least one level, because Desc, Usage, GetPool and GetFormat read level 0.
    for (uint32_t i = 0; i < levels; ++i) {
        SurfaceDesc desc;
        desc.format = format;
        desc.type = RTypeSurface;
        desc.usage = usage;
        desc.pool = pool;
        desc.width = std::max(1u, width >> i);
        desc.height = std::max(1u, height >> i);
        levels_.push_back(
            std::make_unique<CoreSurface>(device, desc, CoreSurface::Kind::TextureLevel, this, i));
    }
    device->TrackObject(this, pool, true);
}

CoreTexture::~CoreTexture() {
    // GetPool reads level 0, which still exists here because members are destroyed after the
    // destructor body.
    device_->TrackObject(this, GetPool(), false);
}

HResult CoreTexture::GetDevice(Device** device) {
    if (!device) {
        return kErrInvalidCall;
    }
    device_->AddRef();
    *device = device_;
    return kOk;
}

HResult CoreTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (level >= levels_.size() || !desc) {
        return kErrInvalidCall;
    }
    *desc = levels_[level]->Desc();
    return kOk;
}

HResult CoreTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (level >= levels_.size() || !surface) {
        return kErrInvalidCall;
    }
    // The reference goes to the texture, matching CoreSurface::Release, which passes a level's
    // release back to its container.
    AddRef();
    *surface = levels_[level].get();
    return kOk;
}

HResult CoreTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                              uint32_t flags) {
    if (level >= levels_.size()) {
        return kErrInvalidCall;
    }
    return levels_[level]->LockRect(locked, rect, flags);
}

HResult CoreTexture::UnlockRect(uint32_t level) {
    if (level >= levels_.size()) {
        return kErrInvalidCall;
    }
    return levels_[level]->UnlockRect();
}

// ---- Buffers ----

template <class Interface>
CoreBuffer<Interface>::CoreBuffer(DeviceCore* device, uint32_t length, uint32_t usage, Pool pool)
    : CoreObject<Interface>(device), bytes_(length, 0), usage_(usage), pool_(pool) {
    device->TrackObject(this, pool, true);
}

template <class Interface> CoreBuffer<Interface>::~CoreBuffer() {
    this->device_->TrackObject(this, pool_, false);
}

template <class Interface> HResult CoreBuffer<Interface>::GetDevice(Device** device) {
    if (!device) {
        return kErrInvalidCall;
    }
    this->device_->AddRef();
    *device = this->device_;
    return kOk;
}

template <class Interface>
HResult CoreBuffer<Interface>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!data || locked_) {
        return kErrInvalidCall;
    }
    uint32_t length = Length();
    // Size 0 means up to the end: in a buffer of 100 bytes, offset 40 with size 0 locks the 60
    // bytes [40, 100).
    if (size == 0 && offset == 0) {
        size = length;
    } else if (size == 0) {
        size = offset <= length ? length - offset : 0;
    }
    // Comparing size with the space left avoids computing offset + size, which could wrap around
    // and pass the test.
    if (offset > length || size > length - offset) {
        return kErrInvalidCall;
    }
    bool dynamic = (usage_ & UsageDynamic) != 0;
    if ((flags & (LockDiscard | LockNoOverwrite)) != 0 && !dynamic) {
        // Direct3D ignores both hints on static buffers.
        flags &= ~(LockDiscard | LockNoOverwrite);
    }
    if ((flags & LockDiscard) != 0) {
        // The flag stays set until TakeDirty, so a later lock without the hint does not cancel the
        // discard.
        discarded_ = true;
    }
    locked_ = true;
    lockBegin_ = offset;
    lockEnd_ = offset + size;
    lastLockFlags_ = flags;
    *data = bytes_.data() + offset;
    if ((flags & LockReadOnly) == 0) {
        // Equal ends mean nothing is pending. Otherwise the range grows to cover both writes and
        // the gap between them: [16, 32) and then [64, 80) become [16, 80).
        if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = lockBegin_;
            dirtyEnd_ = lockEnd_;
        } else {
            dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
            dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
        }
        ++version_;
    }
    return kOk;
}

template <class Interface> HResult CoreBuffer<Interface>::Unlock() {
    if (!locked_) {
        return kErrInvalidCall;
    }
    locked_ = false;
    return kOk;
}

// Hands the pending range to the back end and resets it, so a second call without a write in
// between returns false. The result tells only whether something was written or discarded: a first
// take of an untouched buffer returns false, yet is recorded as a full upload.
template <class Interface>
bool CoreBuffer<Interface>::TakeDirty(uint32_t* begin, uint32_t* end, bool* discarded) {
    *begin = dirtyBegin_;
    *end = dirtyEnd_;
    *discarded = discarded_;
    bool any = dirtyBegin_ != dirtyEnd_ || discarded_;
    if (!taken_ || discarded_ || any) {
        const bool whole = !taken_ || discarded_;
        uploads_.lastBegin = whole ? 0 : dirtyBegin_;
        uploads_.lastEnd = whole ? Length() : dirtyEnd_;
        uploads_.bytes += uploads_.lastEnd - uploads_.lastBegin;
        ++uploads_.uploads;
        taken_ = true;
    }
    dirtyBegin_ = dirtyEnd_ = 0;
    discarded_ = false;
    return any;
}

// As with CoreObject, these lines generate the code for the two buffer kinds.
template class CoreBuffer<VertexBuffer>;
template class CoreBuffer<IndexBuffer>;

HResult CoreVertexBuffer::GetDesc(VertexBufferDesc* desc) {
    if (!desc) {
        return kErrInvalidCall;
    }
    desc->format = FmtVertexData;
    desc->type = RTypeVertexBuffer;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->size = Length();
    desc->fvf = fvf_;
    return kOk;
}

HResult CoreIndexBuffer::GetDesc(IndexBufferDesc* desc) {
    if (!desc) {
        return kErrInvalidCall;
    }
    desc->format = format_;
    desc->type = RTypeIndexBuffer;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->size = Length();
    return kOk;
}

uint32_t CoreIndexBuffer::MaxIndex() {
    // maxVersion_ starts at UINT64_MAX, which differs from the initial version 0, so the first
    // call always scans. Later calls reuse the result until a writable lock raises the version.
    if (maxVersion_ != version_) {
        maxIndex_ = 0;
        uint32_t size = IndexSize();
        // Leftover bytes that do not fill an index are ignored, and an empty buffer gives 0.
        // Copying into a zeroed 32-bit value lets 16-bit indices share the loop on a little-endian
        // machine.
        for (size_t at = 0; at + size <= bytes_.size(); at += size) {
            uint32_t index = 0;
            std::memcpy(&index, bytes_.data() + at, size);
            maxIndex_ = std::max(maxIndex_, index);
        }
        maxVersion_ = version_;
    }
    return maxIndex_;
}

// ---- Declarations ----

CoreVertexDeclaration::CoreVertexDeclaration(DeviceCore* device,
                                             std::vector<VertexElement> elements, uint32_t fvf)
    : CoreObject<VertexDeclaration>(device), elements_(std::move(elements)), fvf_(fvf) {}

HResult CoreVertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) {
    if (!count) {
        return kErrInvalidCall;
    }
    // The count includes the end marker, so three elements report 4. A caller can pass null
    // elements to learn the count first; the incoming count is not read, so the array must have
    // room for all of them.
    uint32_t needed = static_cast<uint32_t>(elements_.size()) + 1;
    if (elements) {
        std::copy(elements_.begin(), elements_.end(), elements);
        elements[elements_.size()] = DeclEnd();
    }
    *count = needed;
    return kOk;
}

// The type is the index into the table, so the entries must stay in the order of the declaration
// type values. They are single bytes, which makes sizeof the number of entries.
uint32_t DeclTypeSize(uint8_t type) {
    static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof(kSizes) ? kSizes[type] : 0;
}

// The offset accumulates with each add, so the order of the calls below is the memory layout of
// the vertex. A three-float position, a normal and one two-float texture coordinate set land at 0,
// 12 and 24, with a stride of 32.
std::vector<VertexElement> ElementsFromFvf(uint32_t fvf, uint32_t* stride) {
    std::vector<VertexElement> out;
    uint16_t offset = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        out.push_back(VertexElement{0, offset, type, DeclMethodDefault, usage, index});
        offset = static_cast<uint16_t>(offset + DeclTypeSize(type));
    };
    uint32_t position = fvf & FvfPositionMask;
    if (position == FvfXyzRhw) {
        add(DeclFloat4, DeclUsagePositionT, 0);
    } else if (position == FvfXyzW) {
        add(DeclFloat4, DeclUsagePosition, 0);
    } else if (position != 0) {
        add(DeclFloat3, DeclUsagePosition, 0);
        // XYZB1..XYZB5 carry 1..5 blend values; the last may be indices.
        uint32_t betas = position >= FvfXyzB1 ? (position - FvfXyzB1) / 2 + 1 : 0;
        bool lastIsIndices = (fvf & (FvfLastBetaUByte4 | FvfLastBetaD3DColor)) != 0;
        // When the last blend value holds indices it is not a weight: FvfXyzB4 with
        // FvfLastBetaUByte4 has 4 values, giving a DeclFloat3 of weights at offset 12 and four
        // index bytes at 24.
        uint32_t weights = lastIsIndices && betas > 0 ? betas - 1 : betas;
        if (weights > 0) {
            add(static_cast<uint8_t>(DeclFloat1 + weights - 1), DeclUsageBlendWeight, 0);
        }
        if (lastIsIndices && betas > 0) {
            add((fvf & FvfLastBetaD3DColor) ? DeclD3DColor : DeclUByte4, DeclUsageBlendIndices, 0);
        }
    }
    if (fvf & FvfNormal) {
        add(DeclFloat3, DeclUsageNormal, 0);
    }
    if (fvf & FvfPSize) {
        add(DeclFloat1, DeclUsagePSize, 0);
    }
    if (fvf & FvfDiffuse) {
        add(DeclD3DColor, DeclUsageColor, 0);
    }
    if (fvf & FvfSpecular) {
        add(DeclD3DColor, DeclUsageColor, 1);
    }
    uint32_t sets = (fvf & FvfTexCountMask) >> FvfTexCountShift;
    static const uint8_t kSizeToType[] = {DeclFloat2, DeclFloat3, DeclFloat4, DeclFloat1};
    // The cap of 8 keeps the shift below 32, since the two size bits of set i start at bit 16 + 2
    // * i.
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        // The size codes are not in ascending order: 0 means two floats, 1 three, 2 four and 3
        // one, so a format without size bits gets two-float sets.
        uint32_t code = (fvf >> (16 + i * 2)) & 3;
        add(kSizeToType[code], DeclUsageTexCoord, static_cast<uint8_t>(i));
    }
    if (stride) {
        *stride = offset;
    }
    return out;
}

uint32_t FvfStride(uint32_t fvf) {
    uint32_t stride = 0;
    ElementsFromFvf(fvf, &stride);
    return stride;
}

// ---- Shaders ----

CoreShader::CoreShader(DeviceCore* device, bool vertexStage, std::string source)
    : CoreObject<Shader>(device), vertexStage_(vertexStage), source_(std::move(source)),
      id_(g_nextShaderId++) {}

// Returns the index of the name, adding an entry if it is new, so the result is never negative and
// does not show whether the source has such a uniform. Entries are not removed, so an index stays
// valid for the shader's life. A null name is treated as an empty one.
int32_t CoreShader::GetUniform(const char* name) {
    std::string key = name ? name : "";
    for (size_t i = 0; i < uniforms_.size(); ++i) {
        if (uniforms_[i].name == key) {
            return static_cast<int32_t>(i);
        }
    }
    Uniform uniform;
    uniform.name = key;
    uniforms_.push_back(std::move(uniform));
    return static_cast<int32_t>(uniforms_.size() - 1);
}

// An index out of range or null values leave the uniform unchanged. Otherwise the new values
// replace the old ones entirely, including any integers set earlier, so only one kind is held at a
// time.
void CoreShader::SetFloats(int32_t uniform, const float* values, uint32_t count) {
    if (uniform < 0 || static_cast<size_t>(uniform) >= uniforms_.size() || !values) {
        return;
    }
    Uniform& u = uniforms_[static_cast<size_t>(uniform)];
    u.floats.assign(values, values + count);
    u.ints.clear();
    u.isInt = false;
    // One counter serves all uniforms of the shader, so a higher version means a later write.
    // Setting equal values raises it as well, and 0 marks a uniform that was never set.
    u.version = nextVersion_++;
}

void CoreShader::SetInts(int32_t uniform, const int32_t* values, uint32_t count) {
    if (uniform < 0 || static_cast<size_t>(uniform) >= uniforms_.size() || !values) {
        return;
    }
    Uniform& u = uniforms_[static_cast<size_t>(uniform)];
    u.ints.assign(values, values + count);
    u.floats.clear();
    u.isInt = true;
    u.version = nextVersion_++;
}

} // namespace platform::gfx
