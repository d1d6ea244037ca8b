/*
 * Ties a model's mesh, animation, movement, deformers and body together into one object in the
 * scene. Load or Clone fills it; then Update moves it and refreshes worldMatrix, and Render poses,
 * deforms and draws it with that matrix. The matrix is the link between the two halves, and the
 * body is given its address as well. An optional event can be attached, one at a time, and Update
 * ends it when it fails or runs too long.
 */
#include "scene/ModelEntity.h"

#include "creatures/DolphinEvent.h"
#include "models/AnimSequencer.h"
#include "models/DeformerSet.h"
#include "models/FishAttributes.h"
#include "models/MeshNode.h"
#include "models/ModelLoader.h"
#include "models/ModelSource.h"
#include "models/Mover.h"
#include "models/TransparentSubsetOrder.h"
#include "models/TriangleMeshShape.h"
#include "platform/base/Random.h"
#include "scene/Camera.h"
#include "scene/ModelKind.h"
#include "scene/SceneNode.h"
#include "services/core/FrameClock.h"

namespace {

// Offsets of the attributes' parameter block.
constexpr size_t kTransparentOrderByte = 27;
constexpr size_t kSpineCentreOffset = 60;
constexpr size_t kSizeScaleOffset = 76;
constexpr size_t kMouthPointOffset = 92;
constexpr size_t kCollisionByte = 140;

// About pi / 10, which is 18 degrees of pitch to either side of level.
constexpr float kPitchRange = 0.31415927f;
constexpr float kFullTurn = 6.2831855f;

// u = rand() / 32767, a fresh draw at each call.
float Uniform() {
    return static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax);
}

} // namespace

// The body gets the address of worldMatrix, not a copy, so it belongs to this entity's matrix
// alone; Clone therefore makes a fresh entity with its own body.
ModelEntity::ModelEntity() : body(MakeHandle<ActorBody>(&worldMatrix)) {}

ModelEntity::~ModelEntity() = default;

platform::HResult ModelEntity::Load(ModelSource& source, platform::gfx::Device* device) {
    // The name is set before loading because Assemble looks up the body's kind by it. After a
    // failed load the name is the only thing that has changed.
    name = source.GetName();
    ModelComponents components;
    if (!LoadModelComponents(source, components.attributes, components.sequencer, device,
                             components.mover, components.meshNodes)) {
        return platform::kFail;
    }
    Assemble(std::move(components));
    return platform::kOk;
}

// The order matters: the node's box is scaled before it is copied to bounds, the body's size is
// computed from bounds, and the mouth point is divided by that size.
void ModelEntity::Assemble(ModelComponents components) {
    sequencer = components.sequencer;
    mover = std::move(components.mover);
    if (sequencer && mover) {
        // The sequencer works with the mover's own animation set, so this link has to be made
        // again wherever either is replaced, as Clone does.
        sequencer->SetMotionSet(mover->GetAnimationSet());
    }
    attributes = components.attributes;
    // Only the first mesh node is drawn and measured; the deformers below are bound to the whole
    // list.
    meshNode = components.meshNodes.empty() ? SharedHandle<MeshNode>() : components.meshNodes[0];
    bounds = BoundingBox();
    if (meshNode) {
        if (attributes) {
            meshNode->ScaleBoundingBox(attributes->GetVector(kSizeScaleOffset));
        }
        if (const BoundingBox* own = meshNode->GetBounds()) {
            bounds = *own;
        }
    }
    body->SetSizeFromBounds(attributes.Get(), bounds);
    if (mover) {
        mover->SetAttributes(attributes.Get());
    }
    body->kindId = GetModelKindId(name);
    // An order that already exists is kept, so assembling again does not replace it.
    if (attributes && meshNode && attributes->GetByte(kTransparentOrderByte) != 0 &&
        !transparentOrder) {
        transparentOrder = MakeHandle<TransparentSubsetOrder>(*meshNode);
    }
    deformers = std::make_unique<DeformerSet>();
    if (attributes) {
        deformers->Bind(*attributes, components.meshNodes);
        // The mouth: the mean of the mouth group's marker vertices, in body sizes.
        const std::vector<Vector3>* mouth = deformers->FindPointSet("mo1");
        if (mouth != nullptr && !mouth->empty()) {
            Vector3 sum;
            for (const Vector3& point : *mouth) {
                sum += point;
            }
            // One factor does both the averaging and the scaling: four points that sum to (8, 0,
            // 0) with a body size of 2 give a share of 1 / 8 and a mouth at (1, 0, 0).
            const float share = 1.0f / (static_cast<float>(mouth->size()) * body->size);
            attributes->SetVector(kMouthPointOffset, sum * share);
        }
    }
    // The collision shape is made from the mesh itself, so it needs a node with a wrapper as well
    // as the attribute byte.
    if (attributes && meshNode && meshNode->Wrapper() && attributes->GetByte(kCollisionByte) != 0) {
        collisionShape = MakeHandle<MeshCollisionShape>(meshNode->Wrapper()->GetMesh());
    }
}

// What changes per entity (mesh node, deformers, sequencer, mover, body) is made anew, while the
// attributes, the transparent order and the collision shape are shared with the original. A change
// to the attributes therefore shows in every clone. The event, the shadow volume and the world
// matrix are not carried over, so the caller has to place the clone.
SharedHandle<ModelEntity> ModelEntity::Clone() const {
    SharedHandle<ModelEntity> clone = MakeHandle<ModelEntity>();
    clone->name = name;
    if (meshNode) {
        clone->meshNode = meshNode->Clone(MeshNode::kCloneMaterial);
    }
    if (deformers) {
        clone->deformers = std::make_unique<DeformerSet>(*deformers);
    }
    clone->attributes = attributes;
    clone->transparentOrder = transparentOrder;
    clone->collisionShape = collisionShape;
    if (sequencer) {
        clone->sequencer = MakeHandle<AnimSequencer>(*sequencer);
    }
    if (mover) {
        clone->mover = mover->Clone();
        if (clone->sequencer) {
            // Without this the copied sequencer would not be linked to the animation set of the
            // clone's own mover.
            clone->sequencer->SetMotionSet(clone->mover->GetAnimationSet());
        }
        clone->mover->SetAttributes(attributes.Get());
    }
    if (clone->meshNode) {
        // The box is taken as the cloned node reports it; the size scale from the attributes is
        // not applied a second time here.
        if (const BoundingBox* own = clone->meshNode->GetBounds()) {
            clone->bounds = *own;
        }
    }
    clone->body->SetSizeFromBounds(attributes.Get(), clone->bounds);
    clone->body->kindId = body->kindId;
    return clone;
}

void ModelEntity::Update() {
    if (event) {
        // An event that started at 10 with a timeout of 5 is ended by the first update after 15.
        // This happens before the movement below, so the body is already back in its home frame
        // when it is updated.
        const double running = FrameClock::Instance().Time() - event->startTime;
        if (event->HasFailed() || running > event->timeout) {
            SetEvent(SharedHandle<DolphinEvent>());
        }
    }
    if (mover) {
        // The body acts on the mover first, then the mover advances, and only then is the matrix
        // read, so Render sees this frame's position. Without a mover the matrix stays as
        // SetWorldMatrix left it.
        body->Update(*mover);
        mover->Update();
        mover->GetWorldMatrix(worldMatrix);
    }
}

platform::HResult ModelEntity::Render(platform::gfx::Device* device, const Camera& camera) {
    // Posing comes before deforming, and both before the draw, so that the mesh is drawn in this
    // frame's shape.
    if (sequencer) {
        sequencer->UpdateAndPose();
    }
    if (deformers && meshNode && meshNode->Wrapper()) {
        deformers->Apply(meshNode->Wrapper()->GetMesh());
    }
    if (transparentOrder) {
        Matrix4 relative = worldMatrix;
        // Row 3 is the translation, so subtracting the eye makes it relative to the camera: an
        // entity at (10, 0, 5) seen from (4, 0, 5) gets (6, 0, 0). The rotation part stays as it
        // is.
        relative.SetRow(3, worldMatrix.GetRow(3) - camera.Eye());
        transparentOrder->Sort(relative);
    }
    if (meshNode) {
        // A rigid node is placed by the entity's matrix. A skinned one is placed by its bones,
        // and the matrix only places its box, which screen-space materials project to find
        // the rectangle they draw the fish over.
        meshNode->SetWorldMatrix(worldMatrix);
        meshNode->Draw(device);
    }
    if (shadowVolume) {
        // The volume keeps its own copy of the matrix, which has to be refreshed before each draw
        // or the shadow would stay behind.
        shadowVolume->world = worldMatrix;
        shadowVolume->Render(device, camera);
    }
    return platform::kOk;
}

platform::HResult ModelEntity::OnResetDevice(platform::gfx::Device* device,
                                             const platform::gfx::SurfaceDesc* backBuffer) {
    platform::HResult hr = platform::kOk;
    if (meshNode) {
        // Only the mesh node's result is reported. The shadow volume gets the event even if the
        // node failed, and its answer is dropped.
        hr = meshNode->OnResetDevice(device, backBuffer);
    }
    if (shadowVolume) {
        shadowVolume->OnResetDevice(device, backBuffer);
    }
    return hr;
}

platform::HResult ModelEntity::OnLostDevice() {
    platform::HResult hr = platform::kOk;
    if (meshNode) {
        hr = meshNode->OnLostDevice();
    }
    if (shadowVolume) {
        shadowVolume->OnLostDevice();
    }
    return hr;
}

void ModelEntity::PlaceRandomlyInNode(const SharedHandle<SceneNode>& node) {
    if (const Matrix4* box = node ? node->GetMatrix() : nullptr) {
        // Each coordinate runs from -0.5 to 0.5: a draw of 0 gives -0.5, 0.5 gives 0 and 1 gives
        // 0.5. The node's matrix then maps this unit cube onto its box.
        const float x = (2.0f * Uniform() - 1.0f) * 0.5f;
        const float y = (2.0f * Uniform() - 1.0f) * 0.5f;
        const float z = (2.0f * Uniform() - 1.0f) * 0.5f;
        Vector3 point{x, y, z};
        TransformPointInPlace(point, *box);
        Matrix4 placed;
        placed.RotateX((2.0f * Uniform() - 1.0f) * kPitchRange, false);
        placed.RotateY(Uniform() * kFullTurn, false);
        // The position is written after the rotations so that they turn the entity in place and do
        // not swing the point around the origin.
        placed.SetRow(3, point);
        SetWorldMatrix(placed);
    }
    // Attaching happens even when the node is null or has no matrix; the entity then simply keeps
    // its present place.
    body->AttachToNode(node.Get());
}

void ModelEntity::SetWorldMatrix(const Matrix4& matrix) {
    worldMatrix = matrix;
    if (mover) {
        // The mover has to be told as well, since the next Update overwrites worldMatrix with the
        // mover's matrix.
        mover->Place(matrix);
    }
}

// An attached event cannot be replaced directly: a second one is refused with false and the first
// runs on. Passing an empty handle ends the current event, after which a new one is accepted.
bool ModelEntity::SetEvent(const SharedHandle<DolphinEvent>& newEvent) {
    if (event && newEvent) {
        return false;
    }
    // The attached event is let go before it finishes, so that a Finish that ends the event
    // through this entity again finds nothing left to finish.
    SharedHandle<DolphinEvent> ending;
    ending.Swap(event);
    if (ending) {
        // The local handle keeps the event alive through Finish even if it held the last
        // reference.
        ending->Finish();
    }
    event = newEvent;
    if (event) {
        event->SetEntity(this);
    } else {
        // Runs whenever the entity is left without an event, also when none was attached before.
        body->RestoreHomeFrame();
    }
    return true;
}

// A weak handle does not keep the event alive, so holders have to expect it to be gone after
// Update or SetEvent ends it.
WeakHandle<DolphinEvent> ModelEntity::GetEvent() const {
    return event ? WeakHandle<DolphinEvent>(event) : WeakHandle<DolphinEvent>();
}

WeakHandle<ActorBody> ModelEntity::GetWeakBody() const {
    return WeakHandle<ActorBody>(body);
}

bool ModelEntity::SetRootMotionTrack(bool on, double seconds) {
    return sequencer ? sequencer->FadeMotionTrack(on, seconds) : false;
}

const BoundingBox* ModelEntity::GetBounds() const {
    // Points at the entity's own copy of the box, so it is valid only as long as the entity, and
    // it is null without a mesh node.
    return meshNode ? &bounds : nullptr;
}

void ModelEntity::DetachBody() {
    body->Detach();
}

float ModelEntity::SpineCentreFraction() const {
    // Falls back to the middle of the body when there are no attributes.
    return attributes ? attributes->GetFloat(kSpineCentreOffset) : 0.5f;
}
