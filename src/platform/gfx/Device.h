#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>

// The drawing device: one interface shaped like the Direct3D 9 device and its objects, with the
// same operations, arguments and meanings. Back ends: OpenGL (GlDevice) and a null device that
// keeps state and records calls (NullDevice). Create one through Direct3DCreate (Direct3D.h).
//
// Reference counting: every object starts with one reference owned by its creator; AddRef and
// Release return the new count and the object is destroyed when it reaches 0. Every object made
// by a device holds one reference on that device while the caller holds it, so releasing the
// device while objects live leaves a count above 0 (the error the framework reports). Objects
// bound to the device (textures, buffers, targets, declarations) are kept alive by the binding
// even when the caller released them; the device drops its bindings when it is destroyed.
// Surfaces of a texture share the texture's count.
//
// Matrices are 16 floats, row-major in Direct3D's layout (rows 0-2 the axes, row 3 the
// translation), transforming row vectors: v' = v * M.
namespace platform::gfx {

class Device;

class Unknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~Unknown() = default;
};

class Resource : public Unknown {
public:
    // The owning device, with one reference added.
    virtual HResult GetDevice(Device** device) = 0;
    virtual ResourceType GetType() const = 0;
};

class Surface : public Resource {
public:
    virtual HResult GetDesc(SurfaceDesc* desc) = 0;
    // Locks a rectangle (null: the whole surface). Render targets and depth surfaces of the
    // default pool cannot be locked (kErrInvalidCall); block-compressed rectangles lie on 4x4
    // block edges and their pitch is the bytes of one row of blocks.
    virtual HResult LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual HResult UnlockRect() = 0;
};

class BaseTexture : public Resource {
public:
    virtual uint32_t GetLevelCount() = 0;
};

class Texture : public BaseTexture {
public:
    virtual HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    // Level surface with one reference added (to the texture's count).
    virtual HResult GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                             uint32_t flags) = 0;
    virtual HResult UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Resource {
public:
    // Locks size bytes from offset (size 0: to the end). LockDiscard on a dynamic buffer gives
    // fresh storage; LockNoOverwrite promises not to touch data a pending draw uses.
    virtual HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HResult Unlock() = 0;
    virtual HResult GetDesc(VertexBufferDesc* desc) = 0;
};

class IndexBuffer : public Resource {
public:
    virtual HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HResult Unlock() = 0;
    virtual HResult GetDesc(IndexBufferDesc* desc) = 0;
};

class VertexDeclaration : public Unknown {
public:
    // Copies the elements including the end marker; with elements null only the count is set.
    virtual HResult GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
};

class StateBlock : public Unknown {
public:
    // Capture refreshes the block's recorded states from the device; Apply sets them.
    virtual HResult Capture() = 0;
    virtual HResult Apply() = 0;
};

// A programmable stage: GLSL source for the vertex or the fragment stage (our effects carry
// GLSL). Uniform values are kept with the shader and sent when it is drawn with; a uniform the
// linked program does not use is ignored. Matrices are sent untransposed (write M * v in GLSL,
// which equals mul(v, M) of row vectors). The attribute and varying names the device binds are
// listed in ShaderInterface.h.
class Shader : public Unknown {
public:
    // Handle of a uniform by name; the same name gives the same handle. Never fails.
    virtual int32_t GetUniform(const char* name) = 0;
    // Values in the order GLSL declares them: floats of scalars, vectors or 4x4 matrices
    // (16 per matrix), or ints of ints, bools and samplers (a sampler's value is its stage).
    virtual void SetFloats(int32_t uniform, const float* values, uint32_t count) = 0;
    virtual void SetInts(int32_t uniform, const int32_t* values, uint32_t count) = 0;
    // Compiler messages (empty when it compiled cleanly).
    virtual const char* GetLog() = 0;
};

class Direct3D;

class Device : public Unknown {
public:
    // Loss and presentation.
    virtual HResult TestCooperativeLevel() = 0;
    virtual HResult GetDirect3D(Direct3D** direct3d) = 0;
    virtual HResult GetDeviceCaps(Caps* caps) = 0;
    virtual HResult GetDisplayMode(uint32_t swapChain, DisplayMode* mode) = 0;
    virtual HResult GetCreationParameters(uint32_t* adapter, DeviceType* type,
                                          uint32_t* behaviorFlags) = 0;
    virtual HResult Reset(PresentParameters* params) = 0;
    // Shows the back buffer in the device window (rectangles null: all of it).
    virtual HResult Present(const Rect* sourceRect, const Rect* destRect, WindowHandle window,
                            const void* dirtyRegion) = 0;
    virtual HResult GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type,
                                  Surface** surface) = 0;

    // Device cursor: an A8R8G8B8 surface of at most 32 x 32 pixels with its hot spot.
    virtual HResult SetCursorProperties(uint32_t hotX, uint32_t hotY, Surface* bitmap) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) = 0;
    // Returns the previous visibility.
    virtual bool ShowCursor(bool show) = 0;

    // Resources.
    virtual HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  Format format, Pool pool, Texture** texture) = 0;
    virtual HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       VertexBuffer** buffer) = 0;
    virtual HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      IndexBuffer** buffer) = 0;
    virtual HResult CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                       uint32_t multiSample, uint32_t quality, bool lockable,
                                       Surface** surface) = 0;
    virtual HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                              uint32_t multiSample, uint32_t quality, bool discard,
                                              Surface** surface) = 0;
    virtual HResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                                Pool pool, Surface** surface) = 0;
    // Copies a render target into a system-memory surface of the same size and format.
    virtual HResult GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
    // Copies between surfaces (rectangles null: whole surfaces), scaling with the filter.
    virtual HResult StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                                const Rect* destRect, TextureFilter filter) = 0;
    virtual HResult ColorFill(Surface* surface, const Rect* rect, uint32_t color) = 0;
    virtual HResult CreateVertexDeclaration(const VertexElement* elements,
                                            VertexDeclaration** declaration) = 0;
    virtual HResult CreateStateBlock(StateBlockType type, StateBlock** block) = 0;
    virtual HResult BeginStateBlock() = 0;
    virtual HResult EndStateBlock(StateBlock** block) = 0;
    virtual HResult CreateVertexShader(const char* glslSource, Shader** shader) = 0;
    virtual HResult CreatePixelShader(const char* glslSource, Shader** shader) = 0;

    // Targets. Setting render target 0 resets the viewport to the target's size.
    virtual HResult SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual HResult GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual HResult SetDepthStencilSurface(Surface* surface) = 0;
    virtual HResult GetDepthStencilSurface(Surface** surface) = 0;

    // Frame.
    virtual HResult BeginScene() = 0;
    virtual HResult EndScene() = 0;
    // Clears the rectangles (count 0: the whole viewport) of the flagged buffers.
    virtual HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color,
                          float z, uint32_t stencil) = 0;

    // Fixed-function state.
    virtual HResult SetTransform(uint32_t state, const float* matrix) = 0;
    virtual HResult GetTransform(uint32_t state, float* matrix) = 0;
    virtual HResult SetViewport(const Viewport* viewport) = 0;
    virtual HResult GetViewport(Viewport* viewport) = 0;
    virtual HResult SetMaterial(const Material* material) = 0;
    virtual HResult GetMaterial(Material* material) = 0;
    virtual HResult SetLight(uint32_t index, const Light* light) = 0;
    virtual HResult GetLight(uint32_t index, Light* light) = 0;
    virtual HResult LightEnable(uint32_t index, bool enable) = 0;
    virtual HResult GetLightEnable(uint32_t index, bool* enable) = 0;
    virtual HResult SetRenderState(RenderStateType state, uint32_t value) = 0;
    virtual HResult GetRenderState(RenderStateType state, uint32_t* value) = 0;
    virtual HResult SetTexture(uint32_t stage, BaseTexture* texture) = 0;
    virtual HResult GetTexture(uint32_t stage, BaseTexture** texture) = 0;
    virtual HResult SetTextureStageState(uint32_t stage, TextureStageStateType type,
                                         uint32_t value) = 0;
    virtual HResult GetTextureStageState(uint32_t stage, TextureStageStateType type,
                                         uint32_t* value) = 0;
    virtual HResult SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) = 0;
    virtual HResult GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) = 0;
    virtual HResult SetScissorRect(const Rect* rect) = 0;
    virtual HResult GetScissorRect(Rect* rect) = 0;
    virtual HResult SetSoftwareVertexProcessing(bool software) = 0;
    virtual bool GetSoftwareVertexProcessing() = 0;

    // Vertex input and shaders.
    virtual HResult SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual HResult GetVertexDeclaration(VertexDeclaration** declaration) = 0;
    virtual HResult SetFVF(uint32_t fvf) = 0;
    virtual HResult GetFVF(uint32_t* fvf) = 0;
    virtual HResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                    uint32_t stride) = 0;
    virtual HResult GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset,
                                    uint32_t* stride) = 0;
    virtual HResult SetIndices(IndexBuffer* buffer) = 0;
    virtual HResult GetIndices(IndexBuffer** buffer) = 0;
    // Null goes back to the fixed-function stage.
    virtual HResult SetVertexShader(Shader* shader) = 0;
    virtual HResult GetVertexShader(Shader** shader) = 0;
    virtual HResult SetPixelShader(Shader* shader) = 0;
    virtual HResult GetPixelShader(Shader** shader) = 0;

    // Drawing.
    virtual HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) = 0;
    virtual HResult DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex,
                                         uint32_t minVertexIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                    const void* vertexData, uint32_t vertexStride) = 0;
    virtual HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex,
                                           uint32_t numVertices, uint32_t primitiveCount,
                                           const void* indexData, Format indexFormat,
                                           const void* vertexData, uint32_t vertexStride) = 0;
};

// The Direct3D object: adapters, their modes and capabilities, and device creation.
class Direct3D : public Unknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         AdapterIdentifier* identifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, Format format) = 0;
    virtual HResult EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode,
                                     DisplayMode* displayMode) = 0;
    virtual HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    virtual HResult CheckDeviceType(uint32_t adapter, DeviceType type, Format adapterFormat,
                                    Format backBufferFormat, bool windowed) = 0;
    virtual HResult CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                                      uint32_t usage, ResourceType resourceType,
                                      Format checkFormat) = 0;
    virtual HResult CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type,
                                               Format surfaceFormat, bool windowed,
                                               uint32_t multiSampleType,
                                               uint32_t* qualityLevels) = 0;
    virtual HResult CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                           Format renderTargetFormat,
                                           Format depthStencilFormat) = 0;
    virtual HResult GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) = 0;
    virtual HResult CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                 uint32_t behaviorFlags, PresentParameters* params,
                                 Device** device) = 0;
};

} // namespace platform::gfx
