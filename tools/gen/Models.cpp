// Writes the installation's creatures: the group creatures of the user slots
// ("Fish\\KV10001.rsp" .. with their thumbnails, framed pictures and names), the feeding school
// and the ambient schools ("fish\\event\\KV200nn.rsp") and the touch hand ("media\\hand.rsp").
// Every model is generated from its plan, the same bytes on every build.
#include "lib/PackageWriter.h"
#include "lib/creatures/Catalogue.h"
#include "lib/creatures/KindFiles.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace {

// The material paths whose flags the kinds carry: every path, each material being built.
constexpr tools::creatures::MaterialPathSet kMaterialPaths =
    tools::creatures::MaterialPathSet::All();

struct Made {
    bool ok = false;
    std::vector<tools::creatures::InstalledFile> files;
    std::string error;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [content folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // Every kind is made on its own thread; the files are written in the catalogue's order.
    const std::vector<tools::creatures::KindPlan> kinds = tools::creatures::CreatureKinds();
    std::vector<std::future<Made>> made;
    for (const tools::creatures::KindPlan& kind : kinds) {
        made.push_back(std::async(std::launch::async, [&kind] {
            Made result;
            result.ok = tools::creatures::BuildKindFiles(kind, kMaterialPaths, &result.files,
                                                         &result.error);
            return result;
        }));
    }
    made.push_back(std::async(std::launch::async, [] {
        Made result;
        result.ok = tools::creatures::BuildHandFiles(&result.files, &result.error);
        return result;
    }));
    std::vector<tools::creatures::InstalledFile> files;
    bool ok = true;
    for (std::future<Made>& future : made) {
        Made result = future.get();
        if (!result.ok) {
            std::fprintf(stderr, "Models: %s\n", result.error.c_str());
            ok = false;
        }
        for (tools::creatures::InstalledFile& file : result.files) {
            files.push_back(std::move(file));
        }
    }
    if (!ok) {
        return 1;
    }
    for (const tools::creatures::InstalledFile& file : files) {
        const std::string target = (folder / file.path).string();
        if (!tools::WriteNativeFile(target, file.bytes)) {
            std::fprintf(stderr, "Models: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
