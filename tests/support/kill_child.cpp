/*
 * Runs child processes for tests through posix_spawn and ends them with SIGKILL. A pid handed back
 * belongs to the caller, who must reap it once; killAfterRandomDelay does so for a child that
 * startReadyChild or spawnProgram returned. Readiness travels over a pipe that takes the place of
 * the child's standard output, so the parent waits on a byte rather than on a guessed delay.
 */
#include "tests/support/kill_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/test_runtime.h"

extern char** environ;

namespace testing_support {

std::filesystem::path helperProgram(const std::string& name) {
    return std::filesystem::path(SEEDLING_BINARY_DIR) / "tests" / name;
}

pid_t startReadyChild(const std::filesystem::path& program, const std::filesystem::path& dataDir) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    // Named locals, because args points into their buffers until the spawn.
    std::string path = program.string(), dir = dataDir.string(), assets = realAssetRoot().string();
    char* args[] = {path.data(), dir.data(), assets.data(), nullptr};
    pid_t pid = -1;
    int err = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    // With the parent's write end closed, a child that exits early gives end of file here instead
    // of blocking the read forever.
    char c = 0;
    bool started = err == 0 && ::read(ready[0], &c, 1) == 1 && c == 'r';
    ::close(ready[0]);
    if (err == 0 && !started) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return started ? pid : -1;
}

pid_t spawnProgram(std::vector<std::string> args, const std::filesystem::path& errorLog,
                   const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Overrides go in first, then inherited entries whose whole name differs: with "A=1" given,
    // "A=2" is dropped and "AB=3" stays.
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extraEnv) replaced |= entry.substr(0, entry.find('=')) == x.substr(0, x.find('='));
        if (!replaced) env.push_back(entry);
    }
    // Pointers are taken only once env is complete, since growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string killAfterRandomDelay(pid_t pid, std::mt19937& random, int maxDelayMicros) {
    std::uniform_int_distribution<int> delay(0, maxDelayMicros);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    if (::kill(pid, SIGKILL) != 0) return "kill failed";
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "waitpid failed";
    // Signalling an exited but unreaped child still succeeds, so only the wait status tells an
    // early exit from the kill.
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        return "the child ended by itself: " + std::to_string(status);
    return {};
}

}  // namespace testing_support
