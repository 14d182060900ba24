// libFuzzer target: the preference store's file. Whatever the file holds, the store either
// sets it aside intact as "prefs.json.damaged" and starts empty, or loads it; a store that
// loaded writes a file that loads to the same values and writes back the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/preferences.h"
#include "fuzz/fuzz_support.h"

namespace {

// A change and its undo: the store then writes everything it holds.
void touch(engine::Preferences& p) {
    p.setString("fuzz:touched", "1");
    p.deleteKey("fuzz:touched");
}

std::string contents(const std::filesystem::path& file) {
    auto bytes = engine::readFile(file);
    fuzz::check(bytes.has_value(), "the written file can be read", file.string());
    return *bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    namespace fs = std::filesystem;
    fuzz::quietLog();
    const fs::path dir = fuzz::scratchDir() / "prefs";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    const fs::path damaged = dir / "prefs.json.damaged";
    fuzz::writeFile(file, fuzz::text(data, size));

    engine::Preferences first(file);
    if (fs::exists(damaged)) {
        check(!fs::exists(file), "a damaged file is moved, not copied");
        check(contents(damaged) == fuzz::text(data, size), "a damaged file is kept byte for byte");
        check(!first.dirty(), "setting a file aside writes nothing new");
        return 0;
    }
    touch(first);
    check(first.flush(), "a loaded store can write its file");
    const std::string written = contents(file);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(written);
    } catch (const nlohmann::json::exception& e) {
        fuzz::broken("the store writes JSON", e.what());
    }
    check(j.is_object(), "the store writes an object");

    engine::Preferences second(file);
    check(!fs::exists(damaged), "the store's own file is never set aside", written);
    for (auto& [key, value] : j.items()) {
        check(first.hasKey(key) && second.hasKey(key), "every written key is held", key);
        check(first.getInt(key, -7) == second.getInt(key, -7), "ints read back equal", key);
        float a = first.getFloat(key, -7), b = second.getFloat(key, -7);
        check(a == b || (a != a && b != b), "floats read back equal", key);
        check(first.getString(key, "?") == second.getString(key, "?"), "strings read back equal", key);
    }
    touch(second);
    check(second.flush(), "a reloaded store can write its file");
    check(contents(file) == written, "the written file is a fixed point", written);
    return 0;
}
