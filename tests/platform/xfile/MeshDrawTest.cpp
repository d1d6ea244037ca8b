// Meshes drawn on the OpenGL device: what a lock writes is what the next draw shows, only the
// bytes written are uploaded again, and a loaded mesh draws lit through its subsets.
#include "MeshTestSupport.h"

#include "platform/gfx/CoreObjects.h"
#include "support/DeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <map>

namespace {

using namespace mesh_test;

constexpr uint32_t kSide = 128;
constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

// A pre-transformed, coloured vertex.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
};
constexpr uint32_t kScreenFvf = gfx::FvfXyzRhw | gfx::FvfDiffuse;

class MeshDrawTest : public testing_support::GlDeviceFixture {
protected:
    MeshDrawTest() : GlDeviceFixture({kSide, kSide, true, gfx::FmtA8R8G8B8}) {}

    // Quad k covers the pixels [x0, x0 + w) x [y0, y0 + h).
    static void Quad(ScreenVertex* v, float x0, float y0, float w, float h, uint32_t color) {
        const float l = x0 - 0.5f;
        const float t = y0 - 0.5f;
        v[0] = {l, t, 0.5f, 1.0f, color};
        v[1] = {l + w, t, 0.5f, 1.0f, color};
        v[2] = {l, t + h, 0.5f, 1.0f, color};
        v[3] = {l + w, t + h, 0.5f, 1.0f, color};
    }

    // A mesh of quads (faces wound clockwise on screen), vertex k of quad q at 4q + k.
    void MakeQuads(uint32_t quads, uint32_t options, Ref<xf::Mesh>* mesh) {
        ASSERT_EQ(
            xf::CreateMeshFVF(quads * 2, quads * 4, options, kScreenFvf, device_, mesh->Out()),
            platform::kOk);
        uint16_t* indices = nullptr;
        ASSERT_EQ((*mesh)->LockIndexBuffer(0, reinterpret_cast<void**>(&indices)), platform::kOk);
        for (uint16_t q = 0; q < quads; ++q) {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {b,
                                      static_cast<uint16_t>(b + 1),
                                      static_cast<uint16_t>(b + 2),
                                      static_cast<uint16_t>(b + 2),
                                      static_cast<uint16_t>(b + 1),
                                      static_cast<uint16_t>(b + 3)};
            std::memcpy(indices + q * 6, quad, sizeof(quad));
        }
        (*mesh)->UnlockIndexBuffer();
    }

    std::vector<uint32_t> DrawFrame(xf::Mesh* mesh) {
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
        device_->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(0), platform::kOk);
        device_->EndScene();
        return Read();
    }

    static const gfx::CoreVertexBuffer::UploadRecord& Uploads(xf::Mesh* mesh) {
        gfx::VertexBuffer* buffer = nullptr;
        mesh->GetVertexBuffer(&buffer);
        buffer->Release(); // The mesh keeps it.
        return static_cast<gfx::CoreVertexBuffer*>(buffer)->Uploads();
    }
};

TEST_F(MeshDrawTest, ALockedVertexWriteMovesWhatTheNextDrawShows) {
    Ref<xf::Mesh> mesh;
    MakeQuads(1, xf::MeshDynamic, &mesh);
    if (HasFatalFailure()) {
        return;
    }
    ScreenVertex* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(gfx::LockDiscard, reinterpret_cast<void**>(&v)),
              platform::kOk);
    Quad(v, 8, 32, 48, 64, kRed);
    mesh->UnlockVertexBuffer();
    std::vector<uint32_t> before = DrawFrame(mesh.Get());
    testing_support::SaveScreenshot(before, kSide, kSide, "before");
    ExpectRect(before, 8, 32, 56, 96, kRed);
    ExpectRect(before, 72, 32, 120, 96, kBackground);

    ASSERT_EQ(mesh->LockVertexBuffer(gfx::LockDiscard, reinterpret_cast<void**>(&v)),
              platform::kOk);
    Quad(v, 72, 32, 48, 64, kRed);
    mesh->UnlockVertexBuffer();
    std::vector<uint32_t> after = DrawFrame(mesh.Get());
    ExpectRect(after, 8, 32, 56, 96, kBackground);
    ExpectRect(after, 72, 32, 120, 96, kRed);
}

TEST_F(MeshDrawTest, APartialWriteUploadsOnlyItsRange) {
    // Two quads of a managed mesh: the left one red, the lower right one green.
    Ref<xf::Mesh> mesh;
    MakeQuads(2, xf::MeshManaged, &mesh);
    if (HasFatalFailure()) {
        return;
    }
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    ASSERT_EQ(stride, sizeof(ScreenVertex));
    ScreenVertex* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), platform::kOk);
    Quad(v, 8, 8, 32, 32, kRed);
    Quad(v + 4, 8, 72, 32, 32, kGreen);
    mesh->UnlockVertexBuffer();
    DrawFrame(mesh.Get());
    const gfx::CoreVertexBuffer::UploadRecord first = Uploads(mesh.Get());
    EXPECT_EQ(first.uploads, 1u);
    EXPECT_EQ(first.bytes, 8u * stride); // The first draw sends the whole buffer.

    // Move the green quad to the right through the buffer the mesh hands out: only its four
    // vertices go to the device again.
    Ref<gfx::VertexBuffer> buffer;
    mesh->GetVertexBuffer(buffer.Out());
    ASSERT_EQ(buffer->Lock(4 * stride, 4 * stride, reinterpret_cast<void**>(&v), 0), platform::kOk);
    Quad(v, 72, 72, 32, 32, kGreen);
    buffer->Unlock();
    std::vector<uint32_t> moved = DrawFrame(mesh.Get());
    const gfx::CoreVertexBuffer::UploadRecord second = Uploads(mesh.Get());
    EXPECT_EQ(second.uploads, 2u);
    EXPECT_EQ(second.bytes - first.bytes, 4u * stride);
    EXPECT_EQ(second.lastBegin, 4u * stride);
    EXPECT_EQ(second.lastEnd, 8u * stride);
    ExpectRect(moved, 8, 8, 40, 40, kRed);
    ExpectRect(moved, 72, 72, 104, 104, kGreen);
    ExpectRect(moved, 8, 72, 40, 104, kBackground);

    // A draw after nothing was written, or after a read-only lock, sends nothing.
    ASSERT_EQ(mesh->LockVertexBuffer(gfx::LockReadOnly, reinterpret_cast<void**>(&v)),
              platform::kOk);
    mesh->UnlockVertexBuffer();
    DrawFrame(mesh.Get());
    EXPECT_EQ(Uploads(mesh.Get()).bytes, second.bytes);
    // A whole-mesh lock sends the whole buffer.
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), platform::kOk);
    mesh->UnlockVertexBuffer();
    DrawFrame(mesh.Get());
    EXPECT_EQ(Uploads(mesh.Get()).bytes, second.bytes + 8u * stride);
}

// The unit cube about its centre; its split vertices let each side shade flat.
const std::string kCube =
    std::string(kXHeader) +
    "Frame Box {\n"
    " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -0.5,-0.5,-0.5,1;; }" +
    kCubeMesh + "}\n";

using Matrix = float[16];

void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = 0.0f;
            for (int k = 0; k < 4; ++k) {
                out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
            }
        }
    }
}

TEST_F(MeshDrawTest, ALoadedCubeDrawsLitWithAShadePerSide) {
    Loaded cube;
    LoadInto(device_, kCube, xf::MeshSystemMem, &cube); // As models are loaded.
    ASSERT_EQ(cube.result, platform::kOk);
    // Turned 35 degrees about y and tipped 25 towards the eye, below it and 3 units ahead, seen
    // through a 60-degree lens: its front, top and right sides show.
    const float ay = 0.6108652f;
    const float ax = -0.4363323f;
    const Matrix turnY = {std::cos(ay), 0, -std::sin(ay), 0, 0, 1, 0, 0,
                          std::sin(ay), 0, std::cos(ay),  0, 0, 0, 0, 1};
    const Matrix turnX = {
        1, 0, 0, 0, 0, std::cos(ax), std::sin(ax), 0, 0, -std::sin(ax), std::cos(ax),
        0, 0, 0, 0, 1};
    Matrix turned = {};
    Multiply(turnY, turnX, turned);
    turned[13] = -0.35f;
    turned[14] = 3.0f;
    const float ys = 1.0f / std::tan(0.5236f);
    const Matrix projection = {
        ys, 0, 0, 0, 0, ys, 0, 0, 0, 0, 100.0f / 99.9f, 1, 0, 0, -0.1f * 100.0f / 99.9f, 0};
    device_->SetTransform(gfx::TsWorld, turned);
    device_->SetTransform(gfx::TsProjection, projection);
    gfx::Light light;
    light.type = gfx::LightDirectional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = {-0.35f, -0.55f, 0.75f};
    light.range = 1000.0f;
    device_->SetLight(0, &light);
    device_->LightEnable(0, true);
    gfx::Material orange;
    orange.diffuse = {0.9f, 0.6f, 0.2f, 1.0f};
    device_->SetMaterial(&orange);
    device_->SetRenderState(gfx::RsLighting, 1);
    device_->SetRenderState(gfx::RsAmbient, 0xFF202020);
    device_->SetRenderState(gfx::RsZEnable, 1);
    device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(cube.mesh->DrawSubset(0), platform::kOk);
    device_->EndScene();
    const std::vector<uint32_t> pixels = Read();
    // The cube covers the middle of the frame in three clearly different shades of its
    // orange, one per visible side.
    std::map<uint32_t, uint32_t> shades;
    uint32_t covered = 0;
    for (uint32_t color : pixels) {
        if (color != kBackground) {
            ++covered;
            ++shades[color];
        }
    }
    EXPECT_GT(covered, kSide * kSide / 10);
    EXPECT_LT(covered, kSide * kSide / 2);
    EXPECT_EQ(Pixel(pixels, 0, 0), kBackground);
    EXPECT_NE(Pixel(pixels, kSide / 2, kSide / 2), kBackground);
    std::vector<uint32_t> large;
    for (const auto& [color, count] : shades) {
        if (count > covered / 10) {
            large.push_back(color);
        }
    }
    ASSERT_EQ(large.size(), 3u);
    for (uint32_t color : large) {
        EXPECT_GT((color >> 16) & 0xFF, color & 0xFF)
            << std::hex << color; // Orange: red over blue.
    }
    for (size_t a = 0; a < large.size(); ++a) {
        for (size_t b = a + 1; b < large.size(); ++b) {
            EXPECT_GT(testing_support::ColorDistance(large[a], large[b]), 12);
        }
    }
}

} // namespace
