/*
 * Reads a model's .x data into a HierarchyData holding the frame tree and the animation sets. Load
 * prepares a reader from a source, and ReadObjects then dispatches each top-level object by its
 * type. Meshes are made by the callback through MakeMesh, whether they lie inside a frame or at
 * top level, and meshes_ collects them until the next read clears it.
 */
#include "models/HierarchyReader.h"

#include "models/AttributeTemplates.h"
#include "models/FrameTreeReader.h"
#include "models/ModelSource.h"
#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"

namespace xf = platform::xfile;

namespace {

// Made on first need, so sets stays null when the data has no animation object.
KeyframeSetList& SetList(HierarchyData& data) {
    if (!data.sets) {
        data.sets = std::make_unique<KeyframeSetList>();
    }
    return *data.sets;
}

} // namespace

HierarchyData HierarchyReader::Load(ModelSource& source, platform::gfx::Device* device) {
    meshes_.clear();
    XFileReader reader;
    // The templates go in before the source is opened, since .x objects are parsed against them.
    if (platform::Failed(
            reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize))) {
        return HierarchyData();
    }
    // A source that does not open leaves the reader without objects.
    source.OpenXData(reader);
    return ReadObjects(reader, device, source.GetTextureLoader());
}

HierarchyData HierarchyReader::ReadObjects(XFileReader& reader, platform::gfx::Device* device,
                                           TextureLoader* textures) {
    meshes_.clear();
    HierarchyData data;
    FrameTreeReader frames([&](XFileData& mesh, FrameNode& frame) {
        SharedHandle<MeshNode> node = MakeMesh(mesh, device, textures);
        if (node) {
            frame.AttachDrawable(node);
        }
    });
    char nextLetter = 'a';
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        const xf::Guid& type = object->GetType();
        if (type == xf::kTemplateFrame) {
            // The result is not checked: if a frame fails, its partial tree stays and reading goes
            // on with the next object.
            frames.ReadTopLevelFrame(*object);
        } else if (type == xf::kTemplateAnimationSet) {
            SharedHandle<KeyframeSet> set = MakeHandle<KeyframeSet>();
            set->ReadXAnimationSet(*object);
            // Named after reading, so the letter is the final name. The first animation set is "a"
            // and the second "b"; binary blocks do not advance the letter.
            set->SetName(std::string(1, nextLetter++));
            SetList(data).push_back(set);
        } else if (type == kTemplateBinaryAnimationBlock) {
            size_t size = 0;
            const void* bytes = nullptr;
            // Fetched before the lock, so a block that cannot be locked still leaves a list,
            // possibly empty.
            KeyframeSetList& sets = SetList(data);
            if (platform::Succeeded(object->Lock(&size, &bytes))) {
                ReadBinaryAnimationBlock(bytes, size, sets);
                object->Unlock();
            }
        } else if (type == xf::kTemplateMesh) {
            // No frame holds this mesh, so it is reachable only through meshes_.
            MakeMesh(*object, device, textures);
        }
    }
    data.root = frames.TakeRoot();
    return data;
}

SharedHandle<MeshNode> HierarchyReader::MakeMesh(XFileData& mesh, platform::gfx::Device* device,
                                                 TextureLoader* textures) {
    // Without a callback meshes are skipped, while frames and animations are still read.
    if (callback_ == nullptr) {
        return SharedHandle<MeshNode>();
    }
    SharedHandle<MeshNode> node = callback_->CreateMesh(mesh, device, textures);
    if (node) {
        meshes_.push_back(node);
    }
    return node;
}
