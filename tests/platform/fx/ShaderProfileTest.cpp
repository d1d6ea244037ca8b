/*
 * Checks how shader versions turn into profile names, first from bare version numbers and then
 * from the caps of a null device. Text turns a missing profile into a printable word so that both
 * tests can compare strings.
 */
#include "platform/fx/ShaderProfile.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/CoreDirect3D.h"
#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

// Comparing std::string values compares the characters; two const char pointers would be compared
// by address.
std::string Text(const char* profile) {
    return profile != nullptr ? profile : "(none)";
}

TEST(ShaderProfileTest, ProfilesFollowTheShaderVersions) {
    const struct {
        uint32_t major;
        uint32_t minor;
        const char* pixel;
        const char* vertex;
    } cases[] = {
        {0, 0, "(none)", "(none)"}, {1, 0, "ps_1_1", "vs_1_1"}, {1, 1, "ps_1_1", "vs_1_1"},
        {1, 3, "ps_1_3", "vs_1_1"}, {1, 4, "ps_1_4", "vs_1_1"}, {1, 7, "ps_1_4", "vs_1_1"},
        {2, 0, "ps_2_0", "vs_2_0"}, {2, 1, "ps_2_0", "vs_2_0"}, {3, 0, "ps_3_0", "vs_3_0"},
        {4, 0, "ps_3_0", "vs_3_0"},
    };
    // Versions between or beyond the known profiles take a lower one: pixel 1.7 gives ps_1_4 and
    // 4.0 gives ps_3_0. Version 1.0 is the exception and goes up to 1_1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(Text(fx::PixelShaderProfile(gfx::PixelShaderVersion(c.major, c.minor))), c.pixel);
        EXPECT_EQ(Text(fx::VertexShaderProfile(gfx::VertexShaderVersion(c.major, c.minor))),
                  c.vertex);
    }
}

TEST(ShaderProfileTest, ADevicesProfilesComeFromItsCaps) {
    EXPECT_EQ(fx::GetPixelShaderProfile(nullptr), nullptr);
    gfx::NullDirect3D* d3d = gfx::CreateNullDirect3D();
    // The caps are overridden before CreateDevice, so the device is created from an adapter that
    // already reports 1.2 and 2.0.
    gfx::ApplyCapsOverride(d3d->Adapter(0).caps, "ps=1.2,vs=2.0");
    gfx::PresentParameters pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing,
                                &pp, &device),
              kOk);
    EXPECT_EQ(Text(fx::GetPixelShaderProfile(device)), "ps_1_2");
    EXPECT_EQ(Text(fx::GetVertexShaderProfile(device)), "vs_2_0");
    device->Release();
    d3d->Release();
}

} // namespace
