/*
 * Gives the fuzz targets their shared helpers. The scratch folder is a function-local static, made
 * on the first scratchDir call and removed when static objects are destroyed. A write that fails
 * goes to broken, which prints the reason and aborts, so no target runs on with a half-prepared
 * file.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/core/log.h"

namespace fuzz {
namespace {

struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "seedling-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and tmpl then
        // holds the real name.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + base.string());
        path = tmpl;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& scratchDir() {
    static Scratch s;
    return s.path;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) broken("could not write the scratch file", file.string());
}

void broken(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(std::min<size_t>(detail.size(), 2000)), detail.data());
    // abort runs no static destructors, so the scratch folder outlives this exit.
    std::abort();
}

void quietLog() {
    static bool done = [] {
        engine::log::setEcho(false);
        return true;
    }();
    (void)done;
}

}  // namespace fuzz
