#pragma once

// Internal to the .x layer: a parsed source (its objects, their packed bytes and strings) and
// the parsers that make one.

#include "platform/base/Result.h"
#include "platform/xfile/XTemplate.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xfile::detail {

class Lexer;

constexpr uint32_t kNoObject = 0xFFFFFFFFu;

// One data object or reference of a source. A reference's type, name, data and children are
// its target's; a failed reference (unresolved, not allowed in its parent, or one that would
// close a loop or exceed the limits) is a child that cannot be had.
struct XObjectRecord {
    std::shared_ptr<const XTemplate> type; // Null for a reference.
    // The object's own name and GUID; for a reference, those it names its target by.
    std::string name;
    bool hasName = false;
    Guid id;
    bool hasId = false;
    size_t dataOffset = 0;
    size_t dataSize = 0;
    std::vector<uint32_t> children;
    uint32_t parent = kNoObject;
    int depth = 1; // Top-level objects are at depth 1.

    bool isReference = false;
    bool failed = false;
    uint32_t target = kNoObject;
};

struct XDocument {
    std::vector<XObjectRecord> objects;
    std::vector<uint32_t> topLevel;
    std::vector<uint8_t> bytes;
    std::deque<std::string> strings; // STRING values; the bytes point at their characters.

    // The object a record stands for: its target for a reference.
    const XObjectRecord& Resolve(uint32_t index) const {
        const XObjectRecord& record = objects[index];
        return record.isReference ? objects[record.target] : record;
    }
};

// Checks the 16-byte header; kOk and the text after it, or the format's failure.
HResult CheckHeader(std::string_view source, std::string_view* body, std::string* error);

// Reads a template declaration after its keyword and adds it to scope.
bool ParseTemplate(Lexer& lexer, XTemplateRegistry& scope, std::string* error);

// A text block of template declarations (with the header), added to registry only when the
// whole block is valid.
HResult ParseTemplateBlock(std::string_view source, XTemplateRegistry& registry,
                           std::string* error);

// A whole source: templates it declares join a copy of registry seen only by this source.
HResult ParseDocument(std::string_view source, const XTemplateRegistry& registry,
                      std::shared_ptr<const XDocument>* out, std::string* error);

// Resolves references and fails those that cannot stand (see XObjectRecord).
void ResolveReferences(XDocument& document);

} // namespace platform::xfile::detail
