// Registers the installation: the App Paths entry of the program under the local machine, whose
// default value is the program's path in Windows form, and whose "Path" value is its folder.
// The registry is the user's own unless PELAGON_REGISTRY_DIR redirects it (the test build).
#include "platform/files/Files.h"
#include "platform/registry/Registry.h"
#include "services/storage/ProgramFolders.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <content source folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(argv[1], error).lexically_normal();
    if (error) {
        std::fprintf(stderr, "AppPaths: cannot resolve %s\n", argv[1]);
        return 1;
    }
    std::string windowsFolder = platform::files::ToWindowsPath(folder.string());
    while (windowsFolder.size() > 1 && windowsFolder.back() == '\\') {
        windowsFolder.pop_back();
    }
    namespace registry = platform::registry;
    registry::Key* key = registry::OpenKey(registry::LocalMachine(), kAppPathsKey, true);
    if (key == nullptr) {
        std::fprintf(stderr, "AppPaths: cannot create the key in %s\n",
                     registry::HiveFile(registry::Hive::kLocalMachine).c_str());
        return 1;
    }
    registry::Value program;
    program.text = windowsFolder + "\\Pelagon";
    registry::Value path;
    path.text = windowsFolder;
    const bool ok = registry::SetValue(key, "", program) && registry::SetValue(key, "Path", path);
    registry::CloseKey(key);
    if (!ok) {
        std::fprintf(stderr, "AppPaths: cannot write %s\n",
                     registry::HiveFile(registry::Hive::kLocalMachine).c_str());
        return 1;
    }
    return 0;
}
