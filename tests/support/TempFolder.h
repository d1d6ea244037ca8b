#pragma once

#include "platform/files/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// A fresh native folder under the system's temporary folder, removed with its contents at the
// end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelagon-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Native path of the folder, or of a relative native name inside it.
    const std::string& Native() const { return path_; }
    std::string Native(const std::string& relative) const { return path_ + "/" + relative; }
    // The folder in Windows form, without and with a trailing backslash.
    std::string Folder() const { return platform::files::ToWindowsPath(path_); }
    std::string Windows() const { return Folder() + "\\"; }

    // The Windows form of a file's path inside the folder, as the system's code takes it.
    std::string File(const std::string& relative) const {
        return platform::files::ToWindowsPath(Native(relative));
    }

    // Writes a file (creating its folders) at a relative native name; false when it cannot.
    bool Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path(Native(relative));
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return static_cast<bool>(out);
    }
    bool Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        return Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    bool Write(const std::string& relative, std::initializer_list<uint8_t> bytes) const {
        return Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

// Sets an environment variable for the lifetime of the guard (null unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Makes a folder the current directory for the lifetime of the guard.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& native)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(native);
    }
    ~ScopedCurrentDirectory() {
        std::error_code error;
        std::filesystem::current_path(old_, error);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path old_;
};

} // namespace testing_support
