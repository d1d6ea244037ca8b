#include "models/MorphControl.h"

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"

bool MorphControl::Load(XFileData& object) {
    if (object.GetType() != kTemplateMorphControl) {
        return false;
    }
    return CopyData(object, &record_, sizeof(record_));
}

DeformerControl::Record MorphControl::SavedRecord() const {
    return {kTemplateMorphControl, &record_, sizeof(record_)};
}
