/*
 * Implements the template model of the .x format: sizes and keywords of primitives, the test for
 * which children a template takes, the registry, and the text of a declaration. The registry keeps
 * templates in one list, and its name and GUID maps store positions in that list. Add uses both
 * Find overloads and SameLayout to tell a repeated declaration from a conflict.
 */
#include "platform/xfile/XTemplate.h"

namespace platform::xfile {

size_t PrimitiveSize(XPrimitive type) {
    switch (type) {
    case XPrimitive::Char:
    case XPrimitive::Uchar:
    case XPrimitive::Byte:
        return 1;
    case XPrimitive::Word:
    case XPrimitive::Sword:
        return 2;
    case XPrimitive::Dword:
    case XPrimitive::Sdword:
    case XPrimitive::Float:
        return 4;
    case XPrimitive::Double:
        return 8;
    case XPrimitive::String:
        // The slot is as wide as the platform's pointer, so packed data holding a STRING differs
        // in size between 32-bit and 64-bit builds.
        return sizeof(const char*);
    }
    return 0;
}

bool IsIntegerPrimitive(XPrimitive type) {
    return type != XPrimitive::Float && type != XPrimitive::Double && type != XPrimitive::String;
}

const char* PrimitiveName(XPrimitive type) {
    // Indexed by the enum value, so the entries must follow the order of XPrimitive. The assert
    // below checks only their number, not their order.
    static constexpr const char* kNames[] = {
        "WORD",   // Word
        "DWORD",  // Dword
        "FLOAT",  // Float
        "DOUBLE", // Double
        "CHAR",   // Char
        "UCHAR",  // Uchar
        "BYTE",   // Byte
        "SWORD",  // Sword
        "SDWORD", // Sdword
        "STRING", // String
    };
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(XPrimitive::String) + 1,
                  "one name per primitive type");
    return kNames[static_cast<size_t>(type)];
}

bool XTemplate::AllowsChild(const XTemplate& child) const {
    if (restriction == XRestriction::Open) {
        return true;
    }
    for (const XAllowedChild& entry : allowed) {
        // An entry with a GUID is matched by GUID alone and its name is ignored; without one the
        // names must be equal, including case.
        if (entry.hasGuid ? entry.guid == child.guid : entry.name == child.name) {
            return true;
        }
    }
    return false;
}

bool SameLayout(const XTemplate& a, const XTemplate& b) {
    if (a.guid != b.guid || a.members.size() != b.members.size()) {
        return false;
    }
    for (size_t i = 0; i < a.members.size(); ++i) {
        const XMember& x = a.members[i];
        const XMember& y = b.members[i];
        if ((x.type == nullptr) != (y.type == nullptr) ||
            x.dimensions.size() != y.dimensions.size()) {
            return false;
        }
        if (x.type != nullptr ? x.type->guid != y.type->guid : x.primitive != y.primitive) {
            return false;
        }
        // A dimension given by a member is compared by that member's position, so [n] and [count]
        // agree when both name member 0. Literals count only when no member is used.
        for (size_t d = 0; d < x.dimensions.size(); ++d) {
            if (x.dimensions[d].member != y.dimensions[d].member ||
                (x.dimensions[d].member < 0 &&
                 x.dimensions[d].literal != y.dimensions[d].literal)) {
                return false;
            }
        }
    }
    return true;
}

std::shared_ptr<const XTemplate> XTemplateRegistry::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it != byName_.end() ? list_[it->second] : nullptr;
}

std::shared_ptr<const XTemplate> XTemplateRegistry::Find(const Guid& guid) const {
    const auto it = byGuid_.find(guid);
    return it != byGuid_.end() ? list_[it->second] : nullptr;
}

bool XTemplateRegistry::Add(const std::shared_ptr<const XTemplate>& type, std::string* error) {
    const std::shared_ptr<const XTemplate> sameName = Find(type->name);
    const std::shared_ptr<const XTemplate> sameGuid = Find(type->guid);
    // Both lookups must lead to the same entry. A name held by one template and a GUID held by
    // another is a conflict even if the layouts agree.
    if (sameName != nullptr && sameName == sameGuid && SameLayout(*sameName, *type)) {
        return true;
    }
    if (sameName != nullptr || sameGuid != nullptr) {
        if (error != nullptr) {
            *error = "template " + type->name + " <" + FormatGuid(type->guid) +
                     "> conflicts with the registered template " +
                     (sameName != nullptr ? sameName : sameGuid)->name;
        }
        return false;
    }
    // The size before push_back is the position the new template will take, 0 for the first one.
    // Positions stay right when the registry is copied, as ParseTemplateBlock does.
    byName_.emplace(type->name, list_.size());
    byGuid_.emplace(type->guid, list_.size());
    list_.push_back(type);
    return true;
}

std::string FormatTemplate(const XTemplate& type) {
    std::string text = "template " + type.name + " {\n <" + FormatGuid(type.guid) + ">\n";
    // A DWORD member n and a FLOAT array v sized by it come out as the lines "DWORD n;" and "array
    // FLOAT v[n];".
    for (const XMember& member : type.members) {
        text += member.dimensions.empty() ? " " : " array ";
        text += member.type != nullptr ? member.type->name : PrimitiveName(member.primitive);
        if (!member.name.empty()) {
            text += " " + member.name;
        }
        for (const XDimension& dimension : member.dimensions) {
            text += "[";
            text += dimension.member >= 0 ? type.members[dimension.member].name
                                          : std::to_string(dimension.literal);
            text += "]";
        }
        text += ";\n";
    }
    // A closed template gets no bracket at all, and the parser reads a missing bracket back as
    // closed.
    if (type.restriction == XRestriction::Open) {
        text += " [...]\n";
    } else if (type.restriction == XRestriction::Restricted) {
        text += " [";
        for (size_t i = 0; i < type.allowed.size(); ++i) {
            text += i > 0 ? ", " : "";
            text += type.allowed[i].name;
            if (type.allowed[i].hasGuid) {
                text += " <" + FormatGuid(type.allowed[i].guid) + ">";
            }
        }
        text += "]\n";
    }
    text += "}\n";
    return text;
}

} // namespace platform::xfile
