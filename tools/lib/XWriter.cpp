/*
 * Builds .x text files by packing values into raw bytes and passing them to the platform's save
 * object. XValues gathers one object's members, XWriter::Add creates a top-level object from them,
 * and the returned XNode adds children and references below it. Nodes and writer share one error
 * state through Check, so after the first failure the remaining calls do nothing. Templates must
 * be registered before the first Add, and Text produces the output at the end. ParameterBlock and
 * PackKeySets prepare two special binary layouts as ordinary values.
 */
#include "lib/XWriter.h"

#include "lib/PackageWriter.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFile.h"
#include "platform/xfile/XSaveObject.h"

#include <cstdio>
#include <cstring>

namespace tools {

namespace {

// Emits the low size bytes of value, lowest first, and drops the rest: 0x1234 with size 2 gives 34
// 12. The size may be at most 8, the width of value.
void PutLe(std::vector<uint8_t>& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    // Copies the bit pattern without converting the number, so 1.0f is written as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof(bits));
    PutLe(out, bits, 4);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

std::string ResultText(int32_t result) {
    char buffer[16] = {};
    std::snprintf(buffer, sizeof(buffer), "0x%08X", static_cast<unsigned>(result));
    return buffer;
}

} // namespace

XValues& XValues::Word(uint16_t value) {
    PutLe(bytes_, value, 2);
    return *this;
}

XValues& XValues::Dword(uint32_t value) {
    PutLe(bytes_, value, 4);
    return *this;
}

XValues& XValues::Sdword(int32_t value) {
    return Dword(static_cast<uint32_t>(value));
}

XValues& XValues::Float(float value) {
    PutFloat(bytes_, value);
    return *this;
}

XValues& XValues::Double(double value) {
    // Goes in with the host's own byte order, unlike the integer and float members, which PutLe
    // orders explicitly.
    return Raw(&value, sizeof(value));
}

XValues& XValues::Byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

XValues& XValues::Floats(std::initializer_list<float> values) {
    return Floats(values.begin(), values.size());
}

XValues& XValues::Floats(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        PutFloat(bytes_, values[i]);
    }
    return *this;
}

XValues& XValues::Dwords(const uint32_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        PutLe(bytes_, values[i], 4);
    }
    return *this;
}

XValues& XValues::Raw(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return *this;
}

XValues& XValues::String(const std::string& text) {
    // The deque matters: appending to it never moves the strings already held, so pointers packed
    // earlier stay valid. A vector could relocate them when it grows.
    strings_.push_back(text);
    const char* pointer = strings_.back().c_str();
    // Packs the pointer itself, at the host's pointer size, not the characters. This object must
    // therefore stay alive while the packed bytes are being read.
    return Raw(&pointer, sizeof(pointer));
}

XValues& XValues::BString(const std::string& text) {
    // The count includes the NUL: "ab" is written as 3 followed by 61 62 00, 7 bytes in all.
    Dword(static_cast<uint32_t>(text.size() + 1));
    PutText(bytes_, text);
    return *this;
}

XNode XNode::Add(const Guid& type, const std::string& name, const XValues& values) const {
    // data_ is tested first because an empty node has no writer to ask. The node holds a plain
    // pointer to its writer, so the writer must outlive it.
    if (data_ == nullptr || !writer_->ok()) {
        return XNode();
    }
    std::shared_ptr<platform::xfile::XSaveData> child;
    const int32_t result = data_->AddDataObject(type, name.empty() ? nullptr : name.c_str(),
                                                nullptr, values.size(), values.data(), &child);
    if (!writer_->Check(result, "adding a child to " + data_->Template().name)) {
        return XNode();
    }
    return XNode(writer_, child);
}

XNode XNode::Add(const Guid& type, const std::string& name) const {
    return Add(type, name, XValues());
}

void XNode::Reference(const std::string& name) const {
    if (data_ != nullptr && writer_->ok()) {
        // Nothing is returned; a failure shows up in the writer's ok() and error().
        writer_->Check(data_->AddDataReference(name.c_str(), nullptr), "referencing " + name);
    }
}

XWriter::XWriter() : file_(std::make_unique<platform::xfile::XFile>()) {
    // Goes through Check like any later registration, so a failure here already leaves the new
    // writer not ok.
    RegisterTemplates(platform::xfile::kStandardTemplates, platform::xfile::kStandardTemplatesSize);
}

XWriter::~XWriter() = default;

bool XWriter::Check(int32_t result, const std::string& what) {
    // Negative results are failures; zero and positive ones count as success.
    if (result >= 0) {
        return true;
    }
    // Only the first failure is kept, as later ones may merely follow from it.
    if (error_.empty()) {
        error_ = what + " failed with " + ResultText(result);
        if (!file_->LastError().empty()) {
            error_ += ": " + file_->LastError();
        }
    }
    return false;
}

bool XWriter::RegisterTemplates(const char* block, size_t size) {
    if (!ok()) {
        return false;
    }
    // The save object exists from the first Add or Text on, so its presence marks the end of
    // registration. A late call is itself a lasting failure, not just a refused request.
    if (save_ != nullptr) {
        error_ = "templates must be registered before the first object is added";
        return false;
    }
    return Check(file_->RegisterTemplates(block, size), "registering templates");
}

void XWriter::Declare(std::initializer_list<Guid> types) {
    // Only collects the types; Text hands them to the save object, so this may be called before or
    // after objects are added.
    declared_.insert(declared_.end(), types.begin(), types.end());
}

XNode XWriter::Add(const Guid& type, const std::string& name, const XValues& values) {
    if (!ok()) {
        return XNode();
    }
    // Created on first use, which leaves room to register templates after construction.
    if (save_ == nullptr &&
        !Check(file_->CreateSaveObject(platform::xfile::kXFormatText, &save_), "saving")) {
        return XNode();
    }
    std::shared_ptr<platform::xfile::XSaveData> object;
    const int32_t result = save_->AddDataObject(type, name.empty() ? nullptr : name.c_str(),
                                                nullptr, values.size(), values.data(), &object);
    if (!Check(result, "adding " + (name.empty() ? std::string("an object") : name))) {
        return XNode();
    }
    return XNode(this, object);
}

XNode XWriter::Add(const Guid& type, const std::string& name) {
    return Add(type, name, XValues());
}

bool XWriter::Text(std::string* text) {
    if (!ok()) {
        return false;
    }
    // A writer without objects has no save object yet, so one is made here and the file can still
    // be written.
    if (save_ == nullptr &&
        !Check(file_->CreateSaveObject(platform::xfile::kXFormatText, &save_), "saving")) {
        return false;
    }
    if (!Check(save_->SaveTemplates(declared_.data(), declared_.size()), "declaring templates")) {
        return false;
    }
    // The save object has taken these declarations, so clearing the list keeps a second Text call
    // from submitting them again.
    declared_.clear();
    return Check(save_->SaveToText(text), "writing the text");
}

bool XWriter::WriteFile(const std::string& nativePath) {
    std::string text;
    if (!Text(&text)) {
        return false;
    }
    return WriteNativeFile(nativePath, std::vector<uint8_t>(text.begin(), text.end()));
}

void ParameterBlock::SetFloat(size_t offset, float value) {
    // No bounds check: offset + 4 must not exceed kSize, so 156 is the last valid offset. The copy
    // also works at unaligned offsets.
    std::memcpy(bytes_.data() + offset, &value, sizeof(value));
}

void ParameterBlock::SetDword(size_t offset, uint32_t value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof(value));
}

void ParameterBlock::SetByte(size_t offset, uint8_t value) {
    bytes_[offset] = value;
}

float ParameterBlock::GetFloat(size_t offset) const {
    float value = 0.0f;
    std::memcpy(&value, bytes_.data() + offset, sizeof(value));
    return value;
}

uint32_t ParameterBlock::GetDword(size_t offset) const {
    uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + offset, sizeof(value));
    return value;
}

XValues ParameterBlock::Values() const {
    XValues values;
    values.Raw(bytes_.data(), bytes_.size());
    return values;
}

std::vector<uint8_t> PackKeySets(const std::vector<PackedSet>& sets) {
    // Names have varying lengths and no padding follows them, so later fields can fall on any
    // offset. One set "A" with one track "B" and one key takes 4 + 2 + 4 + 2 + 4 + 44 = 60 bytes.
    std::vector<uint8_t> out;
    PutLe(out, sets.size(), 4);
    for (const PackedSet& set : sets) {
        PutText(out, set.name);
        PutLe(out, set.tracks.size(), 4);
        for (const PackedTrack& track : set.tracks) {
            PutText(out, track.frame);
            PutLe(out, track.keys.size(), 4);
            for (const PackedKey& key : track.keys) {
                // Time, scale, rotation and position take 4 + 12 + 16 + 12 = 44 bytes, in this
                // fixed order.
                PutLe(out, key.time, 4);
                for (float v : key.scale) {
                    PutFloat(out, v);
                }
                for (float v : key.rotation) {
                    PutFloat(out, v);
                }
                for (float v : key.position) {
                    PutFloat(out, v);
                }
            }
        }
    }
    return out;
}

XValues BinaryAnimationBlockValues(const std::vector<PackedSet>& sets) {
    std::vector<uint8_t> mass = PackKeySets(sets);
    // Rounds up to whole DWORDs, since the count below is in DWORDs: 61 bytes become 64 and count
    // 16, while 60 stay 60 and count 15. Even an empty list packs its 4-byte set count, so the
    // count is at least 1.
    mass.resize((mass.size() + 3) & ~size_t{3}, 0);
    XValues values;
    values.Dword(static_cast<uint32_t>(mass.size() / 4));
    values.Raw(mass.data(), mass.size());
    return values;
}

} // namespace tools
