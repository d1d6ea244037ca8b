#pragma once

// Internal to the .x reader: the tokens of the text format.

#include "platform/xfile/XGuid.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::xfile::detail {

// Keywords of the format ("template", "array", the primitive types) are read in any case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

enum class TokenKind {
    End,
    Name,
    Integer,
    Float,
    String, // text holds the characters between the quotes
    Guid,
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    Comma,
    Semicolon,
    Ellipsis,
    Error, // the lexer's error() says why
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    Guid guid;
    int line = 1;
};

// Splits text into tokens, skipping white space and comments. Once an Error token is returned
// every later call returns it again.
class Lexer {
public:
    explicit Lexer(std::string_view text, int firstLine = 1) : text_(text), line_(firstLine) {}

    Token Next();
    Token Peek();
    // Characters not yet read (an upper bound on the values they can hold).
    size_t Remaining() const { return text_.size() - position_; }
    int Line() const { return line_; }
    const std::string& Error() const { return error_; }

private:
    Token Scan();
    void SkipSpaceAndComments();
    Token Fail(const std::string& message);

    std::string_view text_;
    size_t position_ = 0;
    int line_ = 1;
    bool hasPeeked_ = false;
    Token peeked_;
    bool failed_ = false;
    std::string error_;
};

} // namespace platform::xfile::detail
