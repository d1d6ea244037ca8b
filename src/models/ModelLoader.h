#pragma once

#include "models/AnimSequencer.h"
#include "models/FishAttributes.h"
#include "models/FrameNode.h"
#include "models/HierarchyReader.h"
#include "models/MaterialRecord.h"
#include "models/MeshNode.h"
#include "models/Mover.h"
#include "platform/base/Result.h"
#include "services/core/Handles.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gfx {
class Device;
}
namespace platform::xfile {
class DataBuffer;
class Mesh;
} // namespace platform::xfile
class Material;
class ModelSource;
class TextureLoader;

// Loading a model whole: its attributes, frame tree and animation sets, mesh nodes with skin
// and material, its animation sequencer and its mover or swimmer. A model whose mesh has no
// bones gets a generated spine skeleton, so every fish bends when it swims.

using MeshNodeList = std::vector<SharedHandle<MeshNode>>;

// The mesh node builder the model loader gives the hierarchy reader: a Mesh object loaded with
// its skin in system memory. A skinned mesh is converted for indexed blending (palette of at
// most 20, blend indices read as UBYTE4, one subset per bone combination) and gets its MeshSkin;
// an unskinned one is compacted and attribute-sorted. The node has the .x materials and no
// Material yet.
class SkinMeshBuilder : public MeshCallback {
public:
    // An empty handle when the object does not load or its skin does not convert.
    SharedHandle<MeshNode> CreateMesh(XFileData& meshObject, platform::gfx::Device* device,
                                      TextureLoader* textures) override;
};

// What a source's LoadMesh gives; all null when loading failed. Releases what it holds.
struct LoadedMesh {
    platform::xfile::Mesh* mesh = nullptr;
    platform::xfile::DataBuffer* adjacency = nullptr;
    platform::xfile::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;

    LoadedMesh() = default;
    ~LoadedMesh();
    LoadedMesh(const LoadedMesh&) = delete;
    LoadedMesh& operator=(const LoadedMesh&) = delete;

    // LoadMesh of the source; false (nothing held) when no mesh came back.
    bool Load(ModelSource& source, platform::gfx::Device* device);
};

// One record per .x material of the buffer (count of them).
std::vector<MaterialRecord> MaterialRecordsFrom(platform::xfile::DataBuffer* materials,
                                                uint32_t count);

// The source's mesh as one node: compacted and attribute-sorted, with its .x materials and no
// Material. Null when no mesh came back or it cannot be divided into subsets.
SharedHandle<MeshNode> CreateMeshNode(ModelSource& source, platform::gfx::Device* device);

// CreateMeshNode drawn with a BasicMaterial made for the device (created and reset with render
// target 0's description), its textures loaded from the node's first .x material with the
// source's texture loader. Null when no mesh came back.
SharedHandle<MeshNode> LoadBasicModel(ModelSource& source, platform::gfx::Device* device);

// Gives an unskinned node the generated spine skeleton (BuildSpineSkeleton over its box's z
// range) and a MeshSkin weighted to it (ComputeSpineSkinWeights, palette 13). The skeleton's
// root; an empty handle, with the node unchanged, for a node without a mesh, a mesh of length 0,
// or weights or a conversion that fail.
SharedHandle<FrameNode> BuildMeshSkeleton(MeshNode& node);

// The material a fish is drawn with, by its attribute flags (ChooseFishMaterialKind; none:
// a BasicMaterial), created and reset for the device with render target 0's description.
SharedHandle<Material> ChooseFishMaterial(platform::gfx::Device* device,
                                          const FishAttributes* attributes);
using FishMaterialChooser = SharedHandle<Material> (*)(platform::gfx::Device* device,
                                                       const FishAttributes* attributes);

// The main node's material. Its textured record is its first .x material whose texture name
// contains "-d."; without one the layered and light-map flags (bytes 25 and 26) are cleared in
// the attributes. The chooser makes the material for the attributes and, with a textured
// record, it loads that record's textures; when that fails (or there is no texture loader) the
// chooser's material without attributes (a BasicMaterial) takes its place and loads them,
// whatever the result. The material is set on the node.
void SetFishMaterial(platform::gfx::Device* device, MeshNode& node, FishAttributes& attributes,
                     TextureLoader* textures, FishMaterialChooser choose = ChooseFishMaterial);

// Updates the tree's combined matrices from the identity, then bakes every node attached to a
// frame with that frame's combined matrix (MeshNode::BakeFrameTransform); the frame is the first
// found searching a frame, then its next sibling's subtree, then its first child's. Nodes
// attached to no frame are left as they are.
void BakeMeshFrameTransforms(FrameNode* root, const MeshNodeList& nodes);

// Loads everything a model entity needs from the source. The outputs are replaced only as the
// load gets there: the attributes first (read from the source's attribute companion when it has
// one; kept even when the load then fails), the sequencer once the skeleton is known; the mover
// and the node list (the main node first) only on success. The main node's bones are bound to
// the frame tree, it has the material SetFishMaterial gives and, when byte 31 is set, draws every
// subset from both sides; other nodes have no material. False for no mesh, more than one
// skinned mesh, or an unskinned model whose mesh does not load or gets no skeleton.
bool LoadModelComponents(ModelSource& source, SharedHandle<FishAttributes>& attributes,
                         SharedHandle<AnimSequencer>& sequencer, platform::gfx::Device* device,
                         std::unique_ptr<Mover>& mover, MeshNodeList& meshNodes);

// The number of spine frames "S01", "S02", ... found in the tree in a row from S01.
int CountSpineFrames(FrameNodeBase* root);
