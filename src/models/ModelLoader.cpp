/*
 * Turns a ModelSource into what a model entity runs on: attributes, a frame tree, mesh nodes, an
 * animation sequencer and a mover. LoadModelComponents drives the rest: it reads the companions
 * and the hierarchy, with SkinMeshBuilder making the mesh nodes, then either keeps the one skinned
 * mesh with its own frames or reloads the source as a single mesh and grows a spine for it. The
 * main node moves to the front of the list before it gets its material and bone bindings. The
 * platform objects are reference counted by hand, so the code that loads one releases its own
 * reference once a wrapper has taken another.
 */
#include "models/ModelLoader.h"

#include "models/CompanionFileReader.h"
#include "models/FishMaterialChoice.h"
#include "models/KeyframeSet.h"
#include "models/ModelSource.h"
#include "models/SpineSkeleton.h"
#include "models/Swimmer.h"
#include "models/XFileReader.h"
#include "platform/gfx/Device.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/Mesh.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/SkinInfo.h"
#include "scene/BasicMaterial.h"
#include "scene/LightmapMaterial.h"
#include "scene/LayeredMaterial.h"
#include "scene/Material.h"
#include "scene/MultiTexture4Material.h"
#include "scene/QuadLightmapMaterial.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace gfx = platform::gfx;
namespace xf = platform::xfile;

namespace {

// Offset 60 of the attribute block: where the body's centre lies along the spine.
constexpr size_t kCentreFractionOffset = 60;
// The attribute sort gives a mesh the attribute table that MeshWrapper::SetMesh divides it by, so
// meshes are optimized with these flags before they are wrapped.
constexpr uint32_t kCompactAndSort = xf::MeshOptCompact | xf::MeshOptAttrSort;

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing
// and error paths can release without tracking what was filled in.
template <class T> void ReleaseIfHeld(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The adjacency is optional: a null buffer becomes a null pointer, which is passed on as "no
// adjacency given".
const uint32_t* AdjacencyOf(xf::DataBuffer* adjacency) {
    return adjacency != nullptr ? static_cast<const uint32_t*>(adjacency->GetBufferPointer())
                                : nullptr;
}

// The description of the device's render target 0 (empty when there is none).
gfx::SurfaceDesc RenderTargetDesc(gfx::Device* device) {
    gfx::SurfaceDesc desc;
    gfx::Surface* target = nullptr;
    if (device != nullptr && platform::Succeeded(device->GetRenderTarget(0, &target)) &&
        target != nullptr) {
        // GetRenderTarget hands out a reference of its own, which has to be released here once the
        // description has been copied out.
        target->GetDesc(&desc);
        target->Release();
    }
    return desc;
}

// A new material brought up for the device: created, then reset with render target 0.
SharedHandle<Material> ForDevice(Material* material, gfx::Device* device) {
    SharedHandle<Material> handle(material);
    // Without a device the material is returned as constructed, with neither call made; a null
    // material gives an empty handle.
    if (handle && device != nullptr) {
        const gfx::SurfaceDesc desc = RenderTargetDesc(device);
        // Creation comes before the reset, the usual order for device objects, so the reset finds
        // what creation made.
        handle->OnCreateDevice(device);
        handle->OnResetDevice(device, &desc);
    }
    return handle;
}

// A new light-map material with the attributes' light parameters and the options.
Material* NewLightmap(const FishAttributes& attributes, bool falloff, bool alphaBlend) {
    auto* material = new LightmapMaterial();
    material->falloff = falloff;
    material->alphaBlend = alphaBlend;
    material->SetLightParams(attributes);
    return material;
}

// A new quad light-map material with the four-map flag, the attributes' light parameters and
// the alpha-blend option.
Material* NewQuadLightmap(const FishAttributes& attributes, bool alphaBlend) {
    auto* material = new QuadLightmapMaterial();
    material->alphaBlend = alphaBlend;
    material->fourMaps = true;
    material->SetLightParams(attributes);
    return material;
}

// The first frame, searching the chain that starts at first (each node, then its later
// siblings' subtrees, then its own children), that has the drawable attached.
FrameNode* FindFrameHolding(FrameNodeBase* first, const Drawable* drawable) {
    // Siblings are walked in a loop and only children recurse, so the recursion is as deep as the
    // tree, not as long as a sibling list. For siblings A, B, C the order is A, B, C, then the
    // children of C, of B and of A.
    std::vector<FrameNodeBase*> chain;
    for (FrameNodeBase* node = first; node != nullptr; node = node->NextSibling()) {
        FrameNode* frame = node->AsFrameNode();
        if (frame != nullptr) {
            for (const SharedHandle<Drawable>& attached : frame->Drawables()) {
                if (attached.Get() == drawable) {
                    return frame;
                }
            }
        }
        // Nodes that are not a FrameNode hold no drawables to test but still join the chain,
        // because their children may.
        chain.push_back(node);
    }
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        if (FrameNode* found = FindFrameHolding((*node)->FirstChild(), drawable)) {
            return found;
        }
    }
    return nullptr;
}

// The first of the node's .x materials whose texture name contains "-d.", or null.
const MaterialRecord* TexturedRecord(const MeshNode& node) {
    for (const MaterialRecord& record : node.Materials()) {
        if (record.textureFileName.find("-d.") != std::string::npos) {
            return &record;
        }
    }
    return nullptr;
}

// A node of the mesh (a reference taken), its wrapper dividing it by its attribute table.
SharedHandle<MeshNode> NodeOfSortedMesh(xf::Mesh* mesh, xf::DataBuffer* materials,
                                        uint32_t materialCount) {
    auto wrapper = MakeHandle<MeshWrapper>();
    // The wrapper takes its own reference, so the caller still releases the one it holds. Failure
    // here means the mesh has no attribute table, and the node is never made.
    if (platform::Failed(wrapper->SetMesh(mesh))) {
        return SharedHandle<MeshNode>();
    }
    auto node = MakeHandle<MeshNode>();
    node->SetMaterials(MaterialRecordsFrom(materials, materialCount));
    node->SetMesh(wrapper);
    return node;
}

// A null list becomes an empty one, so a sequencer can be made for a model without animation.
AnimationSetList AsAnimationSets(const KeyframeSetList* sets) {
    AnimationSetList list;
    if (sets != nullptr) {
        list.assign(sets->begin(), sets->end());
    }
    return list;
}

} // namespace

LoadedMesh::~LoadedMesh() {
    ReleaseIfHeld(mesh);
    ReleaseIfHeld(adjacency);
    ReleaseIfHeld(materials);
}

bool LoadedMesh::Load(ModelSource& source, gfx::Device* device) {
    // Dropping the earlier results first lets one LoadedMesh be loaded repeatedly without leaking
    // references.
    ReleaseIfHeld(mesh);
    ReleaseIfHeld(adjacency);
    ReleaseIfHeld(materials);
    materialCount = 0;
    const platform::HResult result =
        source.LoadMesh(device, &adjacency, &materials, &materialCount, &mesh);
    // A call can succeed without giving a mesh, or fail after filling some outputs; both cases end
    // with everything released and the count at 0.
    if (platform::Failed(result) || mesh == nullptr) {
        ReleaseIfHeld(mesh);
        ReleaseIfHeld(adjacency);
        ReleaseIfHeld(materials);
        materialCount = 0;
        return false;
    }
    return true;
}

std::vector<MaterialRecord> MaterialRecordsFrom(xf::DataBuffer* materials, uint32_t count) {
    std::vector<MaterialRecord> records;
    if (materials == nullptr || materials->GetBufferPointer() == nullptr) {
        return records;
    }
    // The count is held to what the buffer has room for: with a count of 5 and space for 3
    // entries, 3 records are made and nothing past the buffer is read.
    const size_t fit = materials->GetBufferSize() / sizeof(xf::ExtendedMaterial);
    const auto* entries = static_cast<const xf::ExtendedMaterial*>(materials->GetBufferPointer());
    records.resize(std::min<size_t>(count, fit));
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].material = entries[i].material;
        // An entry without a texture has a null name, which must not be assigned to a string; its
        // record keeps an empty name.
        if (entries[i].textureFilename != nullptr) {
            records[i].textureFileName = entries[i].textureFilename;
        }
    }
    return records;
}

SharedHandle<MeshNode> SkinMeshBuilder::CreateMesh(XFileData& meshObject, gfx::Device* device,
                                                   TextureLoader*) {
    if (!meshObject.Object()) {
        return SharedHandle<MeshNode>();
    }
    xf::DataBuffer* adjacency = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;
    xf::SkinInfo* skin = nullptr;
    xf::Mesh* mesh = nullptr;
    SharedHandle<MeshNode> node;
    if (platform::Succeeded(xf::LoadSkinMeshFromXof(*meshObject.Object(), xf::MeshSystemMem, device,
                                                    &adjacency, &materials, &materialCount, &skin,
                                                    &mesh)) &&
        mesh != nullptr) {
        // Skin information without bones counts as no skin, and such a mesh takes the plain path
        // below.
        if (skin != nullptr && skin->GetNumBones() > 0) {
            auto wrapper = MakeHandle<MeshWrapper>();
            // The new wrapper has no mesh yet, so the loaded one is passed as the source; the
            // wrapper ends up with the converted mesh.
            std::unique_ptr<MeshSkin> meshSkin =
                wrapper->ConvertToIndexedSkin(skin, mesh, AdjacencyOf(adjacency));
            if (meshSkin) {
                node = MakeHandle<MeshNode>();
                node->SetSkin(SharedHandle<MeshSkin>(meshSkin.release()));
                node->SetMaterials(MaterialRecordsFrom(materials, materialCount));
                node->SetMesh(wrapper);
            }
        } else {
            // The sort must come before the wrapper is built, since that reads the attribute
            // table. The result is not checked: a mesh left without a table is turned down by
            // SetMesh.
            mesh->OptimizeInplace(kCompactAndSort, AdjacencyOf(adjacency), nullptr, nullptr,
                                  nullptr);
            node = NodeOfSortedMesh(mesh, materials, materialCount);
        }
    }
    // Every path after the load ends here, failures included. The node stays valid because its
    // wrapper holds a separate reference to its mesh.
    ReleaseIfHeld(mesh);
    ReleaseIfHeld(skin);
    ReleaseIfHeld(adjacency);
    ReleaseIfHeld(materials);
    return node;
}

SharedHandle<MeshNode> CreateMeshNode(ModelSource& source, gfx::Device* device) {
    LoadedMesh loaded;
    if (!loaded.Load(source, device)) {
        return SharedHandle<MeshNode>();
    }
    // A mesh that cannot be sorted keeps its order; one without subsets makes no node.
    loaded.mesh->OptimizeInplace(kCompactAndSort, AdjacencyOf(loaded.adjacency), nullptr, nullptr,
                                 nullptr);
    return NodeOfSortedMesh(loaded.mesh, loaded.materials, loaded.materialCount);
}

SharedHandle<MeshNode> LoadBasicModel(ModelSource& source, gfx::Device* device) {
    SharedHandle<MeshNode> node = CreateMeshNode(source, device);
    if (!node) {
        return node;
    }
    SharedHandle<Material> material = ForDevice(new BasicMaterial(), device);
    TextureLoader* textures = source.GetTextureLoader();
    // Textures are optional: without a loader or any .x material the node still gets its
    // BasicMaterial, just with none loaded.
    if (textures != nullptr && !node->Materials().empty()) {
        material->LoadTextures(device, node->Materials().front(), *textures);
    }
    node->SetMaterial(material);
    return node;
}

SharedHandle<FrameNode> BuildMeshSkeleton(MeshNode& node) {
    const SharedHandle<MeshWrapper>& wrapper = node.Wrapper();
    if (!wrapper || wrapper->GetMesh() == nullptr) {
        return SharedHandle<FrameNode>();
    }
    const BoundingBox& box = wrapper->GetBounds();
    // The spine is laid along z, starting from the box's largest z and ending at its smallest.
    SharedHandle<FrameNode> root = BuildSpineSkeleton(box.max.z, box.min.z);
    // The weights are computed from the frame S01 down, not from the root, so a tree without that
    // frame cannot be used.
    const FrameNode* first = root ? root->FindByName("S01", true) : nullptr;
    if (first == nullptr) {
        return SharedHandle<FrameNode>();
    }
    xf::SkinInfo* skin = nullptr;
    if (platform::Failed(ComputeSpineSkinWeights(*first, wrapper->GetMesh(), &skin)) ||
        skin == nullptr) {
        ReleaseIfHeld(skin);
        return SharedHandle<FrameNode>();
    }
    // No source mesh is given, so the wrapper's own mesh is converted and replaced. On failure the
    // wrapper is unchanged, and the skin is set on the node only after success, so a failed call
    // leaves the node as it was.
    std::unique_ptr<MeshSkin> meshSkin = wrapper->ConvertToIndexedSkin(skin);
    ReleaseIfHeld(skin);
    if (!meshSkin) {
        return SharedHandle<FrameNode>();
    }
    node.SetSkin(SharedHandle<MeshSkin>(meshSkin.release()));
    return root;
}

SharedHandle<Material> ChooseFishMaterial(gfx::Device* device, const FishAttributes* attributes) {
    Material* material = nullptr;
    // Light-map materials take their light parameters before they are wrapped.
    switch (ChooseFishMaterialKind(attributes)) {
    case FishMaterialKind::kMultiTextureQuadLightmap:
        material =
            new MultiTexture4Material(SharedHandle<Material>(NewQuadLightmap(*attributes, false)));
        break;
    case FishMaterialKind::kMultiTextureLightmap:
        material = new MultiTexture4Material(
            SharedHandle<Material>(NewLightmap(*attributes, true, false)));
        break;
    case FishMaterialKind::kQuadLightmap:
        material = NewQuadLightmap(*attributes, true);
        break;
    case FishMaterialKind::kLightmap:
        material = NewLightmap(*attributes, false, true);
        break;
    case FishMaterialKind::kLayered:
        material = new LayeredMaterial();
        break;
    case FishMaterialKind::kBasic:
        material = new BasicMaterial();
        break;
    }
    return ForDevice(material, device);
}

void SetFishMaterial(gfx::Device* device, MeshNode& node, FishAttributes& attributes,
                     TextureLoader* textures, FishMaterialChooser choose) {
    const MaterialRecord* textured = TexturedRecord(node);
    if (textured == nullptr) {
        // The flags are cleared before the chooser runs, because it picks the material by them; a
        // node without a "-d." texture thus cannot get a layered or light-map material through
        // these flags.
        attributes.SetByte(fish_material::kLayeredFlag, 0);
        attributes.SetByte(fish_material::kLightmapFlag, 0);
    }
    SharedHandle<Material> material = choose(device, &attributes);
    if (textured != nullptr) {
        const bool loaded =
            material && textures != nullptr &&
            platform::Succeeded(material->LoadTextures(device, *textured, *textures));
        if (!loaded) {
            // Null attributes make the default chooser fall back to a BasicMaterial. The attribute
            // flags themselves stay as they were.
            material = choose(device, nullptr);
            if (material && textures != nullptr) {
                material->LoadTextures(device, *textured, *textures);
            }
        }
    }
    node.SetMaterial(material);
}

void BakeMeshFrameTransforms(FrameNode* root, const MeshNodeList& nodes) {
    if (root == nullptr) {
        return;
    }
    // The combined matrices read in the loop are computed here, so this has to run first.
    root->UpdateWorldMatrices(Matrix4());
    for (const SharedHandle<MeshNode>& node : nodes) {
        if (!node) {
            continue;
        }
        if (FrameNode* frame = FindFrameHolding(root, node.Get())) {
            node->BakeFrameTransform(frame->CombinedMatrix());
        }
    }
}

int CountSpineFrames(FrameNodeBase* root) {
    if (root == nullptr) {
        return 0;
    }
    int count = 0;
    for (;;) {
        char name[16] = {};
        // Frames are numbered from 1 with at least two digits. The count stops at the first gap: a
        // tree with S01, S02 and S04 gives 2.
        std::snprintf(name, sizeof(name), "S%02d", count + 1);
        if (root->FindByName(name, true) == nullptr) {
            return count;
        }
        ++count;
    }
}

bool LoadModelComponents(ModelSource& source, SharedHandle<FishAttributes>& attributes,
                         SharedHandle<AnimSequencer>& sequencer, gfx::Device* device,
                         std::unique_ptr<Mover>& mover, MeshNodeList& meshNodes) {
    attributes = SharedHandle<FishAttributes>(new (std::nothrow) FishAttributes());
    if (!attributes) {
        return false;
    }
    CompanionFileReader companions;
    source.Accept(companions);
    const PackBlock& attributeBytes = companions.AttributeBytes();
    if (attributeBytes.size > 0 && attributeBytes.data != nullptr) {
        // A broken entry keeps what was read before the break; the model still loads.
        attributes->ReadFromMemory(attributeBytes.data, static_cast<size_t>(attributeBytes.size));
    }

    SkinMeshBuilder builder;
    HierarchyReader reader(&builder);
    HierarchyData data = reader.Load(source, device);
    MeshNodeList nodes = reader.TakeMeshes();
    std::unique_ptr<KeyframeSetList> sets = std::move(data.sets);
    // Animation sets from a companion take the place of the model's own sets; the two are not
    // merged.
    if (companions.Animations() != nullptr) {
        sets = companions.TakeAnimations();
    }
    if (nodes.empty()) {
        return false;
    }
    const auto skinned = [](const SharedHandle<MeshNode>& node) {
        return static_cast<bool>(node->Skin());
    };
    const auto skinnedCount = std::count_if(nodes.begin(), nodes.end(), skinned);
    // The rest of the load works on one main mesh, so two skinned meshes leave no clear choice and
    // the load fails before the sequencer is touched.
    if (skinnedCount > 1) {
        return false;
    }

    SharedHandle<FrameNode> root;
    std::unique_ptr<Mover> newMover;
    if (skinnedCount == 1) {
        root = SharedHandle<FrameNode>(data.root.release());
        sequencer = MakeHandle<AnimSequencer>(AsAnimationSets(sets.get()));
        // At least S01 to S04 must be present for a Swimmer. With only S01 to S03 the count is 3
        // and a plain Mover is made, which leaves the centre fraction in the attributes as it was
        // read.
        if (CountSpineFrames(root.Get()) > 3) {
            auto swimmer = std::make_unique<Swimmer>(root.Get());
            attributes->SetFloat(kCentreFractionOffset, swimmer->GetSpine().CentreFraction());
            newMover = std::move(swimmer);
        } else {
            newMover = std::make_unique<Mover>(root.Get());
        }
        const auto main = std::find_if(nodes.begin(), nodes.end(), skinned);
        // The main node must be first, as later steps take the front of the list. The swap moves
        // only two nodes: with the skinned one last, A, B, C becomes C, B, A.
        if (nodes.size() >= 2 && main != nodes.begin()) {
            std::iter_swap(main, nodes.begin());
        }
        BakeMeshFrameTransforms(root.Get(), nodes);
    } else {
        // The nodes from the hierarchy are dropped and the source is loaded again as one mesh,
        // which a single generated skeleton can bend. The animation sets read earlier are not used
        // either: the sequencer gets an empty list.
        nodes.clear();
        SharedHandle<MeshNode> main = CreateMeshNode(source, device);
        if (!main) {
            return false;
        }
        root = BuildMeshSkeleton(*main);
        if (!root) {
            return false;
        }
        sequencer = MakeHandle<AnimSequencer>(AnimationSetList());
        auto swimmer = std::make_unique<Swimmer>(root.Get());
        attributes->SetFloat(kCentreFractionOffset, swimmer->GetSpine().CentreFraction());
        newMover = std::move(swimmer);
        nodes.push_back(main);
    }
    sequencer->BindFrameRoot(root);

    MeshNode& main = *nodes.front();
    SetFishMaterial(device, main, *attributes, source.GetTextureLoader());
    // The root is tested too, because the skinned branch takes whatever tree the reader returned,
    // which may be none.
    if (main.Skin() && root) {
        main.Skin()->BindBoneMatrices(*root);
    }
    // This waits until the skin conversion is over, since converting makes new subsets and a
    // setting on the old ones would be lost.
    if (attributes->GetByte(fish_material::kTwoSidedFlag) != 0 && main.Wrapper()) {
        main.Wrapper()->SetTwoSided(true);
    }
    // Nothing below can return false, so the caller's node list and mover change together. The
    // reference to the main node stays valid, as moving the list moves handles and not the nodes.
    meshNodes = std::move(nodes);
    mover = std::move(newMover);
    // Attributes go to the mover last, after the centre fraction and any cleared flags have been
    // written to them.
    mover->SetAttributes(attributes.Get());
    return true;
}
