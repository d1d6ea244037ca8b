#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small registry store: two hives (local machine and current user), each a text file of keys
// and values. Key paths use "\\" separators and are matched without regard to case; value names
// likewise, the empty name being the key's default value. Every change rewrites its hive
// atomically (temporary file + rename) under a lock, so another process reads either the old or
// the new hive, never a partial one. A hive file that is there but cannot be read is never
// rewritten: the change fails instead.
//
// Locations: $PELAGON_REGISTRY_DIR/{machine,user}.reg when that variable is set (tests and the
// test build), else $XDG_CONFIG_HOME/pelagon/registry (~/.config/pelagon/registry, the home folder
// being $HOME or else the account's own). The machine hive is kept per user, since the system
// folders are not writable without root.
namespace platform::registry {

enum class Hive { kLocalMachine, kCurrentUser };

// Value types, numbered as the registry's own REG_SZ and REG_DWORD.
enum class ValueType : uint32_t { kString = 1, kDword = 4 };

struct Value {
    ValueType type = ValueType::kString;
    std::string text;   // kString
    uint32_t dword = 0; // kDword
};

// An open key. The two hive roots are static objects; every other key comes from OpenKey and
// is released with CloseKey.
struct Key {
    Hive hive = Hive::kCurrentUser;
    std::string path;
    bool root = false;
};

Key* LocalMachine();
Key* CurrentUser();

// Opens the sub-key of parent (an empty sub-path opens the parent's own key again); with create,
// missing keys are made. Null when the key does not exist (or cannot be created).
Key* OpenKey(const Key* parent, const std::string& subPath, bool create);
// Releases a key from OpenKey; the roots are left alone. True when a key was released.
bool CloseKey(Key* key);

bool QueryValue(const Key* key, const std::string& name, Value& value);
bool SetValue(const Key* key, const std::string& name, const Value& value);
bool DeleteValue(const Key* key, const std::string& name);
// Deletes the sub-key with all its sub-keys and values.
bool DeleteKey(const Key* parent, const std::string& subPath);
// Names of the direct sub-keys of a key, in name order.
std::vector<std::string> SubKeyNames(const Key* key);

// The native path of a hive's file; empty when no home folder is known (the hive then reads as
// empty and refuses changes).
std::string HiveFile(Hive hive);

} // namespace platform::registry
