/*
 * Draws small scenes through the gfx Device and checks the pixels read back from its target. A
 * drawing case clears colour and depth, sets the state it depends on, submits geometry between
 * BeginScene and EndScene, and then compares rectangles or single pixels from Read. The fixture's
 * device_ carries state from one draw to the next, so cases that loop set their state again on
 * each pass. Textures, buffers and shaders are unbound from the device before the test releases
 * its own reference. The literal coordinates assume a target of 64 by 64 pixels.
 */
#include "GlFixture.h"

#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>

using namespace platform;
using namespace platform::gfx;

namespace {

// These flags must describe the memory layout of ScreenVertex, because the draws pass
// sizeof(ScreenVertex) as the stride.
constexpr uint32_t kScreenFvf = testing_support::kScreenVertexFvf;

// A quad covering pixels [x0, x1) x [y0, y1) with Direct3D's pixel centres.
void Quad(ScreenVertex (&out)[4], float x0, float y0, float x1, float y1, uint32_t color) {
    const auto quad = testing_support::ScreenQuad(x0, y0, x1, y1, color);
    // The reference parameter accepts arrays of exactly four vertices, which is what a
    // two-triangle strip consumes.
    std::copy(quad.begin(), quad.end(), out);
}

TEST_F(GlDeviceTest, ClearFillsTheWholeTargetWithTheExactColour) {
    // A count of 0 with a null list selects the whole target, in contrast to the explicit
    // rectangles of the next test.
    ASSERT_EQ(device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF336699, 1.0f, 0), kOk);
    ExpectRect(Read(), 0, 0, kWidth, kHeight, 0xFF336699);
}

TEST_F(GlDeviceTest, PartialClearTouchesOnlyItsRectangles) {
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    // Rectangles are left, top, right, bottom with exclusive far edges. The second reaches past
    // the 64 by 64 target, so it should fill just [50, 64) x [40, 64) and still return kOk.
    const Rect rects[] = {{4, 8, 20, 16}, {50, 40, 80, 90}}; // The second is clipped.
    ASSERT_EQ(device_->Clear(2, rects, ClearTarget, 0xFFFF8000, 1.0f, 0), kOk);
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 4, 8, 20, 16, 0xFFFF8000);
    ExpectRect(px, 50, 40, 64, 64, 0xFFFF8000);
    // The black areas border the filled ones directly, so a clear that is one pixel too large on a
    // shared edge, or that ignores the list, fails here.
    ExpectRect(px, 0, 0, 64, 8, 0xFF000000);
    ExpectRect(px, 20, 8, 50, 40, 0xFF000000);
    ExpectRect(px, 0, 16, 50, 64, 0xFF000000);
}

TEST_F(GlDeviceTest, ScreenQuadLandsOnExactPixelsAndSamplesExactTexels) {
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    // Red encodes the column and green the row, as 10, 70, 130 or 190, so a swapped, flipped or
    // shifted lookup gives a visibly different colour. Texel (1, 2) is red 70, green 130.
    auto texel = [](uint32_t x, uint32_t y) {
        return ColorArgb(0xFF, x * 60 + 10, y * 60 + 10, 0x80);
    };
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t c = texel(x, y);
            // Rows are addressed through the returned pitch, since a locked row may be wider than
            // the 16 bytes of its four texels.
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &c, 4);
        }
    }
    texture->UnlockRect(0);

    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    ScreenVertex quad[4];
    // The quad is 32 pixels wide and high for 4 texels each way, so a texel covers 8 by 8 pixels.
    // White vertices leave the texel unchanged if the stage multiplies the two.
    Quad(quad, 8, 12, 40, 44, 0xFFFFFFFF);
    device_->SetFVF(kScreenFvf);
    device_->SetTexture(0, texture);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(ScreenVertex)), kOk);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    texture->Release();

    std::vector<uint32_t> px = Read();
    for (uint32_t ty = 0; ty < 4; ++ty) {
        for (uint32_t tx = 0; tx < 4; ++tx) {
            // Texel (1, 2) must fill [16, 24) x [28, 36). Exact equality over the whole block also
            // catches blending between neighbouring texels.
            ExpectRect(px, 8 + tx * 8, 12 + ty * 8, 16 + tx * 8, 20 + ty * 8, texel(tx, ty));
        }
    }
    ExpectRect(px, 0, 0, 64, 12, 0xFF000000);
    ExpectRect(px, 0, 44, 64, 64, 0xFF000000);
    ExpectRect(px, 0, 12, 8, 44, 0xFF000000);
    ExpectRect(px, 40, 12, 64, 44, 0xFF000000);
}

TEST_F(GlDeviceTest, CullingKeepsTheTrianglesDirect3DKeeps) {
    // Left triangle clockwise on screen, right one counter-clockwise.
    const ScreenVertex cw[3] = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0},
                                {28, 4, 0.5f, 1, 0xFFFF0000, 0, 0},
                                {4, 28, 0.5f, 1, 0xFFFF0000, 0, 0}};
    // With y growing downwards, going from the top left corner down and then to the upper right is
    // counter-clockwise. The other triangle goes right first and then down.
    const ScreenVertex ccw[3] = {{36, 4, 0.5f, 1, 0xFF00FF00, 0, 0},
                                 {36, 28, 0.5f, 1, 0xFF00FF00, 0, 0},
                                 {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0}};
    struct Case {
        uint32_t cull;
        bool keepsCw;
        bool keepsCcw;
    };
    // The mode names the winding that is thrown away: CullCcw keeps the clockwise triangle, CullCw
    // the other one, and CullNone keeps both.
    const Case cases[] = {{CullCcw, true, false}, {CullCw, false, true}, {CullNone, true, true}};
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        device_->SetFVF(kScreenFvf);
        device_->SetRenderState(RsCullMode, c.cull);
        device_->BeginScene();
        device_->DrawPrimitiveUP(PtTriangleList, 1, cw, sizeof(ScreenVertex));
        device_->DrawPrimitiveUP(PtTriangleList, 1, ccw, sizeof(ScreenVertex));
        device_->EndScene();
        std::vector<uint32_t> px = Read();
        // Both sample points lie well inside their triangles, 4 pixels in from the right-angled
        // corner, so edge rules can't affect the result.
        EXPECT_EQ(Pixel(px, 8, 8), c.keepsCw ? 0xFFFF0000u : 0xFF000000u) << "cull " << c.cull;
        EXPECT_EQ(Pixel(px, 40, 8), c.keepsCcw ? 0xFF00FF00u : 0xFF000000u) << "cull " << c.cull;
    }
}

TEST_F(GlDeviceTest, AlphaBlendingMixesWithTheTarget) {
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFFFF0000, 1.0f, 0);
    ScreenVertex quad[4];
    // The vertex alpha 0x80 is the blend weight: green gets 128/255 and the red already in the
    // target gets 127/255.
    Quad(quad, 0, 0, 64, 64, 0x8000FF00);
    device_->SetFVF(kScreenFvf);
    device_->SetRenderState(RsAlphaBlendEnable, 1);
    device_->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device_->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(ScreenVertex));
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    // 0.5 of green over red (alpha 128/255).
    uint32_t expected = ColorArgb(0xC0, 127, 128, 0);
    for (uint32_t y = 0; y < kHeight; y += 9) {
        for (uint32_t x = 0; x < kWidth; x += 7) {
            // Alpha is forced to 0xFF on both sides, so just the colour channels are compared. The
            // tolerance of 1 allows for different rounding of the blend, and the steps of 9 and 7
            // sample the target sparsely.
            EXPECT_LE(ColorDistance(Pixel(px, x, y) | 0xFF000000u, expected | 0xFF000000u), 1)
                << std::hex << Pixel(px, x, y);
        }
    }
}

TEST_F(GlDeviceTest, AlphaTestDropsPixelsFailingTheReference) {
    struct Case {
        uint32_t alpha;
        uint32_t func;
        bool drawn;
    };
    // The cases sit on both sides of the reference 0x80 and on it. Equal alpha passes
    // CmpGreaterEqual and CmpEqual but fails CmpGreater, which 0x81 is the first value to pass.
    const Case cases[] = {{0x40, CmpGreaterEqual, false},
                          {0x80, CmpGreaterEqual, true},
                          {0x80, CmpGreater, false},
                          {0x81, CmpGreater, true},
                          {0x80, CmpEqual, true}};
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        ScreenVertex quad[4];
        Quad(quad, 16, 16, 48, 48, (c.alpha << 24) | 0x0000FF);
        device_->SetFVF(kScreenFvf);
        device_->SetRenderState(RsAlphaTestEnable, 1);
        device_->SetRenderState(RsAlphaRef, 0x80);
        device_->SetRenderState(RsAlphaFunc, c.func);
        device_->BeginScene();
        device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, sizeof(ScreenVertex));
        device_->EndScene();
        std::vector<uint32_t> px = Read();
        // The test enables no blending, so a surviving pixel is stored with its own alpha: 0x81
        // gives 0x810000FF. A dropped pixel leaves the clear colour in place.
        uint32_t want = c.drawn ? ((c.alpha << 24) | 0x0000FF) : 0xFF000000u;
        ExpectRect(px, 16, 16, 48, 48, want);
        ExpectRect(px, 0, 0, 64, 16, 0xFF000000u);
    }
}

TEST_F(GlDeviceTest, IndexedMeshesDrawWithABaseVertex) {
    for (Format format : {FmtIndex16, FmtIndex32}) {
        // Four decoy vertices, then the quad's four.
        ScreenVertex vertices[8];
        // Quad wants a reference to an array of four, so each half of the eight vertices is viewed
        // as such an array. The decoys would paint the whole target red if the base vertex were
        // ignored.
        Quad(*reinterpret_cast<ScreenVertex(*)[4]>(&vertices[0]), 0, 0, 64, 64, 0xFFFF0000);
        Quad(*reinterpret_cast<ScreenVertex(*)[4]>(&vertices[4]), 10, 20, 30, 50, 0xFF0000FF);
        VertexBuffer* vb = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof(vertices), UsageWriteOnly, kScreenFvf,
                                              PoolManaged, &vb),
                  kOk);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof(vertices));
        vb->Unlock();
        // These are the two triangles a four-vertex strip would produce. The second starts 2, 1
        // rather than 1, 2 to keep the winding of the first, so both survive culling alike.
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        uint32_t size = format == FmtIndex32 ? 4 : 2;
        IndexBuffer* ib = nullptr;
        ASSERT_EQ(device_->CreateIndexBuffer(6 * size, UsageWriteOnly, format, PoolManaged, &ib),
                  kOk);
        ib->Lock(0, 0, &data, 0);
        for (int i = 0; i < 6; ++i) {
            // Copies the low 2 or 4 bytes of each 32-bit index, which gives the right 16-bit value
            // on a little-endian machine.
            std::memcpy(static_cast<uint8_t*>(data) + i * size, &order[i], size);
        }
        ib->Unlock();

        device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
        device_->SetFVF(kScreenFvf);
        device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        device_->SetIndices(ib);
        device_->BeginScene();
        // The base of 4 is added to each index, so 0..3 fetch vertices 4..7. The range given by 0
        // and 4 counts from before that addition.
        ASSERT_EQ(device_->DrawIndexedPrimitive(PtTriangleList, 4, 0, 4, 0, 2), kOk);
        device_->EndScene();
        // The stream and the indices are detached first, so the device no longer has the buffers
        // bound when the test drops its references.
        device_->SetStreamSource(0, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        vb->Release();
        ib->Release();
        std::vector<uint32_t> px = Read();
        ExpectRect(px, 10, 20, 30, 50, 0xFF0000FF);
        ExpectRect(px, 0, 0, 64, 20, 0xFF000000);
        ExpectRect(px, 30, 20, 64, 64, 0xFF000000);
    }
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerSurface) {
    // Depth is cleared to the far value 1.0, so both surfaces, at 0.2 and 0.8, can pass where
    // nothing has been drawn yet.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    ScreenVertex near[4];
    ScreenVertex far[4];
    Quad(near, 0, 0, 40, 64, 0xFF00FF00);
    Quad(far, 20, 0, 64, 64, 0xFFFF0000);
    for (ScreenVertex& v : near) {
        v.z = 0.2f;
    }
    for (ScreenVertex& v : far) {
        v.z = 0.8f;
    }
    device_->SetFVF(kScreenFvf);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PtTriangleStrip, 2, near, sizeof(ScreenVertex));
    // The farther quad comes second on purpose. In the overlap [20, 40) plain painting order would
    // leave red, so green there proves that the depth comparison rejected it.
    device_->DrawPrimitiveUP(PtTriangleStrip, 2, far, sizeof(ScreenVertex));
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 40, 64, 0xFF00FF00);
    ExpectRect(px, 40, 0, 64, 64, 0xFFFF0000);
    // Presenting comes after the readback, so the pixel checks don't depend on what the target
    // holds once it has been presented.
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, GlslStagesDrawWithTheirUniforms) {
    const char* vertex = "#version 330 compatibility\n"
                         "uniform mat4 u_m;\n"
                         "in vec4 a_position;\n"
                         "void main() { gl_Position = u_m * a_position; }\n";
    const char* pixel = "#version 330\n"
                        "uniform vec4 u_color;\n"
                        "out vec4 o_color0;\n"
                        "void main() { o_color0 = u_color; }\n";
    Shader* vs = nullptr;
    Shader* ps = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(vertex, &vs), kOk);
    ASSERT_EQ(device_->CreatePixelShader(pixel, &ps), kOk);
    Shader* broken = nullptr;
    // The undeclared name makes compilation fail. The call must report this and leave no shader
    // behind in the output pointer.
    EXPECT_NE(device_->CreatePixelShader("#version 330\nvoid main() { nonsense; }\n", &broken),
              kOk);
    EXPECT_EQ(broken, nullptr);
    // Row-major scale by 0.5 with a translation by (-0.5, 0.5) in the last row: the quad lands
    // in the upper left quarter.
    const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -0.5f, 0.5f, 0, 1};
    // GLSL reads the 16 floats column by column, so the last row of m becomes the translation
    // column and u_m * a_position matches a row vector times m. For x, -1 maps to -1 and 1 maps to
    // 0, which is pixels 0 to 32.
    vs->SetFloats(vs->GetUniform("u_m"), m, 16);
    const float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ps->SetFloats(ps->GetUniform("u_color"), color, 4);
    const float quad[] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f};
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(FvfXyz);
    device_->SetRenderState(RsCullMode, CullNone);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->BeginScene();
    // The stride of 12 is three floats. The shader's a_position is a vec4, and its missing w is
    // filled with 1, without which the translation would have no effect.
    ASSERT_EQ(device_->DrawPrimitiveUP(PtTriangleStrip, 2, quad, 12), kOk);
    device_->EndScene();
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    vs->Release();
    ps->Release();
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 32, 32, 0xFF0000FF);
    ExpectRect(px, 32, 0, 64, 64, 0xFF000000);
    ExpectRect(px, 0, 32, 32, 64, 0xFF000000);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, DynamicBufferBatchesWithDiscardAndNoOverwrite) {
    // Two batches of one quad each in one dynamic buffer, the second appended without
    // overwriting the first, drawn with base vertices as a particle system does.
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // There is room for two quads of four vertices. The buffer itself is created with FVF 0, so
    // the layout comes from the SetFVF call below.
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(ScreenVertex), UsageDynamic | UsageWriteOnly,
                                          0, PoolDefault, &vb),
              kOk);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, UsageWriteOnly, FmtIndex16, PoolDefault, &ib), kOk);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, LockDiscard), kOk);
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, order, sizeof(order));
    ib->Unlock();
    // Writes a full-height column for pixels [x0, x1), moved by half a pixel so that edges fall
    // between pixel centres. The corners go top left, top right, bottom left, bottom right, as the
    // index order expects.
    auto quad = [](ScreenVertex* out, float x0, float x1, uint32_t color) {
        out[0] = {x0 - 0.5f, -0.5f, 0.5f, 1, color, 0, 0};
        out[1] = {x1 - 0.5f, -0.5f, 0.5f, 1, color, 1, 0};
        out[2] = {x0 - 0.5f, 63.5f, 0.5f, 1, color, 0, 1};
        out[3] = {x1 - 0.5f, 63.5f, 0.5f, 1, color, 1, 1};
    };
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(FvfXyzRhw | FvfDiffuse | FvfTex1);
    device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    device_->SetIndices(ib);
    device_->BeginScene();
    ASSERT_EQ(vb->Lock(0, 4 * sizeof(ScreenVertex), &data, LockDiscard), kOk);
    quad(static_cast<ScreenVertex*>(data), 0, 20, 0xFFFF0000);
    vb->Unlock();
    device_->DrawIndexedPrimitive(PtTriangleList, 0, 0, 4, 0, 2);
    // The returned pointer is at the start of the locked range, so the lambda again writes from
    // out[0]. LockNoOverwrite is a promise by the caller not to touch vertices 0..3, which the
    // first draw may still be using.
    ASSERT_EQ(vb->Lock(4 * sizeof(ScreenVertex), 4 * sizeof(ScreenVertex), &data, LockNoOverwrite),
              kOk);
    quad(static_cast<ScreenVertex*>(data), 30, 50, 0xFF00FF00);
    vb->Unlock();
    // The same six indices serve the second quad, with base vertex 4 moving them to vertices 4..7.
    device_->DrawIndexedPrimitive(PtTriangleList, 4, 0, 4, 0, 2);
    // A discard starts the buffer afresh; the draw sees only the new first quad.
    ASSERT_EQ(vb->Lock(0, 4 * sizeof(ScreenVertex), &data, LockDiscard), kOk);
    quad(static_cast<ScreenVertex*>(data), 54, 64, 0xFF0000FF);
    vb->Unlock();
    device_->DrawIndexedPrimitive(PtTriangleList, 0, 0, 4, 0, 2);
    device_->EndScene();
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    std::vector<uint32_t> px = Read();
    // All three columns must be present. If the last discard had reused storage that an earlier
    // draw still needed, red or green would be missing here.
    ExpectRect(px, 0, 0, 20, 64, 0xFFFF0000);
    ExpectRect(px, 20, 0, 30, 64, 0xFF000000);
    ExpectRect(px, 30, 0, 50, 64, 0xFF00FF00);
    ExpectRect(px, 54, 0, 64, 64, 0xFF0000FF);
}

} // namespace

namespace {

TEST_F(GlDeviceTest, StencilMarksWhereLaterDrawingMayGo) {
    auto quad = [this](float x0, float x1, uint32_t color) {
        const ScreenVertex v[4] = {{x0 - 0.5f, -0.5f, 0.5f, 1, color, 0, 0},
                                   {x1 - 0.5f, -0.5f, 0.5f, 1, color, 1, 0},
                                   {x0 - 0.5f, 63.5f, 0.5f, 1, color, 0, 1},
                                   {x1 - 0.5f, 63.5f, 0.5f, 1, color, 1, 1}};
        device_->DrawPrimitiveUP(PtTriangleStrip, 2, v, sizeof(ScreenVertex));
    };
    // Stencil has to be cleared along with the rest, because the result depends on unmarked pixels
    // holding 0 and not 1.
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, 0xFF000000, 1.0f, 0);
    device_->SetFVF(FvfXyzRhw | FvfDiffuse | FvfTex1);
    device_->SetRenderState(RsStencilEnable, 1);
    device_->SetRenderState(RsStencilRef, 1);
    device_->BeginScene();
    // Mark [16, 40) with 1 without writing colour.
    device_->SetRenderState(RsStencilFunc, CmpAlways);
    // Replace stores the reference value 1 where both the stencil and depth tests pass. With
    // CmpAlways that covers the whole marking quad.
    device_->SetRenderState(RsStencilPass, StencilOpReplace);
    device_->SetRenderState(RsColorWriteEnable, 0);
    quad(16, 40, 0xFFFFFFFF);
    // Draw [0, 64) where the mark is.
    device_->SetRenderState(RsColorWriteEnable, 0xF);
    // Now just pixels whose stencil equals 1 pass, and Keep leaves the marks as they are. Both
    // quads have depth 0.5, so with depth testing on, the comparison must accept equal depth for
    // the second to show.
    device_->SetRenderState(RsStencilFunc, CmpEqual);
    device_->SetRenderState(RsStencilPass, StencilOpKeep);
    quad(0, 64, 0xFF00FF00);
    device_->EndScene();
    std::vector<uint32_t> px = Read();
    ExpectRect(px, 0, 0, 16, 64, 0xFF000000);
    ExpectRect(px, 16, 0, 40, 64, 0xFF00FF00);
    ExpectRect(px, 40, 0, 64, 64, 0xFF000000);
}

} // namespace
