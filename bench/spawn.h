#pragma once
// A program run as a whole process by a benchmark: its time and its peak resident memory.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct SpawnRun {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1; // the exit status; -1 when it did not exit
};

// Runs the program with its output thrown away (or written to output), its standard input
// from input where one is named. expectedStatus: what it should exit with.
inline SpawnRun Spawn(const std::vector<std::string>& args, int expectedStatus = 0,
                      const std::string& input = "", const std::string& output = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    SpawnRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.maxRssKb = usage.ru_maxrss;
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (run.status != expectedStatus) std::fprintf(stderr, "%s failed\n", argv[0]);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}
