#pragma once

#include "models/FrameNode.h"
#include "platform/base/Result.h"

#include <functional>
#include <memory>

class XFileData;

// Builds a model's frame tree from the Frame objects of its .x data. The first top-level frame
// becomes the root and every later one a child of the root; a frame's children are read in
// order: FrameTransformMatrix sets its local matrix (a frame without one keeps the identity),
// a Frame becomes a child frame read the same way, a Mesh goes to the mesh handler with the frame
// that holds it, anything else is skipped. Frames are named after their objects (an empty name
// when one has none). Nesting is bounded by the .x layer's limit.
class FrameTreeReader {
public:
    // Called for each Mesh object inside a frame, with that frame.
    using MeshHandler = std::function<void(XFileData& mesh, FrameNode& frame)>;

    explicit FrameTreeReader(MeshHandler onMesh = {});

    // Reads a top-level Frame object into the tree. kOutOfMemory when a node cannot be had;
    // what was built so far stays.
    platform::HResult ReadTopLevelFrame(XFileData& frame);
    // Reads a Frame object's children into node.
    platform::HResult ReadFrame(XFileData& frame, FrameNode& node);

    // The root frame, null when no frame was read; the tree is the caller's from then on.
    std::unique_ptr<FrameNode> TakeRoot() { return std::move(root_); }
    FrameNode* Root() const { return root_.get(); }

private:
    MeshHandler onMesh_;
    std::unique_ptr<FrameNode> root_;
};
