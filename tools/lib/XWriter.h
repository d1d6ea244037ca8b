#pragma once

#include "platform/xfile/XGuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace platform::xfile {
class XFile;
class XSaveData;
class XSaveObject;
} // namespace platform::xfile

// The content generator's .x text writer. It saves through the platform's save object, so every
// value is formatted by the same templates and code that the reader's layout follows.
namespace tools {

using platform::xfile::Guid;

// The values of one data object, packed in member order exactly as Lock gives them back.
// Movable, not copyable (STRING values point at text this object keeps).
class XValues {
public:
    XValues() = default;
    XValues(XValues&&) = default;
    XValues& operator=(XValues&&) = default;
    XValues(const XValues&) = delete;
    XValues& operator=(const XValues&) = delete;

    XValues& Word(uint16_t value);
    XValues& Dword(uint32_t value);
    XValues& Sdword(int32_t value);
    XValues& Float(float value);
    XValues& Double(double value);
    XValues& Byte(uint8_t value);
    XValues& Floats(std::initializer_list<float> values);
    XValues& Floats(const float* values, size_t count);
    XValues& Dwords(const uint32_t* values, size_t count);
    XValues& Raw(const void* data, size_t size);
    // A STRING member: a pointer to a copy of text.
    XValues& String(const std::string& text);
    // A BString structure: DWORD count of the characters with their NUL, then the characters
    // and the NUL.
    XValues& BString(const std::string& text);

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    std::deque<std::string> strings_;
};

class XWriter;

// An object added to a writer; children and references are added through it. An empty node
// (after a failure) adds nothing.
class XNode {
public:
    XNode() = default;

    // A child object; an empty name gives an object without a name.
    XNode Add(const Guid& type, const std::string& name, const XValues& values) const;
    XNode Add(const Guid& type, const XValues& values) const { return Add(type, "", values); }
    XNode Add(const Guid& type, const std::string& name = "") const;
    // A reference to the object of that name in the same file.
    void Reference(const std::string& name) const;

    explicit operator bool() const { return data_ != nullptr; }

private:
    friend class XWriter;
    XNode(XWriter* writer, std::shared_ptr<platform::xfile::XSaveData> data)
        : writer_(writer), data_(std::move(data)) {}

    XWriter* writer_ = nullptr;
    std::shared_ptr<platform::xfile::XSaveData> data_;
};

// One .x text file. The standard templates are registered from the start. A failure sticks:
// later calls add nothing, Text and WriteFile fail, and error() tells the first failure.
class XWriter {
public:
    XWriter();
    ~XWriter();
    XWriter(const XWriter&) = delete;
    XWriter& operator=(const XWriter&) = delete;

    // Registers more templates (a block with the header) so objects of them can be added;
    // only before the first object is added.
    bool RegisterTemplates(const char* block, size_t size);
    // Declares these registered templates in the file (with the templates their members use),
    // for readers that do not register them.
    void Declare(std::initializer_list<Guid> types);

    XNode Add(const Guid& type, const std::string& name, const XValues& values);
    XNode Add(const Guid& type, const XValues& values) { return Add(type, "", values); }
    XNode Add(const Guid& type, const std::string& name = "");

    // The file's text; false (text untouched) after a failure or when a value or reference
    // cannot be written.
    bool Text(std::string* text);
    // Writes the text to a native path, creating its folders.
    bool WriteFile(const std::string& nativePath);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    friend class XNode;
    // Records the first failure; true when result succeeded.
    bool Check(int32_t result, const std::string& what);

    std::unique_ptr<platform::xfile::XFile> file_;
    std::shared_ptr<platform::xfile::XSaveObject> save_;
    std::vector<Guid> declared_;
    std::string error_;
};

// The 160-byte parameter block of FishAtt2, addressed by byte offset. A FishAtt2 object holds it
// as 40 DWORDs, so a float parameter is written as its IEEE bit pattern.
class ParameterBlock {
public:
    static constexpr size_t kSize = 160;

    void SetFloat(size_t offset, float value);
    void SetDword(size_t offset, uint32_t value);
    void SetByte(size_t offset, uint8_t value);
    float GetFloat(size_t offset) const;
    uint32_t GetDword(size_t offset) const;
    const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

    // The values of a FishAtt2 object.
    XValues Values() const;

private:
    std::array<uint8_t, kSize> bytes_ = {};
};

// Keyframe sets as a BinaryAnimationBlock packs them: per set its name, its tracks, per track
// the frame name and the keys (ticks of 1/4800 s; scale, rotation x y z w, position).
struct PackedKey {
    uint32_t time = 0;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
};
struct PackedTrack {
    std::string frame;
    std::vector<PackedKey> keys;
};
struct PackedSet {
    std::string name;
    std::vector<PackedTrack> tracks;
};

// The packed bytes: set count, then per set the NUL-terminated name, the track count and per
// track the NUL-terminated frame name, the key count and the 44-byte keys.
std::vector<uint8_t> PackKeySets(const std::vector<PackedSet>& sets);
// The values of a BinaryAnimationBlock object: Count, then the packed bytes as Count DWORDs
// (the last one padded with zero bytes).
XValues BinaryAnimationBlockValues(const std::vector<PackedSet>& sets);

} // namespace tools
