#pragma once

#include "models/BoundingBox.h"
#include "platform/base/Result.h"
#include "platform/gfx/Device.h"
#include "scene/ActorBody.h"
#include "scene/ShadowVolume.h"
#include "services/core/Handles.h"
#include "services/math/Matrix4.h"

#include <memory>
#include <string>
#include <vector>

class AnimSequencer;
class Camera;
class DeformerSet;
class DolphinEvent;
class FishAttributes;
class MeshCollisionShape;
class MeshNode;
class ModelSource;
class Mover;
class SceneNode;
class TransparentSubsetOrder;

// What the model loader yields for one model file: its attributes, its animation player, its
// motion model and its mesh nodes (the drawn one first).
struct ModelComponents {
    SharedHandle<FishAttributes> attributes;
    SharedHandle<AnimSequencer> sequencer;
    std::unique_ptr<Mover> mover;
    std::vector<SharedHandle<MeshNode>> meshNodes;
};

// One placed creature of the scene: the model loaded from a model source (meshes, frame tree,
// attributes, animations, motion model) with its world matrix, its ActorBody and an optional
// dolphin event. The scene graph loads one prototype per model file and makes every placed
// creature as a clone of it, which shares the prototype's meshes, attributes and model data.
// Held by SharedHandles; main thread only.
class ModelEntity {
public:
    // Identity world matrix, nothing loaded, the body made on the world matrix.
    ModelEntity();
    virtual ~ModelEntity();
    ModelEntity(const ModelEntity&) = delete;
    ModelEntity& operator=(const ModelEntity&) = delete;

    // Loads the model's components from the source: kOk, or kFail when they cannot be loaded
    // (the entity then holds no model).
    platform::HResult Load(ModelSource& source, platform::gfx::Device* device);
    // Takes over loaded components (the drawn mesh node first): the motion set on the
    // sequencer's motion track, the mesh node's box scaled by the attributes' size scale, the
    // body's size and box from the mesh's own (unscaled) bounds, the mover's attributes, the
    // kind id of the name, the transparent-subset order when the attributes ask for it, a
    // deformer set bound to the attributes and the mesh nodes, the mouth point from the "mo1"
    // group when there is one, and the collision shape when the attributes ask for it. Every
    // component may be missing.
    void Assemble(ModelComponents components);
    // A new entity of the same model: a mesh node sharing mesh and skin with its own material
    // clone, a copy of the deformer set (shared groups, own deformers), the shared attributes,
    // subset order and collision shape, a copy of the sequencer and a clone of the mover on its
    // motion track; no event and no node.
    SharedHandle<ModelEntity> Clone() const;

    // Once a frame: an event that failed or timed out ends, the body's top behaviour steers the
    // mover, the mover moves and writes the world matrix.
    void Update();
    // Poses the animation, lets the deformers move the mesh's fins, orders the transparent
    // subsets for the camera and draws the mesh node; then, when a shadow volume is held, the
    // volume with the entity's world matrix. 0.
    platform::HResult Render(platform::gfx::Device* device, const Camera& camera);
    // The mesh node's result (0 without one); both reach the shadow volume when one is held.
    platform::HResult OnResetDevice(platform::gfx::Device* device,
                                    const platform::gfx::SurfaceDesc* backBuffer);
    platform::HResult OnLostDevice();

    // A random place and heading in the node's box when it has one (a point of the box, a pitch
    // within +-pi/10 and any yaw), given to the mover; then the body joins the node.
    void PlaceRandomlyInNode(const SharedHandle<SceneNode>& node);
    // The world matrix, given to the mover too.
    void SetWorldMatrix(const Matrix4& matrix);
    // Attaches the event (an empty handle ends the attached one): refused (false) while another
    // event is attached. The attached event finishes before it is let go; a new event is told
    // its entity; without an event the body returns to its node's box.
    bool SetEvent(const SharedHandle<DolphinEvent>& newEvent);
    // The attached event (empty when none).
    WeakHandle<DolphinEvent> GetEvent() const;
    WeakHandle<ActorBody> GetWeakBody() const;
    // On fades the mover's motion track out over the seconds (an animation takes the body);
    // off fades it back in. False without a sequencer or when nothing changes.
    bool SetRootMotionTrack(bool on, double seconds);
    // The mesh's own box; null without a mesh node.
    const BoundingBox* GetBounds() const;
    // The body leaves its node and reference frame (the scene graph's cache lets go of it).
    void DetachBody();

    // Where along the body (a fraction of its size from its origin, forward) its spine's centre
    // lies: the model attributes' value, 0.5 without them.
    float SpineCentreFraction() const;
    // The collision shape of the mesh, null when the model has none (not owned here).
    const MeshCollisionShape* CollisionShape() const { return collisionShape.Get(); }

    std::string name;
    Matrix4 worldMatrix;
    BoundingBox bounds;
    std::unique_ptr<Mover> mover;
    SharedHandle<ActorBody> body;
    SharedHandle<AnimSequencer> sequencer;
    SharedHandle<MeshCollisionShape> collisionShape;
    SharedHandle<MeshNode> meshNode;
    std::unique_ptr<DeformerSet> deformers;
    SharedHandle<FishAttributes> attributes;
    SharedHandle<TransparentSubsetOrder> transparentOrder;
    SharedHandle<DolphinEvent> event;
    // Empty unless something attaches a volume.
    SharedHandle<ShadowVolume> shadowVolume;
};
