/*
 * Carries a control's parameter record to and from .x data objects: both Save overloads add the
 * derived class's SavedRecord as one unnamed object, and CopyData is the size-checked read in the
 * other direction.
 */
#include "models/DeformerControl.h"

#include "models/XFileReader.h"
#include "platform/xfile/XSaveObject.h"

#include <cstring>

bool DeformerControl::Save(platform::xfile::XSaveObject& file) const {
    const Record record = SavedRecord();
    return platform::Succeeded(
        file.AddDataObject(record.type, nullptr, nullptr, record.size, record.data, nullptr));
}

bool DeformerControl::Save(platform::xfile::XSaveData& parent) const {
    const Record record = SavedRecord();
    return platform::Succeeded(
        parent.AddDataObject(record.type, nullptr, nullptr, record.size, record.data, nullptr));
}

bool DeformerControl::CopyData(XFileData& object, void* record, size_t size) {
    size_t available = 0;
    const void* data = nullptr;
    if (platform::Failed(object.Lock(&available, &data))) {
        return false;
    }
    // An object longer than the record is accepted and its extra bytes are ignored; a shorter one
    // must not fill half a record.
    const bool ok = data != nullptr && available >= size;
    if (ok) {
        std::memcpy(record, data, size);
    }
    object.Unlock();
    return ok;
}
