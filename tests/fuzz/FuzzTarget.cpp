/*
 * Gives the fuzz targets their scratch folder, copies of an input as a file or a block, and the
 * check that ends a run. The folder is made by the first call that needs it and removed at normal
 * exit; Require aborts instead, which skips that removal.
 */
#include "fuzz/FuzzTarget.h"

#include "platform/files/Files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

void RemoveScratchFolder() {
    std::error_code error;
    // The error code keeps a failed removal from throwing during exit.
    std::filesystem::remove_all(ScratchFolder(), error);
}

} // namespace

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pelagon-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so the pattern is the folder's path
        // afterwards.
        Require(::mkdtemp(pattern.data()) != nullptr, "the scratch folder can be made");
        return pattern;
    }();
    // Registered after the string is built, so the handler runs before the string is destroyed.
    static const bool removed = std::atexit(RemoveScratchFolder) == 0;
    (void)removed;
    return folder;
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string native = ScratchFolder() + "/" + name;
    {
        // The inner scope closes the file before its path is handed out.
        std::ofstream out(native, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(static_cast<bool>(out), "the scratch file can be written");
    }
    return platform::files::ToWindowsPath(native);
}

PackBlockPtr CopyToBlock(const uint8_t* data, size_t size) {
    PackBlockPtr block = PackBlock::Allocate(static_cast<int64_t>(size));
    Require(block != nullptr, "a block of the input's size can be had");
    // With no bytes the data pointer may be null, which memcpy must not be given.
    if (size > 0) {
        std::memcpy(block->data, data, size);
    }
    return block;
}

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz target: this must hold but does not: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
