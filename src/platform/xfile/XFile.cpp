/*
 * Implements the public .x interfaces over a parsed XDocument. XFile holds the registered
 * templates and passes them with the source text to the parser; the resulting document is shared
 * by an XEnumObject and the XDataObject handles made from it. A handle is just that shared pointer
 * and a record index, and its queries go through Resolve so that a reference shows its target.
 * Both GetChild methods share ChildOf, which refuses failed references. Templates must be
 * registered before a source that relies on them is read.
 */
#include "platform/xfile/XFile.h"

#include "platform/xfile/FileBytes.h"
#include "platform/xfile/XDocument.h"
#include "platform/xfile/XSaveObject.h"

#include <string_view>
#include <vector>

namespace platform::xfile {

namespace {

// Locked data of an object without values points here.
constexpr uint8_t kNoBytes[1] = {0};

// Child index of a list of objects of document (a reference that failed cannot be had).
HResult ChildOf(const std::shared_ptr<const detail::XDocument>& document,
                const std::vector<uint32_t>& children, size_t index,
                std::shared_ptr<XDataObject>* child) {
    // The list holds indexes into objects, not positions in the file's top level. If A has a child
    // B and is followed by C, the records are 0, 1 and 2, the top-level list is {0, 2} and A's
    // list is {1}.
    if (child == nullptr) {
        return kInvalidArg;
    }
    child->reset();
    if (index >= children.size()) {
        return kXNoMoreObjects;
    }
    const detail::XObjectRecord& record = document->objects[children[index]];
    // Stopping here keeps failed references from becoming handles, whose methods call Resolve and
    // need a target.
    if (record.isReference && record.failed) {
        return kXBadDataReference;
    }
    *child = std::make_shared<XDataObject>(document, children[index]);
    return kOk;
}

} // namespace

XDataObject::XDataObject(std::shared_ptr<const detail::XDocument> document, uint32_t index)
    : document_(std::move(document)), index_(index) {}

HResult XDataObject::GetType(Guid* type) const {
    if (type == nullptr) {
        return kInvalidArg;
    }
    *type = Template().guid;
    return kOk;
}

const XTemplate& XDataObject::Template() const {
    return *document_->Resolve(index_).type;
}

// The pointer leads into the document's record, so it stays valid while a handle of this source
// lives.
const char* XDataObject::GetName() const {
    const detail::XObjectRecord& record = document_->Resolve(index_);
    return record.hasName ? record.name.c_str() : nullptr;
}

HResult XDataObject::GetId(Guid* id) const {
    if (id == nullptr) {
        return kInvalidArg;
    }
    // For a child written as {Name} this is the target's own GUID, although the reference itself
    // gave none.
    const detail::XObjectRecord& record = document_->Resolve(index_);
    *id = record.hasId ? record.id : Guid();
    return record.hasId ? kOk : kXNotFound;
}

// Reads the record itself without Resolve, which would return the target and hide that this is a
// reference.
bool XDataObject::IsReference() const {
    return document_->objects[index_].isReference;
}

// Hands out the document's own bytes without a copy. The document is const once parsed, so the
// array no longer moves and repeated or overlapping locks need no bookkeeping; Unlock therefore
// has nothing to do.
HResult XDataObject::Lock(size_t* size, const void** data) const {
    if (size == nullptr || data == nullptr) {
        return kInvalidArg;
    }
    const detail::XObjectRecord& record = document_->Resolve(index_);
    *size = record.dataSize;
    *data = record.dataSize > 0 ? document_->bytes.data() + record.dataOffset : kNoBytes;
    return kOk;
}

HResult XDataObject::Unlock() const {
    return kOk;
}

HResult XDataObject::GetChildren(size_t* count) const {
    if (count == nullptr) {
        return kInvalidArg;
    }
    *count = document_->Resolve(index_).children.size();
    return kOk;
}

HResult XDataObject::GetChild(size_t index, std::shared_ptr<XDataObject>* child) const {
    return ChildOf(document_, document_->Resolve(index_).children, index, child);
}

XEnumObject::XEnumObject(std::shared_ptr<const detail::XDocument> document)
    : document_(std::move(document)) {}

HResult XEnumObject::GetChildren(size_t* count) const {
    if (count == nullptr) {
        return kInvalidArg;
    }
    *count = document_->topLevel.size();
    return kOk;
}

HResult XEnumObject::GetChild(size_t index, std::shared_ptr<XDataObject>* child) const {
    return ChildOf(document_, document_->topLevel, index, child);
}

// The old message is cleared first, so a null argument returns kInvalidArg with an empty
// LastError.
HResult XFile::RegisterTemplates(const void* data, size_t size) {
    lastError_.clear();
    if (data == nullptr) {
        return kInvalidArg;
    }
    const std::string_view text(static_cast<const char*>(data), size);
    return detail::ParseTemplateBlock(text, templates_, &lastError_);
}

// The meaning of source depends on loadOption: a path string for a file, an XFileLoadMemory for
// memory. *out is reset before the checks, so each failure leaves it null.
HResult XFile::CreateEnumObject(const void* source, uint32_t loadOption,
                                std::shared_ptr<XEnumObject>* out) {
    if (out != nullptr) {
        out->reset();
    }
    if (source == nullptr || out == nullptr) {
        return kInvalidArg;
    }
    if (loadOption == kXLoadFromFile) {
        return EnumerateFile(static_cast<const char*>(source), out);
    }
    if (loadOption == kXLoadFromMemory) {
        const XFileLoadMemory* memory = static_cast<const XFileLoadMemory*>(source);
        return EnumerateMemory(memory->data, memory->size, out);
    }
    // Reached by every option other than file and memory.
    lastError_ = "no resources here";
    return kXResourceNotFound;
}

HResult XFile::EnumerateMemory(const void* data, size_t size, std::shared_ptr<XEnumObject>* out) {
    lastError_.clear();
    if (out != nullptr) {
        out->reset();
    }
    // Null data with size 0 counts as an empty text and goes on to the parser; null with a size is
    // refused.
    if ((data == nullptr && size > 0) || out == nullptr) {
        return kInvalidArg;
    }
    const std::string_view text(static_cast<const char*>(data), data != nullptr ? size : 0);
    std::shared_ptr<const detail::XDocument> document;
    // The parser works on a copy of templates_, so what the source declares stays with its
    // document.
    const HResult result = detail::ParseDocument(text, templates_, &document, &lastError_);
    if (Failed(result)) {
        return result;
    }
    *out = std::make_shared<XEnumObject>(std::move(document));
    return kOk;
}

HResult XFile::EnumerateFile(const char* path, std::shared_ptr<XEnumObject>* out) {
    if (out != nullptr) {
        out->reset();
    }
    if (path == nullptr || out == nullptr) {
        return kInvalidArg;
    }
    std::vector<uint8_t> bytes;
    // kXMaxFileBytes is passed as the size limit for the read. A failure of any kind here is
    // reported as kXFileNotFound.
    if (!ReadFileBytes(path, kXMaxFileBytes, bytes)) {
        lastError_ = std::string("cannot read ") + path;
        return kXFileNotFound;
    }
    // bytes may be freed on return, because the document holds its own copies of names, strings
    // and values.
    return EnumerateMemory(bytes.data(), bytes.size(), out);
}

// A null out is reported before the format is looked at, and an unsupported format leaves *out
// null.
HResult XFile::CreateSaveObject(uint32_t format, std::shared_ptr<XSaveObject>* out) const {
    if (out == nullptr) {
        return kInvalidArg;
    }
    out->reset();
    if (format != kXFormatText) {
        return kNotImplemented;
    }
    *out = std::make_shared<XSaveObject>(templates_);
    return kOk;
}

} // namespace platform::xfile
