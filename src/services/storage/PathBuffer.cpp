/*
 * Edits a path held in a fixed-size buffer, maps file kinds to extensions and back, and fills the
 * path from system folders or a file dialog. FileName, Directory and BaseName leave path_ alone
 * and return scratch_, so a result lasts only until the next of these calls on the same object.
 * Set and Format cut text that is too long, while Append adds the whole text or nothing. Kind
 * changes run through ReplaceExtension, which finds the old extension, cuts it and appends the new
 * one.
 */
#include "services/storage/PathBuffer.h"

#include "platform/files/Files.h"
#include "services/storage/DesktopShell.h"
#include "services/storage/PathText.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/RegistryKey.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

struct KindExtension {
    int kind;
    const char* extension;
};

// The extension of every kind that has one.
constexpr KindExtension kKindExtensions[] = {
    {1, "dib"},  {2, "bmp"},  {3, "dds"},   {4, "argb"},  {5, "spr"},   {6, "jpg"},
    {7, "png"},  {8, "gif"},  {9, "tga"},   {13, "raw"},  {21, "txt"},  {22, "ini"},
    {23, "sys"}, {31, "avi"}, {32, "wav"},  {33, "mdi"},  {34, "rgn"},  {51, "3ds"},
    {52, "x"},   {53, "msh"}, {54, "tnk"},  {55, "fsh"},  {56, "m8"},   {57, "ami"},
    {83, "fx"},  {84, "fxo"}, {121, "zip"}, {122, "rsx"}, {125, "rsp"},
};

// Extensions recognised when reading a kind: the table above without "3ds", and a few more.
constexpr KindExtension kExtensionKinds[] = {
    {1, "dib"},  {2, "bmp"},  {3, "dds"},   {4, "argb"},  {5, "spr"},   {6, "jpg"},  {7, "png"},
    {8, "gif"},  {9, "tga"},  {10, "hdr"},  {11, "pfm"},  {12, "ppm"},  {13, "raw"}, {2, "msk"},
    {21, "txt"}, {22, "ini"}, {23, "sys"},  {31, "avi"},  {32, "wav"},  {33, "mdi"}, {34, "rgn"},
    {52, "x"},   {53, "msh"}, {54, "tnk"},  {55, "fsh"},  {56, "m8"},   {57, "ami"}, {80, "def"},
    {83, "fx"},  {84, "fxo"}, {121, "zip"}, {122, "rsx"}, {125, "rsp"},
};

// Copies at most kMaxLength characters and ends them with a NUL. memmove allows the source to lie
// inside the destination, as when a path is set to its own tail.
void CopyCut(char* destination, const char* source, size_t length) {
    if (length > static_cast<size_t>(PathBuffer::kMaxLength)) {
        length = PathBuffer::kMaxLength;
    }
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

} // namespace

// Zeroed arrays are empty strings, which the strlen calls in Length and Append depend on.
PathBuffer::PathBuffer() : path_{}, scratch_{}, flags_{} {}

int PathBuffer::Length() const {
    return static_cast<int>(std::strlen(path_));
}

void PathBuffer::Set(const char* text) {
    if (text == nullptr) {
        path_[0] = '\0';
        return;
    }
    CopyCut(path_, text, std::strlen(text));
}

void PathBuffer::Format(const char* format, ...) {
    if (format == nullptr) {
        path_[0] = '\0';
        return;
    }
    va_list args;
    va_start(args, format);
    // Writes at most sizeof(path_) bytes with the NUL, cutting the rest. The arguments must not
    // point into path_, because vsnprintf does not allow source and target to overlap.
    std::vsnprintf(path_, sizeof(path_), format, args);
    va_end(args);
}

bool PathBuffer::Append(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const size_t have = std::strlen(path_);
    const size_t add = std::strlen(text);
    if (have + add > static_cast<size_t>(kMaxLength)) {
        return false;
    }
    // The extra byte copies the NUL of the added text.
    std::memcpy(path_ + have, text, add + 1);
    return true;
}

bool PathBuffer::Exists() const {
    return platform::files::CanOpenForReading(path_);
}

void PathBuffer::SetScratch(const char* begin, int length) {
    CopyCut(scratch_, begin, static_cast<size_t>(length));
}

const char* PathBuffer::FileName() {
    const char* slash = std::strrchr(path_, '\\');
    if (slash == nullptr) {
        // Without a backslash, a drive colon ends the folder part: "C:reef.rsp" gives "reef.rsp".
        slash = std::strrchr(path_, ':');
    }
    const char* begin = (slash == nullptr) ? path_ : slash + 1;
    SetScratch(begin, static_cast<int>(std::strlen(begin)));
    return scratch_;
}

const char* PathBuffer::Directory() {
    const char* slash = std::strrchr(path_, '\\');
    if (slash == nullptr) {
        SetScratch(".\\", 2);
    } else {
        SetScratch(path_, static_cast<int>(slash - path_ + 1));
    }
    return scratch_;
}

const char* PathBuffer::BaseName(bool keepFolder) {
    if (keepFolder) {
        const std::string_view whole = PathWithoutExtensionRange(path_);
        SetScratch(whole.data(), static_cast<int>(whole.size()));
        return scratch_;
    }
    FileName();
    // The dot is searched in the bare file name, so one in a folder name is not taken for an
    // extension: "Fish.old\Reef" gives "Reef".
    if (char* dot = std::strrchr(scratch_, '.')) {
        *dot = '\0';
    }
    return scratch_;
}

void PathBuffer::ReplaceExtension(const char* extension) {
    const size_t dot = ExtensionDot(path_);
    if (dot != std::string_view::npos) {
        path_[dot] = '\0';
    }
    // Null means the extension is only removed.
    if (extension == nullptr) {
        return;
    }
    const size_t have = std::strlen(path_);
    const bool addDot = std::strchr(extension, '.') == nullptr;
    // The full length is checked before anything is appended, so a lone dot is not left behind.
    // "Reef.rsp" with "bmp" is cut to 4 characters and needs 4 + 1 + 3 = 8. When it does not fit,
    // the path stays without an extension.
    if (have + (addDot ? 1 : 0) + std::strlen(extension) > static_cast<size_t>(kMaxLength)) {
        return;
    }
    if (addDot) {
        Append(".");
    }
    Append(extension);
}

// A kind without an extension gives null, which strips the one the path had.
void PathBuffer::SetExtensionKind(int kind) {
    ReplaceExtension(ExtensionOfKind(kind));
}

void PathBuffer::SetWithKind(const char* text, int kind) {
    Set(text);
    SetExtensionKind(kind);
}

void PathBuffer::EnsureTrailingSlash() {
    const int length = Length();
    // An empty path stays empty; a backslash alone would mean the root of the drive.
    if (length > 0 && path_[length - 1] != '\\') {
        Append("\\");
    }
}

void PathBuffer::SetCurrentDirectory() {
    Set(platform::files::CurrentDirectory().c_str());
    EnsureTrailingSlash();
}

bool PathBuffer::SetUserFolder(const char* name) {
    path_[0] = '\0';
    const std::string documents = platform::files::DocumentsFolder();
    if (!documents.empty()) {
        Set(documents.c_str());
        EnsureTrailingSlash();
    }
    // Without a documents folder the name is used alone, as a relative path. The return value says
    // whether the path has text, not whether the folder could be created.
    if (name != nullptr && name[0] != '\0') {
        Append(name);
        Append("\\");
        platform::files::CreateDirectories(path_);
    }
    return !IsEmpty();
}

// The result is the program's own folder: first the folder part of the path stored under
// kAppPathsKey, then the folder of the running executable. With neither, the path stays empty.
void PathBuffer::SetWindowsDirectory() {
    path_[0] = '\0';
    RegistryKey key;
    char value[kCapacity] = {};
    if (key.Open(RegistryLocalMachine(), kAppPathsKey) &&
        key.QueryValue(nullptr, value, sizeof(value), "")) {
        const std::string_view folder = PathDirectoryRange(value);
        if (!folder.empty()) {
            Set(std::string(folder).c_str());
            return;
        }
    }
    const std::string own = platform::files::ExecutableFolder();
    // Strictly less, to leave room for the backslash added next.
    if (!own.empty() && own.size() < static_cast<size_t>(kMaxLength)) {
        Set(own.c_str());
        EnsureTrailingSlash();
    }
}

const char* PathBuffer::ExtensionOfKind(int kind) {
    for (const KindExtension& entry : kKindExtensions) {
        if (entry.kind == kind) {
            return entry.extension;
        }
    }
    return nullptr;
}

// Not the exact reverse of ExtensionOfKind: "msk" reads as kind 2, which writes "bmp", and "3ds"
// reads as 0 although kind 51 writes it. Case is ignored, so "Reef.RSP" gives 125. A last dot
// inside a folder name leaves a text with a backslash, which matches nothing and gives 0.
int PathBuffer::KindOfExtension(const char* path) {
    if (path == nullptr) {
        return 0;
    }
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) {
        return 0;
    }
    for (const KindExtension& entry : kExtensionKinds) {
        if (strcasecmp(dot + 1, entry.extension) == 0) {
            return entry.kind;
        }
    }
    return 0;
}

// Fills the path from a single choice in the dialog, offering the current file name as the start.
// The path changes only after the checks have passed, so a false return leaves it as it was.
bool PathBuffer::FileDialog(void* owner, bool open, const char* filter,
                            const char* defaultExtension, const char* title,
                            const char* initialFolder) {
    platform::shell::FileDialogSpec spec;
    spec.save = !open;
    spec.title = (title != nullptr) ? title : (open ? "Load" : "Save");
    spec.filters = ParseDialogFilter(filter);
    spec.initialFolder =
        platform::files::ToNativePath(initialFolder != nullptr ? initialFolder : ".");
    spec.initialName = std::string(PathFileNameRange(path_));
    std::vector<std::string> chosen;
    if (!CurrentDesktopShell().ChooseFiles(spec, chosen) || chosen.empty()) {
        return false;
    }
    const std::string windows = platform::files::ToWindowsPath(chosen[0]);
    // Refused here because Set would cut the path and so name a different file.
    if (windows.size() > static_cast<size_t>(kMaxLength)) {
        return false;
    }
    // Only opening needs an existing file; a name to save under may be new.
    if (open && platform::files::Examine(windows) != platform::files::Probe::kFile) {
        return false;
    }
    Set(windows.c_str());
    // The default extension is added only when saving under a name that has none, so one the user
    // typed is kept.
    if (!open && defaultExtension != nullptr && defaultExtension[0] != '\0' &&
        ExtensionDot(path_) == std::string_view::npos) {
        ReplaceExtension(defaultExtension);
    }
    return true;
}
