#pragma once

#include "models/FrameNode.h"
#include "models/KeyframeSet.h"
#include "models/MeshNode.h"
#include "platform/base/Result.h"
#include "services/core/Handles.h"

#include <memory>
#include <vector>

namespace platform::gfx {
class Device;
}
class ModelSource;
class TextureLoader;
class XFileData;
class XFileReader;

// Makes the mesh node of one Mesh object of a model's .x data, for the hierarchy reader.
class MeshCallback {
public:
    virtual ~MeshCallback() = default;
    // A new node for the Mesh object, or an empty handle when none can be made.
    virtual SharedHandle<MeshNode> CreateMesh(XFileData& meshObject, platform::gfx::Device* device,
                                              TextureLoader* textures) = 0;
};

// What a model's .x data held: the frame tree (null when there is no frame) and the keyframe
// sets (null when the data has no animation). Both are the caller's.
struct HierarchyData {
    std::unique_ptr<FrameNode> root;
    std::unique_ptr<KeyframeSetList> sets;
};

// Walks a model's .x data once and builds its frame tree, its mesh nodes (through the callback)
// and its keyframe sets. Top-level objects in file order: the first Frame is the root and every
// later one a child of the root; an AnimationSet becomes a set named 'a', 'b', ... by a counter
// over the AnimationSet objects; a BinaryAnimationBlock appends its sets (named 'a', 'b', ...
// within the block); a Mesh goes to the callback, its node kept in the mesh list but attached to
// no frame. Inside a frame a Mesh's node is also attached to that frame (see FrameTreeReader for
// the rest). Objects of other templates are skipped; missing templates or a failed open give an
// empty or partial result, and the caller decides what is fatal.
class HierarchyReader {
public:
    // The callback is not owned and may be null (no meshes are made).
    explicit HierarchyReader(MeshCallback* callback = nullptr) : callback_(callback) {}

    // Registers the standard templates in a new reader (nothing is read when that fails), opens
    // the source's .x data in it and reads its objects with the source's texture loader.
    HierarchyData Load(ModelSource& source, platform::gfx::Device* device);
    // Reads the top-level objects of an open reader; the mesh list starts empty.
    HierarchyData ReadObjects(XFileReader& reader, platform::gfx::Device* device,
                              TextureLoader* textures);

    // The nodes made by the last read, in creation order.
    const std::vector<SharedHandle<MeshNode>>& Meshes() const { return meshes_; }
    std::vector<SharedHandle<MeshNode>> TakeMeshes() { return std::move(meshes_); }

private:
    // The callback's node for the Mesh object, appended to the mesh list when made.
    SharedHandle<MeshNode> MakeMesh(XFileData& mesh, platform::gfx::Device* device,
                                    TextureLoader* textures);

    MeshCallback* callback_ = nullptr;
    std::vector<SharedHandle<MeshNode>> meshes_;
};
