/*
 * Drives the null graphics backend through its Direct3D-style interfaces and checks return codes,
 * state read back, recorded draws and release counts. The fixture-based tests share a ready
 * device: device_ takes the calls, while null_ exposes what the device recorded. The remaining
 * tests create a Direct3D object themselves, because they examine the adapter answers, the
 * capability overrides and device creation. Interface objects are reference counted, and a getter
 * that hands one out adds a reference the test has to release. Drawing needs an open scene, and a
 * lost device has to pass through the not-reset state before Reset can succeed.
 */
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/NullDevice.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;
using namespace platform::gfx;

namespace {

// A 320 x 240 null device with depth, outside any scene.
class NullDeviceTest : public testing_support::NullDeviceFixture {
protected:
    // The false argument leaves the scene closed, so a test that draws has to call BeginScene
    // itself.
    NullDeviceTest() : NullDeviceFixture(kDefaultShape, false) {}
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use these
    // pointers without checking them again.
    void SetUp() override {
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(created_, kOk);
        ASSERT_NE(null_, nullptr);
    }
};

TEST_F(NullDeviceTest, ObjectsHoldTheDeviceUntilReleased) {
    Texture* texture = nullptr;
    // Zero levels asks for the full mip chain. Halving 64 down to 1 gives 64, 32, 16, 8, 4, 2, 1,
    // which are the seven levels expected below.
    ASSERT_EQ(device_->CreateTexture(64, 64, 0, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    // The texture's reference keeps the device: releasing the device leaves a count.
    device_->AddRef();
    // Before this call the count is three: the fixture's reference, the texture's and the one just
    // added. Dropping one leaves two.
    EXPECT_EQ(device_->Release(), 2u);
    Surface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), kOk);
    SurfaceDesc desc;
    level->GetDesc(&desc);
    // Level 2 is the base size halved twice: 64, 32, 16.
    EXPECT_EQ(desc.width, 16u);
    // A level surface counts with its texture.
    EXPECT_EQ(texture->AddRef(), 3u);
    // The count of three is made of the creation reference, the level surface and the AddRef
    // above. The three releases that follow take it to two, one and zero, so the order of surface
    // and texture does not matter as long as the texture is not used after the last one.
    texture->Release();
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

// A count of zero returned to the caller does not mean the object is gone. The device holds its
// own claim through the stream binding, which is not part of the number Release returns.
TEST_F(NullDeviceTest, BoundObjectOutlivesCallerRelease) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(96, 0, FvfXyz, PoolManaged, &vb), kOk);
    ASSERT_EQ(device_->SetStreamSource(0, vb, 0, 12), kOk);
    EXPECT_EQ(vb->Release(), 0u);
    VertexBuffer* bound = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &bound, &offset, &stride), kOk);
    // The same pointer comes back and still answers GetDesc, which shows that the binding kept the
    // buffer alive after its creator let go.
    ASSERT_EQ(bound, vb);
    VertexBufferDesc desc;
    EXPECT_EQ(bound->GetDesc(&desc), kOk);
    EXPECT_EQ(desc.size, 96u);
    // GetStreamSource added a reference, so it is given back here. Clearing the stream afterwards
    // removes the device's hold, and vb and bound must not be used past that point.
    bound->Release();
    device_->SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(NullDeviceTest, FreshDeviceHasDirect3DDefaults) {
    struct Case {
        RenderStateType state;
        uint32_t value;
    };
    // Render states are raw 32-bit words, so a float state such as the fog end is compared by its
    // bit pattern, not by a converted integer.
    const Case cases[] = {{RsZEnable, ZbTrue},         {RsCullMode, CullCcw},
                          {RsZFunc, CmpLessEqual},     {RsLighting, 1},
                          {RsSrcBlend, BlendOne},      {RsDestBlend, BlendZero},
                          {RsAlphaFunc, CmpAlways},    {RsFillMode, FillSolid},
                          {RsFogEnd, FloatBits(1.0f)}, {RsColorWriteEnable, 0xF}};
    for (const Case& c : cases) {
        uint32_t value = 0;
        device_->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "state " << c.state;
    }
    uint32_t op = 0;
    // Stage 0 starts out modulating and stage 1 disabled, so a fresh device uses a single texture
    // stage.
    device_->GetTextureStageState(0, TssColorOp, &op);
    EXPECT_EQ(op, TopModulate);
    device_->GetTextureStageState(1, TssColorOp, &op);
    EXPECT_EQ(op, TopDisable);
    Viewport vp;
    device_->GetViewport(&vp);
    // The initial viewport covers the fixture's whole 320 x 240 back buffer.
    EXPECT_EQ(vp.width, 320u);
    EXPECT_EQ(vp.height, 240u);
}

TEST_F(NullDeviceTest, StateBlockRestoresWhatItCaptured) {
    device_->SetRenderState(RsCullMode, CullCw);
    device_->SetRenderState(RsAlphaBlendEnable, 1);
    StateBlock* saved = nullptr;
    // Creating the block already captures the current values, so no separate Capture call is
    // needed before the states are changed.
    ASSERT_EQ(device_->CreateStateBlock(SbtAll, &saved), kOk);
    // Both states get values different from the captured ones. Otherwise Apply could do nothing
    // and the checks would still pass.
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetRenderState(RsAlphaBlendEnable, 0);
    ASSERT_EQ(saved->Apply(), kOk);
    uint32_t cull = 0;
    uint32_t blend = 0;
    device_->GetRenderState(RsCullMode, &cull);
    device_->GetRenderState(RsAlphaBlendEnable, &blend);
    EXPECT_EQ(cull, CullCw);
    EXPECT_EQ(blend, 1u);
    saved->Release();
}

TEST_F(NullDeviceTest, RecordedBlockCoversOnlyRecordedStatesAndDoesNotApplyWhileRecording) {
    // From here to EndStateBlock the set calls go into the block being recorded instead of to the
    // device.
    ASSERT_EQ(device_->BeginStateBlock(), kOk);
    device_->SetRenderState(RsAlphaTestEnable, 1);
    device_->SetRenderState(RsAlphaRef, 8);
    StateBlock* font = nullptr;
    ASSERT_EQ(device_->EndStateBlock(&font), kOk);
    uint32_t value = 0;
    device_->GetRenderState(RsAlphaTestEnable, &value);
    EXPECT_EQ(value, 0u) << "recording must not change the device";

    // Record the same states into a second block and use it to save the device's values.
    device_->BeginStateBlock();
    device_->SetRenderState(RsAlphaTestEnable, 1);
    device_->SetRenderState(RsAlphaRef, 8);
    StateBlock* save = nullptr;
    device_->EndStateBlock(&save);

    device_->SetRenderState(RsCullMode, CullCw);
    // Capture replaces the recorded values with the device's current ones, but only for the states
    // in the block. The 1 and 8 recorded into save serve just to name the states; after this line
    // it holds 0 and 0. It must run before font is applied, or it would save the font's values.
    save->Capture();
    font->Apply();
    device_->GetRenderState(RsAlphaRef, &value);
    EXPECT_EQ(value, 8u);
    // Applying save undoes font: the alpha reference goes from 8 back to the captured 0.
    save->Apply();
    device_->GetRenderState(RsAlphaRef, &value);
    EXPECT_EQ(value, 0u);
    device_->GetRenderState(RsCullMode, &value);
    EXPECT_EQ(value, CullCw) << "a state outside both blocks stays as set";
    font->Release();
    save->Release();
}

TEST_F(NullDeviceTest, SettingRenderTargetResetsViewportAndTwoTargetsBind) {
    Texture* a = nullptr;
    Texture* b = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 32, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &a),
              kOk);
    ASSERT_EQ(device_->CreateTexture(64, 32, 1, UsageRenderTarget, FmtR32F, PoolDefault, &b), kOk);
    Surface* sa = nullptr;
    Surface* sb = nullptr;
    a->GetSurfaceLevel(0, &sa);
    b->GetSurfaceLevel(0, &sb);
    Surface* backBuffer = nullptr;
    // Holding a reference to the original back buffer lets the test bind it again at the end.
    ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, sa), kOk);
    ASSERT_EQ(device_->SetRenderTarget(1, sb), kOk);
    Viewport vp;
    device_->GetViewport(&vp);
    // Binding target 0 resized the viewport from 320 x 240 to the 64 x 32 of the new surface,
    // without a SetViewport call.
    EXPECT_EQ(vp.width, 64u);
    EXPECT_EQ(vp.height, 32u);
    Surface* got = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(1, &got), kOk);
    EXPECT_EQ(got, sb);
    got->Release();
    // Slot 0 must hold a surface, so null is refused there. Slot 1 may be emptied, and asking for
    // it afterwards reports not found instead of returning a null surface with success.
    EXPECT_EQ(device_->SetRenderTarget(0, nullptr), kErrInvalidCall);
    device_->SetRenderTarget(1, nullptr);
    EXPECT_EQ(device_->GetRenderTarget(1, &got), kErrNotFound);
    // Going back to the back buffer resets the viewport again, this time to its full width of 320.
    device_->SetRenderTarget(0, backBuffer);
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.width, 320u);
    backBuffer->Release();
    sa->Release();
    sb->Release();
    a->Release();
    b->Release();
}

TEST_F(NullDeviceTest, DrawsAreRecordedWithTheirState) {
    // Three vertices of three floats each. At four bytes a float the stride is 12, which matches a
    // position-only vertex format.
    const float tri[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    device_->SetFVF(FvfXyz);
    device_->SetRenderState(RsCullMode, CullNone);
    EXPECT_EQ(device_->DrawPrimitiveUP(PtTriangleList, 1, tri, 12), kErrInvalidCall)
        << "drawing outside a scene";
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PtTriangleList, 1, tri, 12), kOk);
    device_->EndScene();
    // One entry, although two draws were attempted: the draw refused outside the scene leaves no
    // record.
    ASSERT_EQ(null_->Draws().size(), 1u);
    EXPECT_EQ(null_->Draws()[0].renderStates[RsCullMode], CullNone);
    EXPECT_EQ(null_->Draws()[0].fvf, FvfXyz);
    // The record stores vertices, not primitives: one triangle in a list takes three.
    EXPECT_EQ(null_->Draws()[0].call.vertexCount, 3u);
    // The single call is the one this test made, so the fixture's own setup must not add to the
    // count.
    EXPECT_EQ(null_->CountCalls("SetRenderState"), 1u);
    const RecordedCall* last = null_->LastCall("DrawPrimitiveUP");
    ASSERT_NE(last, nullptr);
    // Arguments are kept in call order, so index 1 is the primitive count passed after the
    // primitive type.
    EXPECT_EQ(last->args[1], 1u);
}

TEST_F(NullDeviceTest, DrawsReadingOutsideBuffersAreRefused) {
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // Four vertices of 12 bytes and six 16-bit indices: just enough for a quad of two triangles,
    // so a shift by one in either buffer runs past the end.
    ASSERT_EQ(device_->CreateVertexBuffer(4 * 12, 0, FvfXyz, PoolManaged, &vb), kOk);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, FmtIndex16, PoolManaged, &ib), kOk);
    uint16_t* idx = nullptr;
    // Offset 0 with size 0 locks the whole buffer, as in Direct3D.
    ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
    const uint16_t values[] = {0, 1, 2, 0, 2, 3};
    std::memcpy(idx, values, sizeof(values));
    ib->Unlock();
    device_->SetFVF(FvfXyz);
    device_->SetStreamSource(0, vb, 0, 12);
    device_->SetIndices(ib);
    device_->BeginScene();
    // Two triangles read indices 0 to 5, whose values reach vertex 3, so both buffers are used
    // exactly to their ends.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PtTriangleList, 0, 0, 4, 0, 2), kOk);
    // The base vertex is added to each index: the largest index, 3, becomes 4, while the valid
    // vertices are 0 to 3.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PtTriangleList, 1, 0, 4, 0, 2), kErrInvalidCall)
        << "base vertex 1 reaches vertex 4 of 4";
    // Starting at index 3, two triangles need six more indices and would end at 9, but the buffer
    // holds 6.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PtTriangleList, 0, 0, 4, 3, 2), kErrInvalidCall)
        << "indices past the end";
    // A strip of two triangles uses 2 + 2 = 4 vertices. From vertex 0 that just fits; from vertex
    // 1 it would need vertex 4.
    EXPECT_EQ(device_->DrawPrimitive(PtTriangleStrip, 0, 2), kOk);
    EXPECT_EQ(device_->DrawPrimitive(PtTriangleStrip, 1, 2), kErrInvalidCall);
    device_->EndScene();
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(NullDeviceTest, UserMemoryDrawLeavesStreamZeroUnset) {
    VertexBuffer* vb = nullptr;
    device_->CreateVertexBuffer(36, 0, 0, PoolManaged, &vb);
    device_->SetStreamSource(0, vb, 0, 12);
    // The stream binding is now what keeps the buffer alive. The pointer must not be used again,
    // since the draw below drops that binding.
    vb->Release();
    const float tri[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    device_->SetFVF(FvfXyz);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PtTriangleList, 1, tri, 12);
    device_->EndScene();
    VertexBuffer* bound = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
    device_->GetStreamSource(0, &bound, &offset, &stride);
    // Drawing from user memory takes over stream 0 and leaves it empty, so code that mixes both
    // kinds of draw has to set its vertex buffer again afterwards.
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
}

TEST_F(NullDeviceTest, LossAndResetFollowDirect3D) {
    VertexBuffer* managed = nullptr;
    VertexBuffer* dynamic = nullptr;
    // One buffer from each pool: the managed one may live through a reset, while the default-pool
    // one blocks it.
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, PoolManaged, &managed), kOk);
    ASSERT_EQ(
        device_->CreateVertexBuffer(64, UsageDynamic | UsageWriteOnly, 0, PoolDefault, &dynamic),
        kOk);
    SimulateDeviceLoss(device_, DeviceLoss::Lost);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kErrDeviceLost);
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceLost);
    PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = 400;
    pp.backBufferHeight = 300;
    // Reset is refused while the device is lost; it becomes possible only in the not-reset state
    // simulated next.
    EXPECT_EQ(device_->Reset(&pp), kErrDeviceLost) << "still lost";
    SimulateDeviceLoss(device_, DeviceLoss::NotReset);
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device_->Reset(&pp), kErrInvalidCall) << "a default-pool buffer lives";
    // The failed Reset changed nothing: the device still waits for a reset, and the call can be
    // repeated once the default-pool buffer is released.
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceNotReset);
    dynamic->Release();
    // A value other than the default is set first, so that the return to CullCcw can be told apart
    // from a state that was never touched.
    device_->SetRenderState(RsCullMode, CullNone);
    ASSERT_EQ(device_->Reset(&pp), kOk);
    EXPECT_EQ(device_->TestCooperativeLevel(), kOk);
    uint32_t cull = 0;
    device_->GetRenderState(RsCullMode, &cull);
    EXPECT_EQ(cull, CullCcw) << "reset restores the default states";
    Surface* back = nullptr;
    device_->GetRenderTarget(0, &back);
    SurfaceDesc desc;
    back->GetDesc(&desc);
    // The back buffer was rebuilt with the 400 pixels requested in pp, replacing the fixture's
    // 320.
    EXPECT_EQ(desc.width, 400u);
    back->Release();
    VertexBufferDesc vdesc;
    EXPECT_EQ(managed->GetDesc(&vdesc), kOk) << "managed resources survive";
    EXPECT_EQ(managed->Release(), 0u);
}

TEST_F(NullDeviceTest, DynamicLockDiscardAndNoOverwriteAreTracked) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(1024, UsageDynamic | UsageWriteOnly, 0, PoolDefault, &vb),
              kOk);
    // The plain interface offers no view of the storage or the dirty range, so the test casts to
    // the implementing class.
    auto* core = static_cast<CoreVertexBuffer*>(vb);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 256, &data, LockDiscard), kOk);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(256, 256, &data, LockNoOverwrite), kOk);
    // The returned pointer is already moved by the lock offset, so callers write from its start.
    EXPECT_EQ(static_cast<uint8_t*>(data) - core->Bytes().data(), 256);
    vb->Unlock();
    uint32_t begin = 0;
    uint32_t end = 0;
    bool discarded = false;
    // TakeDirty reports both locks merged: 0 to 256 and 256 to 512 become 0 to 512, with an
    // exclusive end. The discard flag from the first lock survives the later no-overwrite lock.
    EXPECT_TRUE(core->TakeDirty(&begin, &end, &discarded));
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 512u);
    EXPECT_TRUE(discarded);
    // The range would end at 1000 + 100 = 1100, past the 1024 bytes of the buffer.
    EXPECT_EQ(vb->Lock(1000, 100, &data, 0), kErrInvalidCall);
    vb->Release();
}

TEST(NullDirect3DTest, ChecksAnswerFromTheAdapterDescription) {
    Direct3D* d3d = Direct3DCreate(Backend::Null);
    EXPECT_EQ(d3d->CheckDeviceType(0, DevTypeHal, FmtX8R8G8B8, FmtA8R8G8B8, true), kOk);
    EXPECT_EQ(d3d->CheckDeviceType(0, DevTypeHal, FmtR5G6B5, FmtR5G6B5, true), kErrNotAvailable)
        << "windowed needs the desktop format";
    // The same 16-bit pair is accepted full screen, so the refusal above comes from the windowed
    // flag and not from the format.
    EXPECT_EQ(d3d->CheckDeviceType(0, DevTypeHal, FmtR5G6B5, FmtR5G6B5, false), kOk);
    EXPECT_EQ(d3d->CheckDeviceType(0, DevTypeSw, FmtX8R8G8B8, FmtX8R8G8B8, false),
              kErrNotAvailable);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DevTypeHal, FmtX8R8G8B8, 0, RTypeTexture, FmtDxt5), kOk);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DevTypeHal, FmtX8R8G8B8, UsageDepthStencil, RTypeSurface,
                                     FmtD24S8),
              kOk);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DevTypeHal, FmtX8R8G8B8, UsageRenderTarget, RTypeTexture,
                                     FmtR32F),
              kOk);
    EXPECT_NE(d3d->CheckDeviceFormat(0, DevTypeHal, FmtX8R8G8B8, 0, RTypeTexture, FmtDxt2), kOk);
    uint32_t quality = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, DevTypeHal, FmtX8R8G8B8, true, 0, &quality), kOk);
    // Multisample type 0 means no multisampling, and it reports a single quality level.
    EXPECT_EQ(quality, 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, FmtR5G6B5), 5u);
    DisplayMode mode;
    // Mode indices start at zero, so index 1 asks for the second mode of this format.
    ASSERT_EQ(d3d->EnumAdapterModes(0, FmtX8R8G8B8, 1, &mode), kOk);
    EXPECT_EQ(mode.width, 800u);
    d3d->Release();
}

TEST(NullDirect3DTest, CapsOverrideAndHardwareFailureHook) {
    Caps caps;
    // The conditional flag is set beforehand to show that pow2=1 removes it: the result below is
    // exactly the two restriction flags.
    caps.textureCaps = PtexCapsNonPow2Conditional;
    // The override is a comma-separated list of name=value pairs, with decimal or 0x numbers. A
    // name it does not know, such as bogus, is passed over without disturbing the others.
    ApplyCapsOverride(caps, "ps=1.1,vs=0,pow2=1,squareonly=1,maxtexture=256,hwtl=0,"
                            "misc=0x1000,intervals=0x80000001,bogus=7");
    EXPECT_EQ(caps.pixelShaderVersion, PixelShaderVersion(1, 1));
    EXPECT_EQ(caps.vertexShaderVersion, 0u);
    EXPECT_EQ(caps.textureCaps, PtexCapsPow2 | PtexCapsSquareOnly);
    EXPECT_EQ(caps.maxTextureWidth, 256u);
    EXPECT_EQ(caps.devCaps & DevCapsHwTransformAndLight, 0u);
    EXPECT_EQ(caps.primitiveMiscCaps, PmiscCapsNullReference);
    EXPECT_EQ(caps.presentationIntervals, 0x80000001u);

    Direct3D* d3d = Direct3DCreate(Backend::Null);
    PresentParameters pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    Device* device = nullptr;
    // The hook makes hardware device creation fail while the reference type still works, which
    // lets a caller's fallback path be tried. It is not tied to d3d, so it has to be switched off
    // before other tests create devices.
    SetHardwareDeviceFails(true);
    EXPECT_EQ(
        d3d->CreateDevice(0, DevTypeHal, nullptr, CreateSoftwareVertexProcessing, &pp, &device),
        kErrNotAvailable);
    EXPECT_EQ(
        d3d->CreateDevice(0, DevTypeRef, nullptr, CreateSoftwareVertexProcessing, &pp, &device),
        kOk);
    SetHardwareDeviceFails(false);
    Caps refCaps;
    device->GetDeviceCaps(&refCaps);
    EXPECT_EQ(refCaps.deviceType, DevTypeRef);
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

TEST(NullDirect3DTest, PowerOfTwoCapsRefuseOtherTextureSizes) {
    auto* d3d = CreateNullDirect3D();
    // The capabilities are edited before CreateDevice, so the new device works under the
    // restrictions. The concrete type returned by CreateNullDirect3D is what gives access to the
    // adapter.
    d3d->Adapter(0).caps.textureCaps |= PtexCapsPow2 | PtexCapsSquareOnly;
    PresentParameters pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    Device* device = nullptr;
    ASSERT_EQ(
        d3d->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp, &device),
        kOk);
    Texture* t = nullptr;
    // 300 and 100 are not powers of two. The next size, 256 x 128, passes that rule but is not
    // square, so the two refusals test separate flags.
    EXPECT_EQ(device->CreateTexture(300, 100, 1, 0, FmtA8R8G8B8, PoolManaged, &t), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(256, 128, 1, 0, FmtA8R8G8B8, PoolManaged, &t), kErrInvalidCall);
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, FmtA8R8G8B8, PoolManaged, &t), kOk);
    t->Release();
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

} // namespace
