#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Files on disk for the system's own code. Every path the system passes in or gets back is in
// Windows form: "\\" separates components and a path beginning with "\\" is absolute (the root
// of the Linux file system); anything else is relative to the current directory. The layer maps
// a path to the native form and resolves each component without regard to letter case, so
// "Media\\x.rsp" finds "media/X.RSP".
namespace platform::files {

// Native path for a Windows-form path: each component that names an existing entry is replaced
// by that entry's real spelling (an exact match wins, else the first case-insensitive match in
// name order); components after the first one that does not exist are kept as given.
std::string ToNativePath(std::string_view windowsPath);

// Windows-form path for a native path ("/" becomes "\\"; a native absolute path keeps its
// leading separator).
std::string ToWindowsPath(std::string_view nativePath);

// Exact-case native path check, for tools and tests that hold native paths.
bool NativeIsFile(const std::string& nativePath);

// What the file system says about a path.
enum class Probe {
    kFile,      // A regular file (or a link to one).
    kDirectory, // A folder.
    kMissing,   // Not found, or a component of the path is not a folder, or the name is invalid.
    kOther      // It could not be examined for another reason (permissions, I/O error).
};
Probe Examine(std::string_view windowsPath);

// True when the path names a regular file that can be opened for reading.
bool CanOpenForReading(std::string_view windowsPath);

// POSIX descriptors over resolved paths; -1 on failure. The caller closes them with ::close.
int OpenForReading(std::string_view windowsPath);
// Creates or truncates the file for writing; an existing file of another letter case is reused.
int CreateForWriting(std::string_view windowsPath);
// C streams over resolved paths (mode as for fopen); null on failure.
std::FILE* OpenStream(std::string_view windowsPath, const char* mode);

// One entry of a folder listing.
struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// The entries of a folder that match the last component of a pattern such as "Fish\\*.rsp"
// ("*" and "?" wildcards, letter case ignored; "." and ".." are never listed). The entries are
// sorted by name without regard to case, then byte-wise, so a listing is the same on every
// machine. Returns false (and no entries) when the folder cannot be listed or nothing matches.
bool FindFiles(std::string_view windowsPattern, std::vector<DirEntry>& entries);

// Wildcard match of one name against a pattern ("*", "?"), letter case ignored.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Creates the folder and every missing parent; true when the folder exists afterwards.
bool CreateDirectories(std::string_view windowsPath);

// Removes a file, or a symbolic link itself (never what it points to).
bool RemoveFile(std::string_view windowsPath);
// Removes an empty folder; false when it is not empty, missing or cannot be removed.
bool RemoveFolder(std::string_view windowsPath);
// True when the path (a trailing backslash ignored) is itself a symbolic link, whatever it
// points to, or whether it points anywhere.
bool IsLink(std::string_view windowsPath);

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it over
// the target, so the target is at every moment either the old file whole or the new one whole.
// False when any step fails; the old file is then untouched and the temporary file removed. An
// existing file that is read-only (no write permission bit, or not writable by this process) is
// never replaced: the write fails at once. A replaced file keeps its permission bits.
bool WriteFileAtomic(std::string_view windowsPath, const void* data, size_t size);
// The same for a native path, taken as it stands.
bool WriteNativeFileAtomic(const std::string& nativePath, const void* data, size_t size);

// Stages of WriteFileAtomic, reported to a test hook so a test can stop the process at each one.
enum class WriteStage { kTempCreated, kPartWritten, kAllWritten, kSynced, kRenamed };
using WriteStageHook = void (*)(WriteStage stage);
// Installs a hook (null removes it); for tests only.
void SetWriteStageHook(WriteStageHook hook);

// The current directory in Windows form, without a trailing backslash; empty on failure.
std::string CurrentDirectory();
bool SetCurrentDirectory(std::string_view windowsPath);

// The folder of the running executable in Windows form, without a trailing backslash; empty
// when it cannot be read.
std::string ExecutableFolder();

// The user's documents folder in Windows form, without a trailing backslash: $XDG_DOCUMENTS_DIR,
// else the XDG_DOCUMENTS_DIR line of user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config), else
// ~/Documents. Created with its parents when missing. Empty when it is unknown (no HOME) or
// cannot be created.
std::string DocumentsFolder();

} // namespace platform::files
