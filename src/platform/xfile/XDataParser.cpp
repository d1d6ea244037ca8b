/*
 * Turns the text of one .x source into an XDocument by recursive descent, pulling tokens from a
 * Lexer. ParseDocument checks the header, lets DocumentParser read templates and objects in a
 * single pass, and resolves references once the whole text is read. The template found in scope_
 * drives the reading: its members decide which tokens are expected and which bytes they add to the
 * document's shared byte array, where a record marks its part by offset and size. Failures travel
 * up as result values, and the caller receives a document only after the whole source has parsed.
 */
#include "platform/xfile/XDocument.h"
#include "platform/xfile/XFileFormat.h"
#include "platform/xfile/XLayout.h"
#include "platform/xfile/XLexer.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::xfile::detail {

namespace {

// Reads the objects of one source into a document, value by value in the templates' layout.
class DocumentParser {
public:
    // The registry is copied into scope_, so templates declared by this source do not reach the
    // caller's set. The element budget follows the length of the text: a body of 1000 characters
    // gives 1064 elements for the whole document.
    DocumentParser(std::string_view body, const XTemplateRegistry& registry, XDocument& document)
        : lexer_(body), scope_(registry), document_(document),
          elementsLeft_(static_cast<uint64_t>(body.size()) + 64) {}

    // Reads templates and objects in whatever order they come, until the end of the text or the
    // first failure. A template must be declared before the objects that use it, because
    // ParseObject looks the type up in the scope as filled so far. Separators are not skipped at
    // this level, so a stray semicolon between two objects is an error.
    HResult Run(std::string* error) {
        HResult result = kOk;
        while (Succeeded(result)) {
            const Token token = lexer_.Next();
            if (token.kind == TokenKind::End) {
                break;
            }
            if (token.kind == TokenKind::Name && EqualsIgnoreCase(token.text, "template")) {
                result = ParseTemplate(lexer_, scope_, &error_) ? kOk : kXParseError;
            } else if (token.kind == TokenKind::Name) {
                uint32_t index = kNoObject;
                result = ParseObject(token, kNoObject, 1, &index);
                if (Succeeded(result)) {
                    document_.topLevel.push_back(index);
                }
            } else {
                result = Fail(kXParseError, token, "expected a template or a data object");
            }
        }
        // Written on success too, so an older message in the caller's string is replaced.
        if (error != nullptr) {
            *error = error_;
        }
        return result;
    }

private:
    // Keeps the first message, so a later failure cannot hide the one that caused it. A lexer
    // error wins over the message given here, since the unexpected token is then only its
    // consequence. Passing the result through lets callers return the call directly.
    HResult Fail(HResult result, const Token& token, const std::string& message) {
        if (error_.empty()) {
            error_ = !lexer_.Error().empty()
                         ? lexer_.Error()
                         : "line " + std::to_string(token.line) + ": " + message;
        }
        return result;
    }

    // Accepts a run of any length, even none, so "1;2;;" and "1,2" read as the same two values.
    void SkipSeparators() {
        TokenKind kind = lexer_.Peek().kind;
        while (kind == TokenKind::Comma || kind == TokenKind::Semicolon) {
            lexer_.Next();
            kind = lexer_.Peek().kind;
        }
    }

    // An optional name (a name or an integer) and an optional <GUID>; returns the token after.
    Token ReadNameAndId(XObjectRecord& record) {
        Token token = lexer_.Next();
        if (token.kind == TokenKind::Name || token.kind == TokenKind::Integer) {
            // Copied, because the document outlives the source text that the token views.
            record.name = std::string(token.text);
            record.hasName = true;
            token = lexer_.Next();
        }
        if (token.kind == TokenKind::Guid) {
            record.id = token.guid;
            record.hasId = true;
            token = lexer_.Next();
        }
        return token;
    }

    // Template [name] [<GUID>] { [<GUID>] values children } after the template's name.
    HResult ParseObject(const Token& typeToken, uint32_t parent, int depth, uint32_t* index) {
        // Objects are read recursively, so this limit also bounds the use of the call stack.
        if (depth > kXMaxNestingDepth) {
            return Fail(kXParseError, typeToken, "data objects nest too deep");
        }
        XObjectRecord record;
        record.type = scope_.Find(typeToken.text);
        if (record.type == nullptr) {
            return Fail(kXBadType, typeToken, "undeclared template " + std::string(typeToken.text));
        }
        // The parent's record is already stored, since ParseObject adds it before reading
        // children. A reference has no type yet, so its fit is left to ResolveReferences.
        if (parent != kNoObject && !document_.objects[parent].type->AllowsChild(*record.type)) {
            return Fail(kXParseError, typeToken,
                        document_.objects[parent].type->name + " does not take a " +
                            record.type->name + " child");
        }
        record.parent = parent;
        record.depth = depth;
        Token token = ReadNameAndId(record);
        if (token.kind != TokenKind::OpenBrace) {
            return Fail(kXParseError, token, "expected { after " + record.type->name);
        }
        // A GUID inside the brace is consumed in either case, but one given before the brace takes
        // precedence.
        if (lexer_.Peek().kind == TokenKind::Guid) {
            token = lexer_.Next();
            if (!record.hasId) {
                record.id = token.guid;
                record.hasId = true;
            }
        }
        // Each object's data starts 8-byte aligned within the document's bytes.
        document_.bytes.resize((document_.bytes.size() + 7) & ~size_t{7}, 0);
        // An offset and not a pointer, because the byte array may move as it grows. With 13 bytes
        // in use the rounding above gives (13 + 7) & ~7 = 16; with 16 it stays at 16.
        record.dataOffset = document_.bytes.size();
        HResult result = ParseStruct(*record.type);
        if (Failed(result)) {
            return result;
        }
        // Measured before the children are read, as their data follows in the same array.
        record.dataSize = document_.bytes.size() - record.dataOffset;
        *index = static_cast<uint32_t>(document_.objects.size());
        // The record goes in after its values and before its children, so a parent's index is
        // lower than its children's and ParseChildren can look the parent up. record is moved from
        // here and must not be used afterwards.
        document_.objects.push_back(std::move(record));
        return ParseChildren(*index, depth);
    }

    // Takes an index instead of a record reference, because each child appends to objects and may
    // move the records. For the same reason the parent is looked up again after the child is
    // parsed.
    HResult ParseChildren(uint32_t index, int depth) {
        while (true) {
            SkipSeparators();
            const Token token = lexer_.Next();
            if (token.kind == TokenKind::CloseBrace) {
                return kOk;
            }
            const XTemplate& type = *document_.objects[index].type;
            if (token.kind != TokenKind::Name && token.kind != TokenKind::OpenBrace) {
                return Fail(kXParseError, token, "expected } to end " + type.name);
            }
            // Refuses references as well as objects, before anything of the child is read.
            if (type.restriction == XRestriction::Closed) {
                return Fail(kXParseError, token, type.name + " takes no child objects");
            }
            uint32_t child = kNoObject;
            const HResult result = token.kind == TokenKind::OpenBrace
                                       ? ParseReference(index, depth + 1, &child)
                                       : ParseObject(token, index, depth + 1, &child);
            if (Failed(result)) {
                return result;
            }
            document_.objects[index].children.push_back(child);
        }
    }

    // {Name}, {<GUID>} or {Name <GUID>} after the opening brace.
    HResult ParseReference(uint32_t parent, int depth, uint32_t* index) {
        // The type stays null and the target unset: the target may stand further down in the text,
        // so it is looked up after the whole source is read.
        XObjectRecord record;
        record.isReference = true;
        record.parent = parent;
        record.depth = depth;
        const Token token = ReadNameAndId(record);
        if (token.kind != TokenKind::CloseBrace || (!record.hasName && !record.hasId)) {
            return Fail(kXParseError, token, "malformed reference");
        }
        *index = static_cast<uint32_t>(document_.objects.size());
        document_.objects.push_back(std::move(record));
        return kOk;
    }

    // The members of one structure, appended to the document's bytes.
    HResult ParseStruct(const XTemplate& type) {
        // Values of the integer members so far, for the dimensions that name them.
        MemberValues values(type.members.size());
        for (size_t i = 0; i < type.members.size(); ++i) {
            const XMember& member = type.members[i];
            if (member.type != nullptr && !member.type->holdsValues) {
                continue; // Elements without values hold no bytes and no text.
            }
            uint64_t count = 1;
            for (const XDimension& dimension : member.dimensions) {
                // For example, if an integer member gave 3, an array with that member and the
                // literal 2 as dimensions has 3 * 2 = 6 elements.
                const int64_t n =
                    dimension.member >= 0 ? values[dimension.member] : dimension.literal;
                // A negative count is refused before the cast could make it huge, and the division
                // catches a product beyond 64 bits before it wraps. Zero is allowed and makes the
                // array empty.
                if (n < 0 || (n > 0 && count > UINT64_MAX / static_cast<uint64_t>(n))) {
                    return Fail(kXBadArraySize, lexer_.Peek(), "bad array size");
                }
                count *= static_cast<uint64_t>(n);
            }
            // Every element of an array takes at least one character of text.
            if (!member.dimensions.empty() &&
                (count > lexer_.Remaining() || count > elementsLeft_)) {
                return Fail(kXBadArraySize, lexer_.Peek(),
                            "array " + member.name + " of " + std::to_string(count) +
                                " elements is larger than the rest of the text holds");
            }
            // Single members are charged too, and min stops the budget at 0 where a plain
            // subtraction would wrap. As the whole document shares one budget, nested arrays
            // cannot multiply modest counts into work far beyond the length of the text.
            elementsLeft_ -= std::min(count, elementsLeft_);
            for (uint64_t e = 0; e < count; ++e) {
                // Nested structures append in place, so elements lie side by side without padding;
                // only the start of an object is aligned.
                const HResult result = member.type != nullptr
                                           ? ParseStruct(*member.type)
                                           : ParsePrimitive(member.primitive, &values[i]);
                if (Failed(result)) {
                    return result;
                }
            }
        }
        return kOk;
    }

    void Append(const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        document_.bytes.insert(document_.bytes.end(), bytes, bytes + size);
    }

    // Takes one token as the value, then the separators after it, so the next read starts at the
    // following value or brace. Only integers set *value.
    HResult ParsePrimitive(XPrimitive type, int64_t* value) {
        const Token token = lexer_.Next();
        HResult result = kOk;
        switch (type) {
        case XPrimitive::Float:
        case XPrimitive::Double:
            result = ParseReal(type, token);
            break;
        case XPrimitive::String:
            if (token.kind != TokenKind::String) {
                return Fail(kXParseError, token, "expected a string");
            }
            {
                // The packed data holds a pointer to the characters. A deque does not move its
                // strings when it grows at the end, so pointers stored earlier stay valid; a
                // vector would break them.
                document_.strings.emplace_back(token.text);
                const char* text = document_.strings.back().c_str();
                Append(&text, sizeof(text));
            }
            break;
        default:
            result = ParseInteger(type, token, value);
            break;
        }
        if (Succeeded(result)) {
            SkipSeparators();
        }
        return result;
    }

    HResult ParseInteger(XPrimitive type, const Token& token, int64_t* value) {
        if (token.kind != TokenKind::Integer) {
            return Fail(kXParseError, token, "expected an integer");
        }
        std::string_view text = token.text;
        // from_chars accepts a leading minus but not a plus.
        if (text[0] == '+') {
            text.remove_prefix(1);
        }
        int64_t number = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        const size_t bits = PrimitiveSize(type) * 8;
        // The range spans both the signed and the unsigned reading of the width: 16 bits take
        // -32768 to 65535.
        const int64_t lowest = -(int64_t{1} << (bits - 1));
        const int64_t highest = (int64_t{1} << bits) - 1;
        if (ec != std::errc() || ptr != text.data() + text.size() || number < lowest ||
            number > highest) {
            return Fail(kXParseError, token,
                        "integer " + std::string(token.text) + " out of range");
        }
        // Bytes are stored lowest first, and a negative number keeps its two's complement pattern:
        // -2 in 16 bits becomes FE FF.
        const uint64_t raw = static_cast<uint64_t>(number);
        uint8_t bytes[4] = {};
        for (size_t i = 0; i < bits / 8; ++i) {
            bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
        }
        // The value handed back is decoded from these bytes, not taken from number, so a dimension
        // sees what the member's type holds.
        Append(bytes, bits / 8);
        *value = DecodeInteger(type, bytes);
        return kOk;
    }

    HResult ParseReal(XPrimitive type, const Token& token) {
        // Whole numbers such as "1" are valid reals, so both token kinds pass.
        if (token.kind != TokenKind::Integer && token.kind != TokenKind::Float) {
            return Fail(kXParseError, token, "expected a number");
        }
        std::string_view text = token.text;
        if (text[0] == '+') {
            text.remove_prefix(1);
        }
        const char* end = text.data() + text.size();
        double number = 0.0;
        const auto [ptr, ec] = std::from_chars(text.data(), end, number);
        if (ptr != end || (ec != std::errc() && !(ec == std::errc::result_out_of_range &&
                                                  std::fabs(number) < DBL_MIN))) {
            return Fail(kXParseError, token, "number " + std::string(token.text) + " out of range");
        }
        if (type == XPrimitive::Double) {
            Append(&number, sizeof(number));
            return kOk;
        }
        float single = 0.0f;
        // Parsed again from the text, because narrowing the double would round twice.
        const auto [fptr, fec] = std::from_chars(text.data(), end, single);
        if (fec == std::errc::result_out_of_range) {
            // The double tells the two cases apart: 1e39 is too large for a float and fails, while
            // 1e-46 is too small and becomes 0.
            if (std::fabs(number) >= FLT_MIN) {
                return Fail(kXParseError, token,
                            "number " + std::string(token.text) + " out of range");
            }
            single = static_cast<float>(number); // Underflows to a denormal or zero.
        }
        Append(&single, sizeof(single));
        return kOk;
    }

    Lexer lexer_;
    XTemplateRegistry scope_;
    XDocument& document_;
    // Lowered by ParseStruct, which refuses an array larger than what is left.
    uint64_t elementsLeft_ = 0;
    std::string error_;
};

} // namespace

// On failure *out is left untouched and the partly filled document is dropped.
HResult ParseDocument(std::string_view source, const XTemplateRegistry& registry,
                      std::shared_ptr<const XDocument>* out, std::string* error) {
    std::string_view body;
    const HResult header = CheckHeader(source, &body, error);
    if (Failed(header)) {
        return header;
    }
    auto document = std::make_shared<XDocument>();
    DocumentParser parser(body, registry, *document);
    const HResult result = parser.Run(error);
    if (Failed(result)) {
        return result;
    }
    // Must come after Run, when all objects that a reference could name are present.
    ResolveReferences(*document);
    *out = std::move(document);
    return kOk;
}

} // namespace platform::xfile::detail
