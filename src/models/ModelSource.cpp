/*
 * Reads a model's .x data, as a mesh or as objects to walk, from a resource package or from a file
 * on disk. On the package side both reads go through ReadEntry into one block, lastBlock_, whose
 * bytes are then handed on in place, so each LoadMesh or OpenXData frees the bytes of the one
 * before. On the disk side the path goes straight to the .x library, and a loaded mesh without
 * normals is swapped for a clone that has them. Code that needs a model's companions learns the
 * kind of source through Accept.
 */
#include "models/ModelSource.h"

#include "models/XFileReader.h"
#include "platform/gfx/Constants.h"
#include "platform/xfile/MeshGeometry.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "services/storage/PathText.h"
#include "services/storage/ResourcePack.h"
#include "services/textures/TextureLoader.h"

namespace xf = platform::xfile;

namespace {

// Mesh options of a model read from a package, and of one read from disk (vertex buffer in
// system memory and dynamic, index buffer in system memory).
constexpr uint32_t kPackMeshOptions = xf::MeshSystemMem;
constexpr uint32_t kDiskMeshOptions = xf::MeshVbSystemMem | xf::MeshVbDynamic | xf::MeshIbSystemMem;

// The data must come from new[]. Clearing both fields makes a second call do nothing, since
// delete[] ignores null.
void FreeBlock(PackBlock& block) {
    delete[] block.data;
    block.data = nullptr;
    block.size = 0;
}

} // namespace

ModelFile::ModelFile(const std::string& path) : pack_(new ResourcePack()), path_(path) {
    if (pack_->Open(path.c_str(), ByteStream::kDiskFile)) {
        // The texture loader keeps to this same package through a bare pointer. textures_ is
        // declared after pack_ and so is destroyed before it; keep that order.
        textures_.reset(new PackTexture(pack_.get()));
    } else {
        // A null pack_ is what IsOpen and ReadEntry take to mean that the package is not open.
        pack_.reset();
    }
}

// Defaulted here because unique_ptr needs the complete ResourcePack and PackTexture to delete
// them, and the header only declares those.
ModelFile::~ModelFile() = default;

std::string ModelFile::Stem() const {
    return std::string(PathStemRange(path_));
}

bool ModelFile::ReadEntry(const std::string& name, PackBlock& block) {
    if (pack_ == nullptr || pack_->ReadEntry(name.c_str()) == nullptr) {
        return false;
    }
    PackBlockPtr read = pack_->DropCurrentData(false);
    if (read == nullptr) {
        return false;
    }
    // The old contents go only once the new ones are in hand, which is why a failed read leaves
    // the block as it was.
    FreeBlock(block);
    block.data = read->data;
    block.size = read->size;
    // Ownership of the bytes has moved to the caller's block, so read must no longer refer to them
    // when it goes out of scope.
    read->data = nullptr;
    read->size = 0;
    return true;
}

platform::HResult ModelFile::LoadMesh(platform::gfx::Device* device, xf::DataBuffer** adjacency,
                                      xf::DataBuffer** materials, uint32_t* materialCount,
                                      xf::Mesh** mesh) {
    // Freed up front because ReadEntry keeps the old contents when it fails; this way a failed
    // load leaves the block empty instead of holding earlier data.
    FreeBlock(lastBlock_);
    if (!ReadEntry(Stem() + ".x", lastBlock_)) {
        return platform::kFail;
    }
    return xf::LoadMeshFromXInMemory(lastBlock_.data, static_cast<size_t>(lastBlock_.size),
                                     kPackMeshOptions, device, adjacency, materials, materialCount,
                                     mesh);
}

platform::HResult ModelFile::OpenXData(XFileReader& reader) {
    FreeBlock(lastBlock_);
    if (!ReadEntry(Stem() + ".X", lastBlock_)) {
        return platform::kFail;
    }
    const xf::XFileLoadMemory source{lastBlock_.data, static_cast<size_t>(lastBlock_.size)};
    return reader.Open(&source, xf::kXLoadFromMemory);
}

TextureLoader* ModelFile::GetTextureLoader() {
    return textures_.get();
}

void ModelFile::Accept(ModelSourceVisitor& visitor) {
    visitor.VisitPack(*this);
}

platform::HResult AddNormalsIfMissing(platform::gfx::Device* device, xf::Mesh** mesh) {
    if (mesh == nullptr || *mesh == nullptr) {
        return platform::kInvalidArg;
    }
    const uint32_t fvf = (*mesh)->GetFVF();
    if ((fvf & platform::gfx::FvfNormal) != 0) {
        return platform::kOk;
    }
    // The vertex format of a mesh is fixed, so room for normals comes from cloning with the normal
    // flag added. The clone keeps the old mesh's options.
    xf::Mesh* clone = nullptr;
    const platform::HResult cloned = (*mesh)->CloneMeshFVF(
        (*mesh)->GetOptions(), fvf | platform::gfx::FvfNormal, device, &clone);
    if (platform::Failed(cloned) || clone == nullptr) {
        // Success without a clone is also turned into a failure code, so kOk always means a usable
        // mesh.
        return platform::Failed(cloned) ? cloned : platform::kFail;
    }
    // The old mesh is released only after this step, so on each failure path *mesh is still the
    // mesh that was passed in.
    if (platform::Failed(xf::ComputeNormals(clone, nullptr))) {
        clone->Release();
        return platform::kFail;
    }
    (*mesh)->Release();
    *mesh = clone;
    return platform::kOk;
}

platform::HResult DiskModelFile::LoadMesh(platform::gfx::Device* device, xf::DataBuffer** adjacency,
                                          xf::DataBuffer** materials, uint32_t* materialCount,
                                          xf::Mesh** mesh) {
    const platform::HResult loaded = xf::LoadMeshFromX(path_.c_str(), kDiskMeshOptions, device,
                                                       adjacency, materials, materialCount, mesh);
    if (platform::Failed(loaded)) {
        return loaded;
    }
    return AddNormalsIfMissing(device, mesh);
}

platform::HResult DiskModelFile::OpenXData(XFileReader& reader) {
    // Registration comes first because the parser needs the templates to make sense of the objects
    // in the file.
    const platform::HResult registered =
        reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    if (platform::Failed(registered)) {
        return registered;
    }
    return reader.Open(path_.c_str(), xf::kXLoadFromFile);
}

TextureLoader* DiskModelFile::GetTextureLoader() {
    // Built on the first call and shared by all disk sources, so the caller must not delete it.
    static TextureLoader loader;
    return &loader;
}

void DiskModelFile::Accept(ModelSourceVisitor& visitor) {
    visitor.VisitDisk(*this);
}

std::string DiskModelFile::AttributePath() const {
    return std::string(PathWithoutExtensionRange(path_)) + ".att";
}

std::string DiskModelFile::AnimationPath() const {
    return ChangeExtension(path_, "anim");
}
