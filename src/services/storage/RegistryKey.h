#pragma once

#include "platform/registry/Registry.h"

// Handles of registry keys: the two roots, or keys opened under them.
using RegistryHandle = platform::registry::Key*;

// The roots, as HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
RegistryHandle RegistryLocalMachine();
RegistryHandle RegistryCurrentUser();

// A registry key held for reading: the open handle, the key it was opened under and its path
// (at most 259 characters). The destructor closes it.
class RegistryKey {
public:
    static constexpr int kPathCapacity = 260;

    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Takes the handle and copies the path; a null handle or path clears the path.
    void Attach(RegistryHandle handle, RegistryHandle parent, const char* path);
    // Closes the held key, opens the sub-key for reading and attaches it; whether one is held.
    bool Open(RegistryHandle parent, const char* path);
    // Closes the key and clears handle, parent and path; whether a key was closed.
    bool Close();
    // Reads a value (null or empty name: the default value) into buffer as text: a string with
    // its NUL, or a DWORD as its 4 bytes. On failure, or when the value does not fit, copies the
    // default text (at most size - 1 characters and a NUL) or zero-fills the buffer, and returns
    // false.
    bool QueryValue(const char* name, char* buffer, int size, const char* defaultText);
    // Makes the file (a name in the Windows folder, PathBuffer::SetWindowsDirectory) the
    // current user's screensaver: the string value "SCRNSAVE.EXE" of "Control Panel\\Desktop",
    // the key opened for writing and made when missing. Holds that key afterwards. False when
    // the key cannot be opened, the path would pass 259 characters or the write fails.
    bool SetScreenSaver(const char* name);

    RegistryHandle Handle() const { return handle_; }
    RegistryHandle Parent() const { return parent_; }
    const char* Path() const { return path_; }

private:
    RegistryHandle handle_ = nullptr;
    RegistryHandle parent_ = nullptr;
    char path_[kPathCapacity];
};
