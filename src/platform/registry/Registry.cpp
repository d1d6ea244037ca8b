/*
 * Keeps each registry hive as a text file and works on it whole: an operation parses the file into
 * a map, searches or changes the map, and a change writes it all back. A Key holds only a hive and
 * a path, no data, so every call sees the file as it is then, including changes by other
 * processes. Writers take the hive's lock before loading and hold it until the store is done,
 * while lookups read without it. Names and paths compare without regard to ASCII case but keep
 * their spelling.
 */
#include "platform/registry/Registry.h"

#include "platform/files/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::registry {
namespace {

// The spelling is the path as first written, for output and enumeration; the map key is its
// lower-case form. Values keep their file order, and an empty name is the key's default value.
struct KeyData {
    std::string spelling;
    std::vector<std::pair<std::string, Value>> values;
};

// Keys by their lower-case path.
using HiveData = std::map<std::string, KeyData>;

// Changes only ASCII letters and never the length, so an offset in the lower-case path also fits
// the spelling; SubKeyNames depends on that.
std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Strips leading, trailing and doubled separators.
std::string NormalisePath(const std::string& path) {
    std::string result;
    for (char c : path) {
        if (c == '\\' && (result.empty() || result.back() == '\\')) {
            continue;
        }
        result += c;
    }
    while (!result.empty() && result.back() == '\\') {
        result.pop_back();
    }
    return result;
}

std::string JoinPath(const std::string& a, const std::string& b) {
    const std::string left = NormalisePath(a);
    const std::string right = NormalisePath(b);
    if (left.empty()) {
        return right;
    }
    return right.empty() ? left : left + "\\" + right;
}

// Line breaks must be escaped because LoadChecked splits the file into lines before any quoted
// text is parsed. Unquote reverses this.
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            quoted += c;
            break;
        }
    }
    return quoted + "\"";
}

// Reads a quoted text from pos; false when it is not one.
bool Unquote(const std::string& line, size_t& pos, std::string& text) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    text.clear();
    // On success pos is left just past the closing quote, where the caller goes on parsing. A text
    // without a closing quote fails, though text may then be partly filled.
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            // Any escaped character other than n or r stands for itself, which covers the
            // backslash and the quote.
            c = (c == 'n') ? '\n' : (c == 'r') ? '\r' : c;
        }
        text += c;
    }
    return false;
}

// Parses one name=value line into key and leaves key unchanged when the line is malformed. The
// line must not be empty; LoadChecked skips empty ones.
void ParseValueLine(const std::string& line, KeyData& key) {
    size_t pos = 0;
    std::string name;
    // @ stands for the default value, so name stays empty.
    if (line[0] == '@') {
        pos = 1;
    } else if (!Unquote(line, pos, name)) {
        return;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return;
    }
    ++pos;
    Value value;
    if (line.compare(pos, 6, "dword:") == 0) {
        char* end = nullptr;
        const std::string digits = line.substr(pos + 6);
        const unsigned long number = std::strtoul(digits.c_str(), &end, 16);
        // The digits must reach the end of the line and fit 32 bits: dword:ff gives 255, while
        // dword:1g and dword:100000000 are rejected. The range test matters where unsigned long
        // has 64 bits.
        if (digits.empty() || end == nullptr || *end != '\0' || number > 0xFFFFFFFFul) {
            return;
        }
        value.type = ValueType::kDword;
        value.dword = static_cast<uint32_t>(number);
    } else if (!Unquote(line, pos, value.text) || pos != line.size()) {
        return;
    }
    // When a name is repeated the last value wins, in the place and spelling of the first.
    for (auto& existing : key.values) {
        if (Lower(existing.first) == Lower(name)) {
            existing.second = value;
            return;
        }
    }
    key.values.emplace_back(name, value);
}

// Reads a hive file into data; a missing file reads as empty, broken lines are skipped. False
// when the file is there but could not be read whole, so that no change replaces it.
bool LoadChecked(Hive hive, HiveData& data) {
    data.clear();
    std::FILE* file = std::fopen(HiveFile(hive).c_str(), "rb");
    if (file == nullptr) {
        // Only a file that does not exist counts as an empty hive. Any other failure, such as
        // denied access, must stop a writer, or it would store a nearly empty hive over the real
        // one.
        return errno == ENOENT;
    }
    std::string content;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        content.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool readWhole = std::ferror(file) == 0;
    std::fclose(file);
    if (!readWhole) {
        return false;
    }
    // Value lines before the first key header have no owner and are ignored. The pointer stays
    // valid as keys are added, because a map does not move its elements.
    KeyData* current = nullptr;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[' && line.back() == ']') {
            const std::string path = NormalisePath(line.substr(1, line.size() - 2));
            // A header that appears twice leads to the same entry, so the values of both sections
            // are merged.
            current = &data[Lower(path)];
            current->spelling = path;
        } else if (current != nullptr) {
            ParseValueLine(line, *current);
        }
    }
    return true;
}

// What could be read of a hive, for lookups.
HiveData Load(Hive hive) {
    HiveData data;
    LoadChecked(hive, data);
    return data;
}

// Rewrites the whole hive from the map, ordered by lower-case path. Comments and broken lines were
// not kept by LoadChecked, so they are gone after the first change.
bool Store(Hive hive, const HiveData& data) {
    std::string text = "; Pelagon registry hive\n";
    for (const auto& entry : data) {
        text += "\n[" + entry.second.spelling + "]\n";
        for (const auto& value : entry.second.values) {
            text += value.first.empty() ? std::string("@") : Quote(value.first);
            if (value.second.type == ValueType::kDword) {
                char number[16];
                // Eight hex digits with leading zeros: 255 is written as dword:000000ff. With the
                // terminator that takes 15 of the 16 characters.
                std::snprintf(number, sizeof(number), "dword:%08x", value.second.dword);
                text += std::string("=") + number + "\n";
            } else {
                text += "=" + Quote(value.second.text) + "\n";
            }
        }
    }
    const std::string file = HiveFile(hive);
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) {
        files::CreateDirectories(files::ToWindowsPath(file.substr(0, slash)));
    }
    return files::WriteNativeFileAtomic(file, text.data(), text.size());
}

// Holds the hive's lock file for a read-modify-write.
class HiveLock {
public:
    // Waits until any other holder is done. Two locks on the same hive must not be nested: each
    // opens its own descriptor, and flock would make the second wait for the first forever.
    explicit HiveLock(Hive hive) {
        const std::string file = HiveFile(hive);
        if (file.empty()) {
            return;
        }
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) {
            files::CreateDirectories(files::ToWindowsPath(file.substr(0, slash)));
        }
        // The lock is on a separate file, so it does not depend on the hive file, which may not
        // exist yet and is replaced by Store.
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

bool KeyPresent(const HiveData& data, const std::string& path) {
    // The empty path is the hive's root, which exists even when the file does not.
    if (path.empty()) {
        return true;
    }
    const std::string lower = Lower(path);
    if (data.count(lower) != 0) {
        return true;
    }
    // A hive edited by hand may hold a sub-key without its parents.
    for (const auto& entry : data) {
        // The separator is part of the comparison, so software\app makes software present but not
        // soft.
        if (entry.first.compare(0, lower.size() + 1, lower + "\\") == 0) {
            return true;
        }
    }
    return false;
}

// Adds the key and each missing parent: a\b\c creates a, a\b and a\b\c. An empty path creates the
// root entry, which is stored under the header [].
void CreatePath(HiveData& data, const std::string& path) {
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t slash = path.find('\\', pos);
        const std::string prefix = path.substr(0, slash);
        KeyData& key = data[Lower(prefix)];
        // An existing key keeps its spelling even if the caller writes it in another case.
        if (key.spelling.empty()) {
            key.spelling = prefix;
        }
        if (slash == std::string::npos) {
            break;
        }
        pos = slash + 1;
    }
}

// $HOME, else the account's home folder from the password database; empty when neither is
// known. Never a shared folder such as /tmp, where another user could plant a hive.
std::string AccountHome() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The strings in entry point into buffer, so the folder is copied into the returned string
    // before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

// The roots are static objects with an empty path. The root flag keeps CloseKey from deleting
// them.
Key g_localMachine{Hive::kLocalMachine, std::string(), true};
Key g_currentUser{Hive::kCurrentUser, std::string(), true};

} // namespace

Key* LocalMachine() {
    return &g_localMachine;
}
Key* CurrentUser() {
    return &g_currentUser;
}

// Finds the file anew on each call: the directory override first, then XDG_CONFIG_HOME if
// absolute, then .config in the home folder. With HOME=/home/me and neither variable set, the user
// hive is /home/me/.config/pelagon/registry/user.reg. The result is empty when no folder is known.
std::string HiveFile(Hive hive) {
    const char* name = (hive == Hive::kLocalMachine) ? "machine.reg" : "user.reg";
    if (const char* dir = std::getenv("PELAGON_REGISTRY_DIR"); dir != nullptr && *dir) {
        return std::string(dir) + "/" + name;
    }
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else if (const std::string home = AccountHome(); !home.empty()) {
        config = home + "/.config";
    } else {
        return std::string();
    }
    return config + "/pelagon/registry/" + name;
}

// Returns a new Key that the caller releases with CloseKey, or null when the key is missing or
// cannot be created. subPath is relative to parent; an empty one opens the parent's own path
// again.
Key* OpenKey(const Key* parent, const std::string& subPath, bool create) {
    if (parent == nullptr) {
        return nullptr;
    }
    const std::string path = JoinPath(parent->path, subPath);
    if (create) {
        // The lock must come before the load. Otherwise another process could change the file in
        // between, and the store would undo its change.
        HiveLock lock(parent->hive);
        HiveData data;
        if (!LoadChecked(parent->hive, data)) {
            return nullptr;
        }
        // An existing key needs no write, so opening it with create leaves the file alone.
        if (!KeyPresent(data, path)) {
            CreatePath(data, path);
            if (!Store(parent->hive, data)) {
                return nullptr;
            }
        }
    } else if (!KeyPresent(Load(parent->hive), path)) {
        return nullptr;
    }
    return new Key{parent->hive, path, false};
}

bool CloseKey(Key* key) {
    // Closing a root succeeds and does nothing; closing null reports false.
    if (key == nullptr || key->root) {
        return key != nullptr;
    }
    delete key;
    return true;
}

// Leaves value untouched when it returns false, so a caller can preset a default.
bool QueryValue(const Key* key, const std::string& name, Value& value) {
    if (key == nullptr) {
        return false;
    }
    const HiveData data = Load(key->hive);
    const auto it = data.find(Lower(key->path));
    if (it == data.end()) {
        return false;
    }
    const std::string wanted = Lower(name);
    for (const auto& entry : it->second.values) {
        if (Lower(entry.first) == wanted) {
            value = entry.second;
            return true;
        }
    }
    return false;
}

bool SetValue(const Key* key, const std::string& name, const Value& value) {
    if (key == nullptr) {
        return false;
    }
    HiveLock lock(key->hive);
    HiveData data;
    if (!LoadChecked(key->hive, data)) {
        return false;
    }
    // The key may have been deleted since it was opened, or be a root without an entry; writing a
    // value brings it back along with its parents.
    CreatePath(data, key->path);
    KeyData& entry = data[Lower(key->path)];
    bool replaced = false;
    for (auto& existing : entry.values) {
        if (Lower(existing.first) == Lower(name)) {
            // Only the value changes; the name keeps its stored spelling and position.
            existing.second = value;
            replaced = true;
        }
    }
    if (!replaced) {
        entry.values.emplace_back(name, value);
    }
    return Store(key->hive, data);
}

bool DeleteValue(const Key* key, const std::string& name) {
    if (key == nullptr) {
        return false;
    }
    HiveLock lock(key->hive);
    HiveData data;
    if (!LoadChecked(key->hive, data)) {
        return false;
    }
    const auto it = data.find(Lower(key->path));
    if (it == data.end()) {
        return false;
    }
    auto& values = it->second.values;
    for (auto v = values.begin(); v != values.end(); ++v) {
        if (Lower(v->first) == Lower(name)) {
            values.erase(v);
            // Returning at once matters, because erase has made the loop's iterator invalid. When
            // nothing matches, the file is not written.
            return Store(key->hive, data);
        }
    }
    return false;
}

// Removes the key with all its sub-keys and values. Open Key objects for them stay allocated and
// must still be closed; lookups through them then find nothing.
bool DeleteKey(const Key* parent, const std::string& subPath) {
    if (parent == nullptr) {
        return false;
    }
    const std::string path = Lower(JoinPath(parent->path, subPath));
    // A root cannot be deleted; an empty path would match the root entry and drop its values.
    if (path.empty()) {
        return false;
    }
    HiveLock lock(parent->hive);
    HiveData data;
    if (!LoadChecked(parent->hive, data)) {
        return false;
    }
    bool removed = false;
    for (auto it = data.begin(); it != data.end();) {
        // Matches the key itself or anything below it. The separator keeps a sibling such as app2
        // when app is deleted.
        if (it->first == path || it->first.compare(0, path.size() + 1, path + "\\") == 0) {
            it = data.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // When nothing matched, the store is skipped and the result is false.
    return removed && Store(parent->hive, data);
}

// Lists the direct sub-keys in their stored spelling, ordered by lower-case path; null gives an
// empty list.
std::vector<std::string> SubKeyNames(const Key* key) {
    std::vector<std::string> names;
    if (key == nullptr) {
        return names;
    }
    const HiveData data = Load(key->hive);
    const std::string prefix = key->path.empty() ? std::string() : Lower(key->path) + "\\";
    for (const auto& entry : data) {
        // The size test skips the root entry, whose empty path would otherwise match the empty
        // prefix.
        if (entry.first.compare(0, prefix.size(), prefix) != 0 ||
            entry.first.size() == prefix.size()) {
            continue;
        }
        // A separator in the rest marks a deeper level. Under software, the entry
        // Software\App\Recent leaves App\Recent and is passed over, while Software\App leaves App
        // and is listed.
        const std::string rest = entry.second.spelling.substr(prefix.size());
        if (rest.find('\\') == std::string::npos) {
            names.push_back(rest);
        }
    }
    return names;
}

} // namespace platform::registry
