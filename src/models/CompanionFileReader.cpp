/*
 * Loads the optional attribute bytes and keyframe sets that accompany a model, from pack entries
 * or from files on disk. Both visits fill the same two members, attributes before animation. Both
 * animation routes end in ReadAnimationBlocks: the pack route opens a reader over bytes held in
 * memory, while the disk route goes through OpenAnimFile.
 */
#include "models/CompanionFileReader.h"

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"
#include "services/storage/ByteStream.h"
#include "services/storage/PathText.h"

namespace xf = platform::xfile;

void CompanionFileReader::VisitPack(ModelFile& source) {
    source.ReadEntry(source.Stem() + ".att", attributes_);
    PackBlock animation;
    if (!source.ReadEntry(source.Stem() + ".anim", animation)) {
        return;
    }
    // The reader is given a pointer into the buffer of animation, which is declared first and so
    // is destroyed only after the reader.
    XFileReader reader;
    const xf::XFileLoadMemory memory{animation.data, static_cast<size_t>(animation.size)};
    reader.Open(&memory, xf::kXLoadFromMemory);
    animations_ = ReadAnimationBlocks(reader);
}

void CompanionFileReader::VisitDisk(DiskModelFile& source) {
    const std::string attributePath = source.AttributePath();
    if (FileExists(attributePath.c_str())) {
        ByteStream stream;
        if (stream.Open(attributePath.c_str(), ByteStream::kDiskFile)) {
            PackBlockPtr bytes = stream.ReadAll();
            if (bytes != nullptr) {
                // The buffer changes owner: the old one is freed, the new pointer is taken over,
                // and the temporary block is cleared so that attributes_ alone holds it. A failed
                // open or read leaves the attributes as they were.
                delete[] attributes_.data;
                attributes_.data = bytes->data;
                attributes_.size = bytes->size;
                bytes->data = nullptr;
                bytes->size = 0;
            }
        }
    }
    const std::string animationPath = source.AnimationPath();
    if (FileExists(animationPath.c_str())) {
        animations_ = OpenAnimFile(animationPath);
    }
}

std::unique_ptr<KeyframeSetList> ReadAnimationBlocks(XFileReader& reader) {
    auto result = std::make_unique<KeyframeSetList>();
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        if (object->GetType() != kTemplateBinaryAnimationBlock) {
            continue;
        }
        const char* name = object->GetName();
        size_t size = 0;
        const void* data = nullptr;
        // A block that fails to lock is skipped without Unlock, since nothing is held.
        if (platform::Failed(object->Lock(&size, &data))) {
            continue;
        }
        KeyframeSetList sets;
        ReadBinaryAnimationBlock(data, size, sets);
        if (name != nullptr && !sets.empty() && sets.front()) {
            sets.front()->SetName(name);
        }
        result->insert(result->end(), sets.begin(), sets.end());
        object->Unlock();
    }
    return result;
}

std::unique_ptr<KeyframeSetList> OpenAnimFile(const std::string& path) {
    XFileReader reader;
    // Templates go in before the file is opened, because the parser needs them to recognise its
    // data objects.
    if (platform::Failed(
            reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize))) {
        return nullptr;
    }
    reader.Open(path.c_str(), xf::kXLoadFromFile);
    return ReadAnimationBlocks(reader);
}
