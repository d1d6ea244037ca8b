/*
 * Supplies the steps that materials share: giving a mesh the tangent frame that normal mapping
 * needs, and forwarding the pass calls to an effect that may be absent. AddTangentFrame may put
 * another mesh into the caller's pointer, so copies of the old pointer must not be used
 * afterwards.
 */
#include "scene/Material.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/MeshGeometry.h"
#include "scene/MaterialVertexElements.h"

#include <algorithm>

using namespace platform::gfx;
namespace xf = platform::xfile;

platform::HResult AddTangentFrame(xf::Mesh*& mesh) {
    if (mesh == nullptr) {
        return platform::kOk;
    }
    VertexElementList list = MakeVertexElementList();
    if (platform::Failed(mesh->GetDeclaration(list.data()))) {
        return platform::kOk;
    }
    const auto end =
        std::find_if(list.begin(), list.end(), [](const VertexElement& e) { return IsDeclEnd(e); });
    const auto has = [&](uint8_t usage) {
        return std::any_of(list.begin(), end,
                           [usage](const VertexElement& e) { return e.usage == usage; });
    };
    // Both answers are taken before anything is appended, because an insertion into the list
    // invalidates the end iterator the lambda uses.
    const bool hasTangent = has(DeclUsageTangent);
    const bool hasBinormal = has(DeclUsageBinormal);
    if (hasTangent && hasBinormal) {
        return platform::kOk;
    }
    if (!hasBinormal) {
        // The offset given here is a placeholder that AppendVertexElement replaces. After
        // position, normal and a two-float texture coordinate (12 + 12 + 8 bytes) BINORMAL lands
        // at 32 and TANGENT at 44.
        AppendVertexElement(
            list, VertexElement{0, 0, DeclFloat3, DeclMethodDefault, DeclUsageBinormal, 0});
    }
    if (!hasTangent) {
        AppendVertexElement(
            list, VertexElement{0, 0, DeclFloat3, DeclMethodDefault, DeclUsageTangent, 0});
    }
    Device* device = nullptr;
    mesh->GetDevice(&device);
    xf::Mesh* clone = nullptr;
    const platform::HResult cloned = mesh->CloneMesh(xf::MeshManaged, list.data(), device, &clone);
    // GetDevice added a reference, which is given back whether or not the clone succeeded.
    if (device != nullptr) {
        device->Release();
    }
    if (platform::Failed(cloned) || clone == nullptr) {
        return platform::kOk;
    }
    xf::ComputeTangent(clone, 0, 0, 0, 1, nullptr);
    // The old mesh is released only once the clone exists, so a failure above leaves the caller
    // with a usable mesh.
    mesh->Release();
    mesh = clone;
    return platform::kOk;
}

platform::HResult EndEffect(platform::fx::Effect* effect) {
    return effect != nullptr ? effect->End() : platform::kFail;
}

platform::HResult BeginEffectPass(platform::fx::Effect* effect, uint32_t pass) {
    return effect != nullptr ? effect->BeginPass(pass) : platform::kFail;
}

platform::HResult EndEffectPass(platform::fx::Effect* effect) {
    return effect != nullptr ? effect->EndPass() : platform::kFail;
}
