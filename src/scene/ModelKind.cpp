/*
 * Keeps one run-wide table from file title to kind id.
 */
#include "scene/ModelKind.h"

#include "services/storage/PathText.h"

#include <map>

uint32_t GetModelKindId(const std::string& modelName) {
    // Made on first use, destroyed at exit.
    static std::map<std::string, uint32_t> kinds;
    const std::string title(PathWithoutExtensionRange(PathFileNameRange(modelName)));
    const auto found = kinds.find(title);
    if (found != kinds.end()) {
        return found->second;
    }
    // Taken before the insertion, so an empty table gives 1 and the next new title 2.
    const uint32_t id = static_cast<uint32_t>(kinds.size()) + 1;
    kinds.emplace(title, id);
    return id;
}
