/*
 * Reads the top-level objects of an .x source into handles and lets callers walk them and their
 * children with forward cursors. Open collects the objects, NextObject hands them out in turn, and
 * NextChild wraps each child in a new XFileData whose own cursor starts before its first child.
 * Type and name are fetched on first request and then kept.
 */
#include "models/XFileReader.h"

#include "platform/xfile/XFile.h"
#include "platform/xfile/XFileFormat.h"

namespace xf = platform::xfile;

XFileData::XFileData(std::shared_ptr<const xf::XDataObject> object) : object_(std::move(object)) {}

const xf::Guid& XFileData::GetType() {
    if (!typeFetched_) {
        // Set before the attempt, so a failed fetch is remembered as the zero GUID and not tried
        // again.
        typeFetched_ = true;
        if (object_ == nullptr || platform::Failed(object_->GetType(&type_))) {
            type_ = xf::Guid();
        }
    }
    return type_;
}

const char* XFileData::GetName() {
    if (!nameFetched_) {
        nameFetched_ = true;
        const char* name = object_ != nullptr ? object_->GetName() : nullptr;
        hasName_ = name != nullptr;
        // The name is copied, so the pointer GetName returns stays valid as long as this XFileData
        // does.
        name_ = hasName_ ? name : "";
    }
    return hasName_ ? name_.c_str() : nullptr;
}

std::string XFileData::GetNameString() {
    const char* name = GetName();
    // Building a std::string from a null pointer is undefined, hence the test.
    return name != nullptr ? std::string(name) : std::string();
}

platform::HResult XFileData::Lock(size_t* size, const void** data) {
    if (object_ == nullptr) {
        return platform::kFail;
    }
    return object_->Lock(size, data);
}

platform::HResult XFileData::Unlock() {
    return object_ != nullptr ? object_->Unlock() : platform::kFail;
}

bool XFileData::IsReference() const {
    return object_ != nullptr && object_->IsReference();
}

size_t XFileData::ChildCount() const {
    size_t count = 0;
    if (object_ == nullptr || platform::Failed(object_->GetChildren(&count))) {
        return 0;
    }
    return count;
}

XFileDataHandle XFileData::NextChild() {
    // The count is made signed because the cursor starts at -1; compared as unsigned, -1 would be
    // the largest value and the loop would never start.
    const int64_t count = static_cast<int64_t>(ChildCount());
    while (cursor_ < count) {
        ++cursor_;
        // With 2 children the calls visit indices 0 and 1, then the cursor stops at 2 and further
        // calls return an empty handle until ResetChildCursor.
        if (cursor_ >= count) {
            break;
        }
        std::shared_ptr<xf::XDataObject> child;
        if (platform::Succeeded(object_->GetChild(static_cast<size_t>(cursor_), &child)) &&
            child != nullptr) {
            return XFileDataHandle(new XFileData(std::move(child)));
        }
    }
    return XFileDataHandle();
}

XFileReader::XFileReader() : file_(std::make_unique<xf::XFile>()) {}

// Defined here, where XFile is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
XFileReader::~XFileReader() = default;

platform::HResult XFileReader::RegisterTemplates(const void* data, size_t size) {
    return file_->RegisterTemplates(data, size);
}

platform::HResult XFileReader::Open(const void* source, uint32_t loadOption) {
    // The old state goes first, so a failed open leaves no objects of the previous source to be
    // handed out. Registered templates stay, as file_ is kept.
    objects_.clear();
    cursor_ = 0;
    enumerator_.reset();
    std::shared_ptr<xf::XEnumObject> enumerator;
    if (platform::Failed(file_->CreateEnumObject(source, loadOption, &enumerator)) ||
        enumerator == nullptr) {
        return platform::kFail;
    }
    enumerator_ = std::move(enumerator);
    size_t count = 0;
    enumerator_->GetChildren(&count);
    objects_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<xf::XDataObject> object;
        if (platform::Succeeded(enumerator_->GetChild(i, &object)) && object != nullptr) {
            objects_.push_back(XFileDataHandle(new XFileData(std::move(object))));
        }
    }
    return platform::kOk;
}

XFileDataHandle XFileReader::NextObject() {
    if (cursor_ >= objects_.size()) {
        return XFileDataHandle();
    }
    XFileDataHandle object = objects_[cursor_++];
    // The reader keeps its own handle to the same object, so the child cursor is shared by all
    // holders and may have been moved by an earlier one.
    object->ResetChildCursor();
    return object;
}

const std::string& XFileReader::LastError() const {
    return file_->LastError();
}
