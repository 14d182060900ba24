#pragma once
// Crash tests: a helper program of tests/helpers that writes files in a loop is started and
// killed with SIGKILL at a random moment, again and again, and the files are checked after
// every kill. The child prints 'r' on its standard output once its first write is on disk.

#include <sys/types.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/support/sanitized.h"  // kSanitized: the crash tests kill a sanitized child less often

namespace testing_support {

// The helper program `name` built beside the tests.
std::filesystem::path helperProgram(const std::string& name);

// Starts `program` with the arguments (data directory, the real asset root); returns its pid
// once it said it is ready, or -1 (a child that did not get ready is killed and reaped).
pid_t startReadyChild(const std::filesystem::path& program, const std::filesystem::path& dataDir);

// Kills a started child after up to `maxDelayMicros` (drawn from `random`) and reaps it; an
// empty string when it died of the SIGKILL, else what happened instead.
std::string killAfterRandomDelay(pid_t pid, std::mt19937& random, int maxDelayMicros);

}  // namespace testing_support
