/*
 * Finds uniform declarations in a GLSL body by text search, without parsing the language. Each
 * whole-word keyword starts a declaration that runs to the next semicolon and is split into type,
 * name and optional array size. Malformed ones are listed too, with wellFormed false.
 */
#include "platform/fx/GlslUniforms.h"

#include <cctype>
#include <cstdlib>

namespace platform::fx {

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

std::vector<GlslUniform> ListGlslUniforms(const std::string& body) {
    std::vector<GlslUniform> uniforms;
    const std::string keyword = "uniform";
    size_t at = 0;
    while ((at = body.find(keyword, at)) != std::string::npos) {
        const size_t after = at + keyword.size();
        // Rejects the keyword inside longer identifiers, such as "myuniform" or "uniforms".
        const bool word = (at == 0 || !IsWordChar(body[at - 1])) && after < body.size() &&
                          std::isspace(static_cast<unsigned char>(body[after]));
        if (!word) {
            at = after;
            continue;
        }
        GlslUniform uniform;
        uniform.offset = at;
        const size_t stop = body.find(';', after);
        std::string declaration =
            body.substr(after, stop == std::string::npos ? std::string::npos : stop - after);
        // With brackets turned into spaces, "vec4 bones[8]" splits into "vec4", "bones" and "8".
        for (char& c : declaration) {
            if (c == '[' || c == ']') {
                c = ' ';
            }
        }
        std::vector<std::string> words;
        size_t w = 0;
        while ((w = declaration.find_first_not_of(" \t\r\n", w)) != std::string::npos) {
            const size_t end = declaration.find_first_of(" \t\r\n", w);
            // For the last word end may be npos; substr then stops at the end of the text, and the
            // next search from npos ends the loop.
            words.push_back(declaration.substr(w, end - w));
            w = end;
        }
        uniform.wellFormed = stop != std::string::npos && words.size() >= 2 && words.size() <= 3;
        if (words.size() >= 2) {
            uniform.type = words[0];
            uniform.name = words[1];
        }
        if (words.size() == 3) {
            uniform.elements = static_cast<uint32_t>(std::strtoul(words[2].c_str(), nullptr, 10));
        }
        uniforms.push_back(uniform);
        at = stop == std::string::npos ? body.size() : stop;
    }
    return uniforms;
}

} // namespace platform::fx
