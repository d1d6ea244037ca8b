#include "lib/creatures/Hand.h"

#include "lib/creatures/Curve.h"
#include "lib/creatures/Loft.h"
#include "lib/creatures/Procedural.h"

#include <algorithm>
#include <cmath>

namespace tools::creatures {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kHandTextureSize = 64;

Vector3 Normalised(Vector3 v) {
    v.Normalize();
    return v;
}

// A finger (or the thumb, or the palm) as rings along a gently curled centre line; its tip
// rounded off. The texture's v runs 0 at the base to 1 at the tip.
void AddDigit(CreatureMesh& mesh, const std::string& name, const Vector3& base,
              const Vector3& direction, float length, float halfWidth, float halfHeight, float curl,
              float exponent, const Curve& widthAlong = Curve(1.0f), float nails = 1.0f) {
    const Vector3 along = Normalised(direction);
    const Vector3 side = Normalised(Cross({0.0f, 1.0f, 0.0f}, along));
    const Vector3 up = Normalised(Cross(along, side));
    auto centre = [&](float s) {
        return base + along * (length * s) - up * (curl * length * s * s);
    };
    std::vector<Ring> rings;
    const int stations = 9;
    for (int k = 0; k < stations; ++k) {
        const float s = 0.96f * std::sin(0.5f * kPi * static_cast<float>(k) / (stations - 1));
        const float round =
            std::sqrt(std::max(0.0f, 1.0f - std::pow(std::max(0.0f, (s - 0.8f) / 0.2f), 2.0f)));
        Ring ring;
        ring.centre = centre(s);
        ring.side = side;
        ring.up = up;
        const float wide = widthAlong(s);
        ring.halfSide = std::max(halfWidth * wide * (1.0f - 0.12f * s) * round, 0.05f);
        ring.halfUp = ring.halfDown =
            std::max(halfHeight * std::sqrt(wide) * (1.0f - 0.1f * s) * round, 0.05f);
        ring.exponent = exponent;
        ring.along = s;
        rings.push_back(ring);
    }
    LoftOptions options;
    options.around = 12;
    options.startAngle = -0.5f * kPi; // the texture's u from the palm side, the back at 0.5
    options.endTipGiven = true;
    options.endTip = centre(1.0f);
    // The palm ends short of the nails' part of the texture.
    options.uv = [nails](const Ring& ring, float turn, float& u, float& v) {
        u = turn;
        v = ring.along * nails;
    };
    mesh.BeginPart(name, "", 0);
    AddLoft(mesh, rings, options);
}

} // namespace

CreatureMesh BuildHandMesh() {
    CreatureMesh mesh;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    mesh.Material(kHandTexture, white);
    // The palm, from the wrist (z -13) to the knuckles.
    AddDigit(mesh, "palm", {0.0f, 0.0f, -13.5f}, {0.0f, 0.0f, 1.0f}, 18.5f, 4.4f, 1.8f, 0.0f, 2.6f,
             Curve({{0.0f, 0.55f}, {0.08f, 0.78f}, {0.35f, 1.0f}, {1.0f, 0.98f}}), 0.7f);
    struct Finger {
        const char* name;
        float x;
        float length;
        float radius;
    };
    const Finger fingers[] = {{"index", -2.75f, 11.5f, 1.15f},
                              {"middle", -0.9f, 12.5f, 1.2f},
                              {"ring", 0.95f, 11.8f, 1.15f},
                              {"little", 2.8f, 9.5f, 1.0f}};
    for (const Finger& finger : fingers) {
        const float baseZ = 3.5f - 0.25f * std::fabs(finger.x);
        AddDigit(mesh, finger.name, {finger.x, 0.1f, baseZ}, {finger.x * 0.03f, -0.05f, 1.0f},
                 finger.length, finger.radius, finger.radius * 0.85f, 0.12f, 2.0f);
    }
    AddDigit(mesh, "thumb", {-3.6f, -0.4f, -6.5f}, {-0.65f, -0.25f, 1.0f}, 10.5f, 1.25f, 1.1f,
             0.05f, 2.0f);
    return mesh;
}

ArgbImage PaintHand() {
    ArgbImage image(kHandTextureSize, kHandTextureSize);
    const Rgb skin = FromHex(0xE6B090u);
    const Rgb nail = FromHex(0xF4D8CCu);
    for (int y = 0; y < kHandTextureSize; ++y) {
        for (int x = 0; x < kHandTextureSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kHandTextureSize;
            const float v = (static_cast<float>(y) + 0.5f) / kHandTextureSize;
            // The back of the hand (u about 0.5, the top of each ring) a little darker; the
            // nail on the top near the tip.
            const float top = 0.5f + 0.5f * std::cos(2.0f * kPi * (u - 0.5f));
            Rgb colour = Scale(skin, 1.0f - 0.12f * top);
            const float onNail = SmoothStep(0.78f, 0.84f, v) * SmoothStep(0.6f, 0.85f, top);
            colour = Mix(colour, nail, onNail);
            const float noise = FractalNoise(u * 16.0f, v * 16.0f, 0.0f, 77u, 3);
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                ToArgb(Scale(colour, 0.95f + 0.1f * noise));
        }
    }
    return image;
}

} // namespace tools::creatures
