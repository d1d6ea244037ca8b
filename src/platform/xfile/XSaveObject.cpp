/*
 * Builds a tree of data objects in memory and writes it as .x text. An object enters through
 * XSaveData::Make, which looks up its template, applies the nesting rules and has SetData check
 * the bytes and copy them. Saving makes two passes over the finished tree: CollectTargets lists
 * what references may name, then XSaveWriter::Write formats the objects and looks each reference
 * up in that list. Objects are therefore checked as they are added, but references are resolved
 * only at save time.
 */
#include "platform/xfile/XSaveObject.h"

#include "platform/files/Files.h"
#include "platform/xfile/XFileFormat.h"
#include "platform/xfile/XFormatter.h"
#include "platform/xfile/XLayout.h"
#include "platform/xfile/XLexer.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace platform::xfile {

namespace {

// A name the reader reads back as the same name (a name or an integer token, nothing more).
bool IsNameToken(const char* name) {
    const std::string_view text(name);
    detail::Lexer lexer(text);
    const detail::Token token = lexer.Next();
    // The first token must span the whole input, so text before or after it fails: "Fish Body"
    // gives the token Fish, 4 characters of 9.
    return (token.kind == detail::TokenKind::Name || token.kind == detail::TokenKind::Integer) &&
           token.text.size() == text.size();
}

// Collects the offsets of STRING values in packed data.
class StringSlots : public detail::LayoutVisitor {
public:
    bool Value(XPrimitive type, const uint8_t* bytes, size_t offset, int level) override {
        if (type == XPrimitive::String) {
            offsets.push_back(offset);
        }
        return true;
    }
    std::vector<size_t> offsets;
};

} // namespace

XSaveData::XSaveData(std::shared_ptr<const XTemplateRegistry> templates,
                     std::shared_ptr<const XTemplate> type, int depth)
    : templates_(std::move(templates)), type_(std::move(type)), depth_(depth) {}

HResult XSaveData::Make(const std::shared_ptr<const XTemplateRegistry>& templates,
                        const Guid& templateGuid, const XTemplate* parent, int depth,
                        const char* name, const Guid* id, size_t size, const void* data,
                        std::shared_ptr<XSaveData>* object) {
    const std::shared_ptr<const XTemplate> type = templates->Find(templateGuid);
    if (type == nullptr) {
        return kXNotFound;
    }
    // A null parent marks a top-level object, which has no parent template to satisfy. The depth
    // limit also bounds the recursion in CollectTargets and Write.
    if (depth > kXMaxNestingDepth || (parent != nullptr && !parent->AllowsChild(*type))) {
        return kXParseError;
    }
    auto made = std::make_shared<XSaveData>(templates, type, depth);
    const HResult result = made->SetData(name, id, size, data);
    if (Failed(result)) {
        return result;
    }
    *object = std::move(made);
    return kOk;
}

HResult XSaveData::SetData(const char* name, const Guid* id, size_t size, const void* data) {
    // Null data is accepted only with size 0; whether an empty block fits the template is left to
    // WalkData.
    if ((data == nullptr && size > 0) || (name != nullptr && !IsNameToken(name))) {
        return kXBadValue;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    StringSlots slots;
    const HResult result = detail::WalkData(*type_, bytes, size, slots);
    if (Failed(result)) {
        return result;
    }
    bytes_.assign(bytes, bytes + size);
    // The copied bytes still hold the caller's STRING pointers. Each is replaced by a pointer to a
    // string this object owns, so the caller may free its text after the call. A null STRING
    // becomes empty text.
    for (size_t offset : slots.offsets) {
        const char* text = nullptr;
        // memcpy is used because packed values need not be aligned: a WORD followed by a STRING
        // puts the pointer at offset 2.
        std::memcpy(&text, bytes_.data() + offset, sizeof(text));
        // strings_ must keep its elements in place while it grows. A deque does so on
        // emplace_back; a vector could move the strings and leave earlier patched pointers
        // dangling.
        strings_.emplace_back(text != nullptr ? text : "");
        text = strings_.back().c_str();
        std::memcpy(bytes_.data() + offset, &text, sizeof(text));
    }
    hasName_ = name != nullptr;
    name_ = hasName_ ? name : "";
    hasId_ = id != nullptr;
    id_ = hasId_ ? *id : Guid();
    return kOk;
}

HResult XSaveData::AddDataObject(const Guid& templateGuid, const char* name, const Guid* id,
                                 size_t size, const void* data, std::shared_ptr<XSaveData>* child) {
    if (child != nullptr) {
        child->reset();
    }
    std::shared_ptr<XSaveData> made;
    const HResult result =
        Make(templates_, templateGuid, type_.get(), depth_ + 1, name, id, size, data, &made);
    if (Failed(result)) {
        return result;
    }
    // The list and *child share one object, so children added later through the returned pointer
    // are part of the save.
    Child entry;
    entry.object = made;
    children_.push_back(entry);
    if (child != nullptr) {
        *child = std::move(made);
    }
    return kOk;
}

HResult XSaveData::AddDataReference(const char* name, const Guid* id) {
    if ((name == nullptr && id == nullptr) || (name != nullptr && !IsNameToken(name))) {
        return kXBadValue;
    }
    // A closed template takes no child, so the reference can be refused now. For a restricted one
    // the answer depends on the target's template, and the target may not have been added yet, so
    // Write decides.
    if (type_->restriction == XRestriction::Closed) {
        return kXParseError;
    }
    Child entry;
    entry.hasName = name != nullptr;
    entry.name = entry.hasName ? name : "";
    entry.hasId = id != nullptr;
    entry.id = entry.hasId ? *id : Guid();
    children_.push_back(entry);
    return kOk;
}

namespace {

// What references may name: the first saved object of each name, id, and name with id, in the
// order the file lists them (the reader's rule).
struct SavedTargets {
    std::map<std::string, const XTemplate*> byName;
    std::map<Guid, const XTemplate*> byId;
    std::map<std::pair<std::string, Guid>, const XTemplate*> byBoth;

    const XTemplate* Find(const std::string& name, bool hasName, const Guid& id, bool hasId) const {
        // Name and id must belong to the same object: with A of id 1 and B of id 2 saved, a
        // reference to A with id 2 finds nothing, although each half would match alone.
        if (hasName && hasId) {
            const auto it = byBoth.find(std::make_pair(name, id));
            return it != byBoth.end() ? it->second : nullptr;
        }
        if (hasName) {
            const auto it = byName.find(name);
            return it != byName.end() ? it->second : nullptr;
        }
        const auto it = byId.find(id);
        return it != byId.end() ? it->second : nullptr;
    }
};

// Appends type's declaration after those of its member templates, each template once.
void DeclareWithMembers(const std::shared_ptr<const XTemplate>& type, std::set<Guid>& written,
                        std::string& text) {
    if (!written.insert(type->guid).second) {
        return;
    }
    // Member templates go first because ParseMember accepts a member type only if it is already in
    // the scope being read.
    for (const XMember& member : type->members) {
        if (member.type != nullptr) {
            DeclareWithMembers(member.type, written, text);
        }
    }
    text += "\n";
    text += FormatTemplate(*type);
}

} // namespace

class XSaveWriter {
public:
    explicit XSaveWriter(std::string& text) : text_(text) {}

    // Visits an object before its children, the order in which Write prints them. emplace leaves
    // an existing key alone, so of two objects named A the first decides which template a
    // reference to A is checked against.
    static void CollectTargets(const XSaveData& object, SavedTargets& targets) {
        if (object.hasName_) {
            targets.byName.emplace(object.name_, object.type_.get());
        }
        if (object.hasId_) {
            targets.byId.emplace(object.id_, object.type_.get());
        }
        if (object.hasName_ && object.hasId_) {
            targets.byBoth.emplace(std::make_pair(object.name_, object.id_), object.type_.get());
        }
        for (const XSaveData::Child& child : object.children_) {
            if (child.object != nullptr) {
                CollectTargets(*child.object, targets);
            }
        }
    }

    HResult Write(const XSaveData& object, const SavedTargets& targets, const std::string& indent) {
        text_ += indent + object.type_->name;
        if (object.hasName_) {
            text_ += " " + object.name_;
        }
        if (object.hasId_) {
            text_ += " <" + FormatGuid(object.id_) + ">";
        }
        text_ += " {\n";
        const std::string inner = indent + " ";
        HResult result =
            FormatData(*object.type_, object.bytes_.data(), object.bytes_.size(), inner, &text_);
        for (const XSaveData::Child& child : object.children_) {
            // Catches a failed FormatData as well as a failed child before the next child is
            // written. A failure in the last child is returned after the loop.
            if (Failed(result)) {
                return result;
            }
            if (child.object != nullptr) {
                result = Write(*child.object, targets, inner);
                continue;
            }
            const XTemplate* target =
                targets.Find(child.name, child.hasName, child.id, child.hasId);
            if (target == nullptr || !object.type_->AllowsChild(*target)) {
                return kXBadDataReference;
            }
            text_ += inner + "{";
            if (child.hasName) {
                text_ += " " + child.name;
            }
            if (child.hasId) {
                text_ += " <" + FormatGuid(child.id) + ">";
            }
            text_ += " }\n";
        }
        text_ += indent + "}\n";
        return result;
    }

private:
    std::string& text_;
};

// The registry is copied, so templates added to the caller's registry afterwards are unknown here.
XSaveObject::XSaveObject(const XTemplateRegistry& templates)
    : templates_(std::make_shared<const XTemplateRegistry>(templates)) {}

HResult XSaveObject::AddDataObject(const Guid& templateGuid, const char* name, const Guid* id,
                                   size_t size, const void* data,
                                   std::shared_ptr<XSaveData>* object) {
    if (object != nullptr) {
        object->reset();
    }
    std::shared_ptr<XSaveData> made;
    const HResult result =
        XSaveData::Make(templates_, templateGuid, nullptr, 1, name, id, size, data, &made);
    if (Failed(result)) {
        return result;
    }
    objects_.push_back(made);
    if (object != nullptr) {
        *object = std::move(made);
    }
    return kOk;
}

HResult XSaveObject::SaveTemplates(const Guid* guids, size_t count) {
    if (guids == nullptr && count > 0) {
        return kInvalidArg;
    }
    // Matches are gathered apart first: for a known GUID followed by an unknown one, the call
    // returns with declared_ unchanged.
    std::vector<std::shared_ptr<const XTemplate>> found;
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<const XTemplate> type = templates_->Find(guids[i]);
        if (type == nullptr) {
            return kXNotFound;
        }
        found.push_back(std::move(type));
    }
    declared_.insert(declared_.end(), found.begin(), found.end());
    return kOk;
}

HResult XSaveObject::SaveToText(std::string* text) const {
    if (text == nullptr) {
        return kInvalidArg;
    }
    // These are the 16 header characters CheckHeader expects: magic, version 0303, format txt with
    // its trailing space, and float size 0032.
    std::string out = "xof 0303txt 0032\n";
    std::set<Guid> written;
    for (const std::shared_ptr<const XTemplate>& type : declared_) {
        DeclareWithMembers(type, written, out);
    }
    // Targets from the whole tree are needed before the first object is written, because a
    // reference may point forward.
    SavedTargets targets;
    for (const std::shared_ptr<XSaveData>& object : objects_) {
        XSaveWriter::CollectTargets(*object, targets);
    }
    XSaveWriter writer(out);
    for (const std::shared_ptr<XSaveData>& object : objects_) {
        out += "\n";
        const HResult result = writer.Write(*object, targets, "");
        if (Failed(result)) {
            return result;
        }
    }
    *text = std::move(out);
    return kOk;
}

HResult XSaveObject::Save(const char* path) const {
    if (path == nullptr) {
        return kInvalidArg;
    }
    // The text is complete before the file is touched, so a formatting error leaves an existing
    // file as it was.
    std::string text;
    const HResult result = SaveToText(&text);
    if (Failed(result)) {
        return result;
    }
    return files::WriteFileAtomic(path, text.data(), text.size()) ? kOk : kFail;
}

} // namespace platform::xfile
