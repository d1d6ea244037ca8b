#pragma once

#include "platform/xfile/XGuid.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Templates of the .x format: their members and restrictions, and the registry that names them
// by name and by GUID (see XFileFormat.h for the text form).
namespace platform::xfile {

enum class XPrimitive : uint8_t {
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Byte,
    Sword,
    Sdword,
    String
};

// Bytes of one packed value; a STRING is a pointer.
size_t PrimitiveSize(XPrimitive type);
// Whether values of the type can give an array its dimension.
bool IsIntegerPrimitive(XPrimitive type);
// The keyword as the formatter writes it ("DWORD").
const char* PrimitiveName(XPrimitive type);

struct XTemplate;

// One dimension of an array: a literal, or the value of an earlier member of the same template.
struct XDimension {
    uint32_t literal = 0;
    int member = -1;
};

struct XMember {
    std::string name; // May be empty.
    XPrimitive primitive = XPrimitive::Dword;
    std::shared_ptr<const XTemplate> type; // Set for a member of template type.
    std::vector<XDimension> dimensions;    // Empty for a single value.
};

enum class XRestriction { Closed, Open, Restricted };

struct XAllowedChild {
    std::string name;
    bool hasGuid = false;
    Guid guid;
};

struct XTemplate {
    std::string name;
    Guid guid;
    std::vector<XMember> members;
    XRestriction restriction = XRestriction::Closed;
    std::vector<XAllowedChild> allowed; // For a restricted template.
    int depth = 1;                      // 1 + the depth of its deepest member template.
    bool holdsValues = false;           // Some member holds a value, at some depth.

    // Whether a data object of this template takes a child object of that template.
    bool AllowsChild(const XTemplate& child) const;
};

// Same GUID, member types and dimensions; names of members and restrictions aside (exporters
// spell those differently for the same template).
bool SameLayout(const XTemplate& a, const XTemplate& b);

// Templates by name and by GUID, in registration order.
class XTemplateRegistry {
public:
    std::shared_ptr<const XTemplate> Find(std::string_view name) const;
    std::shared_ptr<const XTemplate> Find(const Guid& guid) const;

    // Adds a template. A template of the same name and GUID with the same layout is accepted
    // and changes nothing; a name or GUID already registered otherwise is a conflict: false,
    // with the reason in error, and nothing changes.
    bool Add(const std::shared_ptr<const XTemplate>& type, std::string* error);

    size_t Count() const { return list_.size(); }
    const std::shared_ptr<const XTemplate>& At(size_t index) const { return list_[index]; }

private:
    std::vector<std::shared_ptr<const XTemplate>> list_;
    std::map<std::string, size_t, std::less<>> byName_;
    std::map<Guid, size_t> byGuid_;
};

// The declaration "template Name {\n <GUID>\n members\n [restriction]\n}\n".
std::string FormatTemplate(const XTemplate& type);

} // namespace platform::xfile
