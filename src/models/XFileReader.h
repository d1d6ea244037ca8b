#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/XGuid.h"
#include "services/core/SmartPtr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::xfile {
class XDataObject;
class XEnumObject;
class XFile;
} // namespace platform::xfile

// The thin wrappers every .x reader of the models uses: a reader over one source's top-level
// objects, and a counted handle of one data object with its name, template and a child cursor.

class XFileData;
using XFileDataHandle = SmartPtr<XFileData>;

// One data object (or a reference to one, which shows its target). The handle keeps the
// source's bytes alive, so locked data stays valid as long as the handle lives.
class XFileData {
public:
    explicit XFileData(std::shared_ptr<const platform::xfile::XDataObject> object);

    // The template's GUID, fetched once; all zero when it cannot be had.
    const platform::xfile::Guid& GetType();
    // The object's name, fetched once; null when it has none.
    const char* GetName();
    // The name as text; empty when it has none.
    std::string GetNameString();
    // The packed data (size and pointer) of the object; see platform/xfile/XFileFormat.h.
    platform::HResult Lock(size_t* size, const void** data);
    platform::HResult Unlock();
    bool IsReference() const;
    // The number of children the object reports, a failed reference among them.
    size_t ChildCount() const;
    // Advances the child cursor and returns that child; a reference that cannot be resolved is
    // skipped. An empty handle after the last child.
    XFileDataHandle NextChild();
    // The cursor goes back before the first child.
    void ResetChildCursor() { cursor_ = -1; }

    // The platform's object, for readers that hand it on (meshes).
    const std::shared_ptr<const platform::xfile::XDataObject>& Object() const { return object_; }

private:
    std::shared_ptr<const platform::xfile::XDataObject> object_;
    platform::xfile::Guid type_;
    bool typeFetched_ = false;
    std::string name_;
    bool hasName_ = false;
    bool nameFetched_ = false;
    int64_t cursor_ = -1;
};

// One .x file object with its registered templates, and the top-level objects of the source it
// opened last.
class XFileReader {
public:
    XFileReader();
    ~XFileReader();
    XFileReader(const XFileReader&) = delete;
    XFileReader& operator=(const XFileReader&) = delete;

    // Registers a template block (text with the header) of the given size.
    platform::HResult RegisterTemplates(const void* data, size_t size);
    // Reads a source: load option platform::xfile::kXLoadFromFile with a Windows-form path, or
    // kXLoadFromMemory with a platform::xfile::XFileLoadMemory. Forgets the previous source's
    // objects first; kFail (no objects) when the source cannot be read. Objects that cannot be
    // had are skipped; the object cursor starts again at the first.
    platform::HResult Open(const void* source, uint32_t loadOption);
    // The next top-level object (its child cursor reset), or an empty handle after the last.
    XFileDataHandle NextObject();
    size_t ObjectCount() const { return objects_.size(); }

    // Why the last registration or open failed; empty after success.
    const std::string& LastError() const;

private:
    std::unique_ptr<platform::xfile::XFile> file_;
    std::shared_ptr<platform::xfile::XEnumObject> enumerator_;
    std::vector<XFileDataHandle> objects_;
    size_t cursor_ = 0;
};
