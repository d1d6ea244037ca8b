/*
 * Rebuilds a single command line string from argv and keeps it for the rest of the process.
 */
#include "platform/base/ProcessCommandLine.h"

namespace platform {

namespace {

std::string g_processCommandLine;

} // namespace

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (i > 0) {
            line += ' ';
        }
        // Only the program name is quoted: "/opt/my game/run" followed by the argument a b gives
        // "/opt/my game/run" a b.
        if (i == 0 && argument.find(' ') != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}

void SetProcessCommandLine(int argc, const char* const* argv) {
    g_processCommandLine = JoinCommandLine(argc, argv);
}

const std::string& GetProcessCommandLine() {
    return g_processCommandLine;
}

} // namespace platform
