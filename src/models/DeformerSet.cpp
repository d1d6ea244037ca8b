/*
 * Builds and runs the deformers of one model. Bind collects the named vertex groups, has the face
 * sort list the candidate vertices, then makes deformers in two passes: first from the controls in
 * the attributes, then defaults for groups the attributes do not mention. Both passes also rely on
 * the attributes telling a missing entry from an empty one. Apply later runs the resulting map
 * over the mesh.
 */
#include "models/DeformerSet.h"

#include "models/BoxWaveDeformer.h"
#include "models/DeformerFactory.h"
#include "models/FishAttributes.h"
#include "models/MeshNode.h"
#include "models/MorphDeformer.h"

const std::vector<DeformerSet::FinDefault>& DeformerSet::FinDefaults() {
    static const std::vector<FinDefault> table = {
        {"py", DeformerControl::kBoxWave},   {"ta", DeformerControl::kBoxWave},
        {"do", DeformerControl::kBoxWave},   {"ab", DeformerControl::kBoxWave},
        {"pel", DeformerControl::kHinge},    {"per", DeformerControl::kHinge},
        {"ey", DeformerFactory::kLookAround}};
    return table;
}

DeformerSet::DeformerSet()
    : pointSets_(MakeHandle<PointSetMap>()), faceSort_(MakeHandle<FaceSort>()) {}

// The groups and face sort are shared handles, so a Bind on one copy rebuilds them for the others
// too. node_ is a plain pointer that owns nothing: the node has to outlive every copy.
DeformerSet::DeformerSet(const DeformerSet& other)
    : pointSets_(other.pointSets_), faceSort_(other.faceSort_), node_(other.node_) {
    for (const auto& [name, deformer] : other.deformers_) {
        deformers_[name] = deformer->Clone();
    }
}

DeformerSet::~DeformerSet() = default;

bool DeformerSet::Bind(FishAttributes& attributes,
                       const std::vector<SharedHandle<MeshNode>>& nodes) {
    // Tested before anything is cleared, so a refused Bind leaves an earlier binding as it was.
    if (nodes.empty() || !nodes.front() || !nodes.front()->Wrapper() ||
        nodes.front()->Wrapper()->GetMesh() == nullptr) {
        return false;
    }
    deformers_.clear();
    node_ = nodes.front().Get();
    HideMarkerSubsets();
    pointSets_->BuildFromMarkerSubsets(nodes);
    // Has to run before the deformers are made, because their Bind picks vertices from the list
    // this fills.
    faceSort_->Run(*node_);
    CreateAttributeDeformers(attributes);
    AddDefaultFinDeformers(attributes);
    // Comes last because the default pass takes any entry, even an empty one, as a reason to skip
    // a group. Entered earlier, these empty controls would suppress the fin defaults.
    for (const auto& [name, positions] : pointSets_->PlainGroups()) {
        if (attributes.FindControl(name) == nullptr) {
            attributes.FindOrInsertControl(name) = ControlHandle();
        }
    }
    return true;
}

void DeformerSet::HideMarkerSubsets() {
    const std::vector<MaterialRecord>& records = node_->Materials();
    for (MeshSubset& subset : node_->Wrapper()->Subsets()) {
        const uint32_t id = subset.range.attribId;
        if (id < records.size() && records[id].textureFileName.find("0000-") != std::string::npos) {
            subset.draw = false;
        }
    }
}

void DeformerSet::CreateAttributeDeformers(FishAttributes& attributes) {
    for (const auto& [name, control] : attributes.Controls()) {
        // An empty control means the group is known but gets no deformer here. Its entry also
        // blocks the fin default: "py" with an empty control gets no box wave.
        if (!control) {
            continue;
        }
        DeformerHandle deformer =
            DeformerFactory::Instance().CreateByType(control->GetDeformerType());
        const std::vector<Vector3>* positions = pointSets_->Find(name);
        if (!deformer || positions == nullptr) {
            continue;
        }
        // When Bind fails, the control stays in the attributes, so the default pass does not try
        // the same fin again.
        if (deformer->Bind(*positions, *node_, *faceSort_, control)) {
            deformers_[name] = deformer;
        }
    }
}

void DeformerSet::AddDefaultFinDeformers(FishAttributes& attributes) {
    for (const FinDefault& row : FinDefaults()) {
        const std::vector<Vector3>* positions = pointSets_->Find(row.name);
        // FindControl gives null only for a name without an entry; an entry with an empty control
        // still counts as present.
        if (attributes.FindControl(row.name) != nullptr || positions == nullptr) {
            continue;
        }
        DeformerHandle deformer = DeformerFactory::Instance().CreateByType(row.type);
        if (!deformer || !deformer->Bind(*positions, *node_, *faceSort_, ControlHandle())) {
            continue;
        }
        deformers_[row.name] = deformer;
        // Publishes the deformer's own control in the attributes, so both refer to the same
        // record.
        attributes.FindOrInsertControl(row.name) = deformer->GetControl();
        if (row.type == DeformerControl::kBoxWave) {
            static_cast<BoxWaveDeformer&>(*deformer).ApplyFinPreset(row.name);
        }
    }
    // Unlike the fin defaults, a numbered series gets its morph even when the attributes have an
    // entry: the given control is handed to the morph, and a deformer already made under the base
    // name is replaced.
    for (const auto& [base, part] : pointSets_->PartCounts()) {
        auto* morph = new MorphDeformer;
        // The handle owns the morph from here on; the typed pointer is kept because Deformer does
        // not declare BindKeyShapes.
        DeformerHandle deformer(morph);
        const ControlHandle* given = attributes.FindControl(base);
        morph->BindKeyShapes(part.count, *part.chain, *node_, *faceSort_,
                             given != nullptr ? *given : ControlHandle());
        attributes.FindOrInsertControl(base) = morph->GetControl();
        deformers_[base] = deformer;
    }
}

bool DeformerSet::Apply(platform::xfile::Mesh* mesh) {
    bool applied = true;
    for (const auto& [name, deformer] : deformers_) {
        // Apply stands to the left of && so that the remaining deformers still run after one has
        // failed.
        applied = deformer->Apply(mesh) && applied;
    }
    return applied;
}

bool DeformerSet::Apply() {
    if (node_ == nullptr || !node_->Wrapper()) {
        return true;
    }
    return Apply(node_->Wrapper()->GetMesh());
}

const std::vector<Vector3>* DeformerSet::FindPointSet(const std::string& name) const {
    return pointSets_->Find(name);
}

// The pointer stays owned by deformers_ and is good only until the next Bind or the end of the
// set, unless the caller holds a handle too.
Deformer* DeformerSet::FindDeformer(const std::string& name) const {
    auto found = deformers_.find(name);
    return found != deformers_.end() ? Loki::GetImpl(found->second) : nullptr;
}
