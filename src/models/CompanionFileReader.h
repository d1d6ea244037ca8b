#pragma once

#include "models/KeyframeSet.h"
#include "models/ModelSource.h"
#include "services/storage/PackBlock.h"

#include <memory>
#include <string>

class XFileReader;

// Finds a model source's attribute and animation companions. Made on the stack by the model
// loader: after a source accepts it, the attribute bytes are empty (size 0) when there is no
// attribute companion, and the animation list is null when there is no animation companion (an
// empty list when there is one that does not read).
class CompanionFileReader : public ModelSourceVisitor {
public:
    CompanionFileReader() = default;
    CompanionFileReader(const CompanionFileReader&) = delete;
    CompanionFileReader& operator=(const CompanionFileReader&) = delete;

    // The package's stem + ".att" and stem + ".anim" entries.
    void VisitPack(ModelFile& source) override;
    // The files beside the .x file, where they exist.
    void VisitDisk(DiskModelFile& source) override;

    const PackBlock& AttributeBytes() const { return attributes_; }
    KeyframeSetList* Animations() const { return animations_.get(); }
    // The animation list, given up to the caller (null when there is none).
    std::unique_ptr<KeyframeSetList> TakeAnimations() { return std::move(animations_); }

private:
    PackBlock attributes_;
    std::unique_ptr<KeyframeSetList> animations_;
};

// The keyframe sets of every BinaryAnimationBlock among the reader's top-level objects, in file
// order, all others skipped. Every set of a block is kept; a block's first set takes the block's
// name (when the block has a name and a set). A block whose data ends early gives the sets read
// whole before the break. The list may be empty.
std::unique_ptr<KeyframeSetList> ReadAnimationBlocks(XFileReader& reader);

// ReadAnimationBlocks of an animation file (Windows-form path) read with the standard templates;
// an empty list when the file cannot be read, null when the templates cannot be registered.
std::unique_ptr<KeyframeSetList> OpenAnimFile(const std::string& path);
