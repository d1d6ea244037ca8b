/*
 * Holds one registry key at a time and reads or writes values through its handle. Open and
 * SetScreenSaver close the held key before attaching the next, and the destructor closes the last
 * one. Reads without a held key end in the default text.
 */
#include "services/storage/RegistryKey.h"

#include "services/storage/PathBuffer.h"

#include <cstring>

RegistryHandle RegistryLocalMachine() {
    return platform::registry::LocalMachine();
}

RegistryHandle RegistryCurrentUser() {
    return platform::registry::CurrentUser();
}

RegistryKey::RegistryKey() : path_{} {}

RegistryKey::~RegistryKey() {
    Close();
}

// Overwrites the fields without closing a handle already held, so callers run Close first.
void RegistryKey::Attach(RegistryHandle handle, RegistryHandle parent, const char* path) {
    handle_ = handle;
    parent_ = parent;
    path_[0] = '\0';
    if (handle != nullptr && path != nullptr) {
        std::strncpy(path_, path, kPathCapacity - 1);
        // strncpy writes no NUL when the path has 259 characters or more.
        path_[kPathCapacity - 1] = '\0';
    }
}

bool RegistryKey::Open(RegistryHandle parent, const char* path) {
    // Closing first means a failed Open leaves no key held. It also means parent and path must not
    // come from this object, whose handle and path_ are gone after this.
    Close();
    if (parent == nullptr || path == nullptr) {
        return false;
    }
    RegistryHandle handle = platform::registry::OpenKey(parent, path, false);
    if (handle == nullptr) {
        return false;
    }
    Attach(handle, parent, path);
    return true;
}

bool RegistryKey::Close() {
    const bool closed = handle_ != nullptr && platform::registry::CloseKey(handle_);
    handle_ = nullptr;
    parent_ = nullptr;
    path_[0] = '\0';
    return closed;
}

bool RegistryKey::SetScreenSaver(const char* name) {
    // The path is built before Close, so a null or too long name leaves the held key as it was.
    PathBuffer path;
    path.SetWindowsDirectory();
    if (name == nullptr || !path.Append(name)) {
        return false;
    }
    Close();
    constexpr const char* kDesktopKey = "Control Panel\\Desktop";
    RegistryHandle handle = platform::registry::OpenKey(RegistryCurrentUser(), kDesktopKey, true);
    if (handle == nullptr) {
        return false;
    }
    Attach(handle, RegistryCurrentUser(), kDesktopKey);
    platform::registry::Value value;
    value.type = platform::registry::ValueType::kString;
    value.text = path.Get();
    // No program here reads this value while it runs, so there is nobody to tell of the change
    // (the screensaver takes only its private messages from other processes).
    return platform::registry::SetValue(handle_, "SCRNSAVE.EXE", value);
}

bool RegistryKey::QueryValue(const char* name, char* buffer, int size, const char* defaultText) {
    if (buffer == nullptr || size <= 0) {
        return false;
    }
    platform::registry::Value value;
    if (handle_ != nullptr &&
        platform::registry::QueryValue(handle_, name != nullptr ? name : "", value)) {
        // A DWORD is copied as raw bytes, not as digits. One that finds fewer than 4 bytes of room
        // falls through to the default.
        if (value.type == platform::registry::ValueType::kDword &&
            size >= static_cast<int>(sizeof(uint32_t))) {
            std::memcpy(buffer, &value.dword, sizeof(uint32_t));
            return true;
        }
        // The size must include the NUL: a string of 10 characters needs 11 bytes. A longer one is
        // not cut but replaced by the default text.
        if (value.type == platform::registry::ValueType::kString &&
            value.text.size() + 1 <= static_cast<size_t>(size)) {
            std::memcpy(buffer, value.text.c_str(), value.text.size() + 1);
            return true;
        }
    }
    // Zeroing first supplies the NUL that strncpy may omit, as it fills at most size - 1 bytes.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (defaultText != nullptr) {
        std::strncpy(buffer, defaultText, static_cast<size_t>(size) - 1);
    }
    return false;
}
