#pragma once

#include "platform/base/Result.h"
#include "services/storage/PackBlock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::gfx {
class Device;
}
namespace platform::xfile {
class DataBuffer;
class Mesh;
} // namespace platform::xfile
class ModelSourceVisitor;
class PackTexture;
class ResourcePack;
class TextureLoader;
class XFileReader;

// Where a model is read from: a resource package holding the model's .x data and companions
// (ModelFile), or a plain .x file with companion files beside it (DiskModelFile). The loader
// uses a source only while it loads.
class ModelSource {
public:
    virtual ~ModelSource() = default;

    // The path the source was made from.
    virtual std::string GetName() const = 0;
    // The model's .x data as one mesh in system memory, with its adjacency, its material records
    // and their count. A failure code (nothing made) when the data is missing or unreadable.
    virtual platform::HResult LoadMesh(platform::gfx::Device* device,
                                       platform::xfile::DataBuffer** adjacency,
                                       platform::xfile::DataBuffer** materials,
                                       uint32_t* materialCount, platform::xfile::Mesh** mesh) = 0;
    // Opens the model's .x data in the reader so the caller can walk its objects. For a package
    // the reader reads the source's bytes in place: it must be done with before the source's
    // next read.
    virtual platform::HResult OpenXData(XFileReader& reader) = 0;
    // The loader of the model's textures; may be null.
    virtual TextureLoader* GetTextureLoader() = 0;
    // Calls the visitor's operation for this kind of source.
    virtual void Accept(ModelSourceVisitor& visitor) = 0;
};

class ModelFile;
class DiskModelFile;

// The one place where the kind of source matters (finding companions).
class ModelSourceVisitor {
public:
    virtual ~ModelSourceVisitor() = default;
    virtual void VisitPack(ModelFile& source) = 0;
    virtual void VisitDisk(DiskModelFile& source) = 0;
};

// A model in a ".rsp" package. Its entries are named after the path's file title (the stem):
// stem + ".x" is the .x data (read by LoadMesh and OpenXData; names match without regard to
// case, so one entry serves both), stem + ".att" the attributes, stem + ".anim" the animations.
class ModelFile : public ModelSource {
public:
    // Opens the package (a Windows-form path). A package that does not open gives a source
    // whose reads fail, with no texture loader and no companions.
    explicit ModelFile(const std::string& path);
    ~ModelFile() override;
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    std::string GetName() const override { return path_; }
    // kFail when the package is not open or holds no stem + ".x".
    platform::HResult LoadMesh(platform::gfx::Device* device,
                               platform::xfile::DataBuffer** adjacency,
                               platform::xfile::DataBuffer** materials, uint32_t* materialCount,
                               platform::xfile::Mesh** mesh) override;
    // Opens stem + ".X" from memory (registering no templates); kFail when it is missing.
    platform::HResult OpenXData(XFileReader& reader) override;
    TextureLoader* GetTextureLoader() override;
    void Accept(ModelSourceVisitor& visitor) override;

    // Reads the named entry whole into block (what it held is freed). False, with the block
    // left as it was, when the package is not open or the entry is missing or unreadable.
    bool ReadEntry(const std::string& name, PackBlock& block);
    // The file title of the path: after the last "\\", before the extension's ".".
    std::string Stem() const;
    bool IsOpen() const { return pack_ != nullptr; }

private:
    std::unique_ptr<ResourcePack> pack_;
    std::unique_ptr<PackTexture> textures_;
    PackBlock lastBlock_;
    std::string path_;
};

// A model in a plain ".x" file (Windows-form path). Its companions are the path without its
// extension + ".att" and the path with its extension replaced by "anim".
class DiskModelFile : public ModelSource {
public:
    explicit DiskModelFile(const std::string& path) : path_(path) {}

    std::string GetName() const override { return path_; }
    // The file's meshes as one (vertex buffer dynamic), with normals computed when the file
    // gives none.
    platform::HResult LoadMesh(platform::gfx::Device* device,
                               platform::xfile::DataBuffer** adjacency,
                               platform::xfile::DataBuffer** materials, uint32_t* materialCount,
                               platform::xfile::Mesh** mesh) override;
    // Registers the standard templates and opens the file.
    platform::HResult OpenXData(XFileReader& reader) override;
    // The process's one file-system texture loader.
    TextureLoader* GetTextureLoader() override;
    void Accept(ModelSourceVisitor& visitor) override;

    // The path without its extension + ".att".
    std::string AttributePath() const;
    // The path with its extension replaced by "anim".
    std::string AnimationPath() const;

private:
    std::string path_;
};

// When the mesh lacks normals: a clone with normals added and computed replaces it (the old one
// released). A failed clone returns its code and keeps the mesh; failed normals kFail, mesh
// kept. A mesh with normals is left alone.
platform::HResult AddNormalsIfMissing(platform::gfx::Device* device, platform::xfile::Mesh** mesh);
