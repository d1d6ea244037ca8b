#pragma once

#include <string>

namespace platform {

// The process command line as the system sees it: the arguments joined with single blanks, the
// program name in double quotes when it holds a blank. Set once by the program's main().
void SetProcessCommandLine(int argc, const char* const* argv);
const std::string& GetProcessCommandLine();
std::string JoinCommandLine(int argc, const char* const* argv);

} // namespace platform
