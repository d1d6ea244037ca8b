#include "scene/ShadowVolume.h"

#include "platform/gfx/Constants.h"
#include "scene/Camera.h"
#include "scene/WorldFixture.h"
#include "support/BackBuffer.h"
#include "support/Screenshot.h"

#include <cstring>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kClear = 0xFFC8C8C8u;

int Brightness(uint32_t pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu));
}

// A cube of side 20 about the origin, its sides' corners shared (8 vertices), clockwise seen
// from outside.
xf::Mesh* MakeCube(Device* device) {
    const float s = 10.0f;
    const float points[8][3] = {{-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {s, -s, -s},
                                {-s, -s, s},  {-s, s, s},  {s, s, s},  {s, -s, s}};
    const uint32_t faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6},
                                   {0, 4, 5}, {0, 5, 1}, {3, 2, 6}, {3, 6, 7},
                                   {1, 5, 6}, {1, 6, 2}, {0, 3, 7}, {0, 7, 4}};
    xf::Mesh* mesh = nullptr;
    if (Failed(xf::CreateMeshFVF(12, 8, xf::MeshManaged, FvfXyz, device, &mesh))) {
        return nullptr;
    }
    xf::MeshArrays arrays;
    arrays.vertices.resize(sizeof points);
    std::memcpy(arrays.vertices.data(), points, sizeof points);
    arrays.indices.assign(&faces[0][0], &faces[0][0] + 36);
    arrays.attributes.assign(12, 0);
    if (Failed(mesh->WriteArrays(arrays))) {
        mesh->Release();
        return nullptr;
    }
    return mesh;
}

class ShadowVolumeDrawTest : public scenetest::WorldFixture {
protected:
    ShadowVolumeDrawTest() : WorldFixture(Backend::OpenGl, kWidth, kHeight) {}
};

TEST_F(ShadowVolumeDrawTest, TheVolumeDarkensTheSpaceBelowTheModelAwayFromTheLight) {
    xf::Mesh* cube = MakeCube(device_);
    ASSERT_NE(cube, nullptr);
    ShadowVolume shadow;
    shadow.SetOwner(cube, 0);
    cube->Release();
    ASSERT_EQ(shadow.OnResetDevice(device_, &backBuffer_), kOk);
    ASSERT_NE(shadow.Volume(), nullptr);

    // Seen from the side, level with the cube; the light stands 800 above it.
    Camera camera;
    camera.SetProjection(0.7853982f, static_cast<float>(kWidth) / kHeight, 1.0f, 1000.0f);
    camera.LookAt(Vector3{0.0f, 0.0f, -120.0f}, Vector3{0.0f, 0.0f, 0.0f},
                  Vector3{0.0f, 1.0f, 0.0f});
    shadow.world.SetIdentity();
    device_->BeginScene();
    device_->Clear(0, nullptr, ClearTarget | ClearZBuffer | ClearStencil, kClear, 1.0f, 0);
    EXPECT_EQ(shadow.Render(device_, camera), kOk);
    device_->EndScene();
    testing_support::SaveScreenshot(device_, "cube-volume");
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = testing_support::ReadBackBuffer(device_, width, height);
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight);
    auto at = [&](uint32_t x, uint32_t y) { return pixels[size_t{y} * kWidth + x]; };

    // The cube itself and the column under it, down to the bottom of the view, are darkened
    // (twice where both a back and a front face cover them).
    const int clear = Brightness(kClear);
    for (uint32_t y : {kHeight / 2, kHeight / 2 + 40, kHeight - 2}) {
        SCOPED_TRACE(y);
        EXPECT_LT(Brightness(at(kWidth / 2, y)), clear - 100);
    }
    // Above the cube, toward the light, and far to the sides nothing is drawn.
    EXPECT_EQ(at(kWidth / 2, 10), kClear);
    EXPECT_EQ(at(10, kHeight / 2), kClear);
    EXPECT_EQ(at(kWidth - 10, kHeight - 10), kClear);
    shadow.ReleaseResources();
}

} // namespace
