#pragma once

#include "models/FrameNode.h"
#include "platform/base/Result.h"
#include "services/core/Handles.h"

namespace platform::xfile {
class Mesh;
class SkinInfo;
} // namespace platform::xfile

// The procedural skeleton of a mesh that has no bones, so that every fish bends when it swims:
// "Scene_Root", its child "S01" at the mesh's front (max z), and below it one chain of frames down
// to "S05" at the mesh's back (min z). The chain's four segments take 0.35, 0.3, 0.175 and 0.175
// of the length L, each cut into frames at most L / 14 apart: S01, S01A, S01B, S01C, S02, S02A,
// S02B, S02C, S03, S03A, S04, S04A, S05.
namespace spine_skeleton {

inline constexpr float kSegmentShares[4] = {0.35f, 0.3f, 0.175f, 0.175f};
inline constexpr float kStepShare = 0.071428575f;
inline constexpr float kBoneTolerance = 0.0001f;

} // namespace spine_skeleton

// The skeleton for a mesh reaching from maxZ (front) to minZ (back), its combined matrices
// computed from the identity; an empty handle when the length is not above 0 (a flat mesh gets no
// skeleton).
SharedHandle<FrameNode> BuildSpineSkeleton(float maxZ, float minZ);

// Skin information binding the mesh's vertices to the chain of frames that starts at firstBone
// and follows first children (bone 0 = firstBone), by each vertex's z: a vertex between bone i
// and bone i + 1 is weighted to bone i, blended smoothly with bone i - 1 over the first half of
// the segment and with bone i + 1 over the second half (except next to the chain's ends, where
// bone i takes it whole). Vertices past the chain's last segment count as lying on it. Bones are
// named after their frames, with the inverses of their combined matrices as offsets; the
// declaration is position, normal, texture coordinate, three blend weights and blend indices.
// kInvalidArg for a chain of fewer than two frames or a mesh without vertices.
platform::HResult ComputeSpineSkinWeights(const FrameNode& firstBone, platform::xfile::Mesh* mesh,
                                          platform::xfile::SkinInfo** skinInfo);
