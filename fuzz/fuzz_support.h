#pragma once
// What the fuzz targets share: a scratch folder for the files a reader insists on opening
// itself, a quiet log, and a check that stops the run with a reason when a reader breaks
// its promise (libFuzzer then keeps the input as a crash).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// A folder for this process, in memory where the system has one (/dev/shm), removed at exit.
const std::filesystem::path& scratchDir();

// Replaces `file` with exactly these bytes.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The input as text.
inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Prints "broken promise: what" (and `detail` when given) and aborts.
[[noreturn]] void broken(std::string_view what, std::string_view detail = {});
inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
    if (!ok) broken(what, detail);
}

// Turns the log's stderr echo off, once: a million rejected inputs would drown the fuzzer's
// own report.
void quietLog();

}  // namespace fuzz
