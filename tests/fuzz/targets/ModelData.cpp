// A model's .x data and attribute entry (".att"): the attribute record with its controls and
// name lists, the frame tree, the keyframe sets of standard AnimationSet objects and of packed
// BinaryAnimationBlock objects, each sampled across its length.

#include "fuzz/FuzzTarget.h"
#include "models/AttributeTemplates.h"
#include "models/FishAttributes.h"
#include "models/HierarchyReader.h"
#include "models/KeyframeSet.h"
#include "models/XFileReader.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFileFormat.h"

#include <string>

namespace xf = platform::xfile;

namespace {

void SampleAll(const KeyframeSet& set) {
    for (int channel = 0; channel < set.AnimationCount(); ++channel) {
        for (double t : {-1.0, 0.0, set.Period() * 0.37, set.Period(), set.Period() + 1.0}) {
            SrtTransform out;
            set.Sample(out, channel, t);
        }
    }
    fuzz::Require(set.Period() >= 0.0, "a set's period is not negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FishAttributes attributes;
    attributes.ReadFromMemory(data, size);
    for (const auto& [name, control] : attributes.Controls()) {
        if (control) {
            fuzz::Require(control->SavedRecord().size >= 40, "a control has its record");
        }
    }

    XFileReader reader;
    reader.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize);
    const xf::XFileLoadMemory source{data, size};
    if (platform::Failed(reader.Open(&source, xf::kXLoadFromMemory))) {
        return 0;
    }
    HierarchyReader hierarchy;
    HierarchyData model = hierarchy.ReadObjects(reader, nullptr, nullptr);
    if (model.sets) {
        for (const SharedHandle<KeyframeSet>& set : *model.sets) {
            SampleAll(*set);
        }
    }
    if (FrameNode* root = model.root.get()) {
        root->UpdateWorldMatrices(Matrix4());
        root->FindByName("S01", true);
        root->GetBounds();
    }
    return 0;
}
