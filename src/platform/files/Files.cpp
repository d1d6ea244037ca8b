/*
 * Lets code that names files the Windows way, with backslashes and any letter case, work on a
 * Linux file system. A path first goes through ToNativePath, which looks up the real spelling of
 * its components on disk, and the result is then passed to POSIX calls. Listings share one
 * case-blind order, which also settles which of several similar names a lookup picks. Whole-file
 * writes go to a temporary file that is renamed over the target, with an optional hook told of
 * each stage reached.
 */
#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

WriteStageHook g_writeStageHook = nullptr;

void ReportStage(WriteStage stage) {
    if (g_writeStageHook != nullptr) {
        g_writeStageHook(stage);
    }
}

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// Name order of listings: letter case ignored first, bytes second.
bool NameLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char fa = FoldCase(a[i]);
        const char fb = FoldCase(b[i]);
        if (fa != fb) {
            // Compared as unsigned bytes, so UTF-8 bytes above 0x7F sort after ASCII whether or
            // not char is signed.
            return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    // Names equal but for case fall back to byte order, so "README" comes before "Readme" and the
    // sorted order does not depend on what readdir returns first.
    return a < b;
}

bool EntryExists(const std::string& nativePath) {
    struct stat info {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    return ::lstat(nativePath.c_str(), &info) == 0;
}

// Lists a native folder (without "." and ".."); false when it cannot be opened.
bool ListNative(const std::string& folder, std::vector<DirEntry>& entries) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DirEntry entry;
        entry.name = name;
        struct stat info {};
        const std::string full = (folder.empty() ? std::string() : folder + "/") + name;
        // stat follows links: a link to a folder is listed as a folder, while a broken link stays
        // in the list as a non-folder.
        entry.isDirectory = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return NameLess(a.name, b.name); });
    return true;
}

// The real spelling of one component inside a native folder, or the component itself.
std::string ResolveComponent(const std::string& folder, const std::string& component, bool& found) {
    const std::string exact = folder.empty()  ? component
                              : folder == "/" ? "/" + component
                                              : folder + "/" + component;
    // The exact spelling is tried first. This saves a folder scan in the common case and makes
    // "Map" win over "map" when both exist and "Map" was asked for.
    if (EntryExists(exact)) {
        found = true;
        return component;
    }
    std::vector<DirEntry> entries;
    found = false;
    if (ListNative(folder, entries)) {
        // The entries are sorted, so when several differ only in case the first in NameLess order
        // is picked each time.
        for (const DirEntry& entry : entries) {
            if (EqualNoCase(entry.name, component)) {
                found = true;
                return entry.name;
            }
        }
    }
    return component;
}

// Whether an existing target may be replaced, and the permissions its replacement gets. A file
// that nobody may write (no write bit, which the owner and root alike must respect here, as
// Windows does for its read-only attribute) or that this process may not write is kept: the write
// fails. A missing target takes the permissions a plain create would give.
bool MayReplace(const std::string& nativeTarget, mode_t& mode) {
    // umask can only be read by setting it, so it is briefly 0 for the whole process and put back
    // by the next call. A mask of 077 turns 0644 into 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
    struct stat info {};
    if (::stat(nativeTarget.c_str(), &info) != 0) {
        // Only a target that is truly absent may be created. Another error, such as a folder that
        // cannot be searched, refuses the write.
        return errno == ENOENT;
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(nativeTarget.c_str(), W_OK) != 0) {
        return false;
    }
    // Keeps the read, write and execute bits and drops set-user-ID, set-group-ID and sticky.
    mode = info.st_mode & 0777;
    return true;
}

// Puts the temporary file in the target's own folder, because rename cannot move a file between
// file systems. "save.dat" becomes "save.dat.tmp-" and six characters chosen by mkstemp. On
// success the caller owns the descriptor and the file named by tempPath; on failure the result is
// negative and tempPath is unchanged.
int CreateTempBeside(const std::string& nativeTarget, std::string& tempPath) {
    std::vector<char> pattern(nativeTarget.begin(), nativeTarget.end());
    const char suffix[] = ".tmp-XXXXXX";
    // sizeof counts the terminating NUL, which mkstemp needs since the vector adds none.
    pattern.insert(pattern.end(), suffix, suffix + sizeof(suffix));
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        tempPath = pattern.data();
    }
    return fd;
}

// Repeats write until all bytes are taken, since one call may accept only some of them. An
// interrupted call is retried; a result of 0 counts as failure, so the loop cannot spin without
// progress. A size of 0 succeeds without a call.
bool WriteAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return (home != nullptr) ? std::string(home) : std::string();
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs, with $HOME expanded; empty when absent.
std::string DocumentsFromUserDirs(const std::string& home) {
    std::string configHome;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config) {
        configHome = config;
    } else if (!home.empty()) {
        configHome = home + "/.config";
    } else {
        return std::string();
    }
    std::FILE* file = std::fopen((configHome + "/user-dirs.dirs").c_str(), "rb");
    if (file == nullptr) {
        return std::string();
    }
    std::string result;
    char line[1024] = {};
    // Each valid line overwrites the result, so the last one in the file wins.
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        std::string_view text(line);
        const std::string_view key = "XDG_DOCUMENTS_DIR=\"";
        if (text.substr(0, key.size()) != key) {
            continue;
        }
        text.remove_prefix(key.size());
        const size_t quote = text.find('"');
        if (quote == std::string_view::npos) {
            continue;
        }
        std::string value(text.substr(0, quote));
        // "$HOME" is five characters long: with a home of /home/u, "$HOME/Docs" becomes "/home/u"
        // plus "/Docs". Without a home the line is skipped.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) {
                continue;
            }
            value = home + value.substr(5);
        }
        // A relative value is ignored, as it would depend on the current directory.
        if (!value.empty() && value[0] == '/') {
            result = value;
        }
    }
    std::fclose(file);
    return result;
}

// Creates each missing folder from the top down: "a/b/c" is tried as "a", "a/b", then "a/b/c". The
// empty prefix before a leading slash is skipped. Folders made before a failure are left in place.
bool CreateNativeDirectories(const std::string& native) {
    std::string partial;
    size_t pos = 0;
    while (pos <= native.size()) {
        const size_t slash = native.find('/', pos);
        const size_t end = (slash == std::string::npos) ? native.size() : slash;
        partial = native.substr(0, end);
        if (!partial.empty()) {
            struct stat info {};
            if (::stat(partial.c_str(), &info) != 0) {
                // EEXIST is accepted because another process may create the folder between stat
                // and mkdir. The stat at the end still checks that the whole path is a folder.
                if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                    return false;
                }
            } else if (!S_ISDIR(info.st_mode)) {
                return false;
            }
        }
        if (slash == std::string::npos) {
            break;
        }
        pos = slash + 1;
    }
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Converts separators, then walks the path one component at a time. folder is the spelling found
// so far and serves the lookups; result is the text returned and keeps repeated and trailing
// slashes. With only "data" on disk, "DATA\New\a.txt" gives "data/New/a.txt": the first component
// is found, the others keep the caller's spelling.
std::string ToNativePath(std::string_view windowsPath) {
    std::string native(windowsPath);
    std::replace(native.begin(), native.end(), '\\', '/');
    std::string result;
    std::string folder;
    bool resolving = true;
    size_t pos = 0;
    if (!native.empty() && native[0] == '/') {
        result = "/";
        folder = "/";
        pos = 1;
    }
    while (pos <= native.size()) {
        const size_t slash = native.find('/', pos);
        const size_t end = (slash == std::string::npos) ? native.size() : slash;
        std::string component = native.substr(pos, end - pos);
        if (resolving && !component.empty() && component != "." && component != "..") {
            bool found = false;
            component = ResolveComponent(folder, component, found);
            // Nothing can exist below a missing component, so the lookups stop here and the rest
            // is copied as given.
            resolving = found;
        }
        // The root already ends in a slash; adding another would give "//name".
        if (folder == "/") {
            folder += component;
        } else {
            folder = folder.empty() ? component : folder + "/" + component;
        }
        result += component;
        if (slash == std::string::npos) {
            break;
        }
        result += '/';
        pos = slash + 1;
    }
    return result;
}

std::string ToWindowsPath(std::string_view nativePath) {
    std::string windows(nativePath);
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

bool NativeIsFile(const std::string& nativePath) {
    struct stat info {};
    return ::stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Sorts a path into missing, folder, file or other. Anything present that is not a folder counts
// as a file, devices included.
Probe Examine(std::string_view windowsPath) {
    if (windowsPath.empty()) {
        return Probe::kMissing;
    }
    struct stat info {};
    if (::stat(ToNativePath(windowsPath).c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? Probe::kDirectory : Probe::kFile;
    }
    // These errors mean the name leads to nothing. Others, such as denied access, do not prove
    // that, so they are reported as kOther.
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return Probe::kMissing;
    default:
        return Probe::kOther;
    }
}

bool CanOpenForReading(std::string_view windowsPath) {
    const int fd = OpenForReading(windowsPath);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Returns a descriptor the caller must close, or -1 for an empty path, a failed open or anything
// but a regular file.
int OpenForReading(std::string_view windowsPath) {
    if (windowsPath.empty()) {
        return -1;
    }
    const int fd = ::open(ToNativePath(windowsPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A folder opens on Linux but is not a file the system can read.
    struct stat info {};
    // Checks the opened descriptor, not the path again, so the answer is about the very object
    // that was opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Empties an existing file at once, so a failed write later loses the old contents;
// WriteFileAtomic keeps them. The caller closes the descriptor.
int CreateForWriting(std::string_view windowsPath) {
    if (windowsPath.empty()) {
        return -1;
    }
    return ::open(ToNativePath(windowsPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0644);
}

std::FILE* OpenStream(std::string_view windowsPath, const char* mode) {
    if (windowsPath.empty() || mode == nullptr) {
        return nullptr;
    }
    const std::string native = ToNativePath(windowsPath);
    // fopen can open a folder for reading on Linux and fail only at the first read, so folders are
    // refused here. Write and append modes already fail on a folder.
    if (mode[0] == 'r') {
        struct stat info {};
        if (::stat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            return nullptr;
        }
    }
    return std::fopen(native.c_str(), mode);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one backtrack point for the last "*".
    size_t n = 0;
    size_t p = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and where it began; at first it matches no characters.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "a.bmp.txt" against "*.txt" the star grows until it covers "a.bmp", and ".txt"
            // then fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match nothing.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    // "*.*" also matches a name without a dot, as the Windows listing does.
    if (p < pattern.size() && pattern.substr(p) == ".*") {
        // For "README" against "*.*" the star has taken the whole name and ".*" is left over,
        // which counts as matched. "save.*" matches "save" the same way.
        p = pattern.size();
    }
    return p == pattern.size();
}

// Splits the pattern at its last backslash and applies wildcards to the part behind it only. False
// means an empty mask, a folder that cannot be opened or no match; entries is cleared in each
// case.
bool FindFiles(std::string_view windowsPattern, std::vector<DirEntry>& entries) {
    entries.clear();
    const std::string pattern(windowsPattern);
    const size_t slash = pattern.find_last_of('\\');
    std::string folder;
    std::string mask = pattern;
    if (slash != std::string::npos) {
        folder = ToNativePath(pattern.substr(0, slash + 1));
        mask = pattern.substr(slash + 1);
        // ListNative adds its own slash, so the trailing one goes, but a lone "/" must stay or it
        // would become the current directory.
        if (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    }
    if (mask.empty()) {
        return false;
    }
    std::vector<DirEntry> all;
    if (!ListNative(folder, all)) {
        return false;
    }
    for (DirEntry& entry : all) {
        if (MatchesPattern(entry.name, mask)) {
            entries.push_back(std::move(entry));
        }
    }
    return !entries.empty();
}

bool CreateDirectories(std::string_view windowsPath) {
    if (windowsPath.empty()) {
        return false;
    }
    std::string native = ToNativePath(windowsPath);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return CreateNativeDirectories(native);
}

// unlink removes a link itself, not the file it points to, and fails on a folder.
bool RemoveFile(std::string_view windowsPath) {
    return !windowsPath.empty() && ::unlink(ToNativePath(windowsPath).c_str()) == 0;
}

// rmdir removes only an empty folder, so contents have to go first.
bool RemoveFolder(std::string_view windowsPath) {
    return !windowsPath.empty() && ::rmdir(ToNativePath(windowsPath).c_str()) == 0;
}

bool IsLink(std::string_view windowsPath) {
    // A trailing slash would make lstat follow the link and describe its target, hiding the link.
    while (windowsPath.size() > 1 && windowsPath.back() == '\\') {
        windowsPath.remove_suffix(1);
    }
    struct stat info {};
    return !windowsPath.empty() && ::lstat(ToNativePath(windowsPath).c_str(), &info) == 0 &&
           S_ISLNK(info.st_mode);
}

bool WriteFileAtomic(std::string_view windowsPath, const void* data, size_t size) {
    if (windowsPath.empty()) {
        return false;
    }
    return WriteNativeFileAtomic(ToNativePath(windowsPath), data, size);
}

// Writes all data to a temporary file and renames it over the target as the last step, so a reader
// opening the target finds either the old or the new contents. When a step fails, the temporary
// file is removed and the target stays as it was. Null data is accepted only with size 0.
bool WriteNativeFileAtomic(const std::string& target, const void* data, size_t size) {
    if (target.empty() || (data == nullptr && size > 0)) {
        return false;
    }
    mode_t mode = 0;
    if (!MayReplace(target, mode)) {
        return false;
    }
    std::string temp;
    const int fd = CreateTempBeside(target, temp);
    if (fd < 0) {
        return false;
    }
    ReportStage(WriteStage::kTempCreated);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Written in two parts so the hook can be called with the file half done: 5 bytes go out as 2
    // and 3. With 0 or 1 byte the first part is empty.
    const size_t half = size / 2;
    bool ok = WriteAll(fd, bytes, half);
    if (ok) {
        ReportStage(WriteStage::kPartWritten);
        ok = WriteAll(fd, bytes + half, size - half);
    }
    if (ok) {
        ReportStage(WriteStage::kAllWritten);
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // an incomplete file.
        ok = ::fsync(fd) == 0;
    }
    // close stands first in the expression so that it runs even after a failed write; its own
    // error also fails the save.
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        // The old file's permissions, or a plain create's; never mkstemp's private ones.
        ::chmod(temp.c_str(), mode);
        ReportStage(WriteStage::kSynced);
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    ReportStage(WriteStage::kRenamed);
    return true;
}

void SetWriteStageHook(WriteStageHook hook) {
    g_writeStageHook = hook;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096, '\0');
    // A path that does not fit in 4096 bytes with its NUL makes getcwd fail and gives an empty
    // string.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return std::string();
    }
    return ToWindowsPath(buffer.data());
}

bool SetCurrentDirectory(std::string_view windowsPath) {
    // Changes the directory of the whole process, which moves the base of every relative path used
    // here.
    return !windowsPath.empty() && ::chdir(ToNativePath(windowsPath).c_str()) == 0;
}

std::string ExecutableFolder() {
    std::error_code error;
    // The link names the running program itself, so the result does not depend on argv or the
    // current directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path()) {
        return std::string();
    }
    return ToWindowsPath(self.parent_path().string());
}

// Tries the environment variable if it is absolute, then the user-dirs file, then "Documents" in
// an absolute home. The chosen folder is created when missing; if that fails, the result is empty
// and the later choices are not tried.
std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    std::string native;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg != nullptr && xdg[0] == '/') {
        native = xdg;
    } else {
        native = DocumentsFromUserDirs(home);
        if (native.empty() && !home.empty() && home[0] == '/') {
            native = home + "/Documents";
        }
    }
    if (native.empty()) {
        return std::string();
    }
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    if (!CreateNativeDirectories(native)) {
        return std::string();
    }
    return ToWindowsPath(native);
}

} // namespace platform::files
