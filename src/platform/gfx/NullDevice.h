#pragma once

#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/DeviceCore.h"

#include <string>
#include <vector>

// The null back end: a device that keeps all state like the OpenGL one, draws nothing and
// records every call, for logic tests without a display.
namespace platform::gfx {

struct RecordedCall {
    std::string name;           // The operation, e.g. "SetRenderState".
    std::vector<uint64_t> args; // Its numeric arguments (pointers as addresses).
};

// One draw with the state it was made under.
struct RecordedDraw {
    DrawCall call;
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<BaseTexture*, kTextureStageCount> textures{};
    std::array<Surface*, DeviceCore::kMaxRenderTargets> renderTargets{};
    VertexBuffer* stream0 = nullptr;
    uint32_t stream0Stride = 0;
    IndexBuffer* indices = nullptr;
    uint32_t fvf = 0;
    VertexDeclaration* declaration = nullptr;
    Shader* vertexShader = nullptr;
    Shader* pixelShader = nullptr;
    Matrix16 world{};
    Matrix16 view{};
    Matrix16 projection{};
    Viewport viewport;
    // The vertices of a draw from user memory, copied (empty for a draw from stream 0).
    std::vector<uint8_t> userVertexBytes;
};

// One clear as the device carried it out: the rectangles clipped to the viewport.
struct RecordedClear {
    std::vector<Rect> rects;
    uint32_t flags = 0;
    uint32_t color = 0;
    Surface* renderTarget = nullptr; // render target 0 at the time
};

class NullDevice : public DeviceCore {
public:
    NullDevice(CoreDirect3D* direct3d, uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
               const PresentParameters& params, const Caps& caps);

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    const std::vector<RecordedDraw>& Draws() const { return draws_; }
    // Clears that reached the device (a clear with nothing left after clipping is not here).
    const std::vector<RecordedClear>& Clears() const { return clears_; }
    // Number of recorded calls of one operation.
    size_t CountCalls(const char* name) const;
    // The last recorded call of an operation, or null.
    const RecordedCall* LastCall(const char* name) const;
    void ClearRecord();
    uint32_t Presents() const { return presents_; }

    // The image of the last SetCursorProperties that the device took, copied as Direct3D copies
    // it: A8R8G8B8 pixels row by row.
    struct CursorImage {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t hotX = 0;
        uint32_t hotY = 0;
        std::vector<uint32_t> pixels;
    };
    const CursorImage& Cursor() const { return cursor_; }
    // Test hook: while result is a failure, CreateOffscreenPlainSurface refuses with it.
    void RefuseSurfaces(HResult result) { surfaceRefusal_ = result; }

    HResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                        Surface** surface) override;
    // Test hook: after `after` more vertex or index buffers are made, every further one is
    // refused with result (kOk lifts the refusal).
    void RefuseBuffers(HResult result, uint32_t after) {
        bufferRefusal_ = result;
        buffersBeforeRefusal_ = after;
    }
    HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               VertexBuffer** buffer) override;
    HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                              IndexBuffer** buffer) override;

protected:
    ~NullDevice() override;
    HResult DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override;
    HResult DoDraw(const DrawCall& call) override;
    HResult DoPresent() override;
    HResult DoReadTarget(CoreSurface* target, CoreSurface* destination) override;
    HResult DoStretch(CoreSurface* source, const Rect& sourceRect, CoreSurface* dest,
                      const Rect& destRect, TextureFilter filter) override;
    HResult DoColorFillTarget(CoreSurface* surface, const Rect& rect, uint32_t color) override;
    HResult DoReset(const PresentParameters& params) override;
    HResult DoCompileShader(CoreShader* shader) override;
    HResult DoSetCursor(uint32_t hotX, uint32_t hotY, CoreSurface* bitmap) override;
    void DoShowCursor(bool show) override {}
    void DoCursorPosition(int32_t x, int32_t y) override {}
    void Record(const char* name, std::initializer_list<uint64_t> args) override;

private:
    std::vector<RecordedCall> calls_;
    std::vector<RecordedDraw> draws_;
    std::vector<RecordedClear> clears_;
    uint32_t presents_ = 0;
    CursorImage cursor_;
    HResult surfaceRefusal_ = kOk;
    HResult bufferRefusal_ = kOk;
    uint32_t buffersBeforeRefusal_ = 0;

    // The refusal of the next buffer, kOk when it may be made.
    HResult TakeBufferRefusal();
};

// The null Direct3D object: one adapter with the OpenGL device's formats and caps, display
// modes 640x480 to 1600x1200 at 60 Hz in X8R8G8B8 and R5G6B5, desktop 1280x1024 X8R8G8B8.
// Tests may change the adapter description (CoreDirect3D::Adapter) before making devices.
class NullDirect3D : public CoreDirect3D {
public:
    NullDirect3D();

protected:
    HResult MakeDevice(uint32_t adapter, DeviceType type, uint32_t behaviorFlags,
                       const PresentParameters& params, const Caps& caps,
                       DeviceCore** device) override;
};

NullDirect3D* CreateNullDirect3D();
// The null device behind an interface pointer, or null when it is another back end's.
NullDevice* AsNullDevice(Device* device);

} // namespace platform::gfx
