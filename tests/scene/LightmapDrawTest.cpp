#include "models/MeshNode.h"
#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/LayerTargets.h"
#include "scene/LightParams.h"
#include "scene/LightmapMaterial.h"
#include "scene/LightmapTargets.h"
#include "scene/MaterialVertexElements.h"
#include "scene/MultiTexture4Material.h"
#include "scene/PostProcessSupport.h"
#include "scene/QuadLightmapMaterial.h"
#include "services/device/EffectCache.h"
#include "services/device/EffectErrorBox.h"
#include "services/textures/TextureLoader.h"
#include "support/DeviceFixture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace gfx = platform::gfx;
namespace xf = platform::xfile;

constexpr uint32_t kSize = 128;
constexpr uint32_t kBackground = 0xFF0A1E3Cu;
constexpr float kPi = 3.14159265f;
constexpr float kHalfLength = 1.2f; // the fish's half extents: x (length), y (height), z
constexpr float kHalfHeight = 0.5f;
constexpr float kHalfWidth = 0.4f;

void RecordBox(const std::string& text, const std::string& caption) {
    ADD_FAILURE() << caption << ": " << text;
}

// Paints 64 x 64 textures by name from (u, v), v along the fish from its head.
class PaintedLoader : public TextureLoader {
public:
    using Paint = std::function<uint32_t(float u, float v)>;
    explicit PaintedLoader(std::map<std::string, Paint> paints) : paints_(std::move(paints)) {}

    TextureHolder Load(const char* name, gfx::Device* device) override {
        const auto found = paints_.find(name);
        if (found == paints_.end()) {
            return TextureHolder();
        }
        gfx::Texture* texture = nullptr;
        if (Failed(device->CreateTexture(64, 64, 1, 0, gfx::FmtA8R8G8B8, gfx::PoolManaged,
                                         &texture))) {
            return TextureHolder();
        }
        gfx::LockedRect locked;
        texture->LockRect(0, &locked, nullptr, 0);
        for (uint32_t y = 0; y < 64; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                    static_cast<size_t>(locked.pitch) * y);
            for (uint32_t x = 0; x < 64; ++x) {
                row[x] = found->second((x + 0.5f) / 64.0f, (y + 0.5f) / 64.0f);
            }
        }
        texture->UnlockRect(0);
        return TextureHolder(MakeHandle<::Texture>(texture));
    }

private:
    std::map<std::string, Paint> paints_;
};

// A fish-blue skin with a paler belly; light map 1 bands along the body, light map 2 the
// belly's warm glow, light map 3 a pale line along the flank.
PaintedLoader FishTextures() {
    return PaintedLoader({
        {"fish-d.tga",
         [](float u, float) { return std::abs(u - 0.5f) < 0.25f ? 0xFF8090A0u : 0xFF405878u; }},
        {"fish-L1.tga",
         [](float, float v) {
             return std::sin(v * 2.0f * kPi * 3.0f) > 0.2f ? 0xFF50C8FFu : 0xFF000000u;
         }},
        {"fish-L2.tga",
         [](float u, float) { return std::abs(u - 0.5f) < 0.2f ? 0xFFFFC040u : 0xFF000000u; }},
        {"fish-L3.tga",
         [](float u, float) { return std::abs(u - 0.25f) < 0.05f ? 0xFFC0FFC0u : 0xFF000000u; }},
    });
}

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// The fish: an ellipsoid along x in the middle of the screen, u around it from the back
// (0 at the top, 0.5 at the belly), v along it from the head at -x. Triangles face outwards
// clockwise on the screen, as Direct3D culls.
xf::Mesh* MakeFishMesh(gfx::Device* device) {
    constexpr int kRings = 25;
    constexpr int kSides = 24;
    VertexElementList list = MakeVertexElementList();
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0});
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0});
    AppendVertexElement(list, {0, 0, gfx::DeclFloat2, 0, gfx::DeclUsageTexCoord, 0});
    const uint32_t vertices = kRings * (kSides + 1);
    const uint32_t faces = (kRings - 1) * kSides * 2;
    xf::Mesh* mesh = nullptr;
    if (Failed(xf::CreateMesh(faces, vertices, xf::MeshManaged, list.data(), device, &mesh))) {
        return nullptr;
    }
    std::vector<Vertex> v(vertices);
    for (int r = 0; r < kRings; ++r) {
        const float a = kPi * static_cast<float>(r) / (kRings - 1);
        for (int s = 0; s <= kSides; ++s) {
            const float b = 2.0f * kPi * static_cast<float>(s) / kSides;
            const float x = -kHalfLength * std::cos(a);
            const float y = kHalfHeight * std::sin(a) * std::cos(b);
            const float z = kHalfWidth * std::sin(a) * std::sin(b);
            Vector3 n{x / (kHalfLength * kHalfLength), y / (kHalfHeight * kHalfHeight),
                      z / (kHalfWidth * kHalfWidth)};
            n.Normalize();
            v[r * (kSides + 1) + s] = {x,
                                       y,
                                       z,
                                       n.x,
                                       n.y,
                                       n.z,
                                       static_cast<float>(s) / kSides,
                                       static_cast<float>(r) / (kRings - 1)};
        }
    }
    std::vector<uint16_t> indices;
    const auto add = [&](uint16_t i0, uint16_t i1, uint16_t i2) {
        const Vertex& p0 = v[i0];
        const Vertex& p1 = v[i1];
        const Vertex& p2 = v[i2];
        const Vector3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const Vector3 e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                        e1.x * e2.y - e1.y * e2.x};
        const bool outward =
            n.x * (p0.x + p1.x + p2.x) + n.y * (p0.y + p1.y + p2.y) + n.z * (p0.z + p1.z + p2.z) >
            0.0f;
        indices.insert(indices.end(), {i0, outward ? i1 : i2, outward ? i2 : i1});
    };
    for (int r = 0; r + 1 < kRings; ++r) {
        for (int s = 0; s < kSides; ++s) {
            const auto at = [&](int ring, int side) {
                return static_cast<uint16_t>(ring * (kSides + 1) + side);
            };
            add(at(r, s), at(r + 1, s), at(r, s + 1));
            add(at(r, s + 1), at(r + 1, s), at(r + 1, s + 1));
        }
    }
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::copy(v.begin(), v.end(), static_cast<Vertex*>(data));
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    std::copy(indices.begin(), indices.end(), static_cast<uint16_t*>(data));
    mesh->UnlockIndexBuffer();
    const xf::AttributeRange range{0, 0, faces, 0, vertices};
    mesh->SetAttributeTable(&range, 1);
    return mesh;
}

int Brightness(uint32_t pixel) {
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// A fish drawn through a mesh node with each light-map material on the OpenGL device at
// effect level 2, looked at from the front under a parallel projection of x and y in -2..2.
class LightmapDrawTest : public testing_support::GlDeviceFixture {
protected:
    LightmapDrawTest() : GlDeviceFixture({kSize, kSize, true, gfx::FmtA8R8G8B8}) {}

    void SetUp() override {
        GlDeviceFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SetEffectErrorBox(RecordBox);
        EffectCache::Instance().SetPool(pool_);
        DispatchTargets::Instance();
        BlurredTargets::Instance();
        LayerTargets::Instance();
        listened_.Start(device_, kSize, kSize);
        Matrix4 viewProj = *::IdentityMatrix();
        viewProj._11 = 0.5f;
        viewProj._22 = 0.5f;
        viewProj._33 = 0.1f;
        viewProj._43 = 0.5f;
        global_ = EffectHandle("GlobalParameter.fx");
        ASSERT_NE(global_.GetEffect(), nullptr);
        global_.GetEffect()->SetMatrix("g_mViewProj", viewProj.m);
        global_.GetEffect()->SetMatrix("g_mViewInvert", ::IdentityMatrix()->m);
        device_->SetTransform(gfx::TsView, ::IdentityMatrix()->m);
        device_->SetTransform(gfx::TsProjection, viewProj.m);
        t0_ = LightClockTime();
    }
    void TearDown() override {
        node_ = SharedHandle<MeshNode>();
        global_ = EffectHandle();
        listened_.Stop();
        SetEffectErrorBox(nullptr);
        EffectCache::Instance().SetPool(nullptr);
        pool_->Release();
        GlDeviceFixture::TearDown();
    }

    // The fish node with the material, its textures loaded and its device events given as
    // the model loader gives them.
    void MakeFish(const SharedHandle<::Material>& material) {
        material->OnCreateDevice(device_);
        material->OnResetDevice(device_, &listened_.BackBuffer());
        MaterialRecord record;
        record.material.diffuse = {1, 1, 1, 1};
        record.textureFileName = "fish-d.tga";
        PaintedLoader loader = FishTextures();
        ASSERT_EQ(material->LoadTextures(device_, record, loader), kOk);
        xf::Mesh* mesh = MakeFishMesh(device_);
        ASSERT_NE(mesh, nullptr);
        auto wrapper = MakeHandle<MeshWrapper>();
        ASSERT_EQ(wrapper->SetMesh(mesh), kOk);
        mesh->Release();
        node_ = MakeHandle<MeshNode>();
        node_->SetMaterials({record});
        node_->SetMesh(wrapper);
        node_->SetMaterial(material);
        node_->SetWorldMatrix(*::IdentityMatrix());
    }

    // One frame of the fish; its pixels, kept as a screenshot under the label.
    std::vector<uint32_t> DrawFrame(const std::string& label) {
        device_->Clear(0, nullptr, gfx::ClearTarget | gfx::ClearZBuffer, kBackground, 1.0f, 0);
        device_->SetRenderState(gfx::RsZEnable, 1);
        device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);
        device_->BeginScene();
        EXPECT_EQ(node_->Draw(device_), kOk);
        device_->EndScene();
        std::vector<uint32_t> pixels = Read();
        testing_support::SaveScreenshot(pixels, kSize, kSize, label);
        return pixels;
    }

    struct Frames {
        std::vector<uint32_t> plain; // light value 0: the fish without its light
        std::vector<uint32_t> high;  // the pulse at its high level (1.0)
        std::vector<uint32_t> low;   // and at its low level (0.15)
    };
    // The fish of a light-map material (LightmapMaterial or QuadLightmapMaterial) drawn
    // without light, then with the pulse phase seeded so that the pulse is at its high and at
    // its low level now.
    template <class LitMaterial> Frames DrawPulse(LitMaterial& material) {
        LightParams params;
        params.lowPulse = 0.15f;
        params.highPulse = 1.0f;
        params.pulseFrequency = 0.8f;
        params.shiftRate = 0.2f;
        material.SetLightParams(params);
        Frames frames;
        frames.plain = DrawFrame("plain");
        params.lightValue = 1.0f;
        material.SetLightParams(params);
        const float now = static_cast<float>(t0_) * params.pulseFrequency;
        material.SetPhases(kPi / 2 - now, 0.0f);
        frames.high = DrawFrame("high");
        material.SetPhases(-kPi / 2 - now, 0.0f);
        frames.low = DrawFrame("low");
        return frames;
    }

    // Sum of the brightness above the plain frame over the pixels of the mask (or outside it).
    static long GlowOver(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& plain,
                         bool onFish) {
        long sum = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            if ((plain[i] != kBackground) == onFish) {
                sum += std::max(0, Brightness(frame[i]) - Brightness(plain[i]));
            }
        }
        return sum;
    }

    fx::EffectPool* pool_ = fx::CreateEffectPool();
    scenetest::ListenedDevice listened_;
    EffectHandle global_;
    SharedHandle<MeshNode> node_;
    double t0_ = 0.0;
};

TEST_F(LightmapDrawTest, LightMapFishGlowsAtItsHighTimeAndDimsAtItsLowTime) {
    auto material = MakeHandle<LightmapMaterial>();
    material->alphaBlend = true;
    MakeFish(material);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(material->Flags(), 7);
    const Frames frames = DrawPulse(*material);
    EXPECT_NEAR(material->PulseAt(t0_), 0.15f, 1e-3) << "the phase put the pulse at its low";
    const std::vector<uint32_t>& plain = frames.plain;
    const std::vector<uint32_t>& high = frames.high;
    const std::vector<uint32_t>& low = frames.low;

    // The plain fish covers the middle of the screen and nothing else.
    EXPECT_NE(Pixel(plain, 64, 64), kBackground);
    EXPECT_EQ(Pixel(plain, 64, 30), kBackground);
    EXPECT_EQ(Pixel(plain, 10, 64), kBackground);
    // Its light shows on the fish only, strongly at the high time and faintly at the low time.
    const long highGlow = GlowOver(high, plain, true);
    const long lowGlow = GlowOver(low, plain, true);
    EXPECT_GT(lowGlow, 0);
    EXPECT_GT(highGlow, 4 * lowGlow);
    EXPECT_EQ(GlowOver(high, plain, false), 0) << "no light beside the fish";
    // The belly glows warm: more red than blue where light map 2 lies.
    const uint32_t belly = Pixel(high, 64, 72);
    EXPECT_GT((belly >> 16) & 0xFF, belly & 0xFF);
}

TEST_F(LightmapDrawTest, QuadLightMapGlowReachesBeyondTheFishInsideItsRectangle) {
    auto material = MakeHandle<QuadLightmapMaterial>();
    material->alphaBlend = true;
    MakeFish(material);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(material->Dispatch().Flags(), 7);
    const Frames frames = DrawPulse(*material);
    const std::vector<uint32_t>& plain = frames.plain;
    const std::vector<uint32_t>& high = frames.high;
    const std::vector<uint32_t>& low = frames.low;

    EXPECT_NE(Pixel(plain, 64, 64), kBackground);
    const long highOn = GlowOver(high, plain, true);
    const long lowOn = GlowOver(low, plain, true);
    EXPECT_GT(lowOn, 0);
    EXPECT_GT(highOn, 3 * lowOn);
    // Beside the fish the blurred light spills out, more at the high time.
    const long highBeside = GlowOver(high, plain, false);
    const long lowBeside = GlowOver(low, plain, false);
    EXPECT_GT(highBeside, 500);
    EXPECT_GT(highBeside, 2 * lowBeside);
    // ... but only inside the fish's rectangle on the screen (the half-size rectangle doubled).
    const ScreenRect& half = material->Rect();
    const Rect rect{static_cast<int32_t>(half.left) * 2, static_cast<int32_t>(half.top) * 2,
                    static_cast<int32_t>(half.right) * 2 + 2,
                    static_cast<int32_t>(half.bottom) * 2 + 2};
    int outside = 0;
    int beside = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint32_t p = Pixel(high, x, y);
            const bool inRect = rect.Contains(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (!inRect && p != Pixel(plain, x, y) && outside++ < 5) {
                ADD_FAILURE() << "light at (" << x << ", " << y << ") outside the rectangle";
            }
            if (inRect && Pixel(plain, x, y) == kBackground &&
                Brightness(p) > Brightness(kBackground) + 12) {
                ++beside;
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(beside, 30) << "pixels beside the fish lit by its glow";
}

TEST_F(LightmapDrawTest, LayeredLightMapFishGlowsAtItsHighTimeAndDimsAtItsLowTime) {
    // As the model loader makes it: falloff on, alpha blending off, inside four layers.
    auto inner = MakeHandle<LightmapMaterial>();
    inner->falloff = true;
    MakeFish(MakeHandle<MultiTexture4Material>(inner));
    if (HasFatalFailure()) {
        return;
    }
    const Frames frames = DrawPulse(*inner);
    EXPECT_NE(Pixel(frames.plain, 64, 64), kBackground) << "the layers reach the picture";
    EXPECT_EQ(Pixel(frames.plain, 64, 30), kBackground);
    EXPECT_EQ(Pixel(frames.plain, 10, 64), kBackground);
    const long highGlow = GlowOver(frames.high, frames.plain, true);
    const long lowGlow = GlowOver(frames.low, frames.plain, true);
    EXPECT_GT(lowGlow, 0);
    EXPECT_GT(highGlow, 4 * lowGlow);
    EXPECT_EQ(GlowOver(frames.high, frames.plain, false), 0);
}

TEST_F(LightmapDrawTest, LayeredQuadLightMapFishGlowsBeyondItsOutlineAtItsHighTime) {
    // As the model loader makes it: alpha blending off, four maps, inside four layers.
    auto inner = MakeHandle<QuadLightmapMaterial>();
    MakeFish(MakeHandle<MultiTexture4Material>(inner));
    if (HasFatalFailure()) {
        return;
    }
    const Frames frames = DrawPulse(*inner);
    EXPECT_NE(Pixel(frames.plain, 64, 64), kBackground);
    const long highOn = GlowOver(frames.high, frames.plain, true);
    const long lowOn = GlowOver(frames.low, frames.plain, true);
    EXPECT_GT(lowOn, 0);
    EXPECT_GT(highOn, 3 * lowOn);
    const long highBeside = GlowOver(frames.high, frames.plain, false);
    EXPECT_GT(highBeside, 500) << "the glow comes through the layers beyond the outline";
    EXPECT_GT(highBeside, 2 * GlowOver(frames.low, frames.plain, false));
}

} // namespace
