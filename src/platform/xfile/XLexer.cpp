/*
 * Splits .x text into tokens, one at a time. Next and Peek share a one-token buffer in front of
 * Scan, which skips white space and comments and then picks the token's form by its first
 * character. Numbers, names and "..." are first cut out as one run of word characters and
 * classified afterwards. Token text is a view into the source, so the source must outlive the
 * tokens. The first failure is kept, and later scans return it again.
 */
#include "platform/xfile/XLexer.h"

namespace platform::xfile::detail {

namespace {

// Signs and the point belong to words so that "-1.5e+3" and "..." are each cut out whole; a name
// may therefore hold '-', '+' or '.' after its first character.
bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == '.';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits after an optional sign.
bool IsIntegerText(std::string_view t) {
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // A sign alone, or empty text, is not an integer.
    if (i == t.size()) {
        return false;
    }
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) {
            return false;
        }
    }
    return true;
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits]
bool IsFloatText(std::string_view t) {
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    size_t mantissaDigits = 0;
    while (i < t.size() && IsDigit(t[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // At least one digit must stand before or after the point: "5." and ".5" pass, "." and "-" do
    // not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
            ++exponentDigits;
        }
        // "1e" and "1e+" are not floats; Scan then takes them as names.
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == t.size();
}

// Digits are allowed because Scan asks this only after the number tests, so "3box" becomes a name.
// A word such as "-box" is refused.
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

// Folds only the ASCII letters, whose cases lie 32 apart, so the result does not depend on the
// locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

Token Lexer::Next() {
    if (hasPeeked_) {
        hasPeeked_ = false;
        return peeked_;
    }
    return Scan();
}

// The scan moves position_ and line_ past the peeked token, so Remaining() and Line() already
// count it as read before Next hands it out.
Token Lexer::Peek() {
    if (!hasPeeked_) {
        peeked_ = Scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

Token Lexer::Fail(const std::string& message) {
    // Only the first message is stored. Scan passes error_ back in on later calls, and without
    // this test the line prefix would be added again each time.
    if (!failed_) {
        failed_ = true;
        error_ = "line " + std::to_string(line_) + ": " + message;
    }
    Token token;
    token.kind = TokenKind::Error;
    token.line = line_;
    return token;
}

void Lexer::SkipSpaceAndComments() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c == '\n') {
            ++line_;
            ++position_;
        } else if (IsSpace(c)) {
            ++position_;
        } else if (c == '#' ||
                   (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/')) {
            // The line break itself is left for the next round of the loop, which counts it in
            // line_.
            while (position_ < text_.size() && text_[position_] != '\n') {
                ++position_;
            }
        } else {
            return;
        }
    }
}

Token Lexer::Scan() {
    if (failed_) {
        return Fail(error_);
    }
    SkipSpaceAndComments();
    Token token;
    token.line = line_;
    // The default kind is End, and nothing moves here, so further calls keep returning End.
    if (position_ >= text_.size()) {
        return token;
    }
    const char c = text_[position_];
    auto single = [&](TokenKind kind) {
        token.kind = kind;
        token.text = text_.substr(position_, 1);
        ++position_;
        return token;
    };
    switch (c) {
    case '{':
        return single(TokenKind::OpenBrace);
    case '}':
        return single(TokenKind::CloseBrace);
    case '[':
        return single(TokenKind::OpenBracket);
    case ']':
        return single(TokenKind::CloseBracket);
    case ',':
        return single(TokenKind::Comma);
    case ';':
        return single(TokenKind::Semicolon);
    default:
        break;
    }
    if (c == '"') {
        const size_t start = position_ + 1;
        size_t end = start;
        // A string ends on its line.
        while (end < text_.size() && text_[end] != '"' && text_[end] != '\n' &&
               text_[end] != '\r') {
            ++end;
        }
        if (end >= text_.size() || text_[end] != '"') {
            return Fail("unterminated string");
        }
        token.kind = TokenKind::String;
        token.text = text_.substr(start, end - start);
        position_ = end + 1;
        return token;
    }
    if (c == '<') {
        size_t end = position_ + 1;
        // The limit keeps a stray '<' from searching the whole source for its '>', yet leaves room
        // for the 36 characters and some white space around them.
        while (end < text_.size() && text_[end] != '>' && end - position_ < 64) {
            ++end;
        }
        if (end >= text_.size() || text_[end] != '>') {
            return Fail("unterminated GUID");
        }
        std::string_view inside = text_.substr(position_ + 1, end - position_ - 1);
        while (!inside.empty() && IsSpace(inside.front())) {
            inside.remove_prefix(1);
        }
        while (!inside.empty() && IsSpace(inside.back())) {
            inside.remove_suffix(1);
        }
        if (!ParseGuid(inside, &token.guid)) {
            return Fail("malformed GUID");
        }
        token.kind = TokenKind::Guid;
        token.text = inside;
        position_ = end + 1;
        return token;
    }
    if (IsWordChar(c)) {
        size_t end = position_;
        while (end < text_.size() && IsWordChar(text_[end])) {
            ++end;
        }
        token.text = text_.substr(position_, end - position_);
        position_ = end;
        // Integers are tested first because IsFloatText also accepts plain digits: "12" is an
        // Integer, while "12.0" and "1e3" are Floats.
        if (IsIntegerText(token.text)) {
            token.kind = TokenKind::Integer;
        } else if (IsFloatText(token.text)) {
            token.kind = TokenKind::Float;
        } else if (token.text == "...") {
            token.kind = TokenKind::Ellipsis;
        } else if (IsNameStart(token.text[0])) {
            token.kind = TokenKind::Name;
        } else {
            return Fail("unexpected \"" + std::string(token.text) + "\"");
        }
        return token;
    }
    return Fail(std::string("unexpected character '") + c + "'");
}

} // namespace platform::xfile::detail
