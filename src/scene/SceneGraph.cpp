/*
 * Carries the placed creatures from model source to screen. A load goes through CreateEntity,
 * which fills or reads the prototype cache, and on to AddEntity, which enters the clone in the
 * owning entity list, the weak lists by kind and the members of a node. Removal and clearing have
 * to undo these entries together. Each frame Update advances the entities and Render re-sorts the
 * same list by depth, so a later pick walks it in drawing order. Loss and reset of the device go
 * to the registry first, then to the entities and the cached prototypes.
 */
#include "scene/SceneGraph.h"

#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/fx/ShaderProfile.h"
#include "models/ModelSource.h"
#include "scene/BubbleSystem.h"
#include "scene/Camera.h"
#include "scene/SegmentClipping.h"
#include "services/core/FrameClock.h"
#include "services/device/DeviceListenerRegistry.h"
#include "services/device/EffectCache.h"
#include "services/device/ShaderSettings.h"
#include "services/math/Color.h"
#include "services/storage/PathText.h"
#include "services/textures/TextureLoader.h"
#include "services/textures/TextureStore.h"

#include <cfloat>
#include <cstring>
#include <strings.h>

namespace {

// The least time the frame clock must advance between two updates, seconds.
constexpr float kFrameStep = 0.01f;

// The colour is not kept on this side: a call made while the effect is not loaded is dropped, and
// the caller has to set it again later. Alpha moves from the front of the ARGB word to the last
// float.
void SetColorParameter(const EffectHandle& effect, const char* name, uint32_t argb) {
    platform::fx::Effect* loaded = effect.GetEffect();
    if (loaded == nullptr) {
        return;
    }
    const ColorValue color = ColorFromArgb(argb);
    const float value[4] = {color.r, color.g, color.b, color.a};
    loaded->SetVector(name, value);
}

// The length test comes first because the pointer would otherwise start before the text. For
// "REEF.RSP" and "rsp" the comparison starts at offset 8 - 3 = 5 and matches "RSP".
bool EndsWithNoCase(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, ending) == 0;
}

// The depth of the entity along the camera's forward axis.
float DepthAlong(const ModelEntity& entity, const Vector3& forward) {
    // Row 3 holds the translation, so this projects the world position on the forward axis. The
    // eye is not subtracted: that would shift every depth by the same amount and leave the order
    // unchanged.
    return Dot(entity.worldMatrix.GetRow(3), forward);
}

} // namespace

SceneGraph::SceneGraph()
    : globalEffect_("GlobalParameter.fx"), oceanBox_(MakeHandle<SceneNode>("OceanBox")) {
    DeviceListenerRegistry& registry = DeviceListenerRegistry::Instance();
    registry.RegisterEffectCache(&EffectCache::Instance());
    registry.Register(&TextureStore::Instance());
    registry.Register(&BubbleSystem::Instance());
    platform::Srand(platform::TimeGetTime());
    Matrix4 box;
    box.PreScale(500.0f, 500.0f, 500.0f);
    box._42 = -500.0f;
    oceanBox_->SetMatrix(box);
    ShaderSettings::Instance().folder = ".\\Shader\\";
    nodes_.insert(oceanBox_);
}

SceneGraph::~SceneGraph() {
    // Entities and prototypes are released before the two shared stores they were loaded through
    // are emptied.
    Clear();
    EffectCache::Instance().Clear();
    TextureStore::Instance().Clear();
}

platform::HResult SceneGraph::CreateDeviceObjects(platform::gfx::Device* device,
                                                  platform::fx::EffectPool* pool) {
    platform::gfx::Caps caps;
    // The result is only handed back to the caller; a failed read does not stop the steps below.
    const platform::HResult hr = device->GetDeviceCaps(&caps);
    // Levels and pool have to be in place before the listeners are told of the device, since the
    // effect cache is itself one of those listeners.
    ShaderSettings::Instance().LowerLevels(platform::fx::GetPixelShaderProfile(device),
                                           platform::fx::GetVertexShaderProfile(device));
    EffectCache::Instance().SetPool(pool);
    DeviceListenerRegistry::Instance().OnCreateDevice(device);
    device_ = device;
    return hr;
}

platform::HResult SceneGraph::ResetDeviceObjects(platform::gfx::Device* device,
                                                 const platform::gfx::SurfaceDesc& backBuffer) {
    DeviceListenerRegistry::Instance().OnResetDevice(device, &backBuffer);
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->OnResetDevice(device, &backBuffer);
    }
    // CreateEntity places clones only, so the prototypes need a pass of their own to hear of the
    // reset.
    for (const auto& cached : modelCache_) {
        cached.second->OnResetDevice(device, &backBuffer);
    }
    return platform::kOk;
}

// Reaches the same three groups as ResetDeviceObjects, in the same order; a group added to one has
// to be added to the other.
platform::HResult SceneGraph::LoseDeviceObjects() {
    DeviceListenerRegistry::Instance().OnLostDevice();
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->OnLostDevice();
    }
    for (const auto& cached : modelCache_) {
        cached.second->OnLostDevice();
    }
    return platform::kOk;
}

platform::HResult SceneGraph::DestroyDeviceObjects() {
    DeviceListenerRegistry::Instance().OnDestroyDevice();
    // While the pointer is null, Render leaves the bubbles out. The clearing also drops the
    // prototypes, so models are loaded afresh for the next device.
    device_ = nullptr;
    Clear();
    return platform::kOk;
}

SharedHandle<ModelEntity> SceneGraph::LoadModel(const std::string& fileName,
                                                platform::gfx::Device* device) {
    // The source object lives only for the length of the branch, while the prototype made from it
    // stays in the cache.
    if (EndsWithNoCase(fileName, "rsp")) {
        ModelFile source(fileName);
        return CreateEntity(source, device, oceanBox_);
    }
    if (EndsWithNoCase(fileName, "x")) {
        DiskModelFile source(fileName);
        return CreateEntity(source, device, oceanBox_);
    }
    return SharedHandle<ModelEntity>();
}

SharedHandle<ModelEntity> SceneGraph::CreateEntities(ModelSource& source,
                                                     platform::gfx::Device* device, unsigned n) {
    SharedHandle<ModelEntity> made;
    // The first pass loads the model if needed and later ones find its prototype in the cache. The
    // scene owns what is made here even when the returned handle is empty; with n = 0 nothing is
    // made.
    for (unsigned i = 0; i < n; ++i) {
        made = CreateEntity(source, device, oceanBox_);
    }
    return n == 1 ? made : SharedHandle<ModelEntity>();
}

SharedHandle<ModelEntity> SceneGraph::CreateEntity(ModelSource& source,
                                                   platform::gfx::Device* device,
                                                   const SharedHandle<SceneNode>& node) {
    const std::string sourceName = source.GetName();
    // Sources whose names differ only in their extension get the same key, so the one loaded first
    // serves both.
    const std::string key(PathWithoutExtensionRange(sourceName));
    SharedHandle<ModelEntity> entity;
    const auto cached = modelCache_.find(key);
    if (cached != modelCache_.end()) {
        entity = cached->second->Clone();
    } else {
        // The folder has to be set before Load. A cache hit skips this and leaves the folder of
        // the last model loaded.
        TextureLoader::SetModelFolder(std::string(PathDirectoryRange(sourceName)));
        SharedHandle<ModelEntity> prototype = MakeHandle<ModelEntity>();
        if (platform::Failed(prototype->Load(source, device))) {
            return SharedHandle<ModelEntity>();
        }
        modelCache_.emplace(key, prototype);
        entity = prototype->Clone();
    }
    return AddEntity(entity, node);
}

void SceneGraph::CachePrototype(const std::string& modelPath,
                                const SharedHandle<ModelEntity>& prototype) {
    modelCache_.emplace(std::string(PathWithoutExtensionRange(modelPath)), prototype);
}

SharedHandle<ModelEntity> SceneGraph::AddEntity(const SharedHandle<ModelEntity>& entity,
                                                const SharedHandle<SceneNode>& node) {
    const SharedHandle<SceneNode>& home = node ? node : oceanBox_;
    entity->PlaceRandomlyInNode(home);
    // The kind is read once, here: a body whose kindId changes later stays filed under this one.
    // The table and the node hold weak handles, so of the containers filled here only entities_
    // keeps the entity alive.
    kindTable_[entity->body->kindId].push_back(WeakHandle<ModelEntity>(entity));
    home->AddMember(entity->GetWeakBody());
    entities_.push_back(entity);
    return entity;
}

bool SceneGraph::RemoveEntity(const ModelEntity* entity) {
    auto found = entities_.begin();
    while (found != entities_.end() && found->Get() != entity) {
        ++found;
    }
    if (entity == nullptr || found == entities_.end()) {
        return false;
    }
    // The list entry goes last because it may hold the final reference, and the steps before it
    // still read the entity's body. After the erase the caller's pointer may dangle.
    RemoveFromKindTable(entity);
    oceanBox_->RemoveMember(*entity->body);
    entities_.erase(found);
    return true;
}

void SceneGraph::RemoveFromKindTable(const ModelEntity* entity) {
    // The entity is looked for under its body's kind first; a performer carries another id
    // while it performs, so the other kinds are searched after it.
    auto takeFrom =
        [this, entity](std::map<uint32_t, std::list<WeakHandle<ModelEntity>>>::iterator kind) {
            std::list<WeakHandle<ModelEntity>>& instances = kind->second;
            for (auto it = instances.begin(); it != instances.end(); ++it) {
                if (it->Address() == entity) {
                    instances.erase(it);
                    if (instances.empty()) {
                        // This destroys the list that instances refers to and invalidates kind, so
                        // the lambda returns at once and neither caller uses the iterator again.
                        kindTable_.erase(kind);
                    }
                    return true;
                }
            }
            return false;
        };
    const auto own = kindTable_.find(entity->body->kindId);
    if (own != kindTable_.end() && takeFrom(own)) {
        return;
    }
    // An entity filed under 5 whose body now says 9 is not found in list 9, so this walk finds it
    // under 5. It returns on the first hit, before the increment could touch an erased iterator.
    for (auto kind = kindTable_.begin(); kind != kindTable_.end(); ++kind) {
        if (takeFrom(kind)) {
            return;
        }
    }
}

void SceneGraph::Update() {
    FrameClock& clock = FrameClock::Instance();
    while (!clock.Tick(kFrameStep)) {
        platform::Sleep(1);
    }
    // The loop walks the live list, so an entity's update must not take that same entity out of
    // the scene: erasing the current element would invalidate the iterator.
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->Update();
    }
    BubbleSystem::Instance().Update();
}

platform::HResult SceneGraph::Render(platform::gfx::Device* device, const Camera& camera) {
    if (entities_.size() >= 2) {
        const Vector3 forward = camera.Forward();
        // std::list::sort is a stable merge sort that relinks the nodes in place.
        entities_.sort(
            [&forward](const SharedHandle<ModelEntity>& a, const SharedHandle<ModelEntity>& b) {
                // Larger depth goes first: with forward (0, 0, 1), a creature at z = 30 is drawn
                // before one at z = 10. The comparison must stay strict, as sort requires; equal
                // depths then keep their earlier order.
                return DepthAlong(*a, forward) > DepthAlong(*b, forward);
            });
    }
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        entity->Render(device, camera);
    }
    if (device_ != nullptr) {
        BubbleSystem::Instance().Render(device, camera);
    }
    return platform::kOk;
}

SharedHandle<ModelEntity> SceneGraph::PickEntity(float x, float y, const Camera& camera) {
    // The point on the far plane under (x, y): (x, y, 1, 1) through the inverse projection.
    const Matrix4 inverse = camera.Projection().Inverse();
    const float in[4] = {x, y, 1.0f, 1.0f};
    float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Multiplies a row vector by the matrix: each output component sums the inputs against one
    // column.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            out[column] += in[row] * inverse(row, column);
        }
    }
    // The fourth component is the divisor for the other three; at zero there is no finite far
    // point to aim at.
    if (out[3] == 0.0f) {
        return SharedHandle<ModelEntity>();
    }
    const Vector3 eye = camera.Eye();
    // The divided point is in view space. Weighting the camera's axes with it and adding the eye
    // gives the world position without a view matrix. Under a symmetric perspective, (0, 0) makes
    // the right and up terms vanish and leaves the eye plus forward times the far distance.
    const Vector3 farPoint = eye + camera.Right() * (out[0] / out[3]) +
                             camera.Up() * (out[1] / out[3]) + camera.Forward() * (out[2] / out[3]);
    SharedHandle<ModelEntity> best;
    float bestDistance = FLT_MAX;
    for (const SharedHandle<ModelEntity>& entity : entities_) {
        const BoundingBox* box = entity->GetBounds();
        SegmentHit hit;
        if (box == nullptr ||
            !IntersectRayWithTransformedBox(*box, eye, farPoint, entity->worldMatrix, &hit)) {
            continue;
        }
        // Measured from the eye in world space, so boxes under different world matrices can be
        // compared.
        const float distance = (hit.enter - eye).Length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entity;
        }
    }
    return best;
}

// Leaves the graph usable: the "OceanBox" node is put back in the set and keeps its matrix, losing
// only its members. The oceanBox_ handle keeps it alive while the set is empty.
void SceneGraph::Clear() {
    while (!entities_.empty()) {
        entities_.pop_front();
    }
    kindTable_.clear();
    nodes_.clear();
    nodes_.insert(oceanBox_);
    oceanBox_->Clear();
    for (const auto& cached : modelCache_) {
        cached.second->DetachBody();
    }
    modelCache_.clear();
}

void SceneGraph::SetLightDirection(const Vector3& d) {
    platform::fx::Effect* loaded = globalEffect_.GetEffect();
    if (loaded == nullptr) {
        return;
    }
    // Negated so that, for light travelling along d, the vector points back toward the source: d =
    // (0, -1, 0) gives a y of 1. The last component is 0, as for a direction rather than a point.
    const float value[4] = {-d.x, -d.y, -d.z, 0.0f};
    loaded->SetVector("g_vLightDir1", value);
}

void SceneGraph::SetAmbientColor(uint32_t argb) {
    SetColorParameter(globalEffect_, "g_cAmbientColor1", argb);
}

void SceneGraph::SetDiffuseColor(uint32_t argb) {
    SetColorParameter(globalEffect_, "g_cDiffuseColor1", argb);
}

void SceneGraph::SetOceanBoxMatrix(const Matrix4& matrix) {
    oceanBox_->SetMatrix(matrix);
}

// Counts by the kind each entity was filed under, which may differ from its body's present kindId.
unsigned CountEntitiesOfKind(const SceneGraph& graph, uint32_t kindId) {
    const auto kind = graph.KindTable().find(kindId);
    return kind == graph.KindTable().end() ? 0u : static_cast<unsigned>(kind->second.size());
}

// Walks the list from its start, so the cost grows with the index. With three instances, index 2
// gives the last and 3 gives null. The pointer is not owned, and removing an instance shifts the
// indices after it.
ModelEntity* GetEntityOfKind(const SceneGraph& graph, uint32_t kindId, unsigned index) {
    const auto kind = graph.KindTable().find(kindId);
    if (kind == graph.KindTable().end() || index >= kind->second.size()) {
        return nullptr;
    }
    auto instance = kind->second.begin();
    std::advance(instance, index);
    return instance->Get();
}
