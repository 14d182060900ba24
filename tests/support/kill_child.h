#pragma once
// Crash tests: a helper program of tests/helpers that writes files in a loop is started and
// killed with SIGKILL at a random moment, again and again, and the files are checked after
// every kill. The child prints 'r' on its standard output once its first write is on disk.
// spawnProgram starts any program, for tests that signal or wait for it themselves.

#include <sys/types.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/sanitized.h"  // kSanitized: the crash tests kill a sanitized child less often

namespace testing_support {

// The helper program `name` built beside the tests.
std::filesystem::path helperProgram(const std::string& name);

// Starts `program` with the arguments (data directory, the real asset root); returns its pid
// once it said it is ready, or -1 (a child that did not get ready is killed and reaped).
pid_t startReadyChild(const std::filesystem::path& program, const std::filesystem::path& dataDir);

// Starts `args` (the first the program's path) with its standard output to /dev/null, its
// standard error into `errorLog` (made or emptied) and the environment with `extraEnv`
// ("NAME=value") set over it; its pid, or -1.
pid_t spawnProgram(std::vector<std::string> args, const std::filesystem::path& errorLog = "/dev/null",
                   const std::vector<std::string>& extraEnv = {});

// Kills a started child after up to `maxDelayMicros` (drawn from `random`) and reaps it; an
// empty string when it died of the SIGKILL, else what happened instead.
std::string killAfterRandomDelay(pid_t pid, std::mt19937& random, int maxDelayMicros);

}  // namespace testing_support
