/*
 * Turns a package on disk into data a test can inspect. ReadPackage copies the entries into memory
 * and Entry looks them up; ReadModel parses the model text into a frame tree and a Mesh object,
 * from which LoadSkinned builds the mesh that ReadMeshData and PositionsByTexture read back. Most
 * readers record a mismatch as a non-fatal test failure and still return, so callers have to check
 * for null or empty results before going on. The installation is found through the
 * PELAGON_PROGRAM_FOLDER environment variable.
 */
#pragma once

// Reading the generated creature packages with the program's own readers, for the installation's
// tests: entries, the model's frame tree and Mesh object, the loaded mesh, animation sets.
#include "models/AttributeTemplates.h"
#include "models/FrameTreeReader.h"
#include "models/KeyframeSet.h"
#include "models/XFileReader.h"
#include "platform/files/Files.h"
#include "platform/xfile/DataBuffer.h"
#include "platform/xfile/ImageFile.h"
#include "platform/xfile/MeshLoader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "services/math/Matrix4.h"
#include "services/storage/PackBlock.h"
#include "services/storage/ResourcePack.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace creature_packages {

namespace xf = platform::xfile;
namespace gfx = platform::gfx;

inline std::string NativeFolder() {
    const char* folder = std::getenv("PELAGON_PROGRAM_FOLDER");
    return folder != nullptr ? folder : "";
}

// A file that cannot be opened gives an empty vector and no failure of its own; the caller notices
// through the size or through Decode.
inline std::vector<uint8_t> ReadNative(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The same folder in the form the package reader takes, ending in a backslash so that callers can
// append "Fish\\" directly.
inline std::string ProgramFolder() {
    return platform::files::ToWindowsPath(NativeFolder()) + "\\";
}

// The package's entries by name, each read whole.
struct Package {
    std::string stem;
    // Keys keep the spelling stored in the package; ignoring case is left to Entry.
    std::map<std::string, std::vector<uint8_t>> entries;
};

inline Package ReadPackage(const std::string& path, const std::string& stem) {
    Package package;
    package.stem = stem;
    ResourcePack pack;
    if (!pack.Open(path.c_str())) {
        ADD_FAILURE() << "cannot open " << path;
        return package;
    }
    // Entries are numbered from 1, so the last index is EntryCount itself.
    for (int i = 1; i <= pack.EntryCount(); ++i) {
        const std::string name = pack.EntryName(i);
        EXPECT_LE(name.size(), 22u) << name;
        const PackBlock* block = pack.ReadEntry(name.c_str());
        // An unreadable entry is reported and skipped, so the remaining ones are still read and
        // checked.
        if (block == nullptr) {
            ADD_FAILURE() << path << ": " << name << " does not read";
            continue;
        }
        // The bytes are copied out below, so the result does not depend on the pack, which goes
        // away when this method returns.
        EXPECT_GT(block->size, 0u) << name;
        package.entries[name].assign(block->data, block->data + block->size);
    }
    return package;
}

// Walks all entries because the map's own lookup is case-sensitive. The pointer leads into the
// package and is valid only as long as that lives; null means no such entry.
inline const std::vector<uint8_t>* Entry(const Package& package, const std::string& name) {
    for (const auto& [entry, bytes] : package.entries) {
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
            return &bytes;
        }
    }
    return nullptr;
}

inline xf::Image Decode(const std::vector<uint8_t>& bytes) {
    xf::Image image;
    // A failed decode is recorded, and the image is returned all the same.
    EXPECT_GE(xf::DecodeImage(bytes.data(), bytes.size(), &image), 0);
    return image;
}

// Whether every frame object below has a FrameTransformMatrix, and the names of the chain.
inline bool FramesHaveTransforms(XFileData& frame) {
    bool transform = false;
    bool ok = true;
    // The child cursor belongs to the frame object and is shared with later readers, so it is
    // rewound before the walk and again after it. ReadModel hands the same object to the tree
    // reader next, which has to start at the first child.
    frame.ResetChildCursor();
    for (XFileDataHandle child = frame.NextChild(); child; child = frame.NextChild()) {
        if (child->GetType() == xf::kTemplateFrameTransformMatrix) {
            transform = true;
        } else if (child->GetType() == xf::kTemplateFrame) {
            // The recursive call stands before ok, so that every child frame is visited even after
            // one has failed.
            ok = FramesHaveTransforms(*child) && ok;
        }
    }
    frame.ResetChildCursor();
    return transform && ok;
}

// A model's .x data as the loader reads it: the frame tree and the one Mesh object.
struct Model {
    std::unique_ptr<FrameNode> root;
    // Shared ownership keeps the mesh data alive after the reader in ReadModel is gone.
    std::shared_ptr<const xf::XDataObject> mesh;
    // Counts every Mesh object met, while mesh holds only the last.
    int meshes = 0;
    bool transforms = false;
    std::string rootName;
};

inline Model ReadModel(const std::vector<uint8_t>& text) {
    Model model;
    // Limited to the text's length, so a shorter file gives a mismatch and not a read past its
    // end.
    const std::string header(text.begin(), text.begin() + std::min<size_t>(16, text.size()));
    EXPECT_EQ(header, "xof 0303txt 0032");
    XFileReader reader;
    EXPECT_GE(reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize), 0);
    xf::XFileLoadMemory memory{text.data(), text.size()};
    EXPECT_GE(reader.Open(&memory, xf::kXLoadFromMemory), 0) << reader.LastError();
    // Runs for each Mesh object while the frames are being read below, so meshes and mesh are
    // final only after the loop.
    FrameTreeReader frames([&](XFileData& mesh, FrameNode&) {
        ++model.meshes;
        model.mesh = mesh.Object();
    });
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        if (object->GetType() == xf::kTemplateFrame) {
            // Name and transform check come from the first named top-level frame; later ones are
            // still read into the tree.
            if (model.rootName.empty()) {
                model.rootName = object->GetNameString();
                model.transforms = FramesHaveTransforms(*object);
            }
            EXPECT_GE(frames.ReadTopLevelFrame(*object), 0);
        }
    }
    model.root = frames.TakeRoot();
    if (model.root != nullptr) {
        // Fills in the combined matrices of the whole tree, which the snout and bone offset checks
        // depend on.
        model.root->UpdateWorldMatrices(Matrix4());
    }
    return model;
}

// The chain below S01, following first children.
inline std::vector<const FrameNode*> Chain(const FrameNode& root) {
    std::vector<const FrameNode*> chain;
    // Starts below the root, which is not part of the result: Scene_Root, S01, S02, S02A gives
    // three frames. A sibling is reported but not followed, and the pointers stay owned by the
    // tree.
    const FrameNodeBase* node = root.FirstChild();
    while (node != nullptr) {
        const auto* frame = static_cast<const FrameNode*>(node);
        chain.push_back(frame);
        EXPECT_EQ(node->NextSibling(), nullptr) << frame->Name() << " has a sibling";
        node = node->FirstChild();
    }
    return chain;
}

// Owns one reference to each object and releases those that were set, also after a load that
// failed halfway. Pass it by reference: a copy would release the same objects a second time.
struct LoadedMesh {
    xf::Mesh* mesh = nullptr;
    xf::SkinInfo* skin = nullptr;
    xf::DataBuffer* materials = nullptr;
    uint32_t materialCount = 0;
    ~LoadedMesh() {
        if (mesh != nullptr) {
            mesh->Release();
        }
        if (skin != nullptr) {
            skin->Release();
        }
        if (materials != nullptr) {
            materials->Release();
        }
    }
    // Needs loaded materials and an index below materialCount; a material without a texture gives
    // an empty name.
    std::string Texture(uint32_t i) const {
        const auto* records =
            static_cast<const xf::ExtendedMaterial*>(materials->GetBufferPointer());
        return records[i].textureFilename != nullptr ? records[i].textureFilename : "";
    }
};

// The loaded mesh's buffers copied out: vertices (stride bytes each), three indices a face,
// the faces' attribute ids.
struct MeshData {
    std::vector<uint8_t> vertices;
    uint32_t stride = 0;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> attributes;

    Vector3 Position(uint32_t index) const {
        Vector3 p;
        // The position leads each vertex, so vertex 10 at a stride of 32 is read from byte 320.
        std::memcpy(&p, vertices.data() + static_cast<size_t>(index) * stride, sizeof p);
        return p;
    }
};

inline MeshData ReadMeshData(const LoadedMesh& loaded) {
    MeshData data;
    xf::Mesh& mesh = *loaded.mesh;
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t* attributes = nullptr;
    EXPECT_GE(mesh.LockVertexBuffer(0, &vertices), 0);
    EXPECT_GE(mesh.LockIndexBuffer(0, &indices), 0);
    EXPECT_GE(mesh.LockAttributeBuffer(0, &attributes), 0);
    data.stride = mesh.GetNumBytesPerVertex();
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    data.vertices.assign(bytes, bytes + static_cast<size_t>(data.stride) * mesh.GetNumVertices());
    // The mesh's options decide how wide an index is read; the wide form is still copied correctly
    // but counts as a failure.
    const bool wide = (mesh.GetOptions() & xf::Mesh32Bit) != 0;
    EXPECT_FALSE(wide) << "16-bit indices, as the deformers read them";
    for (uint32_t i = 0; i < 3 * mesh.GetNumFaces(); ++i) {
        data.indices.push_back(wide ? static_cast<uint32_t*>(indices)[i]
                                    : static_cast<uint16_t*>(indices)[i]);
    }
    data.attributes.assign(attributes, attributes + mesh.GetNumFaces());
    // Everything has been copied by now, so the locked pointers are no longer needed.
    mesh.UnlockAttributeBuffer();
    mesh.UnlockIndexBuffer();
    mesh.UnlockVertexBuffer();
    return data;
}

// The skinned load of the model's Mesh object, as the model loader makes it.
inline bool LoadSkinned(const Model& model, platform::gfx::Device* device, LoadedMesh& loaded) {
    xf::DataBuffer* adjacency = nullptr;
    // Without a Mesh object the load is not attempted and the result is false. The loaded parts go
    // straight into the caller's structure, which should be empty beforehand and releases them.
    const bool ok = model.mesh != nullptr &&
                    xf::LoadSkinMeshFromXof(*model.mesh, xf::MeshSystemMem, device, &adjacency,
                                            &loaded.materials, &loaded.materialCount, &loaded.skin,
                                            &loaded.mesh) >= 0;
    if (adjacency != nullptr) {
        adjacency->Release();
    }
    return ok;
}

// Positions of a loaded mesh, by the faces of each material.
inline std::map<std::string, std::vector<Vector3>> PositionsByTexture(const LoadedMesh& loaded) {
    std::map<std::string, std::vector<Vector3>> positions;
    const MeshData data = ReadMeshData(loaded);
    for (size_t i = 0; i < data.indices.size(); ++i) {
        // One point per face corner, so a shared vertex appears several times. Index 7 belongs to
        // face 7 / 3 = 2, whose attribute id picks the material; materials with the same texture
        // name share one list.
        positions[loaded.Texture(data.attributes[i / 3])].push_back(data.Position(data.indices[i]));
    }
    return positions;
}

// The sets of an ".anim" text as the companion reader keeps them: the first set of each block,
// named after the block.
inline KeyframeSetList ReadAnimation(const std::vector<uint8_t>& text) {
    KeyframeSetList sets;
    XFileReader reader;
    xf::XFileLoadMemory memory{text.data(), text.size()};
    EXPECT_GE(reader.Open(&memory, xf::kXLoadFromMemory), 0) << reader.LastError();
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        // Other top-level objects in the text are passed over.
        if (object->GetType() != kTemplateBinaryAnimationBlock) {
            continue;
        }
        size_t size = 0;
        const void* data = nullptr;
        // The data is parsed between Lock and Unlock, while the pointer is valid.
        EXPECT_GE(object->Lock(&size, &data), 0);
        KeyframeSetList block;
        EXPECT_TRUE(ReadBinaryAnimationBlock(data, size, block));
        object->Unlock();
        EXPECT_EQ(block.size(), 1u) << "one set per block";
        if (!block.empty()) {
            // The block object's name replaces whatever name the set was read with.
            block.front()->SetName(object->GetNameString());
            sets.push_back(block.front());
        }
    }
    return sets;
}

} // namespace creature_packages
