#pragma once

#include "platform/gfx/DeviceState.h"

#include <initializer_list>
#include <vector>

// The part of the device both back ends share: argument checks, state keeping, resources with
// their CPU copies, state blocks, targets, loss and reset. A back end draws, clears, presents
// and reads pixels through the Do* hooks.
namespace platform::gfx {

class CoreDirect3D;

// One draw as the back end receives it, already checked.
struct DrawCall {
    PrimitiveType type = PtTriangleList;
    uint32_t primitiveCount = 0;
    uint32_t vertexCount = 0; // Vertices (non-indexed) or indices (indexed) to draw.
    bool indexed = false;
    uint32_t startVertex = 0; // Non-indexed: first vertex.
    int32_t baseVertex = 0;   // Indexed: added to every index.
    uint32_t minIndex = 0;    // Indexed: lowest vertex index used, relative to baseVertex.
    uint32_t numVertices = 0; // Indexed: vertices from minIndex on that are used.
    uint32_t startIndex = 0;  // Indexed: first index.
    // User-memory draws: the data instead of stream 0 and the index buffer.
    const void* userVertices = nullptr;
    uint32_t userStride = 0;
    const void* userIndices = nullptr;
    Format userIndexFormat = FmtIndex16;
};

// Vertices (or indices) a primitive count needs.
uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount);

enum class LossState { None, Lost, NotReset };

class DeviceCore : public Device {
public:
    DeviceCore(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
               const PresentParameters& params, const Caps& caps);

    uint32_t AddRef() override;
    uint32_t Release() override;

    HResult TestCooperativeLevel() override;
    HResult GetDirect3D(Direct3D** direct3d) override;
    HResult GetDeviceCaps(Caps* caps) override;
    HResult GetDisplayMode(uint32_t swapChain, DisplayMode* mode) override;
    HResult GetCreationParameters(uint32_t* adapter, DeviceType* type,
                                  uint32_t* behaviorFlags) override;
    HResult Reset(PresentParameters* params) override;
    HResult Present(const Rect* sourceRect, const Rect* destRect, WindowHandle window,
                    const void* dirtyRegion) override;
    HResult GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type,
                          Surface** surface) override;
    HResult SetCursorProperties(uint32_t hotX, uint32_t hotY, Surface* bitmap) override;
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override;
    bool ShowCursor(bool show) override;

    HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          Format format, Pool pool, Texture** texture) override;
    HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               VertexBuffer** buffer) override;
    HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                              IndexBuffer** buffer) override;
    HResult CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                               uint32_t quality, bool lockable, Surface** surface) override;
    HResult CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                      uint32_t multiSample, uint32_t quality, bool discard,
                                      Surface** surface) override;
    HResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                        Surface** surface) override;
    HResult GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
    HResult StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                        const Rect* destRect, TextureFilter filter) override;
    HResult ColorFill(Surface* surface, const Rect* rect, uint32_t color) override;
    HResult CreateVertexDeclaration(const VertexElement* elements,
                                    VertexDeclaration** declaration) override;
    HResult CreateStateBlock(StateBlockType type, StateBlock** block) override;
    HResult BeginStateBlock() override;
    HResult EndStateBlock(StateBlock** block) override;
    HResult CreateVertexShader(const char* glslSource, Shader** shader) override;
    HResult CreatePixelShader(const char* glslSource, Shader** shader) override;

    HResult SetRenderTarget(uint32_t index, Surface* surface) override;
    HResult GetRenderTarget(uint32_t index, Surface** surface) override;
    HResult SetDepthStencilSurface(Surface* surface) override;
    HResult GetDepthStencilSurface(Surface** surface) override;

    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override;

    HResult SetTransform(uint32_t state, const float* matrix) override;
    HResult GetTransform(uint32_t state, float* matrix) override;
    HResult SetViewport(const Viewport* viewport) override;
    HResult GetViewport(Viewport* viewport) override;
    HResult SetMaterial(const Material* material) override;
    HResult GetMaterial(Material* material) override;
    HResult SetLight(uint32_t index, const Light* light) override;
    HResult GetLight(uint32_t index, Light* light) override;
    HResult LightEnable(uint32_t index, bool enable) override;
    HResult GetLightEnable(uint32_t index, bool* enable) override;
    HResult SetRenderState(RenderStateType state, uint32_t value) override;
    HResult GetRenderState(RenderStateType state, uint32_t* value) override;
    HResult SetTexture(uint32_t stage, BaseTexture* texture) override;
    HResult GetTexture(uint32_t stage, BaseTexture** texture) override;
    HResult SetTextureStageState(uint32_t stage, TextureStageStateType type,
                                 uint32_t value) override;
    HResult GetTextureStageState(uint32_t stage, TextureStageStateType type,
                                 uint32_t* value) override;
    HResult SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) override;
    HResult GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) override;
    HResult SetScissorRect(const Rect* rect) override;
    HResult GetScissorRect(Rect* rect) override;
    HResult SetSoftwareVertexProcessing(bool software) override;
    bool GetSoftwareVertexProcessing() override { return softwareVertexProcessing_; }

    HResult SetVertexDeclaration(VertexDeclaration* declaration) override;
    HResult GetVertexDeclaration(VertexDeclaration** declaration) override;
    HResult SetFVF(uint32_t fvf) override;
    HResult GetFVF(uint32_t* fvf) override;
    HResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                            uint32_t stride) override;
    HResult GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset,
                            uint32_t* stride) override;
    HResult SetIndices(IndexBuffer* buffer) override;
    HResult GetIndices(IndexBuffer** buffer) override;
    HResult SetVertexShader(Shader* shader) override;
    HResult GetVertexShader(Shader** shader) override;
    HResult SetPixelShader(Shader* shader) override;
    HResult GetPixelShader(Shader** shader) override;

    HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HResult DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex,
                                 uint32_t minVertexIndex, uint32_t numVertices, uint32_t startIndex,
                                 uint32_t primitiveCount) override;
    HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertexData,
                            uint32_t vertexStride) override;
    HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex,
                                   uint32_t numVertices, uint32_t primitiveCount,
                                   const void* indexData, Format indexFormat,
                                   const void* vertexData, uint32_t vertexStride) override;

    // For the back ends, state blocks and tests.
    const DeviceState& State() const { return state_; }
    // The stamp of a part of the state (see StatePart), and of one sampler stage's texture
    // and sampler states.
    uint64_t Stamp(StatePart part) const { return stamps_[static_cast<size_t>(part)]; }
    uint64_t SamplerStamp(uint32_t stage) const { return samplerStamps_[stage]; }
    CoreSurface* RenderTarget(uint32_t index) const { return renderTargets_[index].Get(); }
    CoreSurface* DepthStencil() const { return depthStencil_.Get(); }
    CoreSurface* BackBuffer() const { return backBuffer_.get(); }
    CoreSurface* AutoDepth() const { return autoDepth_.get(); }
    const PresentParameters& Parameters() const { return params_; }
    uint32_t CursorX() const { return cursorX_; }
    uint32_t CursorY() const { return cursorY_; }
    bool CursorShown() const { return cursorShown_; }
    CoreDirect3D* Direct3DObject() const { return direct3d_; }
    // Test hook: the device becomes lost (Lost), lost but resettable (NotReset), or fine.
    void SetLossState(LossState state) { loss_ = state; }
    LossState GetLossState() const { return loss_; }
    // Live objects of the default pool that a reset refuses (targets, dynamic buffers...).
    uint32_t LiveDefaultPoolObjects() const;
    void TrackObject(CoreCounted* object, Pool pool, bool add);
    uint32_t RefCount() const { return refs_; }

    // Shared by the back ends: the vertex elements the current draw reads (empty without a
    // declaration), valid until the declaration changes.
    const std::vector<VertexElement>& CurrentElements() const;

    static constexpr uint32_t kMaxRenderTargets = 4;

protected:
    ~DeviceCore() override;
    // Called by the back end's destructor before its own teardown: drops every binding, so
    // objects the callers released are destroyed while the back end still exists.
    void DropBindings();
    void CreateImplicitSurfaces();

    // Back-end hooks. Rectangles are already clipped to the target.
    virtual HResult DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) = 0;
    virtual HResult DoDraw(const DrawCall& call) = 0;
    virtual HResult DoPresent() = 0;
    // Fills destination's CPU copy from a target's pixels (same size and format).
    virtual HResult DoReadTarget(CoreSurface* target, CoreSurface* destination) = 0;
    // Copies between surfaces when at least one is a target.
    virtual HResult DoStretch(CoreSurface* source, const Rect& sourceRect, CoreSurface* dest,
                              const Rect& destRect, TextureFilter filter) = 0;
    virtual HResult DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) = 0;
    // After the implicit surfaces were remade for new parameters.
    virtual HResult DoReset(const PresentParameters& params) = 0;
    virtual HResult DoCompileShader(CoreShader* shader) = 0;
    virtual HResult DoSetCursor(uint32_t hotX, uint32_t hotY, CoreSurface* bitmap) = 0;
    virtual void DoShowCursor(bool show) = 0;
    virtual void DoCursorPosition(int32_t x, int32_t y) = 0;
    // Every public call, by name with its numeric arguments, for recording back ends.
    virtual void Record(const char* name, std::initializer_list<uint64_t> args) {}

    CoreDirect3D* direct3d_;
    uint32_t adapter_;
    DeviceType type_;
    uint32_t behaviorFlags_;
    PresentParameters params_;
    Caps caps_;

private:
    HResult CheckDraw(DrawCall& call);
    HResult SetRecordedOrCurrent();
    bool IsOurs(const CoreCounted* object) const;
    void ResetViewportToTarget();
    CoreVertexDeclaration* FvfDeclaration(uint32_t fvf);
    HResult CreateTargetSurface(uint32_t width, uint32_t height, Format format, uint32_t usage,
                                uint32_t multiSample, uint32_t quality, Surface** surface);
    HResult CreateShader(bool vertexStage, const char* glslSource, Shader** shader);
    // Stamps parts of the device's state (a mask of PartBit) as changed.
    void Touch(uint32_t parts);
    // The same for a setter, which changes nothing of the device while a block is recorded.
    void TouchSet(uint32_t parts);
    void TouchSampler(uint32_t stage);
    void TouchAll();

    uint32_t refs_ = 1;
    DeviceState state_;
    DeviceState recordState_;
    StateMask recordMask_;
    bool recording_ = false;
    bool inScene_ = false;
    bool softwareVertexProcessing_ = false;
    LossState loss_ = LossState::None;
    std::unique_ptr<CoreSurface> backBuffer_;
    std::unique_ptr<CoreSurface> autoDepth_;
    std::array<BindPtr<CoreSurface>, kMaxRenderTargets> renderTargets_;
    BindPtr<CoreSurface> depthStencil_;
    std::vector<std::pair<CoreCounted*, Pool>> objects_;
    std::map<uint32_t, BindPtr<CoreVertexDeclaration>> fvfDeclarations_;
    uint32_t cursorX_ = 0;
    uint32_t cursorY_ = 0;
    bool cursorShown_ = false;
    bool cursorSet_ = false;
    uint64_t clock_ = 0; // The last stamp handed out.
    std::array<uint64_t, kStatePartCount> stamps_{};
    std::array<uint64_t, kSamplerCount> samplerStamps_{};

    friend class CoreStateBlock;
    // The state setters write here: the device's state, or the block being recorded.
    DeviceState& Target() { return recording_ ? recordState_ : state_; }
};

} // namespace platform::gfx
