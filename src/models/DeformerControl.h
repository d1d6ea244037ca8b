#pragma once

#include "platform/xfile/XGuid.h"
#include "services/core/SmartPtr.h"

#include <cstddef>

namespace platform::gfx {
class Device;
}
namespace platform::xfile {
class XSaveData;
class XSaveObject;
} // namespace platform::xfile
class XFileData;
// A mouse event of the box editor; defined with the editor.
struct EditorMouseEvent;

// The parameter record of a deformer: what the model's attribute entry supplies for one vertex
// group as a data object of the control's .x template, or the deformer's defaults. Held by
// ControlHandle (SmartPtr).
class DeformerControl {
public:
    // Deformer types, as the deformer factory makes them.
    enum Type : int { kBoxWave = 1, kHinge = 2, kMorph = 3 };

    // The record as saved: its template, bytes and size.
    struct Record {
        platform::xfile::Guid type;
        const void* data = nullptr;
        size_t size = 0;
    };

    virtual ~DeformerControl() = default;

    virtual int GetDeformerType() const = 0;
    // Editor hooks of a model-tuning tool; the screensaver never calls them. 0 and false here.
    virtual int DrawEditor(platform::gfx::Device* device) { return 0; }
    virtual bool HandleEditorMouse(const EditorMouseEvent& event) { return false; }
    // Scales the record's lengths and positions by the factor.
    virtual void Scale(float factor) = 0;
    // Copies the data object's bytes into the record (the record's layout is the template's).
    // False, with the record unchanged, when the object is of a template the control does not
    // read, cannot be locked or holds fewer bytes than the record.
    virtual bool Load(XFileData& object) = 0;
    // The template and bytes Save writes.
    virtual Record SavedRecord() const = 0;

    // Adds one data object of the control's template, without a name, holding the record, to a
    // save object (at the top level) or under a saved object. False when the save object refuses
    // it (a template it does not know, or one the parent does not take).
    bool Save(platform::xfile::XSaveObject& file) const;
    bool Save(platform::xfile::XSaveData& parent) const;

protected:
    // Locks object and copies exactly size bytes of it into record when it holds at least that
    // many; false otherwise.
    static bool CopyData(XFileData& object, void* record, size_t size);
};

using ControlHandle = SmartPtr<DeformerControl>;
