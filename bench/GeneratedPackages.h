#pragma once

// The generated creature packages the model benchmarks read.

#include "BenchDevice.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_device {

// The Windows-form paths of the packages in Fish and Fish/event of the program folder, sorted.
inline std::vector<std::string> CreaturePackages() {
    std::vector<std::string> paths;
    for (const char* sub : {"Fish", "Fish/event"}) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(ProgramFolder() + "/" + sub, error)) {
            if (entry.path().extension() == ".rsp") {
                paths.push_back(platform::files::ToWindowsPath(entry.path().string()));
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace bench_device
