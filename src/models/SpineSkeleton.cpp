/*
 * Builds a straight chain of frames along z for a mesh without bones, and binds the mesh's
 * vertices to such a chain. BuildSpineSkeleton lays one segment after another, each starting at
 * the frame where the previous one ended, and then computes the combined matrices.
 * ComputeSpineSkinWeights reads those matrices to find each vertex's segment and to make the bone
 * offsets, so they must be current and at rest when it runs. It collects the weights per bone
 * while the vertex buffer is locked, and creates the skin information after unlocking.
 */
#include "models/SpineSkeleton.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Types.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/SkinInfo.h"

#include <cstring>
#include <vector>

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

namespace {

// The offset is negative because the chain runs from max z to min z; the weighting later divides
// by this same m[14], so it must not be 0.
Matrix4 DownZ(float distance) {
    Matrix4 local;
    local.m[14] = -distance;
    return local;
}

// Chains the frames of one segment below start: n - 1 intermediates named after start with "A",
// "B", ..., then the named end frame. Returns the end frame.
FrameNode* BuildSpineFrames(FrameNode* start, float length, float step, const std::string& end) {
    // The cast truncates: a share of 0.35 gives 0.35 x 14 = 4.9, so 4 frames spaced 0.0875 of the
    // mesh length; a share of 0.175 gives 2.45, so 2 frames.
    int n = static_cast<int>(length / step);
    // At least one frame is made, so the named end frame exists and the division below is never by
    // 0.
    if (n < 2) {
        n = 1;
    }
    const float spacing = length / static_cast<float>(n);
    FrameNode* last = start;
    for (int i = 1; i <= n; ++i) {
        const std::string name = (i < n) ? start->Name() + static_cast<char>('A' + i - 1) : end;
        auto frame = std::make_unique<FrameNode>(name);
        frame->SetLocalMatrix(DownZ(spacing));
        // The raw pointer is taken before the move, since the parent owns the frame afterwards.
        FrameNode* made = frame.get();
        last->AddChild(std::move(frame));
        last = made;
    }
    return last;
}

// Runs from 0 at k = 0 through 0.5 at k = 0.5 to 1 at k = 1, flat at both ends.
float SmoothStep(float k) {
    return (3.0f - 2.0f * k) * k * k;
}

} // namespace

SharedHandle<FrameNode> BuildSpineSkeleton(float maxZ, float minZ) {
    const float length = maxZ - minZ;
    // Written as a negation so that a NaN length is turned away too.
    if (!(length > 0.0f)) {
        return SharedHandle<FrameNode>();
    }
    SharedHandle<FrameNode> root(new FrameNode("Scene_Root"));
    auto s01 = std::make_unique<FrameNode>("S01");
    Matrix4 front;
    front.m[14] = maxZ;
    s01->SetLocalMatrix(front);
    FrameNode* last = s01.get();
    root->AddChild(std::move(s01));
    const float step = spine_skeleton::kStepShare * length;
    for (int k = 1; k <= 4; ++k) {
        const std::string end = "S0" + std::to_string(k + 1);
        last = BuildSpineFrames(last, spine_skeleton::kSegmentShares[k - 1] * length, step, end);
    }
    // Needed before the skeleton is used: SetLocalMatrix gives each frame only its place under its
    // parent, while skinning needs places from the root.
    root->UpdateWorldMatrices(Matrix4());
    return root;
}

platform::HResult ComputeSpineSkinWeights(const FrameNode& firstBone, xf::Mesh* mesh,
                                          xf::SkinInfo** skinInfo) {
    if (mesh == nullptr || skinInfo == nullptr || mesh->GetNumVertices() == 0) {
        return platform::kInvalidArg;
    }
    std::vector<const FrameNode*> bones;
    // The order of this walk fixes the bone numbers. Siblings are not visited, and a node that is
    // no FrameNode is passed through without getting a number.
    for (const FrameNodeBase* node = &firstBone; node != nullptr; node = node->FirstChild()) {
        if (const FrameNode* frame = node->AsFrameNode()) {
            bones.push_back(frame);
        }
    }
    if (bones.size() < 2) {
        return platform::kInvalidArg;
    }
    const size_t last = bones.size() - 1;

    const uint32_t vertexCount = mesh->GetNumVertices();
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    std::vector<std::vector<uint32_t>> vertices(bones.size());
    std::vector<std::vector<float>> weights(bones.size());
    // The z of a vertex lies 8 bytes into its position.
    gfx::VertexElement layout[gfx::kMaxVertexElements];
    mesh->GetDeclaration(layout);
    size_t zOffset = 8;
    bool hasPosition = false;
    for (const gfx::VertexElement& element : layout) {
        if (gfx::IsDeclEnd(element)) {
            break;
        }
        // Only a three-float position in usage index 0 is accepted, as z is read as a float 8
        // bytes in.
        if (element.usage == gfx::DeclUsagePosition && element.usageIndex == 0 &&
            element.type == gfx::DeclFloat3) {
            zOffset = element.offset + 8u;
            hasPosition = true;
            break;
        }
    }
    if (!hasPosition || zOffset + sizeof(float) > stride) {
        return platform::kInvalidArg;
    }
    void* locked = nullptr;
    const platform::HResult lockResult = mesh->LockVertexBuffer(gfx::LockReadOnly, &locked);
    if (platform::Failed(lockResult) || locked == nullptr) {
        return platform::Failed(lockResult) ? lockResult : platform::kFail;
    }
    const uint8_t* data = static_cast<const uint8_t*>(locked);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float z = 0.0f;
        // Copied bytewise, so the vertex data needs no particular alignment.
        std::memcpy(&z, data + static_cast<size_t>(v) * stride + zOffset, sizeof z);
        // The segment [bone i, bone i + 1] holding z; the walk stops at the last segment.
        size_t i = 0;
        // Bone z falls along the chain, so the walk goes on while the next bone still lies in
        // front of the vertex. The tolerance keeps a vertex lying on a bone in the segment before
        // it.
        while (i + 1 < last &&
               bones[i + 1]->CombinedMatrix().m[14] - spine_skeleton::kBoneTolerance > z) {
            ++i;
        }
        const FrameNode* next = bones[i + 1];
        // LocalMatrix().m[14] is minus the segment's length, so d is 0 at bone i and 1 at bone i +
        // 1. With bones at z = 4 and z = 2, a vertex at 3.5 gives 1.5 / -2 + 1 = 0.25. The clamp
        // catches vertices beyond either end.
        float d = (z - next->CombinedMatrix().m[14]) / next->LocalMatrix().m[14] + 1.0f;
        d = d > 1.0f ? 1.0f : (d < 0.0f ? 0.0f : d);
        auto add = [&](size_t bone, float weight) {
            vertices[bone].push_back(v);
            weights[bone].push_back(weight);
        };
        // At d = 0.25 bone i gets SmoothStep(0.75) = 0.84375 and bone i - 1 the remaining 0.15625.
        // At a joint both sides give 0.5 and 0.5, so the weights do not jump between segments.
        if (d < 0.5f && i > 0) {
            const float w = SmoothStep(d + 0.5f);
            add(i, w);
            add(i - 1, 1.0f - w);
        } else if (d > 0.5f && i + 1 != last) {
            const float w = SmoothStep(1.5f - d);
            add(i, w);
            add(i + 1, 1.0f - w);
        } else {
            add(i, 1.0f);
        }
    }
    mesh->UnlockVertexBuffer();

    const gfx::VertexElement declaration[] = {
        {0, 0, gfx::DeclFloat3, gfx::DeclMethodDefault, gfx::DeclUsagePosition, 0},
        {0, 12, gfx::DeclFloat3, gfx::DeclMethodDefault, gfx::DeclUsageNormal, 0},
        {0, 24, gfx::DeclFloat2, gfx::DeclMethodDefault, gfx::DeclUsageTexCoord, 0},
        {0, 32, gfx::DeclFloat3, gfx::DeclMethodDefault, gfx::DeclUsageBlendWeight, 0},
        {0, 44, gfx::DeclD3DColor, gfx::DeclMethodDefault, gfx::DeclUsageBlendIndices, 0},
        gfx::DeclEnd(),
    };
    xf::SkinInfo* info = nullptr;
    const platform::HResult created =
        xf::CreateSkinInfo(vertexCount, declaration, static_cast<uint32_t>(bones.size()), &info);
    if (platform::Failed(created)) {
        return created;
    }
    for (size_t b = 0; b < bones.size(); ++b) {
        const uint32_t bone = static_cast<uint32_t>(b);
        // The last bone is always empty here, because no branch above weights a vertex to it; it
        // still gets its name and offset.
        if (!vertices[b].empty()) {
            info->SetBoneInfluence(bone, static_cast<uint32_t>(vertices[b].size()),
                                   vertices[b].data(), weights[b].data());
        }
        info->SetBoneName(bone, bones[b]->Name().c_str());
        // The inverse takes a vertex from the mesh's rest space into the bone's own space.
        const Matrix4 offset = bones[b]->CombinedMatrix().Inverse();
        info->SetBoneOffsetMatrix(bone, offset.m);
    }
    *skinInfo = info;
    return platform::kOk;
}
