// Meshes read from .x text on the null device: the joined load of the whole file, then the work
// the model code does on it (adjacency, optimisation, normals, a clone with a tangent frame),
// and the skinned load of every Mesh object at the top level or in a top-level frame.

#include "fuzz/FuzzTarget.h"
#include "platform/gfx/Direct3D.h"
#include "platform/xfile/MeshGeometry.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/StandardTemplates.h"

#include <memory>
#include <vector>

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

namespace {

// An object whose type cannot be read counts as no mesh, and the type is compared only once it has
// been filled in.
bool IsMesh(const xf::XDataObject& object) {
    xf::Guid type;
    return platform::Succeeded(object.GetType(&type)) && type == xf::kTemplateMesh;
}

// Takes the loaded mesh through the later steps in order. The loader's adjacency describes the
// faces as loaded, so it serves the point representatives and the optimisation; after that, the
// adjacency written by the optimisation takes its place. The caller keeps ownership of both
// arguments.
void Work(xf::Mesh* mesh, const xf::DataBuffer* adjacency) {
    const uint32_t faces = mesh->GetNumFaces();
    std::vector<uint32_t> reps(mesh->GetNumVertices());
    mesh->ConvertAdjacencyToPointReps(static_cast<const uint32_t*>(adjacency->GetBufferPointer()),
                                      reps.data());
    for (uint32_t rep : reps) {
        fuzz::Require(rep < reps.size(), "a point representative is a vertex");
    }
    // Three neighbours per face, one for each edge. The cast widens the count before the
    // multiplication, so the product is not cut to 32 bits.
    std::vector<uint32_t> optimised(static_cast<size_t>(faces) * 3);
    mesh->OptimizeInplace(xf::MeshOptCompact | xf::MeshOptAttrSort,
                          static_cast<const uint32_t*>(adjacency->GetBufferPointer()),
                          optimised.data(), nullptr, nullptr);
    uint32_t entries = 0;
    // The first call has no table and only asks for the number of entries; the second fills a
    // table of that size.
    mesh->GetAttributeTable(nullptr, &entries);
    std::vector<xf::AttributeRange> table(entries);
    mesh->GetAttributeTable(table.data(), &entries);
    for (const xf::AttributeRange& range : table) {
        // A range may end exactly at the face count: with 12 faces, start 8 and count 4 give 12,
        // which passes.
        fuzz::Require(range.faceStart + range.faceCount <= faces, "a subset's faces exist");
    }
    xf::ComputeNormals(mesh, optimised.data());
    // Each offset is the sum of the sizes before it: three floats take 12 bytes and two take 8, so
    // the tangent starts at 24 + 8 = 32 and the binormal at 44.
    const gfx::VertexElement frame[] = {{0, 0, gfx::DeclFloat3, 0, gfx::DeclUsagePosition, 0},
                                        {0, 12, gfx::DeclFloat3, 0, gfx::DeclUsageNormal, 0},
                                        {0, 24, gfx::DeclFloat2, 0, gfx::DeclUsageTexCoord, 0},
                                        {0, 32, gfx::DeclFloat3, 0, gfx::DeclUsageTangent, 0},
                                        {0, 44, gfx::DeclFloat3, 0, gfx::DeclUsageBinormal, 0},
                                        gfx::DeclEnd()};
    xf::Mesh* clone = nullptr;
    if (platform::Succeeded(mesh->CloneMesh(xf::MeshManaged, frame, nullptr, &clone))) {
        xf::ComputeTangent(clone, 0, 0, 0, 1, nullptr);
        clone->Release();
    }
}

// A mesh that does not load is passed over. After a successful load, the skin and the mesh are
// both released here, since a mesh left over would fail the device check at the end.
void SkinnedLoad(const xf::XDataObject& object, gfx::Device* device) {
    xf::Mesh* mesh = nullptr;
    xf::SkinInfo* skin = nullptr;
    if (platform::Failed(xf::LoadSkinMeshFromXof(object, xf::MeshSystemMem, device, nullptr,
                                                 nullptr, nullptr, &skin, &mesh))) {
        return;
    }
    for (uint32_t bone = 0; bone < skin->GetNumBones(); ++bone) {
        std::vector<uint32_t> vertices(skin->GetNumBoneInfluences(bone));
        skin->GetBoneInfluence(bone, vertices.data(), nullptr);
        for (uint32_t vertex : vertices) {
            fuzz::Require(vertex < mesh->GetNumVertices(), "an influence names a vertex");
        }
    }
    skin->Release();
    mesh->Release();
}

} // namespace

// The device is created anew for each input, so its final reference count speaks for this input
// alone. The joined load and the object walk each parse the bytes on their own, and the second
// runs even if the first fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Direct3D* d3d = gfx::Direct3DCreate(gfx::Backend::Null);
    gfx::PresentParameters pp;
    pp.windowed = true;
    pp.backBufferWidth = 8;
    pp.backBufferHeight = 8;
    gfx::Device* device = nullptr;
    d3d->CreateDevice(0, gfx::DevTypeHal, nullptr, gfx::CreateHardwareVertexProcessing, &pp,
                      &device);
    xf::Mesh* mesh = nullptr;
    xf::DataBuffer* adjacency = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t count = 0;
    if (platform::Succeeded(xf::LoadMeshFromXInMemory(data, size, xf::MeshSystemMem, device,
                                                      &adjacency, &materials, &count, &mesh))) {
        fuzz::Require(count > 0 &&
                          materials->GetBufferSize() >= count * sizeof(xf::ExtendedMaterial),
                      "every material has its record");
        Work(mesh, adjacency);
        mesh->Release();
        adjacency->Release();
        materials->Release();
    }
    xf::XFile file;
    // The templates are registered before the data is enumerated, because its objects are parsed
    // against them.
    file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    std::shared_ptr<xf::XEnumObject> objects;
    if (platform::Succeeded(file.EnumerateMemory(data, size, &objects))) {
        size_t top = 0;
        objects->GetChildren(&top);
        for (size_t i = 0; i < top; ++i) {
            std::shared_ptr<xf::XDataObject> object;
            if (platform::Failed(objects->GetChild(i, &object))) {
                continue;
            }
            if (IsMesh(*object)) {
                SkinnedLoad(*object, device);
            }
            size_t children = 0;
            object->GetChildren(&children);
            // Goes one level down, whatever the type of the parent; a mesh nested deeper is not
            // loaded here.
            for (size_t c = 0; c < children; ++c) {
                std::shared_ptr<xf::XDataObject> child;
                if (platform::Succeeded(object->GetChild(c, &child)) && IsMesh(*child)) {
                    SkinnedLoad(*child, device);
                }
            }
        }
    }
    // Release returns the references that remain, so this must come after every mesh has been
    // released.
    fuzz::Require(device->Release() == 0, "every mesh let go of the device");
    d3d->Release();
    return 0;
}
