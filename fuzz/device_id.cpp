// libFuzzer target: the device identifier file "device_id". Whatever it holds, the identifier
// handed out is 32 lower-case hexadecimal digits; a file that held one (line breaks after it
// allowed, the file at most 256 bytes) gives exactly that one and is left byte for byte; any
// other is replaced by a new identifier and its line, which the next read gives back unchanged.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/file_io.h"
#include "engine/platform/device_id.h"
#include "fuzz/fuzz_support.h"

namespace {

bool wellFormed(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    namespace fs = std::filesystem;
    fuzz::quietLog();
    const fs::path dir = fuzz::scratchDir() / "device";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "device_id";
    const std::string input(fuzz::text(data, size));
    fuzz::writeFile(file, input);

    const std::string id = engine::loadOrCreateDeviceId(dir);
    check(wellFormed(id), "the identifier is 32 lower-case hexadecimal digits", id);
    std::string kept = input;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    const std::string after = engine::readFile(file).value_or("<unreadable>");
    if (wellFormed(kept) && input.size() <= 256) {
        check(id == kept, "a well-formed identifier is kept", id);
        check(after == input, "a well-formed file is left as it was");
    } else {
        check(after == id + "\n", "a malformed file is replaced by the new identifier", after);
    }
    check(engine::loadOrCreateDeviceId(dir) == id, "the next read gives the same identifier");
    return 0;
}
