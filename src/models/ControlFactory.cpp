/*
 * Maps a template identifier to a newly allocated deformer control through one shared, stateless
 * factory.
 */
#include "models/ControlFactory.h"

#include "models/AttributeTemplates.h"
#include "models/BoxWaveControl.h"
#include "models/HingeControl.h"
#include "models/MorphControl.h"

ControlFactory& ControlFactory::Instance() {
    static ControlFactory factory;
    return factory;
}

ControlHandle ControlFactory::CreateFromTemplate(const platform::xfile::Guid& type) const {
    if (type == kTemplateBoxWaveControl) {
        return ControlHandle(new BoxWaveControl);
    }
    // Two hinge templates lead to the same class, so the caller can't tell from the control which
    // one was read.
    if (type == kTemplateHingeControl || type == kTemplateHingeControl1) {
        return ControlHandle(new HingeControl);
    }
    if (type == kTemplateMorphControl) {
        return ControlHandle(new MorphControl);
    }
    return ControlHandle();
}
