#pragma once

// Model sources for the loader tests: .x text of fish built with the content tools (frames,
// skinned and rigid meshes), animation text of BinaryAnimationBlock objects, and packages of
// them.

#include "lib/MeshBuilder.h"
#include "lib/PackageWriter.h"
#include "lib/XWriter.h"
#include "models/AttributeTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace model_test {

// A box of four quads around the z axis from z0 down to z1, of one material with that texture
// (none when empty); with normals along z unless told otherwise.
inline tools::MeshBuilder TubeMesh(float z0, float z1, const std::string& texture = "",
                                   bool normals = true) {
    tools::MeshBuilder mesh;
    const float corners[4][2] = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}};
    for (float z : {z0, z1}) {
        for (const auto& c : corners) {
            if (normals) {
                mesh.AddVertex({c[0], c[1], z}, {0.0f, 0.0f, 1.0f});
            } else {
                mesh.AddVertex({c[0], c[1], z});
            }
        }
    }
    for (uint32_t side = 0; side < 4; ++side) {
        const uint32_t next = (side + 1) % 4;
        mesh.AddFace({side, next, next + 4, side + 4});
    }
    tools::MaterialSpec material;
    material.texture = texture;
    mesh.AddMaterial(material);
    return mesh;
}

// Frames Scene_Root > S01 > S02 > ... of spineFrames frames spaced 0.25 down z from z 0.5.
inline std::vector<tools::XNode> AddSpine(tools::XWriter& writer, int spineFrames) {
    std::vector<tools::XNode> frames{tools::AddFrame(writer, "Scene_Root")};
    for (int i = 1; i <= spineFrames; ++i) {
        tools::Matrix16 local = tools::kIdentityMatrix;
        local[14] = (i == 1) ? 0.5f : -0.25f;
        const std::string name = std::string(i < 10 ? "S0" : "S") + std::to_string(i);
        frames.push_back(tools::AddFrame(frames.back(), name, local));
    }
    return frames;
}

// A fish: the spine, one mesh skinned to S01 and S02 under Scene_Root ("Body", when skinned),
// and rigidMeshes rigid meshes under S01 ("Fin1", "Fin2", ...). With skinned false the body is
// rigid too.
inline std::string FishText(int spineFrames = 4, int rigidMeshes = 2, bool skinned = true,
                            const std::string& texture = "fish-d.tga", int skinnedMeshes = 1) {
    tools::XWriter writer;
    const std::vector<tools::XNode> frames = AddSpine(writer, spineFrames);
    for (int s = 0; s < skinnedMeshes; ++s) {
        tools::MeshBuilder body = TubeMesh(0.5f, -0.5f, texture);
        if (skinned) {
            const uint32_t s01 = body.AddBone("S01");
            const uint32_t s02 = body.AddBone("S02");
            for (uint32_t v = 0; v < body.VertexCount(); ++v) {
                body.AddInfluence(v < 4 ? s01 : s02, v, 1.0f);
            }
        }
        EXPECT_TRUE(body.WriteTo(frames[0], s == 0 ? "Body" : "Body" + std::to_string(s + 1)));
    }
    for (int i = 1; i <= rigidMeshes; ++i) {
        EXPECT_TRUE(
            TubeMesh(0.2f * i, 0.1f * i, "fin.tga").WriteTo(frames[1], "Fin" + std::to_string(i)));
    }
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

// A keyframe set of one track on S01 with two keys a second apart.
inline tools::PackedSet SwimSet(const std::string& name) {
    tools::PackedSet set;
    set.name = name;
    tools::PackedTrack track;
    track.frame = "S01";
    tools::PackedKey second;
    second.time = 4800;
    second.position[0] = 1.0f;
    track.keys = {tools::PackedKey(), second};
    set.tracks.push_back(track);
    return set;
}

// Animation text of blocks, each a name and its number of sets.
inline std::string AnimationText(const std::vector<std::pair<std::string, int>>& blocks) {
    tools::XWriter writer;
    writer.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize);
    writer.Declare({kTemplateBinaryAnimationBlock});
    for (const auto& [name, count] : blocks) {
        std::vector<tools::PackedSet> sets;
        for (int i = 0; i < count; ++i) {
            sets.push_back(SwimSet("stored" + std::to_string(i)));
        }
        writer.Add(kTemplateBinaryAnimationBlock, name, tools::BinaryAnimationBlockValues(sets));
    }
    std::string text;
    EXPECT_TRUE(writer.Text(&text)) << writer.error();
    return text;
}

// The two-block animation companion the loader tests use: "swim" of three sets, "turn" of two.
inline std::string SwimTurnText() {
    return AnimationText({{"swim", 3}, {"turn", 2}});
}

} // namespace model_test
