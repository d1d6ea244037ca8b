#pragma once

#include "models/Deformer.h"
#include "models/FaceSort.h"
#include "models/PointSetMap.h"
#include "services/core/Handles.h"

#include <map>
#include <string>
#include <vector>

class FishAttributes;
class MeshNode;

// The vertex groups of one model entity and the deformers that move them (fins, tails, mouths,
// eyes). Bound once to a loaded model's mesh and attributes; copies for cloned entities share
// the groups, the face sort and the mesh and hold their own deformer clones. Because entities of
// one model draw the same mesh, each applies its deformers right before its own draw.
class DeformerSet {
public:
    // A group without a control in the attributes gets the deformer of this table, in its order.
    struct FinDefault {
        const char* name;
        int type;
    };
    static const std::vector<FinDefault>& FinDefaults();

    // New empty groups and face sort, no deformers, no mesh node.
    DeformerSet();
    // Shares the other's groups and face sort and mesh node; a clone of each of its deformers
    // under the same name.
    DeformerSet(const DeformerSet& other);
    DeformerSet& operator=(const DeformerSet&) = delete;
    virtual ~DeformerSet();

    // Binds to a model: the first node becomes the bound node and its marker subsets are no
    // longer drawn; the groups are collected from all nodes; the bound node's "-d." faces are
    // sorted; a deformer is made for every non-empty control of the attributes whose group
    // exists (by its control's type), then the fin defaults and the morphs of numbered series
    // (both stored in the attributes too); last, every group without an entry in the attributes
    // gets an empty one. False (nothing bound) without a node with a mesh.
    bool Bind(FishAttributes& attributes, const std::vector<SharedHandle<MeshNode>>& nodes);
    // Runs every deformer over the mesh (the bound node's), in name order. False when one failed.
    bool Apply(platform::xfile::Mesh* mesh);
    // Apply over the bound node's mesh; true without one.
    bool Apply();

    // The positions of a group (plain, then merged), null when there is none.
    const std::vector<Vector3>* FindPointSet(const std::string& name) const;

    const std::map<std::string, DeformerHandle>& Deformers() const { return deformers_; }
    // The deformer of a group, null when it has none.
    Deformer* FindDeformer(const std::string& name) const;
    const PointSetMap& PointSets() const { return *pointSets_; }
    const FaceSort& GetFaceSort() const { return *faceSort_; }
    MeshNode* BoundNode() const { return node_; }

private:
    void HideMarkerSubsets();
    void CreateAttributeDeformers(FishAttributes& attributes);
    void AddDefaultFinDeformers(FishAttributes& attributes);

    SharedHandle<PointSetMap> pointSets_;
    std::map<std::string, DeformerHandle> deformers_;
    SharedHandle<FaceSort> faceSort_;
    MeshNode* node_ = nullptr;
};
