/*
 * Cuts Windows-form paths at their last backslash and last dot. The range functions return views
 * into the caller's characters, valid only while those exist; ChangeExtension alone builds a new
 * string. ExtensionDot decides what counts as an extension, and the functions that drop or replace
 * one rely on it.
 */
#include "services/storage/PathText.h"

#include "platform/files/Files.h"

#include <cstring>

size_t ExtensionDot(std::string_view text) {
    const size_t dot = text.find_last_of('.');
    if (dot == std::string_view::npos) {
        return dot;
    }
    // In "a.b\\c" the dot at 1 precedes the backslash at 3, so it belongs to a folder and the
    // result is npos.
    const size_t slash = text.find_last_of('\\');
    if (slash != std::string_view::npos && slash > dot) {
        return std::string_view::npos;
    }
    return dot;
}

std::string_view PathStemRange(std::string_view text) {
    const size_t dot = ExtensionDot(text);
    if (dot == std::string_view::npos) {
        return text;
    }
    // ExtensionDot has ruled out a backslash after the dot, so the text before it is enough:
    // "dir\\a.txt" has its slash at 3 and dot at 5, giving "a".
    const size_t slash = text.substr(0, dot).find_last_of('\\');
    const size_t begin = (slash == std::string_view::npos) ? 0 : slash + 1;
    return text.substr(begin, dot - begin);
}

std::string_view PathWithoutExtensionRange(std::string_view text) {
    const size_t dot = ExtensionDot(text);
    return (dot == std::string_view::npos) ? text : text.substr(0, dot);
}

std::string_view PathDirectoryRange(std::string_view text) {
    const size_t slash = text.find_last_of('\\');
    return (slash == std::string_view::npos) ? std::string_view() : text.substr(0, slash + 1);
}

std::string_view PathFileNameRange(std::string_view text) {
    const size_t slash = text.find_last_of('\\');
    return (slash == std::string_view::npos) ? text : text.substr(slash + 1);
}

std::string ChangeExtension(std::string_view text, std::string_view extension) {
    std::string result(PathWithoutExtensionRange(text));
    result += '.';
    result += extension;
    return result;
}

bool FileExists(const char* path) {
    if (path == nullptr) {
        return false;
    }
    return platform::files::Examine(path) != platform::files::Probe::kMissing;
}

bool EndsWithBackslash(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    return text[std::strlen(text) - 1] == '\\';
}
