#pragma once

// A model package written with the content tools for the mesh-node tests: a cylinder skinned to
// two bones of a four-frame spine, two transparent panes in front of it, a "-d.tga" atlas with
// its "-b.dds" normal map, a "-D." texture beside them, and an attribute entry that asks for
// two-sided drawing and depth-ordered transparent subsets.

#include "lib/ImageWriter.h"
#include "lib/MeshBuilder.h"
#include "lib/PackageWriter.h"
#include "lib/XWriter.h"
#include "models/AttributeTemplates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace model_test {

// The atlas: the left half light grey (the cylinder), the right half red above and blue below
// (the panes).
constexpr uint32_t kTubeGrey = 0xFFC8C8C8u;
constexpr uint32_t kTubeRed = 0xFFFF2020u;
constexpr uint32_t kTubeBlue = 0xFF2020FFu;

// Layout of the model, in model space.
struct TubeLayout {
    static constexpr int kRings = 17; // along x from -2 to 2
    static constexpr int kSides = 12;
    static constexpr float kRadius = 0.4f;
    // Both panes lie in the plane z = kPaneZ, in front of the cylinder as a camera on the
    // negative z side sees it, facing that camera; they overlap over x in [-1.4, -0.6].
    static constexpr float kPaneZ = -1.0f;
    static constexpr float kPaneA[2] = {-2.0f, -0.6f}; // x range; red, subset 1
    static constexpr float kPaneB[2] = {-1.4f, 0.0f};  // x range; blue, subset 2
    static constexpr float kPaneHeight = 0.9f;         // y from -0.9 to 0.9
};

// Attribute bytes: 27 orders transparent subsets by depth, 31 draws every subset two-sided.
constexpr size_t kDepthOrderByte = 27;
constexpr size_t kTwoSidedByte = 31;

// The .x text: frames Scene_Root > S01 (x -2) > S02 > S03 (x 0) > S04 (x 2), and the mesh
// "Tube" under Scene_Root. The cylinder's left half follows S02, its right half S03, blended
// over the middle ring; the panes follow S02. Materials: 0 the cylinder ("tube-d.tga"), 1 and 2
// the panes ("glass-D.tga", diffuse alpha 0.5).
inline std::string TubeText() {
    using L = TubeLayout;
    tools::XWriter writer;
    std::vector<tools::XNode> frames{tools::AddFrame(writer, "Scene_Root")};
    const float offsets[4] = {-2.0f, 0.0f, 2.0f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        tools::Matrix16 local = tools::kIdentityMatrix;
        local[12] = offsets[i];
        frames.push_back(tools::AddFrame(frames.back(), "S0" + std::to_string(i + 1), local));
    }
    tools::MeshBuilder mesh;
    tools::MaterialSpec body;
    body.texture = "tube-d.tga";
    mesh.AddMaterial(body);
    tools::MaterialSpec glass;
    glass.diffuse = {1.0f, 1.0f, 1.0f, 0.5f};
    glass.texture = "glass-D.tga";
    mesh.AddMaterial(glass);
    mesh.AddMaterial(glass);
    // Offsets: mesh space into each bone's bind frame (S02 at x -2, S03 at x 0).
    tools::Matrix16 s02Offset = tools::kIdentityMatrix;
    s02Offset[12] = 2.0f;
    const uint32_t s02 = mesh.AddBone("S02", s02Offset);
    const uint32_t s03 = mesh.AddBone("S03");
    for (int r = 0; r < L::kRings; ++r) {
        const float x = -2.0f + 4.0f * static_cast<float>(r) / (L::kRings - 1);
        const float left = r < L::kRings / 2 ? 1.0f : (r == L::kRings / 2 ? 0.5f : 0.0f);
        for (int s = 0; s < L::kSides; ++s) {
            const float a = 6.2831853f * static_cast<float>(s) / L::kSides;
            const uint32_t v = mesh.AddVertex(
                {x, L::kRadius * std::cos(a), L::kRadius * std::sin(a)},
                {0.0f, std::cos(a), std::sin(a)}, {0.1f + 0.3f * (x + 2.0f) / 4.0f, 0.5f});
            if (left > 0.0f) {
                mesh.AddInfluence(s02, v, left);
            }
            if (left < 1.0f) {
                mesh.AddInfluence(s03, v, 1.0f - left);
            }
        }
    }
    for (uint32_t r = 0; r + 1 < L::kRings; ++r) {
        for (uint32_t s = 0; s < L::kSides; ++s) {
            const uint32_t a = r * L::kSides + s;
            const uint32_t b = r * L::kSides + (s + 1) % L::kSides;
            // Clockwise seen from outside.
            mesh.AddFace({a, b, b + L::kSides, a + L::kSides}, 0);
        }
    }
    // The panes face -z: seen from there, (x0, -h), (x0, h), (x1, h), (x1, -h) run clockwise.
    const float* panes[2] = {L::kPaneA, L::kPaneB};
    for (uint32_t p = 0; p < 2; ++p) {
        const float v = p == 0 ? 0.25f : 0.75f;
        const float h = L::kPaneHeight;
        std::vector<uint32_t> corners;
        for (const auto& [x, y] : {std::pair{panes[p][0], -h}, std::pair{panes[p][0], h},
                                   std::pair{panes[p][1], h}, std::pair{panes[p][1], -h}}) {
            const uint32_t i = mesh.AddVertex({x, y, L::kPaneZ}, {0.0f, 0.0f, -1.0f}, {0.75f, v});
            mesh.AddInfluence(s02, i, 1.0f);
            corners.push_back(i);
        }
        mesh.AddFace(corners, p + 1);
    }
    EXPECT_TRUE(mesh.WriteTo(frames[0], "Tube"));
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

inline std::string TubeAttributes(bool twoSided, bool depthOrder) {
    tools::XWriter writer;
    EXPECT_TRUE(writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize));
    writer.Declare({kTemplateFishAtt2});
    tools::ParameterBlock block;
    block.SetByte(kTwoSidedByte, twoSided ? 1 : 0);
    block.SetByte(kDepthOrderByte, depthOrder ? 1 : 0);
    writer.Add(kTemplateFishAtt2, block.Values());
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

// The package "tube.rsp": "tube.x", "tube.att", "tube-d.tga", "tube-b.dds" (a normal map of
// ridges across x) and "glass-D.tga" (plain white).
inline std::vector<uint8_t> TubePackage(bool twoSided = true, bool depthOrder = true) {
    tools::ArgbImage atlas(64, 64, kTubeGrey);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 32; x < 64; ++x) {
            atlas.At(x, y) = y < 32 ? kTubeRed : kTubeBlue;
        }
    }
    tools::ArgbImage normals(64, 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Tilted alternately toward +x and -x every 4 texels; z stays outward.
            const uint32_t nx = (x / 4) % 2 == 0 ? 0xC0 : 0x40;
            normals.At(x, y) = 0xFF000000u | (nx << 16) | (0x80u << 8) | 0xE0u;
        }
    }
    tools::PackageWriter package("tube");
    EXPECT_TRUE(package.AddText("tube.x", TubeText()));
    EXPECT_TRUE(package.AddText("tube.att", TubeAttributes(twoSided, depthOrder)));
    EXPECT_TRUE(package.Add("tube-d.tga", tools::WriteTga(atlas)));
    EXPECT_TRUE(package.Add("tube-b.dds", tools::WriteDds(normals, tools::DdsFormat::kA8R8G8B8)));
    EXPECT_TRUE(package.Add("glass-D.tga", tools::WriteTga(tools::ArgbImage(8, 8, 0xFFFFFFFFu))));
    return package.Build();
}

} // namespace model_test
