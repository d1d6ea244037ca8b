/*
 * Turns the text of an effect source into an effect description, a list of levels and the source
 * lines of its GLSL bodies, or into one error with its line. A hand-written recursive descent
 * parser looks one token ahead and appends each declaration to the caller's source as it goes. The
 * first failure is kept and ends the token stream, so the parsing loops unwind without further
 * messages. Once the whole text is read, technique levels are filled in, each level's variant is
 * validated, and the uniforms in the GLSL bodies are matched against the declared parameters and
 * samplers. The per-level selection relies on those filled-in levels.
 */
#include "lib/EffectSource.h"

#include "platform/fx/FxoFormat.h"
#include "platform/fx/GlslUniforms.h"
#include "platform/fx/StateNames.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

using platform::fx::Annotation;
using platform::fx::EffectDesc;
using platform::fx::ParamDesc;
using platform::fx::ParamType;
using platform::fx::PassDesc;
using platform::fx::SamplerDesc;
using platform::fx::StateAssignment;
using platform::fx::TechniqueDesc;

namespace {

enum class TokenKind { End, Ident, Number, String, Punct };

// One lexical unit. A string's text comes without its quotes, and at the end of the text the kind
// is End with empty text. The line is where the token starts, so an error about it points to the
// right place.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    int line = 1;
};

// Maps a type keyword of the effect language to its storage type and shape. Vectors have one row
// and several columns; more than one row means a matrix, which GlslType and ParseAnnotations both
// test for.
struct TypeName {
    const char* name;
    ParamType type;
    uint8_t rows;
    uint8_t columns;
};

// The one matrix here is square, which lets GlslType build "mat4" from the column count alone. A
// matrix of another shape would need a change there too.
const TypeName kTypes[] = {
    {"float", ParamType::Float, 1, 1},     {"float2", ParamType::Float, 1, 2},
    {"float3", ParamType::Float, 1, 3},    {"float4", ParamType::Float, 1, 4},
    {"float4x4", ParamType::Float, 4, 4},  {"int", ParamType::Int, 1, 1},
    {"int2", ParamType::Int, 1, 2},        {"int3", ParamType::Int, 1, 3},
    {"int4", ParamType::Int, 1, 4},        {"bool", ParamType::Bool, 1, 1},
    {"texture", ParamType::Texture, 1, 1}, {"string", ParamType::String, 1, 1},
};

// The search is by exact, case-sensitive name. The result points into the static table, so it
// stays valid and must not be freed; null means the word is no type.
const TypeName* FindType(const std::string& name) {
    for (const TypeName& type : kTypes) {
        if (name == type.name) {
            return &type;
        }
    }
    return nullptr;
}

// The GLSL type a uniform of this parameter must be declared with; empty when the parameter
// cannot be a uniform (textures are read through samplers, strings not at all).
std::string GlslType(const ParamDesc& param) {
    // The column count is the suffix of the GLSL name: float3 has 3 columns and gives "vec3", int2
    // gives "ivec2" and float4x4 gives "mat4". Array size is not part of the result, so CheckBody
    // compares it separately.
    const std::string n = std::to_string(param.columns);
    switch (param.type) {
    case ParamType::Float:
        if (param.rows > 1) {
            return "mat" + n;
        }
        return param.columns == 1 ? "float" : "vec" + n;
    case ParamType::Int:
        return param.columns == 1 ? "int" : "ivec" + n;
    case ParamType::Bool:
        return "bool";
    default:
        return "";
    }
}

// Parses one text, once: the position, line and failure flag are not reset, so each text needs a
// new Parser. It keeps references to the text, source and error, which must outlive it.
class Parser {
public:
    Parser(const std::string& text, EffectSource& source, SourceError& error)
        : text_(text), source_(source), error_(error) {}

    // Parses every declaration first and checks across declarations afterwards, since those checks
    // need the complete lists. After a false return the source may be partly filled, so only the
    // error is meaningful.
    bool Run() {
        Advance();
        bool levelsSeen = false;
        while (ok_ && token_.kind != TokenKind::End) {
            // The declaration keywords are ordinary identifiers, compared here before types.
            // Whatever matches none of them goes to ParseParameter, which reports an unknown type
            // if it is not a parameter either.
            if (IsIdent("levels")) {
                if (levelsSeen || !source_.effect.parameters.empty() ||
                    !source_.effect.techniques.empty()) {
                    return Fail("\"levels\" must come once, before everything else");
                }
                levelsSeen = true;
                Advance();
                source_.levels = ParseLevels();
                Expect(";");
            } else if (IsIdent("sampler")) {
                ParseSampler();
            } else if (IsIdent("technique")) {
                ParseTechnique();
            } else {
                ParseParameter();
            }
        }
        if (!ok_) {
            return false;
        }
        // ParseLevels fails on an empty list, so the list is empty here only when the file has no
        // "levels" line. Such a file has level 2 alone, which CompiledFileName gives the plain
        // name without a suffix.
        if (source_.levels.empty()) {
            source_.levels.push_back(2);
        }
        // The techniques of the source, those of the effect and techniqueLines_ share one index,
        // because ParseTechnique adds to all three for each technique it completes.
        for (size_t i = 0; i < source_.techniques.size(); ++i) {
            SourceTechnique& technique = source_.techniques[i];
            // A technique without its own list belongs to every level of the file. EffectForLevel
            // compares against this list and would drop the technique from all variants if it
            // stayed empty.
            if (technique.levels.empty()) {
                technique.levels = source_.levels;
            }
            for (int level : technique.levels) {
                if (std::find(source_.levels.begin(), source_.levels.end(), level) ==
                    source_.levels.end()) {
                    return FailAt(techniqueLines_[i], "technique \"" +
                                                          source_.effect.techniques[i].name +
                                                          "\" names a level the file does not");
                }
            }
        }
        // Each variant is an effect of its own: a technique name may come once a level.
        for (int level : source_.levels) {
            std::string message;
            if (!platform::fx::ValidateEffect(EffectForLevel(source_, level), message)) {
                // The validator returns a message without a position, so the error is put on the
                // first line.
                return FailAt(1, message);
            }
        }
        // Uniforms are checked last so that a GLSL body may use a parameter or sampler declared
        // further down in the file.
        return CheckUniforms();
    }

private:
    // Tokens ---------------------------------------------------------------------------------
    void SkipSpaceAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                // Stops at the line break without consuming it, so the next turn of the loop
                // counts it in line_.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                const size_t end = text_.find("*/", pos_ + 2);
                const size_t stop = end == std::string::npos ? text_.size() : end + 2;
                // Line breaks inside a block comment must be counted, or every later error would
                // name too low a line. A comment that is not closed runs to the end of the text.
                line_ +=
                    static_cast<int>(std::count(text_.begin() + pos_, text_.begin() + stop, '\n'));
                pos_ = stop;
            } else {
                return;
            }
        }
    }

    // Replaces token_ with the next token and leaves pos_ just behind it. CaptureGlsl depends on
    // that position to read raw text straight after a keyword.
    void Advance() {
        SkipSpaceAndComments();
        token_ = Token();
        token_.line = line_;
        // The fresh token already has kind End and its line is set, so an error at the end of the
        // text still names a line.
        if (pos_ >= text_.size()) {
            return;
        }
        const char c = text_[pos_];
        const auto isIdentChar = [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        };
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = pos_;
            while (pos_ < text_.size() && isIdentChar(text_[pos_])) {
                ++pos_;
            }
            token_.kind = TokenKind::Ident;
            token_.text = text_.substr(start, pos_ - start);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            const size_t start = pos_;
            ++pos_;
            // Letters are taken too, so "1.5f" and "0x10" are single tokens and a malformed "2x"
            // is left for ExpectNumber to reject. A sign continues the number only after an
            // exponent letter: "1e-3" is one token, while "1-3" gives "1" and "-3".
            while (pos_ < text_.size() && (isIdentChar(text_[pos_]) || text_[pos_] == '.' ||
                                           ((text_[pos_] == '-' || text_[pos_] == '+') &&
                                            (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
                ++pos_;
            }
            token_.kind = TokenKind::Number;
            token_.text = text_.substr(start, pos_ - start);
        } else if (c == '"') {
            // A string must close on its own line. There are no escapes: a backslash is an
            // ordinary character and the next quote ends the text.
            const size_t end = text_.find_first_of("\"\n", pos_ + 1);
            if (end == std::string::npos || text_[end] != '"') {
                Fail("string without its closing quote");
                pos_ = text_.size();
                return;
            }
            token_.kind = TokenKind::String;
            token_.text = text_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
        } else {
            // Any other character is a token of its own, so the punctuation passed to IsPunct and
            // Expect has to be a single character.
            token_.kind = TokenKind::Punct;
            token_.text = std::string(1, c);
            ++pos_;
        }
    }

    bool IsIdent(const char* word) const {
        return token_.kind == TokenKind::Ident && token_.text == word;
    }
    bool IsPunct(const char* punct) const {
        return token_.kind == TokenKind::Punct && token_.text == punct;
    }

    bool Fail(const std::string& message) { return FailAt(token_.line, message); }
    // Only the first failure is recorded, since later ones usually follow from it. Setting the
    // token to End makes the IsIdent and IsPunct tests fail, and the constant false lets a caller
    // fail and return in one statement.
    bool FailAt(int line, const std::string& message) {
        if (ok_) {
            ok_ = false;
            error_.line = line;
            error_.message = message;
        }
        token_.kind = TokenKind::End;
        return false;
    }

    // Does nothing after a failure, so callers can chain several Expect calls and test ok_ once at
    // the end, before they use the results.
    void Expect(const char* punct) {
        if (!ok_) {
            return;
        }
        if (!IsPunct(punct)) {
            Fail(std::string("expected \"") + punct + "\" but found \"" + token_.text + "\"");
            return;
        }
        Advance();
    }

    // The parameter is a phrase for the error message, not a word to match. The result is empty
    // exactly when parsing has failed, now or earlier.
    std::string ExpectIdent(const char* what) {
        if (!ok_) {
            return "";
        }
        if (token_.kind != TokenKind::Ident) {
            Fail(std::string("expected ") + what + " but found \"" + token_.text + "\"");
            return "";
        }
        std::string name = token_.text;
        Advance();
        return name;
    }

    // Besides number tokens it takes the words "true" and "false" as 1 and 0, which is how bool
    // values get through the float-based code of ParseInitialiser.
    bool ExpectNumber(float& value) {
        if (!ok_) {
            return false;
        }
        std::string text = token_.text;
        if (token_.kind == TokenKind::Ident && (text == "true" || text == "false")) {
            value = text == "true" ? 1.0f : 0.0f;
            Advance();
            return true;
        }
        if (token_.kind != TokenKind::Number) {
            return Fail("expected a number but found \"" + text + "\"");
        }
        // strtof does not know the "f" suffix, so it is cut off: "0.5f" is read as "0.5". In a
        // hexadecimal number such as "0x1f" the last letter is a digit and has to stay.
        if (!text.empty() && (text.back() == 'f' || text.back() == 'F') &&
            text.find("0x") == std::string::npos) {
            text.pop_back();
        }
        // strtof reports a value out of range through errno but does not clear it on success, so
        // an older error would otherwise be mistaken for a new one.
        errno = 0;
        char* end = nullptr;
        value = std::strtof(text.c_str(), &end);
        // The end pointer must reach the end of the text; "2x" stops after the "2" and is refused
        // instead of being read as 2.
        if (text.empty() || end != text.c_str() + text.size() || errno != 0) {
            return Fail("\"" + token_.text + "\" is not a number");
        }
        Advance();
        return true;
    }

    // Both bounds are included. The value is tested, not its spelling: with bounds 0 and 2, "2.0"
    // is accepted as 2 while "1.5" and "3" fail. The output is left unchanged on failure.
    bool ExpectInteger(uint32_t& value, uint32_t low, uint32_t high) {
        // Copied now because ExpectNumber moves on to the next token, and the message must quote
        // this one.
        const std::string text = token_.text;
        float number = 0.0f;
        if (!ExpectNumber(number)) {
            return false;
        }
        // The range is checked before the cast: a float beyond the integer's range has no
        // integer value (NaN fails both comparisons).
        if (!(number >= static_cast<float>(low) && number <= static_cast<float>(high)) ||
            number != std::trunc(number)) {
            return Fail("\"" + text + "\" must be a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high));
        }
        value = static_cast<uint32_t>(number);
        return true;
    }

    // Reads a state value up to ";": one identifier or number, or a "-" number.
    std::string StateValueText() {
        std::string text = token_.text;
        if (token_.kind != TokenKind::Ident && token_.kind != TokenKind::Number) {
            Fail("expected a state value but found \"" + text + "\"");
            return "";
        }
        Advance();
        return text;
    }

    // Declarations ---------------------------------------------------------------------------
    std::vector<int> ParseLevels() {
        std::vector<int> levels;
        while (ok_) {
            uint32_t level = 0;
            if (!ExpectInteger(level, 0, 2)) {
                break;
            }
            if (std::find(levels.begin(), levels.end(), static_cast<int>(level)) != levels.end()) {
                Fail("level " + std::to_string(level) + " is listed twice");
                break;
            }
            levels.push_back(static_cast<int>(level));
            // The list ends at the first token that is not a comma, which is left for the caller:
            // Run wants ";" there, while ParseTechnique goes on to annotations or "{". A trailing
            // comma fails, since a number must follow it.
            if (!IsPunct(",")) {
                break;
            }
            Advance();
        }
        return levels;
    }

    // Fills the default value of a parameter whose type and dimensions are already set, as they
    // decide what is accepted. ParseAnnotations uses it too, through a temporary ParamDesc. The
    // caller has consumed the "=".
    void ParseInitialiser(ParamDesc& param) {
        if (param.type == ParamType::Texture) {
            Fail("a texture parameter takes no initial value");
            return;
        }
        if (param.type == ParamType::String) {
            if (token_.kind != TokenKind::String) {
                Fail("a string parameter takes a quoted text");
                return;
            }
            param.defaultText = token_.text;
            Advance();
            return;
        }
        std::vector<float> numbers;
        if (IsPunct("{")) {
            Advance();
            // The closing brace is tested again after each comma, so a trailing comma as in "{ 1,
            // 2, }" is allowed.
            while (ok_ && !IsPunct("}")) {
                float number = 0.0f;
                if (!ExpectNumber(number)) {
                    return;
                }
                numbers.push_back(number);
                if (!IsPunct(",")) {
                    break;
                }
                Advance();
            }
            Expect("}");
        } else {
            // The result is not tested here: a failed read adds a 0, but the ok_ check below
            // returns before the list is used. Braces are optional, though a lone number passes
            // only where one value is needed.
            float number = 0.0f;
            ExpectNumber(number);
            numbers.push_back(number);
        }
        if (!ok_) {
            return;
        }
        if (numbers.size() != param.ValueCount()) {
            Fail("\"" + param.name + "\" needs " + std::to_string(param.ValueCount()) +
                 " values but has " + std::to_string(numbers.size()));
            return;
        }
        // Each value takes four bytes: the bits of a float for float types, a 32-bit integer for
        // int and bool. Readers must pick the same representation by type, as ParseAnnotations
        // does.
        param.defaultData.resize(numbers.size() * 4);
        for (size_t i = 0; i < numbers.size(); ++i) {
            uint32_t bits = 0;
            if (param.type == ParamType::Float) {
                std::memcpy(&bits, &numbers[i], 4);
            } else {
                // Whole numbers in int's range only, checked before the cast (2^31 is the
                // first float above it; NaN fails the comparisons).
                const float number = numbers[i];
                if (!(number >= -2147483648.0f && number < 2147483648.0f) ||
                    number != std::trunc(number) ||
                    (param.type == ParamType::Bool && number != 0.0f && number != 1.0f)) {
                    Fail("\"" + param.name + "\" takes whole numbers only");
                    return;
                }
                const int32_t whole = static_cast<int32_t>(number);
                std::memcpy(&bits, &whole, 4);
            }
            std::memcpy(param.defaultData.data() + i * 4, &bits, 4);
        }
    }

    // Annotations are optional, so a missing "<" gives an empty list and no error. Each entry has
    // the form type, name, "=", value, ";".
    std::vector<Annotation> ParseAnnotations() {
        std::vector<Annotation> annotations;
        if (!IsPunct("<")) {
            return annotations;
        }
        Advance();
        std::set<std::string> names;
        while (ok_ && !IsPunct(">")) {
            const int line = token_.line;
            const std::string typeName = ExpectIdent("an annotation type");
            const TypeName* type = FindType(typeName);
            // Annotations carry text, scalars or vectors only. The ok_ test comes first because a
            // failed ExpectIdent returns an empty name, for which the type is null too.
            if (ok_ && (type == nullptr || type->type == ParamType::Texture || type->rows > 1)) {
                Fail("\"" + typeName + "\" is no annotation type");
                break;
            }
            ParamDesc value;
            value.name = ExpectIdent("an annotation name");
            if (!ok_) {
                break;
            }
            value.type = type->type;
            value.columns = type->columns;
            Expect("=");
            ParseInitialiser(value);
            Expect(";");
            if (!ok_) {
                break;
            }
            if (!names.insert(value.name).second) {
                FailAt(line, "annotation \"" + value.name + "\" is declared twice");
                break;
            }
            Annotation annotation;
            annotation.name = value.name;
            annotation.type = value.type;
            annotation.text = value.defaultText;
            // Turns the packed bytes back into floats, undoing what ParseInitialiser wrote: an
            // int3 of { 1, 2, 3 } takes 12 bytes and gives three numbers. A string has no packed
            // data, so the loop does not run and only the text is set.
            for (size_t i = 0; i + 4 <= value.defaultData.size(); i += 4) {
                float number = 0.0f;
                if (value.type == ParamType::Float) {
                    std::memcpy(&number, value.defaultData.data() + i, 4);
                } else {
                    int32_t whole = 0;
                    std::memcpy(&whole, value.defaultData.data() + i, 4);
                    number = static_cast<float>(whole);
                }
                annotation.numbers.push_back(number);
            }
            annotations.push_back(annotation);
        }
        Expect(">");
        return annotations;
    }

    // Reads the parts in a fixed order: "shared", type, name, array size, semantic, annotations,
    // initial value. The array size has to be known before the initial value, whose number of
    // entries is checked against it.
    void ParseParameter() {
        ParamDesc param;
        if (IsIdent("shared")) {
            param.shared = true;
            Advance();
        }
        const std::string typeName = ExpectIdent("a declaration");
        const TypeName* type = FindType(typeName);
        if (ok_ && type == nullptr) {
            Fail("unknown type \"" + typeName + "\"");
        }
        if (!ok_) {
            return;
        }
        param.type = type->type;
        param.rows = type->rows;
        param.columns = type->columns;
        // Kept so that a duplicate is reported at the name, although it is found only after the
        // closing ";" has been read.
        const int line = token_.line;
        param.name = ExpectIdent("a parameter name");
        if (IsPunct("[")) {
            Advance();
            if (param.type == ParamType::Texture || param.type == ParamType::String) {
                Fail("textures and strings cannot be arrays");
                return;
            }
            ExpectInteger(param.elements, 1, platform::fx::kMaxArrayElements);
            Expect("]");
        }
        if (IsPunct(":")) {
            Advance();
            param.semantic = ExpectIdent("a semantic");
        }
        param.annotations = ParseAnnotations();
        if (IsPunct("=")) {
            Advance();
            ParseInitialiser(param);
        }
        Expect(";");
        // The lookup must come before the push below, or the parameter would find itself. Names
        // are unique across the file because uniforms are matched to parameters by name.
        if (ok_ && platform::fx::FindParam(source_.effect, param.name) != nullptr) {
            FailAt(line, "parameter \"" + param.name + "\" is declared twice");
        }
        source_.effect.parameters.push_back(param);
    }

    // The caller has looked up the state while its name is still the current token. Name and line
    // are saved first because Advance replaces the token, and later messages need both.
    void ParseStateAssignment(const platform::fx::StateName* state,
                              std::vector<StateAssignment>& states) {
        const std::string name = token_.text;
        const int line = token_.line;
        Advance();
        Expect("=");
        const std::string value = StateValueText();
        Expect(";");
        if (!ok_) {
            return;
        }
        uint32_t number = 0;
        // The kind of the state decides which words or numbers are valid, so the value was read as
        // plain text and gets its meaning only here.
        if (!platform::fx::ParseStateValue(state->kind, value, number)) {
            FailAt(line, "\"" + value + "\" is no value of " + name);
            return;
        }
        for (const StateAssignment& existing : states) {
            if (existing.first == state->id) {
                FailAt(line, name + " is assigned twice");
                return;
            }
        }
        states.emplace_back(state->id, number);
    }

    void ParseSampler() {
        Advance();
        SamplerDesc sampler;
        sampler.name = ExpectIdent("a sampler name");
        Expect("{");
        while (ok_ && !IsPunct("}")) {
            if (IsIdent("Texture")) {
                Advance();
                Expect("=");
                // The texture name may stand bare or in angle brackets, and the closing bracket is
                // required only when the opening one was there.
                const bool angled = IsPunct("<");
                if (angled) {
                    Advance();
                }
                sampler.texture = ExpectIdent("a texture parameter");
                if (angled) {
                    Expect(">");
                }
                Expect(";");
                continue;
            }
            // "Texture" was handled above because it names a parameter; everything else in the
            // block has to be a state with a value.
            const platform::fx::StateName* state = platform::fx::FindSamplerState(token_.text);
            if (token_.kind != TokenKind::Ident || state == nullptr) {
                Fail("unknown sampler state \"" + token_.text + "\"");
                return;
            }
            ParseStateAssignment(state, sampler.states);
        }
        Expect("}");
        if (IsPunct(";")) {
            Advance();
        }
        if (ok_ && sampler.texture.empty()) {
            Fail("sampler \"" + sampler.name + "\" names no texture");
        }
        source_.effect.samplers.push_back(sampler);
    }

    // Captures a brace-balanced GLSL body; braces inside comments do not count.
    std::string CaptureGlsl(int& startLine) {
        // The current token is still the keyword, and pos_ is just behind it. The body must be
        // reached this way and not through Advance, which would break the GLSL into effect tokens.
        SkipSpaceAndComments();
        if (pos_ >= text_.size() || text_[pos_] != '{') {
            Fail("expected \"{\" to open a GLSL body");
            return "";
        }
        ++pos_;
        startLine = line_;
        const size_t start = pos_;
        int depth = 1;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
                continue;
            }
            if (text_.compare(pos_, 2, "/*") == 0) {
                const size_t end = text_.find("*/", pos_ + 2);
                const size_t stop = end == std::string::npos ? text_.size() : end + 2;
                line_ +=
                    static_cast<int>(std::count(text_.begin() + pos_, text_.begin() + stop, '\n'));
                pos_ = stop;
                continue;
            }
            if (c == '\n') {
                ++line_;
            } else if (c == '{') {
                // Depth starts at 1 for the opening brace. In "{ if (a) { b; } }" it goes to 2,
                // back to 1 and then to 0, and only the last brace ends the body.
                ++depth;
            } else if (c == '}' && --depth == 0) {
                std::string body = text_.substr(start, pos_ - start);
                ++pos_;
                // Normal tokens resume behind the closing brace, so the caller's loop sees the
                // next keyword, state or "}".
                Advance();
                return body;
            }
            ++pos_;
        }
        // Reported at the opening brace, since the scan has run to the end of the text, which says
        // little about where the mistake is.
        FailAt(startLine, "GLSL body without its closing \"}\"");
        return "";
    }

    void ParsePass(TechniqueDesc& technique, SourceTechnique& sourceTechnique) {
        Advance();
        PassDesc pass;
        SourcePass sourcePass;
        pass.name = ExpectIdent("a pass name");
        pass.annotations = ParseAnnotations();
        Expect("{");
        while (ok_ && !IsPunct("}")) {
            // Without this test the end of the text would be reported as an unknown render state
            // with an empty name.
            if (token_.kind == TokenKind::End) {
                Fail("pass \"" + pass.name + "\" has no closing \"}\"");
                return;
            }
            if (IsIdent("vertex") || IsIdent("fragment")) {
                // The body is read as raw text from just after the keyword.
                const bool vertex = token_.text == "vertex";
                std::string& body = vertex ? pass.vertexGlsl : pass.fragmentGlsl;
                int& bodyLine = vertex ? sourcePass.vertexLine : sourcePass.fragmentLine;
                // A body that is not empty marks the stage as already given. This works because a
                // body of nothing but white space is refused below.
                if (!body.empty()) {
                    Fail("pass \"" + pass.name + "\" has two " + token_.text + " bodies");
                    return;
                }
                body = CaptureGlsl(bodyLine);
                if (ok_ && body.find_first_not_of(" \t\r\n") == std::string::npos) {
                    FailAt(bodyLine, "empty GLSL body");
                }
                continue;
            }
            const platform::fx::StateName* state = platform::fx::FindRenderState(token_.text);
            if (token_.kind != TokenKind::Ident || state == nullptr) {
                Fail("unknown render state \"" + token_.text + "\"");
                return;
            }
            ParseStateAssignment(state, pass.renderStates);
        }
        Expect("}");
        if (IsPunct(";")) {
            Advance();
        }
        // Both lists grow together, so a pass and its source lines share one index, which
        // CheckUniforms relies on.
        technique.passes.push_back(pass);
        sourceTechnique.passes.push_back(sourcePass);
    }

    void ParseTechnique() {
        Advance();
        TechniqueDesc technique;
        SourceTechnique sourceTechnique;
        // The keyword has been consumed, so this is the line of the technique's name. Run reports
        // a wrong level there.
        techniqueLines_.push_back(token_.line);
        technique.name = ExpectIdent("a technique name");
        if (IsIdent("levels")) {
            Advance();
            sourceTechnique.levels = ParseLevels();
        }
        technique.annotations = ParseAnnotations();
        Expect("{");
        while (ok_ && !IsPunct("}")) {
            if (!IsIdent("pass")) {
                Fail("expected \"pass\" but found \"" + token_.text + "\"");
                return;
            }
            ParsePass(technique, sourceTechnique);
        }
        Expect("}");
        if (IsPunct(";")) {
            Advance();
        }
        source_.effect.techniques.push_back(technique);
        source_.techniques.push_back(sourceTechnique);
    }

    // Uniforms of the GLSL bodies --------------------------------------------------------------
    bool CheckBody(const std::string& body, int firstLine) {
        for (const platform::fx::GlslUniform& uniform : platform::fx::ListGlslUniforms(body)) {
            const int line =
                firstLine +
                static_cast<int>(std::count(body.begin(), body.begin() + uniform.offset, '\n'));
            if (!uniform.wellFormed) {
                return FailAt(line, "write one uniform per declaration: uniform <type> <name>;");
            }
            const std::string& type = uniform.type;
            const std::string& name = uniform.name;
            const uint32_t elements = uniform.elements;
            // Sampler uniforms are matched against the sampler blocks, not the texture parameters
            // those blocks refer to. A texture's own name therefore does not work as a uniform.
            if (type == "sampler2D" || type == "samplerCube") {
                const bool found =
                    std::any_of(source_.effect.samplers.begin(), source_.effect.samplers.end(),
                                [&](const SamplerDesc& sampler) { return sampler.name == name; });
                if (!found) {
                    return FailAt(line, "uniform \"" + name + "\" names no sampler");
                }
                continue;
            }
            const ParamDesc* param = platform::fx::FindParam(source_.effect, name);
            if (param == nullptr) {
                return FailAt(line, "uniform \"" + name + "\" names no parameter");
            }
            const std::string expected = GlslType(*param);
            if (expected.empty()) {
                return FailAt(line, "parameter \"" + name + "\" cannot be a uniform");
            }
            // Types must match exactly; there is no conversion. A float4 parameter with 8 elements
            // needs "vec4 name[8]", and a different size or a missing one is an error that shows
            // the wanted declaration.
            if (type != expected || elements != param->elements) {
                std::string want = expected + " " + name;
                if (param->elements > 0) {
                    want += "[" + std::to_string(param->elements) + "]";
                }
                return FailAt(line, "uniform \"" + name + "\" must be declared as " + want);
            }
        }
        return true;
    }

    // Goes through the whole effect and not each level's variant. That is enough, as
    // EffectForLevel gives every variant the same parameters and samplers.
    bool CheckUniforms() {
        for (size_t t = 0; t < source_.effect.techniques.size(); ++t) {
            const TechniqueDesc& technique = source_.effect.techniques[t];
            for (size_t p = 0; p < technique.passes.size(); ++p) {
                const PassDesc& pass = technique.passes[p];
                const SourcePass& lines = source_.techniques[t].passes[p];
                if (!CheckBody(pass.vertexGlsl, lines.vertexLine) ||
                    !CheckBody(pass.fragmentGlsl, lines.fragmentLine)) {
                    return false;
                }
            }
        }
        return true;
    }

    const std::string& text_;
    EffectSource& source_;
    SourceError& error_;
    // Offset of the first character behind the current token. line_ is the line at this offset, so
    // whatever moves pos_ over a line break must also raise line_.
    size_t pos_ = 0;
    int line_ = 1;
    Token token_;
    // Turns false at the first failure and stays false. Parsing loops test it, since the current
    // token alone does not tell a failure from the end of the text.
    bool ok_ = true;
    std::vector<int> techniqueLines_;
};

} // namespace

// Both outputs are reset first, so nothing from an earlier call remains. Use the source only when
// the result is true.
bool ParseEffectSource(const std::string& text, EffectSource& source, SourceError& error) {
    source = EffectSource();
    error = SourceError();
    Parser parser(text, source, error);
    return parser.Run();
}

// Copies the source's effect with only the techniques that list this level, in file order.
// Parameters and samplers are kept even when no remaining technique uses them. Technique levels
// must already be filled in, as Run does before its first call.
EffectDesc EffectForLevel(const EffectSource& source, int level) {
    EffectDesc effect;
    effect.parameters = source.effect.parameters;
    effect.samplers = source.effect.samplers;
    for (size_t i = 0; i < source.effect.techniques.size(); ++i) {
        const std::vector<int>& levels = source.techniques[i].levels;
        if (std::find(levels.begin(), levels.end(), level) != levels.end()) {
            effect.techniques.push_back(source.effect.techniques[i]);
        }
    }
    return effect;
}

// Level 2 and above get the plain name and lower levels a suffix: "water" gives "water.fxo" for 2,
// "water_1.fxo" for 1 and "water_0.fxo" for 0.
std::string CompiledFileName(const std::string& stem, int level) {
    return level >= 2 ? stem + ".fxo" : stem + "_" + std::to_string(level) + ".fxo";
}
