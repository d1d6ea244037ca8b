/*
 * Finds executables on PATH and runs them with posix_spawn, optionally collecting their standard
 * output through a pipe. RunProgram spawns the resolved path but passes argv unchanged, so the
 * child sees the name its caller gave.
 */
#include "platform/shell/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::shell {

bool FindProgram(const std::string& name, std::string& path) {
    if (name.empty()) {
        return false;
    }
    // A name with a slash skips the PATH search; path is then set even when the result is false.
    if (name.find('/') != std::string::npos) {
        path = name;
        return ::access(name.c_str(), X_OK) == 0;
    }
    const char* searchPath = std::getenv("PATH");
    const std::string list = (searchPath != nullptr) ? searchPath : "/usr/bin:/bin";
    size_t start = 0;
    // The "<=" gives an empty last entry its turn: for "/bin:" the second round starts at 5, the
    // size, and looks in ".".
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string folder = (end > start) ? list.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // Folders can carry the execute permission too, hence the regular file test.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            path = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

int RunProgram(const std::vector<std::string>& argv, std::string* standardOutput) {
    std::string program;
    if (argv.empty() || !FindProgram(argv[0], program)) {
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps other programs started meanwhile from inheriting the write end, which
    // would hold off end of file. The child's descriptor 1, made by dup2, stays open.
    if (standardOutput != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (standardOutput != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    }
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report end of
    // file. Reading comes before waitpid because a child blocked on a full pipe would never exit.
    if (standardOutput != nullptr) {
        ::close(pipeFds[1]);
        if (spawned == 0) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(pipeFds[0], buffer, sizeof(buffer));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    break;
                }
                standardOutput->append(buffer, static_cast<size_t>(got));
            }
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform::shell
