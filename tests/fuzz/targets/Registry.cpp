// The registry hive file: every key and value read, and a change written over a hive keeps
// every key it had.

#include "fuzz/FuzzTarget.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <deque>
#include <set>
#include <string>

namespace reg = platform::registry;

namespace {

// Every key path below the root (case as stored), at most limit of them.
std::set<std::string> AllKeys(size_t limit) {
    std::set<std::string> keys;
    std::deque<std::string> open{""};
    while (!open.empty() && keys.size() < limit) {
        const std::string path = open.front();
        open.pop_front();
        reg::Key* key = reg::OpenKey(reg::CurrentUser(), path, false);
        if (key == nullptr) {
            continue;
        }
        reg::Value value;
        reg::QueryValue(key, "", value);
        reg::QueryValue(key, "Path", value);
        for (const std::string& name : reg::SubKeyNames(key)) {
            const std::string child = path.empty() ? name : path + "\\" + name;
            if (keys.insert(child).second) {
                open.push_back(child);
            }
        }
        reg::CloseKey(key);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The hives live in the scratch folder: user.reg is the input, machine.reg stays missing.
    static const bool redirected =
        ::setenv("PELAGON_REGISTRY_DIR", fuzz::ScratchFolder().c_str(), 1) == 0;
    fuzz::Require(redirected, "the registry folder is set");
    fuzz::WriteScratch("user.reg", data, size);
    constexpr size_t kLimit = 256;
    const std::set<std::string> before = AllKeys(kLimit);
    reg::Value value;
    value.type = reg::ValueType::kDword;
    value.dword = 7;
    if (!reg::SetValue(reg::CurrentUser(), "Fuzz", value) || before.size() >= kLimit) {
        return 0;
    }
    const std::set<std::string> after = AllKeys(kLimit + 1);
    for (const std::string& key : before) {
        fuzz::Require(after.count(key) == 1, "a change keeps every key of the hive");
    }
    return 0;
}
