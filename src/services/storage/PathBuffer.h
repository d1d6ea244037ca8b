#pragma once

#include <cstdint>

// A path of at most 259 characters in Windows form ("\\" separators; a leading "\\" is the root
// of the file system) with a scratch name of the same size, which the part-extracting
// operations fill and return. Every operation keeps the 260-byte bound and the terminating zero.
class PathBuffer {
public:
    static constexpr int kCapacity = 260;
    static constexpr int kMaxLength = kCapacity - 1;

    PathBuffer();

    const char* Get() const { return path_; }
    // The 260-byte field itself, for callers that fill it (dialogs, formatted writes).
    char* Data() { return path_; }
    int Length() const;
    bool IsEmpty() const { return path_[0] == '\0'; }
    // The scratch name last filled by FileName, Directory or BaseName.
    const char* Scratch() const { return scratch_; }

    // Copies the text, cut to 259 characters; null or empty leaves the path empty.
    void Set(const char* text);
    // printf-style into the path, cut to 259 characters.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends only when the whole stays within 259 characters; otherwise nothing changes.
    // Returns whether it appended.
    bool Append(const char* text);
    // True when the path names a file that can be opened for binary reading.
    bool Exists() const;

    // The part after the last backslash, else after the last colon, else the whole path.
    const char* FileName();
    // Up to and including the last backslash; ".\\" when there is none.
    const char* Directory();
    // The file name (or with keepFolder the whole path) without its extension.
    const char* BaseName(bool keepFolder);

    // Cuts the extension (a "." after the last backslash) and appends the new one, with a "."
    // first when the text has none; null only cuts. A too long result keeps the cut path.
    void ReplaceExtension(const char* extension);
    void SetExtensionKind(int kind);
    void SetWithKind(const char* text, int kind);
    void EnsureTrailingSlash();
    // The current directory with a trailing backslash.
    void SetCurrentDirectory();
    // The user's documents folder plus name and a backslash, the folder created when missing;
    // just the name and a backslash when the documents folder is unknown. Returns whether the
    // path is not empty.
    bool SetUserFolder(const char* name);
    // The folder that holds the system's programs, with a trailing backslash: the folder of
    // the screensaver's App Paths entry, else the folder of the running executable; empty when
    // neither is known or fits.
    void SetWindowsDirectory();
    // The open (open = true) or save dialog for one file, proposing this path's file name: title
    // the given one or "Load" / "Save", filter as for ShowOpenFileDialog, initial folder the
    // given one or ".". A save without an extension gets defaultExtension. Returns whether the
    // user confirmed; the path then holds the chosen file (Windows form). On cancel the path
    // is unchanged.
    bool FileDialog(void* owner, bool open, const char* filter, const char* defaultExtension,
                    const char* title, const char* initialFolder);

    // File kinds: the extension of a kind (null when it has none) and the kind of the
    // extension that ends a path (0 when unknown or when the path has no ".").
    static const char* ExtensionOfKind(int kind);
    static int KindOfExtension(const char* path);

private:
    void SetScratch(const char* begin, int length);

    char path_[kCapacity];
    char scratch_[kCapacity];
    uint8_t flags_[2];
};
