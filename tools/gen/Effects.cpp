// Builds the installation's effects: content/Shader/*.fx -> <program folder>/Shader/*.fxo.
#include "lib/EffectBuilder.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <content source folder>\n", argv[0]);
        return 2;
    }
    std::string report;
    const bool ok = BuildEffects(argv[1], argv[2], report);
    // BuildEffects adds its messages to report whether it succeeds or fails, so the text goes out
    // before the exit status is chosen.
    std::fputs(report.c_str(), stderr);
    return ok ? 0 : 1;
}
