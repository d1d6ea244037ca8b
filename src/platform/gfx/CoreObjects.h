#pragma once

#include "platform/gfx/Device.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The objects both back ends share: reference counts, descriptions and the CPU copy of every
// lockable resource. A back end attaches its own data (GL names) through BackendObject and learns
// of changes through the version counters.
namespace platform::gfx {

class DeviceCore;

class BackendObject {
public:
    virtual ~BackendObject() = default;
};

// Counting shared by every device object: caller references (each caller reference keeps the
// device alive) and binding references (the device's own, which keep the object alive).
class CoreCounted {
public:
    virtual ~CoreCounted() = default;
    virtual void BindRef() = 0;
    virtual void UnbindRef() = 0;
    virtual uint32_t CallerCount() const = 0;
};

template <class Interface> class CoreObject : public Interface, public CoreCounted {
public:
    explicit CoreObject(DeviceCore* device);
    uint32_t AddRef() override;
    uint32_t Release() override;
    void BindRef() override { ++binds_; }
    void UnbindRef() override;
    DeviceCore* Owner() const { return device_; }
    uint32_t CallerCount() const override { return refs_; }

    std::unique_ptr<BackendObject> backend;

protected:
    DeviceCore* device_ = nullptr;
    uint32_t refs_ = 1;
    uint32_t binds_ = 0;
};

// A binding held by the device or a state block: keeps the object alive while set.
template <class T> class BindPtr {
public:
    BindPtr() = default;
    BindPtr(const BindPtr& other) : p_(other.p_) { Acquire(); }
    BindPtr& operator=(const BindPtr& other) {
        Reset(other.p_);
        return *this;
    }
    ~BindPtr() { Reset(nullptr); }
    void Reset(T* p) {
        if (p == p_) {
            return;
        }
        T* old = p_;
        p_ = p;
        Acquire();
        if (old) {
            old->UnbindRef();
        }
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void Acquire() {
        if (p_) {
            p_->BindRef();
        }
    }
    T* p_ = nullptr;
};

// Pixel bytes of one surface or texture level.
struct PixelStore {
    Format format = FmtUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0; // Bytes per row, or per row of 4x4 blocks.
    uint32_t rows = 0;  // Rows of pixels, or of blocks.
    std::vector<uint8_t> bytes;
    uint64_t version = 0; // Raised by every unlock that may have written.
};

// Bytes per pixel of an uncompressed format, 0 for block-compressed or unknown ones.
uint32_t BytesPerPixel(Format format);
bool IsBlockCompressed(Format format);
// Bytes per 4x4 block (8 or 16) of a compressed format.
uint32_t BlockBytes(Format format);
bool IsDepthFormat(Format format);
void SizeStore(PixelStore& store, Format format, uint32_t width, uint32_t height);

class CoreTexture;

class CoreSurface : public CoreObject<Surface> {
public:
    enum class Kind { Standalone, TextureLevel, Implicit };

    CoreSurface(DeviceCore* device, const SurfaceDesc& desc, Kind kind, CoreTexture* container,
                uint32_t level);
    ~CoreSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    void BindRef() override;
    void UnbindRef() override;

    HResult GetDevice(Device** device) override;
    ResourceType GetType() const override { return RTypeSurface; }
    HResult GetDesc(SurfaceDesc* desc) override;
    HResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    HResult UnlockRect() override;

    const SurfaceDesc& Desc() const { return desc_; }
    Kind GetKind() const { return kind_; }
    CoreTexture* Container() const { return container_; }
    uint32_t Level() const { return level_; }
    // The CPU copy; null for surfaces whose pixels live only on the back end (targets).
    PixelStore* Store();
    bool IsTarget() const { return (desc_.usage & UsageRenderTarget) != 0; }
    // A render target's pixels are the back end's; the CPU copy of a lockable target is filled
    // by readback only.
    void SetDesc(const SurfaceDesc& desc) { desc_ = desc; }

private:
    SurfaceDesc desc_;
    Kind kind_;
    CoreTexture* container_;
    uint32_t level_;
    PixelStore store_;
    bool locked_ = false;
};

class CoreTexture : public CoreObject<Texture> {
public:
    CoreTexture(DeviceCore* device, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t usage, Format format, Pool pool);
    ~CoreTexture() override;

    HResult GetDevice(Device** device) override;
    ResourceType GetType() const override { return RTypeTexture; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
    HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    HResult GetSurfaceLevel(uint32_t level, Surface** surface) override;
    HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    HResult UnlockRect(uint32_t level) override;

    CoreSurface* LevelSurface(uint32_t level) { return levels_[level].get(); }
    const SurfaceDesc& Desc() const { return levels_[0]->Desc(); }
    uint32_t Usage() const { return levels_[0]->Desc().usage; }
    Pool GetPool() const { return levels_[0]->Desc().pool; }
    Format GetFormat() const { return levels_[0]->Desc().format; }

private:
    std::vector<std::unique_ptr<CoreSurface>> levels_;
};

// Vertex and index buffers share one implementation.
template <class Interface> class CoreBuffer : public CoreObject<Interface> {
public:
    CoreBuffer(DeviceCore* device, uint32_t length, uint32_t usage, Pool pool);
    ~CoreBuffer() override;

    HResult GetDevice(Device** device) override;
    HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HResult Unlock() override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t Usage() const { return usage_; }
    Pool GetPool() const { return pool_; }
    // The range written since the back end last took it; a discard since then is flagged.
    bool TakeDirty(uint32_t* begin, uint32_t* end, bool* discarded);
    // What the back end sent for drawing, counted at every take: the whole buffer at the first
    // take and after a discard, else the range written (a take with nothing written sends
    // nothing).
    struct UploadRecord {
        uint32_t uploads = 0;
        uint64_t bytes = 0;
        uint32_t lastBegin = 0; // The last upload's range [lastBegin, lastEnd).
        uint32_t lastEnd = 0;
    };
    const UploadRecord& Uploads() const { return uploads_; }
    uint64_t Version() const { return version_; }
    uint32_t LastLockFlags() const { return lastLockFlags_; }

protected:
    std::vector<uint8_t> bytes_;
    uint32_t usage_;
    Pool pool_;
    bool locked_ = false;
    uint32_t lockBegin_ = 0;
    uint32_t lockEnd_ = 0;
    uint32_t dirtyBegin_ = 0;
    uint32_t dirtyEnd_ = 0;
    bool discarded_ = false;
    uint64_t version_ = 0;
    uint32_t lastLockFlags_ = 0;
    bool taken_ = false;
    UploadRecord uploads_;
};

class CoreVertexBuffer : public CoreBuffer<VertexBuffer> {
public:
    CoreVertexBuffer(DeviceCore* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
        : CoreBuffer<VertexBuffer>(device, length, usage, pool), fvf_(fvf) {}
    ResourceType GetType() const override { return RTypeVertexBuffer; }
    HResult GetDesc(VertexBufferDesc* desc) override;

private:
    uint32_t fvf_;
};

class CoreIndexBuffer : public CoreBuffer<IndexBuffer> {
public:
    CoreIndexBuffer(DeviceCore* device, uint32_t length, uint32_t usage, Format format, Pool pool)
        : CoreBuffer<IndexBuffer>(device, length, usage, pool), format_(format) {}
    ResourceType GetType() const override { return RTypeIndexBuffer; }
    HResult GetDesc(IndexBufferDesc* desc) override;
    Format GetFormat() const { return format_; }
    uint32_t IndexSize() const { return format_ == FmtIndex32 ? 4 : 2; }
    // The largest index in the buffer, recomputed after writes.
    uint32_t MaxIndex();

private:
    Format format_;
    uint64_t maxVersion_ = UINT64_MAX;
    uint32_t maxIndex_ = 0;
};

class CoreVertexDeclaration : public CoreObject<VertexDeclaration> {
public:
    CoreVertexDeclaration(DeviceCore* device, std::vector<VertexElement> elements, uint32_t fvf);
    HResult GetDeclaration(VertexElement* elements, uint32_t* count) override;
    // Elements without the end marker.
    const std::vector<VertexElement>& Elements() const { return elements_; }
    // The vertex format this declaration was made from, 0 when made from elements.
    uint32_t Fvf() const { return fvf_; }

private:
    std::vector<VertexElement> elements_;
    uint32_t fvf_;
};

class CoreShader : public CoreObject<Shader> {
public:
    struct Uniform {
        std::string name;
        std::vector<float> floats;
        std::vector<int32_t> ints;
        bool isInt = false;
        uint64_t version = 0;
    };

    CoreShader(DeviceCore* device, bool vertexStage, std::string source);
    int32_t GetUniform(const char* name) override;
    void SetFloats(int32_t uniform, const float* values, uint32_t count) override;
    void SetInts(int32_t uniform, const int32_t* values, uint32_t count) override;
    const char* GetLog() override { return log_.c_str(); }

    bool IsVertexStage() const { return vertexStage_; }
    const std::string& Source() const { return source_; }
    const std::vector<Uniform>& Uniforms() const { return uniforms_; }
    void SetLog(std::string log) { log_ = std::move(log); }
    uint64_t Id() const { return id_; }

private:
    bool vertexStage_;
    std::string source_;
    std::string log_;
    std::vector<Uniform> uniforms_;
    uint64_t id_;
    uint64_t nextVersion_ = 1;
};

// Vertex elements equivalent to a flexible vertex format (stream 0), with the stride.
std::vector<VertexElement> ElementsFromFvf(uint32_t fvf, uint32_t* stride);
uint32_t FvfStride(uint32_t fvf);
// Size in bytes of one element of a declaration type, 0 for an unknown type.
uint32_t DeclTypeSize(uint8_t type);

} // namespace platform::gfx
