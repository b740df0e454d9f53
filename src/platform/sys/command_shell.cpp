/*
 * Picks a shell from the environment and runs a program as a child process, holding the caller in
 * waitpid until it ends. The path goes to execv as it stands, with no PATH search and no splitting
 * into arguments.
 */
#include "platform/sys/command_shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor {
namespace {

bool IsExecutableFile(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

} // namespace

std::string ChooseShell() {
    for (const char* var : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(var);
        if (IsExecutableFile(value)) return value;
    }
    return "/bin/sh";
}

int RunProgramAndWait(const std::string& program) {
    // The terminal sends Ctrl-C to the whole foreground group, so the waiting program must ignore
    // it before the child exists.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {
    }, oldQuit{};
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    int status = -1;
    pid_t child = ::fork();
    if (child == 0) {
        // Ignored signals stay ignored across execv, so without this reset the shell would start
        // deaf to Ctrl-C.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGINT, &standard, nullptr);
        ::sigaction(SIGQUIT, &standard, nullptr);
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    if (child > 0) {
        int raw = 0;
        pid_t r;
        do
            r = ::waitpid(child, &raw, 0);
        while (r < 0 && errno == EINTR);
        // A child killed by SIGKILL (9) gives 128 + 9 = 137; a failed waitpid leaves -1.
        if (r == child) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}

} // namespace zor
