#pragma once

#include "models/DeformerControl.h"
#include "platform/xfile/XGuid.h"

// Makes the control of an attribute entry's SubDeformer child by the child's template.
class ControlFactory {
public:
    // The one factory.
    static ControlFactory& Instance();

    // A new control with its defaults: a BoxWaveControl for the BoxWaveControl template, a
    // HingeControl for both hinge templates, a MorphControl for the MorphControl template; an
    // empty handle for any other template.
    ControlHandle CreateFromTemplate(const platform::xfile::Guid& type) const;

private:
    ControlFactory() = default;
};
