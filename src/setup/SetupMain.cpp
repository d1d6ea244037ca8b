// The setup tool's program: the arguments after the program name, joined with single blanks,
// are its command word.
#include "platform/base/ProcessCommandLine.h"
#include "setup/SetupCommands.h"

int main(int argc, char** argv) {
    const std::string argumentText = argc > 1 ? platform::JoinCommandLine(argc - 1, argv + 1) : "";
    return SetupMain(nullptr, nullptr, argumentText.c_str(), 0);
}
