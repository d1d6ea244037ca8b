#pragma once

// Hand-made model components for the scene's entity tests: a one-triangle mesh spanning a box,
// the attributes, a plain mover and an animation player, put together as the model loader
// would hand them over.

#include "models/AnimSequencer.h"
#include "models/FishAttributes.h"
#include "models/MeshNode.h"
#include "models/Mover.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/Mesh.h"
#include "scene/MaterialVertexElements.h"
#include "scene/ModelEntity.h"

#include <gtest/gtest.h>

#include <memory>

namespace scenetest {

// A triangle mesh whose box runs from min to max: one triangle through both corners.
inline platform::xfile::Mesh* BoxSpanningMesh(platform::gfx::Device* device, const Vector3& min,
                                              const Vector3& max) {
    namespace gfx = platform::gfx;
    namespace xf = platform::xfile;
    VertexElementList list = MakeVertexElementList();
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0});
    AppendVertexElement(list, {0, 0, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0});
    xf::Mesh* mesh = nullptr;
    EXPECT_EQ(xf::CreateMesh(1, 3, xf::MeshManaged, list.data(), device, &mesh), platform::kOk);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    const float vertices[3][6] = {{min.x, min.y, min.z, 0, 0, -1},
                                  {max.x, max.y, max.z, 0, 0, -1},
                                  {max.x, min.y, min.z, 0, 0, -1}};
    std::memcpy(data, vertices, sizeof(vertices));
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    const uint16_t indices[3] = {0, 1, 2};
    std::memcpy(data, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();
    xf::AttributeRange range = {0, 0, 1, 0, 3};
    mesh->SetAttributeTable(&range, 1);
    return mesh;
}

// Components of a model whose mesh spans min..max, with a plain mover and a sequencer without
// animation sets; the attributes as given (new ones when null).
inline ModelComponents StubComponents(platform::gfx::Device* device, const Vector3& min,
                                      const Vector3& max,
                                      SharedHandle<FishAttributes> attributes = {}) {
    ModelComponents parts;
    parts.attributes = attributes ? attributes : MakeHandle<FishAttributes>();
    platform::xfile::Mesh* mesh = BoxSpanningMesh(device, min, max);
    auto wrapper = MakeHandle<MeshWrapper>();
    EXPECT_EQ(wrapper->SetMesh(mesh), platform::kOk);
    mesh->Release();
    auto node = MakeHandle<MeshNode>();
    node->SetMesh(wrapper);
    parts.meshNodes.push_back(node);
    parts.mover = std::make_unique<Mover>(nullptr);
    parts.sequencer = MakeHandle<AnimSequencer>(AnimationSetList());
    return parts;
}

// A prototype entity of that name, assembled from stub components.
inline SharedHandle<ModelEntity> StubPrototype(platform::gfx::Device* device,
                                               const std::string& name,
                                               const Vector3& min = {-1.0f, -1.0f, -5.0f},
                                               const Vector3& max = {1.0f, 1.0f, 5.0f}) {
    SharedHandle<ModelEntity> prototype = MakeHandle<ModelEntity>();
    prototype->name = name;
    prototype->Assemble(StubComponents(device, min, max));
    return prototype;
}

} // namespace scenetest
