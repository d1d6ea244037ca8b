#pragma once

#include <string>
#include <vector>

// Running helper programs without a shell: the arguments reach the program as they are, so no
// text from outside can change what is run.
namespace platform::shell {

// The full path of a program found on PATH; false when there is none.
bool FindProgram(const std::string& name, std::string& path);

// Runs argv[0] (looked up on PATH) with the arguments, waits for it and returns its exit
// status, or -1 when it could not be started or did not exit normally. With standardOutput,
// what the program writes to its standard output is collected there; its standard input is
// /dev/null.
int RunProgram(const std::vector<std::string>& argv, std::string* standardOutput);

} // namespace platform::shell
