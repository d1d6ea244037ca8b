// Packs every file of content/Language/ into "<program folder>/Language.rsp", one entry per file
// named after it. Text files get CR LF line ends whatever the checkout gave them.
#include "lib/PackageWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drops every CR and puts a fresh one before each LF, so input with either kind of line end gives
// the same result: "a\nb" and "a\r\nb" both become "a\r\nb". A CR with no LF after it disappears.
std::string WithCrLf(const std::string& text) {
    std::string out;
    // Room for about one added CR per 16 characters. This is only an estimate; the string still
    // grows if the lines are shorter.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            continue;
        }
        if (text[i] == '\n') {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <content source folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source = std::filesystem::path(argv[2]) / "Language";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty range instead of
    // an exception, so the test after the loop covers both a missing and an empty folder.
    for (const auto& item : std::filesystem::directory_iterator(source, error)) {
        if (item.is_regular_file()) {
            files.push_back(item.path());
        }
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "Language: no files in %s\n", source.string().c_str());
        return 1;
    }
    // Directory order is unspecified; sorting keeps the order of the entries the same from build
    // to build.
    std::sort(files.begin(), files.end());
    tools::PackageWriter pack("Language");
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        // The extension was lowered first, so ".TXT" counts too. Other files are packed byte for
        // byte.
        if (extension == ".txt") {
            bytes = WithCrLf(bytes);
        }
        if (!pack.AddText(file.filename().string(), bytes)) {
            std::fprintf(stderr, "Language: cannot add %s (empty, duplicate or name too long)\n",
                         file.string().c_str());
            return 1;
        }
    }
    const std::string target = (std::filesystem::path(argv[1]) / "Language.rsp").string();
    if (!pack.WriteFile(target)) {
        std::fprintf(stderr, "Language: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
