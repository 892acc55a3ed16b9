#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace tarvix {

// What a command line wrote on standard output and how it ended.
struct CommandOutcome {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
};

// Runs a command line through the shell, as a user at a terminal would.
inline CommandOutcome RunCommand(const std::string& command) {
    CommandOutcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        outcome.out.append(chunk, n);
    }
    const int raw = pclose(pipe);
#ifdef _WIN32
    outcome.status = raw;
#else
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    return outcome;
}

}  // namespace tarvix
