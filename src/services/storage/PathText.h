#pragma once

#include <string>
#include <string_view>

// Pieces of Windows-form path texts, as ranges into the given text. An extension is a "." that
// comes after the last backslash: folder names may contain dots.

// The file name without folder and extension; the file name when it has no extension.
std::string_view PathStemRange(std::string_view text);
// The text before the extension's "."; the whole text when it has none.
std::string_view PathWithoutExtensionRange(std::string_view text);
// Up to and including the last backslash; empty when there is none.
std::string_view PathDirectoryRange(std::string_view text);
// After the last backslash; the whole text when there is none.
std::string_view PathFileNameRange(std::string_view text);
// The text without its extension, plus "." plus the extension.
std::string ChangeExtension(std::string_view text, std::string_view extension);
// True when the file's attributes can be read, and also when the check fails for any reason
// other than a missing file or folder or an invalid name (a file that may be there).
bool FileExists(const char* path);

// True when the text is not null, not empty and ends in a backslash.
bool EndsWithBackslash(const char* text);

// Offset of the extension's "." in the text, or npos.
size_t ExtensionDot(std::string_view text);
