/*
 * Checks the header of an .x file and parses template declarations into an XTemplateRegistry.
 * ParseTemplateBlock takes the template keyword and hands each declaration to ParseTemplate, which
 * runs ParseMember and ParseRestriction on the same Lexer, each continuing where its caller
 * stopped. Declarations are read in order, and a member may use only templates already in the
 * registry being filled. A failure leaves one message in error when the caller gave a string.
 */
#include "platform/xfile/XDocument.h"
#include "platform/xfile/XFileFormat.h"
#include "platform/xfile/XLexer.h"

#include <algorithm>
#include <charconv>

namespace platform::xfile::detail {

namespace {

bool PrimitiveByName(std::string_view name, XPrimitive* type) {
    // String must stay the last enumerator, since it ends this loop. On no match *type is left
    // alone, and ParseMember then treats the word as a template name.
    for (int i = 0; i <= static_cast<int>(XPrimitive::String); ++i) {
        const XPrimitive candidate = static_cast<XPrimitive>(i);
        if (EqualsIgnoreCase(name, PrimitiveName(candidate))) {
            *type = candidate;
            return true;
        }
    }
    return false;
}

bool Fail(std::string* error, const Lexer& lexer, int line, const std::string& message) {
    // An error recorded by the lexer wins over the message passed in. The constant false result
    // lets callers return this directly or after ||.
    if (error != nullptr) {
        *error = !lexer.Error().empty() ? lexer.Error()
                                        : "line " + std::to_string(line) + ": " + message;
    }
    return false;
}

// [ ... ] or [ Name [<GUID>], ... ] after the opening bracket.
bool ParseRestriction(Lexer& lexer, XTemplate& type, std::string* error) {
    Token token = lexer.Next();
    if (token.kind == TokenKind::Ellipsis) {
        type.restriction = XRestriction::Open;
        token = lexer.Next();
        return token.kind == TokenKind::CloseBracket ||
               Fail(error, lexer, token.line, "expected ] after ...");
    }
    type.restriction = XRestriction::Restricted;
    while (true) {
        // Runs for the first entry and again after each comma, so an empty [] and a trailing comma
        // are both errors.
        if (token.kind != TokenKind::Name) {
            return Fail(error, lexer, token.line, "expected a template name in the restriction");
        }
        XAllowedChild entry;
        entry.name = std::string(token.text);
        token = lexer.Next();
        if (token.kind == TokenKind::Guid) {
            entry.hasGuid = true;
            entry.guid = token.guid;
            token = lexer.Next();
        }
        type.allowed.push_back(entry);
        if (token.kind == TokenKind::CloseBracket) {
            return true;
        }
        if (token.kind != TokenKind::Comma) {
            return Fail(error, lexer, token.line, "expected , or ] in the restriction");
        }
        token = lexer.Next();
    }
}

// [dim] after the opening bracket: a literal or an earlier integer member.
bool ParseDimension(Lexer& lexer, const XTemplate& type, XMember& member, std::string* error) {
    const Token token = lexer.Next();
    XDimension dimension;
    if (token.kind == TokenKind::Integer) {
        const char* end = token.text.data() + token.text.size();
        const auto [ptr, ec] = std::from_chars(token.text.data(), end, dimension.literal);
        // The whole token has to convert and fit 32 bits: 4294967295 is taken, 4294967296 is out
        // of range.
        if (ec != std::errc() || ptr != end) {
            return Fail(error, lexer, token.line, "bad array dimension");
        }
    } else if (token.kind == TokenKind::Name) {
        for (size_t i = 0; i < type.members.size(); ++i) {
            const XMember& earlier = type.members[i];
            // The test on type matters because a member of template type still has primitive at
            // its default of Dword and would otherwise pass for an integer. If several members
            // share the name, the last one is used.
            if (earlier.name == token.text && earlier.type == nullptr &&
                earlier.dimensions.empty() && IsIntegerPrimitive(earlier.primitive)) {
                dimension.member = static_cast<int>(i);
            }
        }
        if (dimension.member < 0) {
            return Fail(error, lexer, token.line,
                        "dimension " + std::string(token.text) +
                            " is not an earlier integer member");
        }
    } else {
        return Fail(error, lexer, token.line, "expected an array dimension");
    }
    member.dimensions.push_back(dimension);
    return lexer.Next().kind == TokenKind::CloseBracket ||
           Fail(error, lexer, token.line, "expected ] after the dimension");
}

// A member after its first token: [array] TYPE [name] [dims] ;
bool ParseMember(Lexer& lexer, Token token, const XTemplateRegistry& scope, XTemplate& type,
                 std::string* error) {
    XMember member;
    const bool isArray = EqualsIgnoreCase(token.text, "array");
    if (isArray) {
        token = lexer.Next();
        if (token.kind != TokenKind::Name) {
            return Fail(error, lexer, token.line, "expected a type after array");
        }
    }
    // Primitive keywords are tried first and without regard to case, so a template named dword
    // could not serve as a member type. Template names go through Find, which is case-sensitive.
    if (!PrimitiveByName(token.text, &member.primitive)) {
        member.type = scope.Find(token.text);
        if (member.type == nullptr) {
            return Fail(error, lexer, token.line, "unknown member type " + std::string(token.text));
        }
        // Depth follows the deepest member: a member template of depth 2 makes this one at least
        // 3, while primitives alone leave it at 1.
        type.depth = std::max(type.depth, member.type->depth + 1);
        type.holdsValues = type.holdsValues || member.type->holdsValues;
    } else {
        type.holdsValues = true;
    }
    token = lexer.Next();
    if (token.kind == TokenKind::Name) {
        member.name = std::string(token.text);
        token = lexer.Next();
    }
    while (token.kind == TokenKind::OpenBracket) {
        if (!ParseDimension(lexer, type, member, error)) {
            return false;
        }
        token = lexer.Next();
    }
    // True when exactly one of the two is present: "array FLOAT v;" has the keyword without
    // dimensions, "FLOAT v[3];" has dimensions without the keyword.
    if (isArray != !member.dimensions.empty()) {
        return Fail(error, lexer, token.line,
                    "an array member needs dimensions, only arrays have them");
    }
    if (token.kind != TokenKind::Semicolon) {
        return Fail(error, lexer, token.line, "expected ; after member " + member.name);
    }
    // Added last, so a dimension can name only members completed before this one, never the member
    // itself.
    type.members.push_back(std::move(member));
    return true;
}

} // namespace

// *body is a view into source, so source must outlive the Lexer that reads it. It is set only on
// success.
HResult CheckHeader(std::string_view source, std::string_view* body, std::string* error) {
    auto fail = [&](HResult result, const char* message) {
        if (error != nullptr) {
            *error = message;
        }
        return result;
    };
    // The header is four fields of 4 characters each. Testing the length first keeps the substr
    // calls below in range.
    if (source.size() < 16 || source.substr(0, 4) != "xof ") {
        return fail(kXBadFileType, "not an .x file");
    }
    const std::string_view version = source.substr(4, 4);
    const std::string_view format = source.substr(8, 4);
    const std::string_view floatSize = source.substr(12, 4);
    if (version != "0303" && version != "0302") {
        return fail(kXBadFileVersion, "unsupported .x version");
    }
    if (format != "txt ") {
        return fail(kXBadFileType, "only text .x files are read");
    }
    if (floatSize != "0032") {
        return fail(kXBadFileFloatSize, "only 32-bit floats are read");
    }
    *body = source.substr(16);
    return kOk;
}

bool ParseTemplate(Lexer& lexer, XTemplateRegistry& scope, std::string* error) {
    auto type = std::make_shared<XTemplate>();
    Token token = lexer.Next();
    if (token.kind != TokenKind::Name) {
        return Fail(error, lexer, token.line, "expected a template name");
    }
    type->name = std::string(token.text);
    token = lexer.Next();
    if (token.kind != TokenKind::OpenBrace) {
        return Fail(error, lexer, token.line, "expected { after template " + type->name);
    }
    token = lexer.Next();
    if (token.kind != TokenKind::Guid) {
        return Fail(error, lexer, token.line, "template " + type->name + " has no GUID");
    }
    type->guid = token.guid;
    token = lexer.Next();
    // Members begin with a name token, so the first token of another kind ends the list and must
    // open a restriction or close the template.
    while (token.kind == TokenKind::Name) {
        if (!ParseMember(lexer, token, scope, *type, error)) {
            return false;
        }
        token = lexer.Next();
    }
    if (token.kind == TokenKind::OpenBracket) {
        if (!ParseRestriction(lexer, *type, error)) {
            return false;
        }
        token = lexer.Next();
    }
    if (token.kind != TokenKind::CloseBrace) {
        return Fail(error, lexer, token.line, "expected } to end template " + type->name);
    }
    if (type->depth > kXMaxTemplateDepth) {
        return Fail(error, lexer, token.line, "template " + type->name + " nests too deep");
    }
    std::string reason;
    // The template joins the scope only after its closing brace, so it cannot have itself as a
    // member type.
    if (!scope.Add(type, &reason)) {
        return Fail(error, lexer, token.line, reason);
    }
    return true;
}

HResult ParseTemplateBlock(std::string_view source, XTemplateRegistry& registry,
                           std::string* error) {
    std::string_view body;
    const HResult header = CheckHeader(source, &body, error);
    if (Failed(header)) {
        return header;
    }
    // Work goes into a copy, which sees the templates already registered. It replaces the registry
    // only at the end, so an error in the third declaration also leaves out the first two.
    XTemplateRegistry scope = registry;
    Lexer lexer(body);
    while (true) {
        const Token token = lexer.Next();
        if (token.kind == TokenKind::End) {
            break;
        }
        if (token.kind != TokenKind::Name || !EqualsIgnoreCase(token.text, "template")) {
            Fail(error, lexer, token.line, "a template block holds only template declarations");
            return kXParseError;
        }
        if (!ParseTemplate(lexer, scope, error)) {
            return kXParseError;
        }
    }
    registry = std::move(scope);
    return kOk;
}

} // namespace platform::xfile::detail
