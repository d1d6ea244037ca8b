// Writes "<program folder>/media/config.xml": the scene settings archive with the background
// colour, under a valid top-level element name.
#include "services/settings/ConfigXml.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <content source folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path media = std::filesystem::path(argv[1]) / "media";
    std::error_code error;
    std::filesystem::create_directories(media, error);
    ConfigFile config;
    // The deep blue of open water.
    config.m_pImp->background_color = Bk_color{31, 72, 183};
    const std::string target = (media / "config.xml").string();
    if (!config.SaveNative(target.c_str())) {
        std::fprintf(stderr, "SceneConfig: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
