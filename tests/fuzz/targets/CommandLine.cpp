// The process command line: the text as given, and the input's NUL-separated pieces joined as
// the system joins arguments.

#include "app/CommandLine.h"
#include "fuzz/FuzzTarget.h"
#include "platform/base/ProcessCommandLine.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseCommandLineText(text);
    std::vector<std::string> pieces{""};
    for (char c : text) {
        if (c == '\0') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::vector<const char*> argv;
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
    }
    const CommandLineChoice choice =
        ParseCommandLineText(platform::JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
    fuzz::Require(choice.runMode >= 0 && choice.runMode <= 4, "the run mode is one of five");
    return 0;
}
