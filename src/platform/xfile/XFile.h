#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/XFileFormat.h"
#include "platform/xfile/XGuid.h"
#include "platform/xfile/XTemplate.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The .x file interfaces: a file object that holds registered templates, enumerators over the
// top-level objects of one source, data objects, and (XSaveObject.h) the save object. Objects
// are shared: a data object keeps its source's bytes alive, so handles may outlive the
// enumerator and the file object that made them. Every failure is a result value; nothing
// throws except allocation.
namespace platform::xfile {

namespace detail {
struct XDocument;
}

class XEnumObject;
class XSaveObject;

// One data object of a source, or a reference to one. A reference reports IsReference and
// otherwise shows its target: the target's type, name, id, data and children.
class XDataObject {
public:
    XDataObject(std::shared_ptr<const detail::XDocument> document, uint32_t index);

    // The template's GUID.
    HResult GetType(Guid* type) const;
    const XTemplate& Template() const;
    // The object's name, or null when it has none.
    const char* GetName() const;
    // The object's own GUID; kXNotFound (and zero) when it has none.
    HResult GetId(Guid* id) const;
    bool IsReference() const;

    // The packed data (see XFileFormat.h): *size bytes at *data, valid while any handle of
    // this source lives. An object without values gives size 0 and a valid pointer.
    HResult Lock(size_t* size, const void** data) const;
    HResult Unlock() const;

    HResult GetChildren(size_t* count) const;
    // kXNoMoreObjects past the end; kXBadDataReference for a reference child that failed
    // (see XFileFormat.h), which the caller skips. *child is null on failure.
    HResult GetChild(size_t index, std::shared_ptr<XDataObject>* child) const;

private:
    std::shared_ptr<const detail::XDocument> document_;
    uint32_t index_ = 0;
};

// The top-level objects of one source, in file order.
class XEnumObject {
public:
    explicit XEnumObject(std::shared_ptr<const detail::XDocument> document);

    HResult GetChildren(size_t* count) const;
    HResult GetChild(size_t index, std::shared_ptr<XDataObject>* child) const;

private:
    std::shared_ptr<const detail::XDocument> document_;
};

// Templates and the sources read with them. Templates a source declares itself are seen only
// by that source; RegisterTemplates adds to the file object's own set.
class XFile {
public:
    XFile() = default;

    // Registers a text block ("xof 0303txt 0032" and template declarations only), all or
    // nothing: a declaration of a registered template with the same GUID and layout is
    // accepted again; one that conflicts fails the block (kXParseError), as do syntax errors;
    // the header's failures are those of an enumeration.
    HResult RegisterTemplates(const void* data, size_t size);

    // Reads a source whole: kXLoadFromFile with a Windows-form path (const char*), or
    // kXLoadFromMemory with an XFileLoadMemory. Fails with kXFileNotFound for a file that
    // cannot be read, kXResourceNotFound for resource options, the header's failures
    // (kXBadFileType, kXBadFileVersion, kXBadFileFloatSize), kXBadType for an object of an
    // undeclared template, kXBadArraySize for a count beyond what the rest of the text can
    // hold, kXParseError for any other malformed text; *out is then null.
    HResult CreateEnumObject(const void* source, uint32_t loadOption,
                             std::shared_ptr<XEnumObject>* out);
    HResult EnumerateMemory(const void* data, size_t size, std::shared_ptr<XEnumObject>* out);
    HResult EnumerateFile(const char* path, std::shared_ptr<XEnumObject>* out);

    // A save object formatting with this file's templates (a snapshot of them); only
    // kXFormatText is written, other formats give kNotImplemented.
    HResult CreateSaveObject(uint32_t format, std::shared_ptr<XSaveObject>* out) const;

    const XTemplateRegistry& Templates() const { return templates_; }
    // Why the last call failed, with the line where the text went wrong; empty after success.
    const std::string& LastError() const { return lastError_; }

private:
    XTemplateRegistry templates_;
    std::string lastError_;
};

} // namespace platform::xfile
