// The screensaver program: the entry's start-up with the screensaver application.
#include "app/CommandLine.h"
#include "app/ProgramEntry.h"
#include "app/SaverApp.h"

#include <memory>

int main(int argc, char** argv) {
    platform::SetProcessCommandLine(argc, argv);
    return RunProgram([] { return std::make_unique<SaverApp>(); });
}
