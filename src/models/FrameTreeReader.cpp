/*
 * Turns .x Frame objects into a tree of FrameNode objects. ReadTopLevelFrame places each top-level
 * frame in the tree, and ReadFrame then fills it recursively from the object's children. Nodes are
 * linked before their children are read, so a failure part way keeps what was built.
 */
#include "models/FrameTreeReader.h"

#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"

#include <cstring>
#include <new>

namespace xf = platform::xfile;

namespace {

std::unique_ptr<FrameNode> NewFrame(XFileData& object) {
    return std::unique_ptr<FrameNode>(new (std::nothrow) FrameNode(object.GetNameString()));
}

} // namespace

FrameTreeReader::FrameTreeReader(MeshHandler onMesh) : onMesh_(std::move(onMesh)) {}

platform::HResult FrameTreeReader::ReadTopLevelFrame(XFileData& frame) {
    std::unique_ptr<FrameNode> node = NewFrame(frame);
    if (!node) {
        return platform::kOutOfMemory;
    }
    // The raw pointer stays valid after the move, since only ownership changes hands.
    FrameNode* added = node.get();
    if (!root_) {
        root_ = std::move(node);
    } else {
        root_->AddChild(std::move(node));
    }
    return ReadFrame(frame, *added);
}

platform::HResult FrameTreeReader::ReadFrame(XFileData& frame, FrameNode& node) {
    // Starts at the first child even if the object's children were walked before.
    frame.ResetChildCursor();
    for (XFileDataHandle child = frame.NextChild(); child; child = frame.NextChild()) {
        const xf::Guid& type = child->GetType();
        if (type == xf::kTemplateMesh) {
            if (onMesh_) {
                // Runs during the read, so a mesh that precedes the frame's matrix in the data
                // sees the local matrix not yet set from it.
                onMesh_(*child, node);
            }
        } else if (type == xf::kTemplateFrameTransformMatrix) {
            size_t size = 0;
            const void* data = nullptr;
            if (platform::Succeeded(child->Lock(&size, &data))) {
                // Data shorter than a matrix leaves the local matrix unchanged. If a frame has
                // several matrices, the last usable one wins.
                if (data != nullptr && size >= sizeof(Matrix4)) {
                    Matrix4 local;
                    std::memcpy(local.m, data, sizeof(local.m));
                    node.SetLocalMatrix(local);
                }
                child->Unlock();
            }
        } else if (type == xf::kTemplateFrame) {
            std::unique_ptr<FrameNode> childNode = NewFrame(*child);
            if (!childNode) {
                return platform::kOutOfMemory;
            }
            FrameNode* added = childNode.get();
            node.AddChild(std::move(childNode));
            const platform::HResult result = ReadFrame(*child, *added);
            if (platform::Failed(result)) {
                return result;
            }
        }
    }
    return platform::kOk;
}
