/*
 * Builds inputs a file reader must refuse: a table of makers that each put one non-regular file at
 * a path, and bracket-only JSON text.
 */
#include "tests/support/hostile_files.h"

#include <stdexcept>

#include <sys/stat.h>

namespace testing_support {

const std::vector<SpecialFile>& specialFiles() {
    static const std::vector<SpecialFile> files = {
        {"FIFO", "a FIFO",
         [](const std::filesystem::path& at) {
             if (::mkfifo(at.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + at.string());
         }},
        {"directory", "a directory", [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }},
        {"device", "a device",
         [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/null", at); }},
    };
    return files;
}

std::string nestedArrays(int depth) {
    // Depth 3 gives "[[[]]]" and 0 an empty string; a negative depth would become a huge size_t.
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace testing_support
