#pragma once
// Hostile inputs shared by the tests that refuse them: things at a file's path that are not
// regular files, and JSON nested to a given depth.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// One thing that is not a regular file, made at `at` (a FIFO, a directory, or a symbolic link
// to /dev/null, so that a reader that moves it aside moves the link, never the device).
struct SpecialFile {
    const char* kind;  // "FIFO", "directory", "device"
    const char* said;  // what the error line calls it
    void (*make)(const std::filesystem::path& at);
};
const std::vector<SpecialFile>& specialFiles();

// `depth` levels of arrays: "[[[...]]]".
std::string nestedArrays(int depth);

}  // namespace testing_support
